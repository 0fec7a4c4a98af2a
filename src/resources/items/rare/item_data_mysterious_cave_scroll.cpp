/*
 * Sends the target's player into the cave through its service, and has the shared scroll helper
 * word the confirm question from this item; without a player the use does nothing.
 */
#include "src/resources/items/rare/item_data_mysterious_cave_scroll.hpp"

#include "src/resources/items/rare/mysterious_cave_scroll_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

std::string ItemDataMysteriousCaveScroll::get_use_confirm_message() const {
    return SpecialItemUse::cave_scroll_message(*this);
}

void ItemDataMysteriousCaveScroll::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) MysteriousCaveScrollService::enter_cave(player);
}
