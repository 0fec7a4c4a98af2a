#include "src/resources/ui/ui_style.hpp"

#include "engine/ui/button.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace UiStyle {
std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, int border_width, int radius, float margin_x, float margin_y) {
    auto b = std::make_shared<StyleBoxFlat>(bg);
    b->border_color = border;
    b->set_border_width_all(border_width);
    b->set_corner_radius_all(radius);
    b->set_content_margin(0, margin_x);
    b->set_content_margin(2, margin_x);
    b->set_content_margin(1, margin_y);
    b->set_content_margin(3, margin_y);
    return b;
}

std::shared_ptr<StyleBoxFlat> panel_box(float margin) { return box(PANEL_BG, PANEL_BORDER, 1, 4, margin, margin); }

void style_panel(Control* panel, float margin) {
    if (!panel) return;
    panel->add_theme_stylebox_override("panel", panel_box(margin));
}

void style_label(Label* label, int size, Color color) {
    if (!label) return;
    label->add_theme_font_size_override("font_size", size);
    label->add_theme_color_override("font_color", color);
}

void style_button(Button* button, int font_size) {
    if (!button) return;
    const Color base = Color::from_html("#23262E");
    button->add_theme_stylebox_override("normal", box(base, PANEL_BORDER, 1, 3, 6, 3));
    button->add_theme_stylebox_override("hover", box(Color::from_html("#2E323C"), Color::from_html("#8A90A8"), 1, 3, 6, 3));
    button->add_theme_stylebox_override("pressed", box(Color::from_html("#1A1C22"), PANEL_BORDER, 1, 3, 6, 3));
    button->add_theme_stylebox_override("disabled", box(Color::from_html("#1C1E24"), Color::from_html("#4A4E5C"), 1, 3, 6, 3));
    button->add_theme_stylebox_override("focus", box(Color(0, 0, 0, 0), Color::from_html("#A8B0CC"), 1, 3, 6, 3));
    button->add_theme_font_size_override("font_size", font_size);
    button->add_theme_color_override("font_color", TEXT);
    button->add_theme_color_override("font_hover_color", Color(1, 1, 1, 1));
    button->add_theme_color_override("font_pressed_color", TEXT_DIM);
    button->add_theme_color_override("font_disabled_color", Color(0.55f, 0.58f, 0.62f, 1));
}
} // namespace UiStyle
