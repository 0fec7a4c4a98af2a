/*
 * Builds the game's one interface theme in code and hands it to controls. The first call to get
 * fills a Theme with fonts, colours, boxes and spacing, stored by entry name and type name; later
 * calls return that same object. Colours shared across the interface come from UiStyle, while type
 * names and most sizes come from GameTheme, so a type name used by a control must match the one
 * written here.
 */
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

    // Both types get the same look, so a change in this loop reaches plain buttons and option
    // buttons alike.
    for (const char* type : {"Button", "OptionButton"}) {
        t->set_stylebox("normal", type, box(BUTTON_BG, PANEL_BORDER, 1, 3, 6, 3));
        t->set_stylebox("hover", type, box(BUTTON_HOVER_BG, BUTTON_HOVER_BORDER, 1, 3, 6, 3));
        t->set_stylebox("pressed", type, box(BUTTON_PRESSED_BG, PANEL_BORDER, 1, 3, 6, 3));
        t->set_stylebox("disabled", type, box(BUTTON_DISABLED_BG, BUTTON_DISABLED_BORDER, 1, 3, 6, 3));
        // The fill is fully transparent, so this box adds only a border.
        t->set_stylebox("focus", type, box(Color(0, 0, 0, 0), BUTTON_FOCUS_BORDER, 1, 3, 6, 3));
        t->set_font_size("font_size", type, GameTheme::BODY_FONT_SIZE);
        t->set_color("font_color", type, TEXT);
        t->set_color("font_hover_color", type, Color(1, 1, 1, 1));
        t->set_color("font_pressed_color", type, TEXT_DIM);
        t->set_color("font_disabled_color", type, TEXT_DISABLED);
    }
    // These two types get no boxes here: SMALL_BUTTON sets only a font size, DANGER_BUTTON only
    // text colours. Its pressed colour equals its normal one, where the buttons above turn dim.
    t->set_font_size("font_size", GameTheme::SMALL_BUTTON, GameTheme::SMALL_BUTTON_FONT_SIZE);
    t->set_color("font_color", GameTheme::DANGER_BUTTON, DANGER);
    t->set_color("font_hover_color", GameTheme::DANGER_BUTTON, DANGER_HOVER);
    t->set_color("font_pressed_color", GameTheme::DANGER_BUTTON, DANGER);

    t->set_stylebox("panel", GameTheme::PANEL, panel_box(GameTheme::PANEL_MARGIN));

    // The item tooltip: a near-black box, one pixel of border, rows of 8 px text 2 px apart.
    t->set_stylebox("panel", GameTheme::TOOLTIP_PANEL,
                    box(Color(0.06f, 0.065f, 0.08f, 0.98f), PANEL_BORDER, 1, 3, 4, 4));
    t->set_constant("separation", GameTheme::TOOLTIP_PANEL, 2);
    t->set_font_size("font_size", GameTheme::TOOLTIP_NAME, 9);
    t->set_color("font_color", GameTheme::TOOLTIP_NAME, Color(1.0f, 0.93f, 0.72f, 1.0f));
    t->set_font_size("font_size", GameTheme::TOOLTIP_TEXT, 8);
    t->set_color("font_color", GameTheme::TOOLTIP_TEXT, TEXT);
    t->set_font_size("font_size", GameTheme::TOOLTIP_DESC, 8);
    t->set_color("font_color", GameTheme::TOOLTIP_DESC, TEXT_DIM);

    // The item chooser: the kit's panel with a little more room, and a dim hint.
    t->set_stylebox("panel", GameTheme::CHOOSER_PANEL, panel_box(GameTheme::PANEL_MARGIN + 2.0f));
    t->set_font_size("font_size", GameTheme::CHOOSER_HINT, GameTheme::DIM_FONT_SIZE);
    t->set_color("font_color", GameTheme::CHOOSER_HINT, TEXT_DIM);

    // Inventory cells. The hot bar row look is the cell's well darkened by 0.18, so the kept first row
    // of a backpack reads as the hot bar's.
    const Color slot_bg = Color::from_html("#262A33");
    const Color slot_border = Color::from_html("#4A4F60");
    // Inventory and equipment cells share the same fill and differ only in the border colour.
    t->set_stylebox("panel", GameTheme::INVENTORY_SLOT, box(slot_bg, slot_border, 1, 2, 0, 0));
    t->set_stylebox("panel", GameTheme::EQUIP_SLOT, box(slot_bg, Color::from_html("#5A6074"), 1, 2, 0, 0));
    t->set_stylebox("panel", GameTheme::HOT_BAR_SLOT,
                    box(Color(0.11f, 0.12f, 0.15f, 0.92f), Color::from_html("#6B7085"), 1, 2, 0, 0));
    // Scales red, green and blue by 0.82 and leaves alpha as it is: #262A33, which is 38, 42, 51,
    // becomes about 31, 34, 42. Being derived from slot_bg, the row follows any change to the cell
    // colour.
    const float dark = 1.0f - 0.18f;
    t->set_stylebox("panel", GameTheme::HOT_BAR_ROW_SLOT,
                    box(Color(slot_bg.r * dark, slot_bg.g * dark, slot_bg.b * dark, slot_bg.a),
                        Color::from_html("#8C8458"), 1, 2, 0, 0));
    t->set_font_size("font_size", GameTheme::SLOT_COUNT_LABEL, GameTheme::SLOT_COUNT_FONT_SIZE);
    t->set_color("font_color", GameTheme::SLOT_COUNT_LABEL, TEXT);
    t->set_color("font_outline_color", GameTheme::SLOT_COUNT_LABEL, Color::from_html("#1C1A26"));
    t->set_constant("outline_size", GameTheme::SLOT_COUNT_LABEL, 1);
    return t;
}
} // namespace

// Built once, on first use, and then shared: a change made to this Theme later would be seen by
// whoever holds it, not by one control alone.
const Ref<Theme>& GameTheme::get() {
    static const Ref<Theme> theme = build();
    return theme;
}

// Sets the theme on the given control alone, without walking its children; a null root is ignored.
void GameTheme::apply(Control* root) {
    if (root) root->set_theme(get());
}
