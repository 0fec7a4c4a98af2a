/*
 * Builds the card's controls in the constructor, so the getters and setters have valid pointers
 * from the start, and leaves the progress range, the button signal and the processing switch to
 * `_ready`. Derived cards fill the parts through the protected setters, which compare texts,
 * colour and texture with what is shown and so suit repeated calls. Per-frame work depends on two
 * inputs, the active flag and the virtual `_wants_frames`, joined in `_update_processing`.
 */
#include "src/scenes/ui/farm_workshop/farm_workshop_card.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/ui/game_theme.hpp"

FarmWorkshopCard::FarmWorkshopCard() {
    set_theme_type_variation(GameTheme::PANEL);
    set_custom_minimum_size({CARD_WIDTH, CARD_HEIGHT});
    auto* column = make_child<VBoxContainer>();
    column->set_name("Column");
    column->set_separation(2);
    _title = column->make_child<Label>();
    _title->set_name("Title");
    _title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _title->set_clip_text(true);
    _title->add_theme_font_size_override("font_size", TEXT_FONT_SIZE);
    _icon = column->make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_custom_minimum_size({ICON_SIZE, ICON_SIZE});
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_mouse_filter(MOUSE_FILTER_IGNORE);
    _status = column->make_child<Label>();
    _status->set_name("Status");
    _status->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _status->set_max_lines_visible(2);
    _status->set_custom_minimum_size({0.0f, 20.0f});
    _status->add_theme_font_size_override("font_size", TEXT_FONT_SIZE);
    _progress = column->make_child<ProgressBar>();
    _progress->set_name("Progress");
    _progress->set_show_percentage(false);
    _progress->set_custom_minimum_size({0.0f, 4.0f});
    _action = column->make_child<Button>();
    _action->set_name("ActionButton");
    _action->set_theme_type_variation(GameTheme::SMALL_BUTTON);
    _action->set_custom_minimum_size({0.0f, ACTION_HEIGHT});
    _action->set_clip_text(true);
}

void FarmWorkshopCard::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    _progress->set_min(0.0);
    _progress->set_max(1.0);
    // A step of 0 keeps the bar from rounding; with whole steps a 0..1 range could show only empty
    // or full.
    _progress->set_step(0.0);
    _action->set_action_mode(Button::ACTION_MODE_BUTTON_PRESS);
    // The call goes through the virtual method, so a derived card's override receives the press.
    _action->pressed.connect([this] { _on_action_pressed(); }, this);
    _update_processing();
}

void FarmWorkshopCard::set_ui_active(bool active) {
    _ui_active = active;
    _update_processing();
}

// Nothing here watches `_wants_frames`, so a derived card must call this again whenever its slot
// starts or stops moving.
void FarmWorkshopCard::_update_processing() { set_process(_ui_active && _wants_frames()); }

std::string FarmWorkshopCard::get_status_text() const { return _status->get_text(); }
std::string FarmWorkshopCard::get_action_text() const { return _action->get_text(); }
bool FarmWorkshopCard::is_action_disabled() const { return _action->is_disabled(); }

// `_status_color_set` makes the first call apply its colour even if it equals the default value of
// `_status_color`.
void FarmWorkshopCard::_set_status(const std::string& text, Color color) {
    if (_status->get_text() != text) _status->set_text(text);
    if (!_status_color_set || _status_color != color) {
        _status_color = color;
        _status_color_set = true;
        _status->add_theme_color_override("font_color", color);
    }
}

void FarmWorkshopCard::_set_action(const std::string& text, bool enabled) {
    if (_action->get_text() != text) _action->set_text(text);
    _action->set_disabled(!enabled);
}

void FarmWorkshopCard::_set_icon(const Ref<Texture2D>& texture) {
    if (_icon->get_texture() != texture) _icon->set_texture(texture);
}
