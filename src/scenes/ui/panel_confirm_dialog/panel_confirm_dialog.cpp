/*
 * Asks the player to confirm, cancel or take an optional third choice, and answers through
 * signals. show_dialog fills in the texts, shows and centres the box and, unless it already has a
 * screen from elsewhere, pushes it on the screen stack; hide_dialog undoes that. _own_screen
 * records that the dialog pushed the screen itself, so it pops only what it pushed and listens for
 * the cancel key only then. Buttons, key and back action hide the dialog first and emit
 * afterwards.
 */
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(PanelConfirmDialog::SCENE_PATH, PanelConfirmDialog)

namespace {
// Shows `text` translated and keeps the source, so a later change of language translates it again.
void set_translated(Node* node, const std::string& text) {
    const std::string shown = LocaleManager::tr(text);
    node->set_meta(LocaleManager::SOURCE_META, text);
    // A node that is neither a Label nor a Button keeps the source text in its meta and shows
    // nothing new.
    if (auto* l = dynamic_cast<Label*>(node)) l->set_text(shown);
    if (auto* b = dynamic_cast<Button*>(node)) b->set_text(shown);
}
} // namespace

PanelConfirmDialog::PanelConfirmDialog() {
    set_name("PanelConfirmDialog");
    GameTheme::apply(this);
    this->set_theme_type_variation(GameTheme::PANEL);
    set_anchors_preset(PRESET_CENTER);
    VBoxContainer* box = UiKit::column(this, 8);
    title_label = UiKit::title(box);
    message_label = UiKit::label(box, "", "", "MessageLabel");
    message_label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    message_label->set_autowrap_mode(TextWrap::WORD_SMART);
    message_label->set_custom_minimum_size({220, 0});
    HBoxContainer* row = UiKit::button_row(box);
    cancel_button = UiKit::button(row, "CancelButton", "取消");
    extra_button = UiKit::button(row, "ExtraButton", "");
    confirm_button = UiKit::button(row, "ConfirmButton", "确定");
    for (Button* b : {cancel_button, extra_button, confirm_button}) b->set_custom_minimum_size({64, 20});
    extra_button->hide();
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    confirm_button->pressed.connect([this] { _on_confirm(); }, this);
    cancel_button->pressed.connect(
        [this] {
            hide_dialog();
            cancelled.emit();
        },
        this);
    extra_button->pressed.connect(
        [this] {
            hide_dialog();
            extra_pressed.emit();
        },
        this);
}

void PanelConfirmDialog::_ready() {}

// Texts and button states are set anew for each question. With info_only both cancel and extra are
// hidden, even when extra_text is given; can_confirm false disables confirm alone.
void PanelConfirmDialog::show_dialog(const std::string& title, const std::string& message,
                                     const std::string& confirm_text, bool can_confirm, bool info_only,
                                     const std::string& extra_text) {
    set_translated(title_label, title);
    set_translated(message_label, message);
    set_translated(confirm_button, confirm_text);
    confirm_button->set_disabled(!can_confirm);
    cancel_button->set_visible(!info_only);
    if (!extra_text.empty()) set_translated(extra_button, extra_text);
    extra_button->set_visible(!info_only && !extra_text.empty());
    set_translated(cancel_button, "取消");
    set_mouse_filter(MOUSE_FILTER_STOP);
    show();
    // Centre at the size the new texts need.
    set_size(get_combined_minimum_size());
    set_anchors_and_offsets_preset(PRESET_CENTER);
    // A question inside a panel goes on top of the screens (over the panel that asks it); one opened as a
    // popup of the stack is already a screen there.
    ScreenStack* stack = ScreenStack::of(this);
    // A dialog that lies inside the stack, or that someone else pushed, already has its screen;
    // claiming it here would make hide_dialog pop a screen it did not push. When _own_screen is
    // still set from an earlier call, the dialog is pushed again.
    if (stack != nullptr && !stack->is_ancestor_of(this) && (_own_screen || !stack->has_screen(this))) {
        // The callback goes to the stack, so it holds the dialog weakly and does nothing once the
        // dialog is gone.
        WeakRef<PanelConfirmDialog> weak(this);
        ScreenStack::ScreenOptions options;
        options.on_back = [weak] {
            if (PanelConfirmDialog* d = weak.get()) d->_cancel_by_key();
        };
        stack->push_screen(this, std::move(options));
        _own_screen = true;
    }
}

void PanelConfirmDialog::hide_dialog() {
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    if (!_own_screen) return;
    // Cleared before the pop, so a nested hide_dialog finds nothing left to pop.
    _own_screen = false;
    if (ScreenStack* stack = ScreenStack::of(this)) stack->pop_screen(this);
}

void PanelConfirmDialog::_exit_tree() {
    // The stack drops a screen that leaves the tree by itself.
    _own_screen = false;
    PanelContainer::_exit_tree();
}

void PanelConfirmDialog::_input(InputEvent& event) {
    if (!_own_screen || !is_visible_in_tree()) return;
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("escape")) return;
    // Only while it is the topmost screen: what opened over it hears the key first.
    ScreenStack* stack = ScreenStack::of(this);
    if (stack != nullptr && stack->get_top_screen() != this) return;
    event.set_handled(true);
    _cancel_by_key();
}

void PanelConfirmDialog::_cancel_by_key() {
    // A hidden dialog has been answered already; without this test one question could emit
    // cancelled twice. A notice ends with cancelled here too, although its cancel button is
    // hidden.
    if (!is_visible()) return;
    hide_dialog();
    cancelled.emit();
}

void PanelConfirmDialog::_on_confirm() {
    // Keeps can_confirm in force even when pressed is emitted by code and not by a click.
    if (confirm_button->is_disabled()) return;
    hide_dialog();
    confirmed.emit();
}
