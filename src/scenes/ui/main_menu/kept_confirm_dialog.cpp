#include "src/scenes/ui/main_menu/kept_confirm_dialog.hpp"

#include <memory>

#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

namespace KeptConfirmDialog {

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
    auto off_stack = [weak] {
        PanelConfirmDialog* d = weak.get();
        if (d == nullptr) return;
        if (ScreenStack* s = ScreenStack::of(d)) s->pop_screen(d);
    };
    dialog->confirmed.connect(off_stack, dialog);
    dialog->cancelled.connect(off_stack, dialog);
    return dialog;
}

void show(PanelConfirmDialog* dialog, const std::string& title, const std::string& message,
          const std::string& confirm_text) {
    if (dialog == nullptr) return;
    if (ScreenStack* stack = ScreenStack::of(dialog)) {
        WeakRef<PanelConfirmDialog> weak(dialog);
        ScreenStack::ScreenOptions options;
        options.on_back = [weak] {
            PanelConfirmDialog* d = weak.get();
            if (d == nullptr || !d->is_visible()) return;
            d->hide_dialog();
            d->cancelled.emit();
        };
        stack->push_screen(dialog, std::move(options));
    }
    dialog->show_dialog(title, message, confirm_text, true, false);
}

} // namespace KeptConfirmDialog
