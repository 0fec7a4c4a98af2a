/*
 * Fills the control's rectangle with a themed style box or flat colour.
 */
#include "engine/ui/panel.hpp"

void Panel::_draw() {
    if (Ref<StyleBox> sb = get_theme_stylebox("panel")) sb->draw(*this, Rect2({0, 0}, get_size()));
}

void ColorRect::_draw() { draw_rect(Rect2({0, 0}, get_size()), _color); }
