/*
 * Builds flat style boxes from colours and measures, each call returning a new one that the caller
 * may alter alone.
 */
#include "src/resources/ui/ui_style.hpp"

namespace UiStyle {
std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, int border_width, int radius, float margin_x,
                                  float margin_y) {
    auto b = std::make_shared<StyleBoxFlat>(bg);
    b->border_color = border;
    b->set_border_width_all(border_width);
    b->set_corner_radius_all(radius);
    // Sides 0 and 2 share margin_x, 1 and 3 margin_y; panel_box(8) sets 8 on all four.
    b->set_content_margin(0, margin_x);
    b->set_content_margin(2, margin_x);
    b->set_content_margin(1, margin_y);
    b->set_content_margin(3, margin_y);
    return b;
}

std::shared_ptr<StyleBoxFlat> panel_box(float margin) { return box(PANEL_BG, PANEL_BORDER, 1, 4, margin, margin); }

} // namespace UiStyle
