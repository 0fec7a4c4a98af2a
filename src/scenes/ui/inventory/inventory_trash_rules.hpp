#pragma once
// The inventory screen's bin and batch discard. The backpack panel's bin holds one unsaved stack: a stack
// dropped on it replaces (destroys) what it held, and until then the player can take it back. The empty
// bin opens the batch discard chooser; the chosen backpack stacks are destroyed after a confirmation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class InventoryInterface;
class InventoryScreenPanel;
class ItemSelectPopup;
class PanelConfirmDialog;

class InventoryTrashRules {
public:
    static constexpr const char* CONFIRM_LAYER_NAME = "BatchDiscardConfirmLayer";

    explicit InventoryTrashRules(InventoryInterface& ui) : _ui(ui) {}

    void on_trash_slot_interact(InventoryScreenPanel* trash_panel, int64_t button);
    void clear_player_trash();
    // Sells the backpack bin's contents; the units sold.
    int64_t try_sell_trash_contents_to_shop(const std::shared_ptr<InventoryData>& shop);
    bool try_quick_transfer_from_trash();
    bool try_storage_quick_trash_to_external();

    // The batch discard: the chooser, the confirmation and the discard.
    void open_batch_discard_selector();
    // The chooser's selection: an entry names its slot ("slot_idx" of "inventory"), or, for coins that the
    // chooser merged by kind, no slot (-1) and the identity.
    void on_batch_discard_confirmed(const std::vector<SelectionEntry>& selection);
    // Answers the units destroyed.
    int64_t execute_batch_discard(const std::vector<SelectionEntry>& selection);
    // The open confirmation dialog (none when closed).
    PanelConfirmDialog* get_confirm_dialog() const;
    // The open chooser (none when closed).
    ItemSelectPopup* get_chooser() const;

private:
    bool _refuse_discard(InventoryScreenPanel* trash_panel);

    InventoryInterface& _ui;
    std::vector<SelectionEntry> _pending;
    WeakRef<PanelConfirmDialog> _confirm;
    WeakRef<ItemSelectPopup> _chooser;
};
