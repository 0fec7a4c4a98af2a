/*
 * Runs the discard bin of the inventory screen and moves stacks between hand, bin, shop, storage
 * container and backpack. Clicks and quick transfers share the held stack and its origin, which
 * live in the interface, with the click and trade rules. Bin contents are taken out of the panel
 * before they are checked, so a refused transfer has to put them back. Batch discard runs from
 * selector to confirm dialog to removal, and the selection waits in _pending while the dialog is
 * open.
 */
#include "src/scenes/ui/inventory/inventory_trash_rules.hpp"

#include <set>

#include "engine/core/os.hpp"
#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/inventory/inventory_bulk_moves.hpp"
#include "src/scenes/ui/inventory/inventory_click_rules.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_touch_input.hpp"
#include "src/scenes/ui/inventory/inventory_trade_rules.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace {
// A slot record can exist and still hold no item or no units, so a null test alone is not enough.
bool has_units(const SlotRef& s) { return s && s->has_item() && s->get_quantity() >= 1; }
} // namespace

// ---------------------------------------------------------------- clicks on the bin

bool InventoryTrashRules::_refuse_discard(InventoryScreenPanel* trash_panel) {
    (void)trash_panel;
    // True means the discard is refused and the refusal is already dealt with: the player is told
    // why and a return of the stack has been tried. The caller must then leave the hand alone. A
    // held stack is a precondition, as the lock test below reads it without a null check.
    InventoryClickRules& clicks = _ui.click_rules();
    InventoryTradeRules& trade = _ui.trade_rules();
    if (trade.cursor_holds_shop_merchandise()) {
        trade.notify_trade_shop_item_not_to_world();
        // The origin is reset only when the stack went back. After a failed return the stack is
        // still held and keeps its record of where it came from.
        if (clicks.restore_trade_grab_to_source()) clicks.reset_origin();
        return true;
    }
    // The bin counts as the player's side, so the trade test uses the backpack as destination. A
    // stack that was lifted out of the bin skips the test and may be dropped back in.
    if (_ui.has_active_transaction() && clicks.has_active_origin() && !_ui._origin.from_trash &&
        trade.is_forbidden_trade_transfer(clicks.origin_source(), _ui._bound_player_inventory)) {
        trade.notify_trade_illegal_destination();
        if (clicks.restore_trade_grab_to_source()) clicks.reset_origin();
        return true;
    }
    if (_ui.grabbed_slot_data->is_locked) {
        clicks.notify_item_locked_forbidden();
        clicks.return_grabbed_to_source_or_player();
        return true;
    }
    return false;
}

// With an empty hand, a left click lifts the bin's contents or, on an empty bin, opens the batch
// selector. With a held stack, left discards all of it and right one unit.
void InventoryTrashRules::on_trash_slot_interact(InventoryScreenPanel* trash_panel, int64_t button) {
    if (trash_panel == nullptr || !trash_panel->offers_trash()) return;
    _ui.touch_input().hide_mobile_tooltip();
    InventoryClickRules& clicks = _ui.click_rules();
    if (!_ui.grabbed_slot_data) {
        if (button == InventoryClickRules::BUTTON_LEFT) {
            if (!trash_panel->has_trash_data()) {
                // Batch discard works on the bound backpack, so only the player's own panel offers
                // it.
                if (trash_panel == _ui._player_panel && _ui._bound_player_inventory) open_batch_discard_selector();
            } else if (SlotRef taken = trash_panel->grab_trash_data()) {
                // The reset has to come before the bin is recorded as origin, or it would undo the
                // marks set below.
                clicks.reset_origin();
                _ui._origin.from_trash = true;
                _ui._origin.trash_panel = trash_panel;
                _ui._origin.trash_panel_node = WeakRef<Control>(trash_panel->panel_control());
                _ui.grabbed_slot_data = taken;
                clicks.play_item_move_sfx();
            }
        }
        _ui.update_grabbed_slot();
        return;
    }
    if (button != InventoryClickRules::BUTTON_LEFT && button != InventoryClickRules::BUTTON_RIGHT) return;
    if (!_refuse_discard(trash_panel)) {
        SlotRef held = _ui.grabbed_slot_data;
        // A right click on the last unit takes the whole-stack path, so the hand becomes null
        // instead of keeping an emptied record.
        if (button == InventoryClickRules::BUTTON_LEFT || held->get_quantity() <= 1) {
            trash_panel->discard_into_trash(held);
            _ui.grabbed_slot_data = nullptr;
        } else {
            trash_panel->discard_into_trash(held->create_single_slot_data());
        }
        clicks.reset_origin();
        clicks.play_item_move_sfx();
    }
    _ui.update_grabbed_slot();
}

void InventoryTrashRules::clear_player_trash() {
    if (InventoryScreenPanel* panel = _ui._player_panel; panel != nullptr && panel->offers_trash())
        panel->clear_trash();
    // The held stack is returned after the bin is emptied, so this clearing cannot reach it.
    if (_ui.grabbed_slot_data) {
        _ui.click_rules().return_grabbed_to_source_or_player();
        _ui.update_grabbed_slot();
    }
}

