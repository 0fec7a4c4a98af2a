/*
 * Shows a modal card with a reward text and one button, and hides it again on that button or a
 * cancel key. The constructor builds the tree and leaves it hidden; show_with_reward() fills, fits
 * and shows it. The mouse filter follows visibility, so the full-screen control stops the pointer
 * only while the card is up.
 */
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_panel.hpp"

#include <algorithm>

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/panel.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/ad_thank_you_panel/ad_thank_you_content.hpp"

QM_REGISTER_SCENE(AdThankYouPanel::SCENE_PATH, AdThankYouPanel)

AdThankYouPanel::AdThankYouPanel() {
    set_name("AdThankYouPanel");
    GameTheme::apply(this);
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    UiKit::Modal modal = UiKit::modal(this);
    _frame = modal.panel;
    auto* column = UiKit::column(_frame, 6);
    _content = column->make_child<AdThankYouContent>();
    _content->set_v_size_flags(SIZE_EXPAND_FILL);
    auto* buttons = UiKit::button_row(column);
    _close_button = UiKit::button(buttons, "CloseButton", "好的");
    set_process_mode(PROCESS_MODE_ALWAYS);
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    _close_button->pressed.connect([this] { close_panel(); }, this);
    resized.connect([this] { _apply_layout(); }, this);
}

// The button takes the focus so that the keyboard can confirm the card. A call while the card is
// shown replaces the text without emitting closed.
void AdThankYouPanel::show_with_reward(const std::string& reward_summary) {
    _content->set_reward_summary(reward_summary);
    _apply_layout();
    show();
    set_mouse_filter(MOUSE_FILTER_STOP);
    _close_button->grab_focus();
}

void AdThankYouPanel::close_panel() {
    // Keeps closed to one emission per showing, even if closing is asked for twice.
    if (!is_visible()) return;
    hide();
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    closed.emit();
}

void AdThankYouPanel::_apply_layout() { UiKit::fit_modal_panel(this, _frame, PANEL_PREFERRED_SIZE, PANEL_EDGE_MARGIN); }

void AdThankYouPanel::_unhandled_input(InputEvent& event) {
    // While hidden, the panel must leave the cancel keys unhandled for whatever else listens.
    if (!is_visible()) return;
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("escape")) return;
    event.set_handled(true);
    close_panel();
}
