/*
 * Recognises the summon crystal and passes its use to the hostile summon; the returned boss is
 * ignored, so a refusal or failure shows only as the service's toast.
 */
#include "src/resources/items/rare/item_data_eye_summon_crystal.hpp"

#include "src/resources/items/rare/eye_boss_summon_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

bool ItemDataEyeSummonCrystal::is_eye_summon_crystal(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataEyeSummonCrystal>(item, SpecialItemPaths::EYE_SUMMON_CRYSTAL);
}

void ItemDataEyeSummonCrystal::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) EyeBossSummonService::spawn_hostile(player);
}
