/*
 * Tests an item against two template paths in turn, the second only when the first does not match.
 */
#include "src/resources/items/rare/item_data_reforge_stone.hpp"

#include "src/resources/items/rare/special_item_paths.hpp"

bool ItemDataReforgeStone::is_reforge_stone(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataReforgeStone>(item, SpecialItemPaths::REFORGE_STONE) ||
           SpecialItemPaths::is_kind<ItemDataReforgeStone>(item, SpecialItemPaths::REFORGE_STONE_OLD);
}
