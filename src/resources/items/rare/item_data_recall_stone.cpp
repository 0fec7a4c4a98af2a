/*
 * Forwards the use to the rewind service for the target's player; without a player nothing is
 * rewound or announced.
 */
#include "src/resources/items/rare/item_data_recall_stone.hpp"

#include "src/resources/items/rare/recall_stone_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

void ItemDataRecallStone::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) RecallStoneService::reset_mist_jungle(player);
}
