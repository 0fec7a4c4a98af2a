/*
 * Takes the player from the use target and leaves the travel to the cave's service; the question
 * text comes from the helper that the other cave scrolls share.
 */
#include "src/resources/items/rare/item_data_terror_cave_scroll.hpp"

#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"
#include "src/resources/items/rare/terror_cave_scroll_service.hpp"

std::string ItemDataTerrorCaveScroll::get_use_confirm_message() const {
    return SpecialItemUse::cave_scroll_message(*this);
}

void ItemDataTerrorCaveScroll::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) TerrorCaveScrollService::enter_cave(player);
}
