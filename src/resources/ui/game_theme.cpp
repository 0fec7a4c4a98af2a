#include "src/resources/ui/game_theme.hpp"

#include "engine/ui/control.hpp"
#include "src/resources/ui/ui_style.hpp"

namespace {
Ref<Theme> build() {
    auto t = std::make_shared<Theme>();
    using namespace UiStyle;

    t->set_font_size("font_size", "Label", GameTheme::BODY_FONT_SIZE);
    t->set_color("font_color", "Label", TEXT);
    t->set_font_size("font_size", GameTheme::TITLE_LABEL, GameTheme::TITLE_FONT_SIZE);
    t->set_color("font_color", GameTheme::TITLE_LABEL, TITLE);
    t->set_font_size("font_size", GameTheme::DIM_LABEL, GameTheme::DIM_FONT_SIZE);
    t->set_color("font_color", GameTheme::DIM_LABEL, TEXT_DIM);

    for (const char* type : {"Button", "OptionButton"}) {
        t->set_stylebox("normal", type, box(BUTTON_BG, PANEL_BORDER, 1, 3, 6, 3));
        t->set_stylebox("hover", type, box(BUTTON_HOVER_BG, BUTTON_HOVER_BORDER, 1, 3, 6, 3));
        t->set_stylebox("pressed", type, box(BUTTON_PRESSED_BG, PANEL_BORDER, 1, 3, 6, 3));
        t->set_stylebox("disabled", type, box(BUTTON_DISABLED_BG, BUTTON_DISABLED_BORDER, 1, 3, 6, 3));
        t->set_stylebox("focus", type, box(Color(0, 0, 0, 0), BUTTON_FOCUS_BORDER, 1, 3, 6, 3));
        t->set_font_size("font_size", type, GameTheme::BODY_FONT_SIZE);
        t->set_color("font_color", type, TEXT);
        t->set_color("font_hover_color", type, Color(1, 1, 1, 1));
        t->set_color("font_pressed_color", type, TEXT_DIM);
        t->set_color("font_disabled_color", type, TEXT_DISABLED);
    }
    t->set_font_size("font_size", GameTheme::SMALL_BUTTON, GameTheme::SMALL_BUTTON_FONT_SIZE);
    t->set_color("font_color", GameTheme::DANGER_BUTTON, DANGER);
    t->set_color("font_hover_color", GameTheme::DANGER_BUTTON, DANGER_HOVER);
    t->set_color("font_pressed_color", GameTheme::DANGER_BUTTON, DANGER);

    t->set_stylebox("panel", GameTheme::PANEL, panel_box(GameTheme::PANEL_MARGIN));
    return t;
}
} // namespace

const Ref<Theme>& GameTheme::get() {
    static const Ref<Theme> theme = build();
    return theme;
}

void GameTheme::apply(Control* root) {
    if (root) root->set_theme(get());
}
