#pragma once
// The look shared by the interface kit's panels: dark slate boxes with a grey-blue border, light text.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/ui/theme.hpp"

class Control;
class Label;
class Button;

namespace UiStyle {
inline const Color PANEL_BG = Color::from_html("#14161A");
inline const Color PANEL_BORDER = Color::from_html("#6B7085");
inline const Color TEXT = Color(0.9f, 0.91f, 0.94f, 1.0f);
inline const Color TEXT_DIM = Color(0.72f, 0.76f, 0.82f, 1.0f);
inline const Color TITLE = Color(1.0f, 0.9f, 0.6f, 1.0f);
inline const Color BACKDROP = Color(0.0f, 0.0f, 0.0f, 0.55f);

// A flat box with the given colours, border width, corner radius and inner margins (x, y).
std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, int border_width, int radius, float margin_x, float margin_y);
// The kit's panel box.
std::shared_ptr<StyleBoxFlat> panel_box(float margin = 8.0f);
void style_panel(Control* panel, float margin = 8.0f);
// A label at `size` px in `color`.
void style_label(Label* label, int size, Color color = TEXT);
// Buttons: slate with the border, lighter when hovered, darker when pressed.
void style_button(Button* button, int font_size = 9);
} // namespace UiStyle
