/*
 * Asks one yes-or-no question at a time through a dialog that is kept between questions. ask
 * stores the two actions and pushes the dialog on the screen stack; the dialog's signals and the
 * stack's own callback all end in _answer, which closes the dialog and runs the matching action.
 * _open is shared by these paths and lets only the first answer to a question count.
 */
#include "src/resources/interact/portal_confirm.hpp"

#include <memory>

#include "engine/scene/scene_registry.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

bool PortalConfirm::ask(Node* asker, const std::string& title, const std::string& message,
                        const std::string& confirm_text, std::function<void()> on_confirm,
                        std::function<void()> on_cancel, bool info_only) {
    ScreenStack* stack = ScreenStack::of(asker);
    if (stack == nullptr) return false;
    PanelConfirmDialog* dialog = _dialog.get();
    if (dialog == nullptr) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(PanelConfirmDialog::SCENE_PATH);
        auto* as_dialog = dynamic_cast<PanelConfirmDialog*>(made.get());
        if (as_dialog == nullptr) return false;
        // Ownership leaves the Node pointer only after the cast has succeeded, so the early return
        // above still frees a scene of the wrong type.
        made.release();
        std::unique_ptr<Control> owned(as_dialog);
        dialog = dynamic_cast<PanelConfirmDialog*>(
            stack->open_popup(asker, std::move(owned), ScreenStack::Layer::DIALOGS, LAYER_NAME));
        if (dialog == nullptr) return false;
        ScreenStack::apply_process_always(dialog);
        dialog->confirmed.connect([this] { _answer(true); }, dialog);
        dialog->cancelled.connect([this] { _answer(false); }, dialog);
        _dialog = WeakRef<PanelConfirmDialog>(dialog);
    }
    _on_confirm = std::move(on_confirm);
    _on_cancel = std::move(on_cancel);
    _open = true;
    dialog->show_dialog(title, message, confirm_text, true, info_only);
    WeakRef<PanelConfirmDialog> weak(dialog);
    stack->push_screen(dialog, {PAUSE_REASON, [this, weak] {
                                    if (PanelConfirmDialog* d = weak.get()) d->hide_dialog();
                                    _answer(false);
                                }});
    return true;
}

void PortalConfirm::hide() {
    // Clearing the flag first makes _answer ignore a signal raised while the dialog closes.
    // Calling hide directly runs neither action.
    _open = false;
    PanelConfirmDialog* dialog = _dialog.get();
    if (dialog == nullptr) return;
    dialog->hide_dialog();
    if (ScreenStack* stack = ScreenStack::of(dialog)) stack->pop_screen(dialog);
}

bool PortalConfirm::is_open() const { return _open && _dialog.get() != nullptr; }

void PortalConfirm::_answer(bool confirmed) {
    if (!_open) return;
    hide();
    // The action moves to a local and both members are emptied before it runs, so it may call ask
    // again without its new actions being wiped.
    std::function<void()> action = confirmed ? std::move(_on_confirm) : std::move(_on_cancel);
    _on_confirm = nullptr;
    _on_cancel = nullptr;
    if (action) action();
}
