/*
 * Hands the player found through the use target to the service that does the reset; a target that
 * yields no player resets nothing.
 */
#include "src/resources/items/rare/item_data_heaven_recall_stone.hpp"

#include "src/resources/items/rare/heaven_recall_stone_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

void ItemDataHeavenRecallStone::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target))
        HeavenRecallStoneService::reset_heaven_invasion_difficulty(player);
}
