/*
 * Recognises the item through the shared kind check and starts the inspection for the target's
 * player; a target that yields no player opens no chooser.
 */
#include "src/resources/items/rare/item_data_peek_eye.hpp"

#include "src/resources/items/rare/peek_eye_service.hpp"
#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

bool ItemDataPeekEye::is_peek_eye(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataPeekEye>(item, SpecialItemPaths::PEEK_EYE);
}

void ItemDataPeekEye::use(ItemUseTarget* target) {
    if (auto* player = SpecialItemUse::player_of(target)) PeekEyeService::try_begin_inspect(player);
}
