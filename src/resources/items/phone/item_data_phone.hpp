#pragma once
// The phone: a tool whose use opens the in-game phone panel for the player.

#include <functional>

#include "src/resources/items/item_data.hpp"

class PlayerBody;

class ItemDataPhone : public ItemData {
    QM_CLASS(ItemDataPhone, ItemData)
    QM_ITEM_CLONE(ItemDataPhone)

public:
    using PanelOpener = std::function<void(PlayerBody*)>;
    static bool is_phone(const ItemData* item);
    // A slot, not a service look-up: the phone panel is a screen above the item kinds, which must not
    // see it. The panel installs its opener; without one the phone does nothing.
    static void set_panel_opener(PanelOpener opener);
    void use(ItemUseTarget* target) override;
    // Held in the hot bar, the phone opens again at every click in the world, not only when picked.
    bool is_used_by_click_in_hand() const override { return true; }
};
