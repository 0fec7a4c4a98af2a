/*
 * Recognises the phone item and forwards its use to whichever panel opener is installed.
 */
#include "src/resources/items/phone/item_data_phone.hpp"

#include "src/resources/items/rare/special_item_paths.hpp"
#include "src/resources/items/rare/special_item_use.hpp"

namespace {
// A function-local static is built on first call, so an opener can be installed even during static
// initialisation.
ItemDataPhone::PanelOpener& opener() {
    static ItemDataPhone::PanelOpener slot;
    return slot;
}
} // namespace

bool ItemDataPhone::is_phone(const ItemData* item) {
    return SpecialItemPaths::is_kind<ItemDataPhone>(item, SpecialItemPaths::PHONE);
}

void ItemDataPhone::set_panel_opener(PanelOpener panel_opener) { opener() = std::move(panel_opener); }

void ItemDataPhone::use(ItemUseTarget* target) {
    PlayerBody* player = SpecialItemUse::player_of(target);
    if (player != nullptr && opener()) opener()(player);
}
