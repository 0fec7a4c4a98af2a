/*
 * Builds a small overlay, a line of text above a thin progress bar, and lets its owner show, hide,
 * fill and caption it. The constructor makes both widgets once inside a top-centred box and keeps
 * plain pointers to them; the setters write through these unchecked, so neither widget may be
 * removed while the overlay is in use.
 */
#include "src/scenes/levels/heaven_scenes/heaven_invasion_hud.hpp"

#include <algorithm>

#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/ui/game_theme.hpp"

HeavenInvasionHUD::HeavenInvasionHUD() {
    set_name("HeavenInvasionHUD");
    set_layer(2);
    auto* box = make_child<VBoxContainer>();
    box->set_name("InvasionBox");
    GameTheme::apply(box);
    box->set_anchors_and_offsets_preset(Control::PRESET_CENTER_TOP);
    // 180 px wide, centred under the level's title.
    box->set_offset(Control::SIDE_LEFT, -90.0f);
    box->set_offset(Control::SIDE_RIGHT, 90.0f);
    box->set_offset(Control::SIDE_TOP, 18.0f);
    box->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    _label = box->make_child<Label>();
    _label->set_name("InvasionLabel");
    _label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    _label->add_theme_font_size_override("font_size", 8);
    _label->add_theme_constant_override("outline_size", 2);
    _label->set_meta("i18n_src", std::string());
    _bar = box->make_child<ProgressBar>();
    _bar->set_name("Progress");
    _bar->set_min(0.0);
    _bar->set_max(100.0);
    _bar->set_show_percentage(false);
    _bar->set_custom_minimum_size({160.0f, 6.0f});
    _bar->set_fill_color(Color::from_html("#F2C85B"));
    _bar->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
}

void HeavenInvasionHUD::show_progress() { set_visible(true); }
void HeavenInvasionHUD::hide_progress() { set_visible(false); }
void HeavenInvasionHUD::set_progress(double value) { _bar->set_value(std::clamp(value * 100.0, 0.0, 100.0)); }
void HeavenInvasionHUD::set_label(const std::string& text) { _label->set_text(text); }
