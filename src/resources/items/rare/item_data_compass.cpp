/*
 * Recognises the compass and passes its use to the compass service, which does the checks and
 * messages; a target that yields no player does nothing.
 */
#include "src/resources/items/rare/item_data_compass.hpp"

#include "src/resources/items/rare/compass_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

bool ItemDataCompass::is_compass(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataCompass>(item, SpecialItemPaths::COMPASS);
}

void ItemDataCompass::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) CompassService::try_read(player);
}
