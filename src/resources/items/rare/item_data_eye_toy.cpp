/*
 * Recognises the eye toy and passes its use to the ally summon, where the cooldown is checked; a
 * target that yields no player does nothing.
 */
#include "src/resources/items/rare/item_data_eye_toy.hpp"

#include "src/resources/items/rare/eye_boss_summon_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

bool ItemDataEyeToy::is_eye_toy(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataEyeToy>(item, SpecialItemPaths::EYE_TOY);
}

void ItemDataEyeToy::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) EyeBossSummonService::spawn_ally(player);
}
