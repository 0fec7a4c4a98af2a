/*
 * Makes a confirm dialog once and lets its owner show it again and again. create puts the hidden
 * dialog on a popup layer and connects the clean-up that follows either answer; show registers it
 * with the screen stack, sets how a back press is treated and fills in the texts. Both find the
 * screen stack through a node in the tree, so the opener must already be inside it.
 */
#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"

#include <memory>

#include "engine/ui/control.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_style.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace KeptConfirmDialog {

namespace {
constexpr const char* BLOCKER_NAME = "AnswerBlocker";
} // namespace

PanelConfirmDialog* create(Node* opener, const char* dialog_name, const char* layer_name) {
    ScreenStack* stack = ScreenStack::of(opener);
    if (stack == nullptr) return nullptr;
    auto made = std::make_unique<PanelConfirmDialog>();
    made->set_name(dialog_name);
    auto* dialog = static_cast<PanelConfirmDialog*>(
        stack->open_popup(opener, std::move(made), ScreenStack::Layer::DIALOGS, layer_name));
    if (dialog == nullptr) return nullptr;
    dialog->hide();
    WeakRef<PanelConfirmDialog> weak(dialog);
    // Runs on either answer. It also hides the blocker, which would otherwise go on taking clicks
    // meant for the screen below.
    auto off_stack = [weak] {
        PanelConfirmDialog* d = weak.get();
        if (d == nullptr) return;
        if (ScreenStack* s = ScreenStack::of(d)) s->pop_screen(d);
        if (Node* blocker = d->get_parent() ? d->get_parent()->get_node_or_null(BLOCKER_NAME) : nullptr) {
            static_cast<Control*>(blocker)->hide();
        }
    };
    // Connected here rather than in show, so that repeated showings do not pile up handlers.
    dialog->confirmed.connect(off_stack, dialog);
    dialog->cancelled.connect(off_stack, dialog);
    return dialog;
}

void show(PanelConfirmDialog* dialog, const std::string& title, const std::string& message,
          const std::string& confirm_text, Answer answer) {
    if (dialog == nullptr) return;
    const bool buttons_only = answer == Answer::BUTTONS_ONLY;
    if (ScreenStack* stack = ScreenStack::of(dialog)) {
        WeakRef<PanelConfirmDialog> weak(dialog);
        ScreenStack::ScreenOptions options;
        if (buttons_only) {
            options.stays_on_top = true; // no on_back: the back press is swallowed
        } else {
            options.on_back = [weak] {
                PanelConfirmDialog* d = weak.get();
                // A back press that arrives after the dialog has been answered is ignored, so
                // cancelled is not emitted a second time.
                if (d == nullptr || !d->is_visible()) return;
                d->hide_dialog();
                // Emitting cancelled does the rest: the clean-up connected in create takes the
                // dialog off the stack, and the owner's handler sees an ordinary cancel.
                d->cancelled.emit();
            };
        }
        stack->push_screen(dialog, std::move(options));
    }
    if (buttons_only) {
        // The modals' dim beneath the dialog on its own layer: what lies under the question shows it is
        // not to be used now, and a click beside the question reaches nothing there.
        Node* layer = dialog->get_parent();
        // The blocker is made at the first showing that needs it, then found by name and reused.
        auto* blocker = layer ? static_cast<Control*>(layer->get_node_or_null(BLOCKER_NAME)) : nullptr;
        if (layer != nullptr && blocker == nullptr) {
            blocker = layer->make_child<ColorRect>(UiStyle::BACKDROP);
            blocker->set_name(BLOCKER_NAME);
            blocker->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
            blocker->set_mouse_filter(Control::MOUSE_FILTER_STOP);
            // As the first child it is drawn under the dialog and comes after it for clicks, so
            // the buttons stay usable.
            layer->move_child(blocker, 0);
        }
        if (blocker != nullptr) blocker->show();
    }
    dialog->show_dialog(title, message, confirm_text, true, false);
}

} // namespace KeptConfirmDialog