// ---------------------------------------------------------------- sales and quick transfers

int64_t InventoryTrashRules::try_sell_trash_contents_to_shop(const std::shared_ptr<InventoryData>& shop) {
    InventoryScreenPanel* panel = _ui._player_panel;
    // Only the shop of the running trade may buy; a null or different one sells nothing and leaves
    // the bin untouched.
    if (!shop || shop != _ui._bound_transaction_inventory || panel == nullptr || !panel->offers_trash() ||
        !panel->has_trash_data())
        return 0;
    SlotRef contents = panel->grab_trash_data();
    if (!has_units(contents)) return 0;
    if (contents->is_locked) {
        panel->discard_into_trash(contents);
        _ui.click_rules().notify_item_locked_forbidden();
        return 0;
    }
    if (!InventoryTradeRules::shop_can_accept_sell_stack_anywhere(shop.get(), contents.get())) {
        panel->discard_into_trash(contents);
        _ui.trade_rules().notify_trade_shop_bag_full();
        return 0;
    }
    // Read before the sale, because the sale lowers this same record. With 10 units and 0 sold, 0
    // < 10 puts the stack back; with 10 sold nothing returns to the bin.
    const int64_t units = contents->get_quantity();
    const int64_t sold = _ui.trade_rules().sell_stack_whole(contents);
    // Whatever the shop did not take (the same record, lowered) stays in the bin.
    if (sold < units && has_units(contents)) panel->discard_into_trash(contents);
    return sold;
}

bool InventoryTrashRules::try_quick_transfer_from_trash() {
    InventoryScreenPanel* panel = _ui._player_panel;
    if (panel == nullptr || !panel->offers_trash() || !panel->has_trash_data()) return false;
    // An open trade takes precedence over a container. When the shop takes nothing the result is
    // false, and the container is not tried instead.
    if (_ui.has_active_transaction()) {
        if (try_sell_trash_contents_to_shop(_ui._bound_transaction_inventory) <= 0) return false;
        _ui.click_rules().play_item_move_sfx();
        _ui.update_grabbed_slot();
        return true;
    }
    if (_ui.get_external_inventory_data()) return try_storage_quick_trash_to_external();
    return false;
}

bool InventoryTrashRules::try_storage_quick_trash_to_external() {
    InventoryScreenPanel* panel = _ui._player_panel;
    std::shared_ptr<InventoryData> container = _ui.get_external_inventory_data();
    if (panel == nullptr || !container || !panel->has_trash_data()) return false;
    SlotRef contents = panel->grab_trash_data();
    if (!has_units(contents)) return false;
    InventoryClickRules& clicks = _ui.click_rules();
    // Lock, owner's acceptance and room are tested in that order, so the player hears only the
    // first reason that applies. Each refusal puts the contents back and still returns true, since
    // the request was dealt with.
    if (contents->is_locked) {
        panel->discard_into_trash(contents);
        clicks.notify_item_locked_forbidden();
    } else if (!clicks.external_owner_accepts_stack(contents.get())) {
        panel->discard_into_trash(contents);
        clicks.notify_external_storage_item_rejected();
    } else if (!InventoryBulkMoves::fits_whole_in_container(container.get(), contents.get())) {
        panel->discard_into_trash(contents);
        _ui.trade_rules().notify_quick_transfer_destination_full();
    } else {
        // Whatever the deposit hands back returns to the bin, even though the room was checked
        // beforehand.
        if (SlotRef rest = InventoryClickRules::deposit_stack_into_inventory(container, contents))
            panel->discard_into_trash(rest);
        clicks.play_item_move_sfx();
        _ui.update_grabbed_slot();
    }
    return true;
}

// ---------------------------------------------------------------- batch discard

PanelConfirmDialog* InventoryTrashRules::get_confirm_dialog() const { return _confirm.get(); }

