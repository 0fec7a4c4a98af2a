/*
 * Builds its question with the common cave scroll helper and, on use, passes the target's player
 * to the service; a target without a player leads to no travel.
 */
#include "src/resources/items/rare/item_data_vastrel_cave_scroll.hpp"

#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"
#include "src/resources/items/rare/vastrel_cave_scroll_service.hpp"

std::string ItemDataVastrelCaveScroll::get_use_confirm_message() const {
    return SpecialItemUse::cave_scroll_message(*this);
}

void ItemDataVastrelCaveScroll::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) VastrelCaveScrollService::enter_cave(player);
}
