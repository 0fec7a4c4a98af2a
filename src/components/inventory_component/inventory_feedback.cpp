/*
 * Connects inventories to the running game's audio, pickup feed and confirm dialog. The services
 * are looked up on each call instead of being stored, so a missing one means silence or a false
 * result. In the dialog, the back button and the cancel answer share one signal.
 */
#include "src/components/inventory_component/inventory_feedback.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

InventoryFeedback& InventoryFeedback::get_default() {
    static InventoryFeedback feedback;
    return feedback;
}

void InventoryFeedback::play_item_pickup_sfx() {
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_item_pickup_sfx();
}

void InventoryFeedback::play_item_move_sfx() {
    if (AudioManager* audio = autoload<AudioManager>()) audio->play_item_move_sfx();
}

bool InventoryFeedback::push_pickup(const std::shared_ptr<ItemData>& item, int64_t quantity) {
    PickupFeedUi* feed = PickupFeedUi::resolve_active();
    if (feed == nullptr) return false;
    feed->push_pickup(item, quantity);
    return true;
}

bool InventoryFeedback::show_consumable_confirm(const std::string& title, const std::string& message,
                                                const std::string& confirm_text, std::function<void()> on_confirm) {
    ScreenStack* stack = ScreenStack::of(SceneTree::get_singleton());
    if (stack == nullptr) {
        return false;
    }
    ScreenStack::ScreenOptions options;
    auto* dialog = static_cast<PanelConfirmDialog*>(stack->open_popup(
        nullptr, std::make_unique<PanelConfirmDialog>(), ScreenStack::Layer::CONFIRMS, CONFIRM_LAYER_NAME));
    // The callbacks hold a weak reference because the dialog can be freed while they still exist;
    // each checks it before use.
    WeakRef<PanelConfirmDialog> weak(dialog);
    auto close = [weak] {
        if (PanelConfirmDialog* d = weak.get(); d != nullptr && !d->is_queued_for_deletion()) d->queue_free();
    };
    options.on_back = [weak] {
        if (PanelConfirmDialog* d = weak.get()) d->cancelled.emit();
    };
    stack->push_screen(dialog, std::move(options));
    // Closes before running on_confirm, so this dialog is already queued for deletion if the
    // callback opens another one. An empty on_confirm just closes.
    dialog->confirmed.connect(
        [close, on_confirm] {
            close();
            if (on_confirm) on_confirm();
        },
        dialog, CONNECT_ONE_SHOT);
    dialog->cancelled.connect(close, dialog, CONNECT_ONE_SHOT);
    // Shown last, once both answers are connected.
    dialog->show_dialog(title, message, confirm_text, true, false);
    return true;
}