void InventoryTrashRules::on_batch_discard_confirmed(const std::vector<SelectionEntry>& selection) {
    // Entries below one unit are not counted: quantities 3, 0 and 5 give 2 kinds and 8 units. If
    // no entry is left, no dialog opens.
    int64_t kinds = 0, total = 0;
    for (const SelectionEntry& entry : selection) {
        if (entry.quantity < 1) continue;
        ++kinds;
        total += entry.quantity;
    }
    if (kinds == 0) return;
    // An earlier dialog is dismissed first, so that two confirmations do not compete for the one
    // _pending selection.
    if (PanelConfirmDialog* old = _confirm.get()) old->queue_free();
    ScreenStack* stack = ScreenStack::of(&_ui);
    if (stack == nullptr) return;
    auto* dialog = static_cast<PanelConfirmDialog*>(stack->open_popup(
        &_ui, std::make_unique<PanelConfirmDialog>(), ScreenStack::Layer::CONFIRMS, CONFIRM_LAYER_NAME));
    if (dialog == nullptr) return;
    _confirm = WeakRef<PanelConfirmDialog>(dialog);
    _pending = selection;
    // The callbacks hold the dialog weakly because it can be freed before they run. The deletion
    // test in close avoids queueing it twice.
    WeakRef<PanelConfirmDialog> weak(dialog);
    auto close = [weak] {
        if (PanelConfirmDialog* d = weak.get(); d != nullptr && !d->is_queued_for_deletion()) d->queue_free();
    };
    ScreenStack::ScreenOptions options;
    // Going back emits cancelled, so it shares the path that clears _pending and closes the
    // dialog.
    options.on_back = [weak] {
        if (PanelConfirmDialog* d = weak.get()) d->cancelled.emit();
    };
    stack->push_screen(dialog, std::move(options));
    dialog->confirmed.connect(
        [this, close] {
            // The swap empties _pending before anything is removed, so the selection cannot be
            // carried out twice.
            std::vector<SelectionEntry> chosen;
            chosen.swap(_pending);
            close();
            execute_batch_discard(chosen);
        },
        dialog, CONNECT_ONE_SHOT);
    dialog->cancelled.connect(
        [this, close] {
            _pending.clear();
            close();
        },
        dialog, CONNECT_ONE_SHOT);
    const std::string message =
        TextFormat::fill(LocaleManager::tr("确定要永久丢弃选中的 %d 种物品（共 %d 个）吗？\n此操作不可撤销。"),
                         {std::to_string(kinds), std::to_string(total)});
    dialog->show_dialog("确认批量丢弃", message, "确认丢弃", true, false);
}

// Returns the units really removed, which can be fewer than were confirmed. An entry with a
// negative slot index is removed by identity, any other from its exact slot.
int64_t InventoryTrashRules::execute_batch_discard(const std::vector<SelectionEntry>& selection) {
    const auto& backpack = _ui._bound_player_inventory;
    if (!backpack) return 0;
    int64_t removed = 0;
    bool changed = false;
    for (const SelectionEntry& entry : selection) {
        if (entry.identity_key.empty() || entry.quantity < 1) continue;
        if (entry.slot_idx < 0) {
            removed += backpack->remove_quantity_by_identity(entry.identity_key, entry.quantity);
            continue;
        }
        // A chosen stack is taken from its own slot, so an unchosen named stack or record fish of the same
        // identity in an earlier slot stays.
        if (entry.inventory && entry.inventory != backpack) continue;
        // The backpack may have changed while the dialog was open, so the slot is read afresh. An
        // emptied, locked or differently filled slot is skipped.
        SlotRef slot = backpack->get_slot(entry.slot_idx);
        if (!has_units(slot) || slot->is_locked) continue;
        if (ItemLockUtil::item_identity_key(slot->get_item_data().get()) != entry.identity_key) continue;
        // If 8 were chosen and the slot now holds 5, take is 5 and the slot becomes null. If 3 of
        // 5 were chosen, 2 stay.
        const int64_t take = std::min(entry.quantity, slot->get_quantity());
        if (take >= slot->get_quantity())
            backpack->slot_datas[size_t(entry.slot_idx)] = nullptr;
        else
            slot->set_quantity(slot->get_quantity() - take);
        removed += take;
        changed = true;
    }
    // One signal after the loop covers all direct slot edits; removals by identity do not set this
    // flag.
    if (changed) backpack->emit_inventory_updated();
    if (removed > 0)
        if (auto* hub = autoload<GameNotificationHub>())
            hub->enqueue(TextFormat::fill(LocaleManager::tr("已丢弃 %d 个物品"), {std::to_string(removed)}),
                         GameNotificationHub::WARNING, 2.2);
    return removed;
}

void InventoryTrashRules::open_batch_discard_selector() {
    if (!_ui._bound_player_inventory) return;
    ItemSelectConfig config;
    config.inventory = _ui._bound_player_inventory;
    // Locked stacks are not offered, and the lock is tested again at removal because it can change
    // in between.
    config.filter = ItemSelectFilter(std::function<bool(const SlotData&, const ItemData&)>(
        [](const SlotData& slot, const ItemData&) { return !slot.is_locked; }));
    config.options["title"] = Variant(LocaleManager::tr("选择要丢弃的物品"));
    config.options["hint"] = Variant(LocaleManager::tr("可多选 · 单击选择 · 悬停查看详情"));
    config.options["mode"] = Variant(int64_t(ItemSelectPopup::MULTIPLE));
    config.options["show_select_all"] = Variant(true);
    config.options["select_all_text"] = Variant(LocaleManager::tr("全选"));
    config.options["confirm_text"] = Variant(LocaleManager::tr("丢弃"));
    ItemSelectPopup* chooser = ItemSelectPopup::open(&_ui, config);
    if (chooser == nullptr) return;
    // Held weakly, so get_chooser gives null once the popup is gone.
    _chooser = WeakRef<ItemSelectPopup>(chooser);
    chooser->confirmed.connect(
        [this](const std::vector<SelectionEntry>& selection) { on_batch_discard_confirmed(selection); }, &_ui);
}

ItemSelectPopup* InventoryTrashRules::get_chooser() const { return _chooser.get(); }
