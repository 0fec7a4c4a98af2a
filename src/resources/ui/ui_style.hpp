#pragma once
// The palette of the interface kit (dark slate boxes with a grey-blue border, light text) and the flat
// box maker. Panels take the look from GameTheme; these are for a panel's own special boxes and colours.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/ui/theme.hpp"

namespace UiStyle {
inline const Color PANEL_BG = Color::from_html("#14161A");
inline const Color PANEL_BORDER = Color::from_html("#6B7085");
inline const Color TEXT = Color(0.9f, 0.91f, 0.94f, 1.0f);
inline const Color TEXT_DIM = Color(0.72f, 0.76f, 0.82f, 1.0f);
inline const Color TITLE = Color(1.0f, 0.9f, 0.6f, 1.0f);
inline const Color BACKDROP = Color(0.0f, 0.0f, 0.0f, 0.55f);
inline const Color TEXT_DISABLED = Color(0.55f, 0.58f, 0.62f, 1.0f);
inline const Color DANGER = Color(1.0f, 0.62f, 0.62f, 1.0f);
inline const Color DANGER_HOVER = Color(1.0f, 0.75f, 0.75f, 1.0f);
inline const Color BUTTON_BG = Color::from_html("#23262E");
inline const Color BUTTON_HOVER_BG = Color::from_html("#2E323C");
inline const Color BUTTON_HOVER_BORDER = Color::from_html("#8A90A8");
inline const Color BUTTON_PRESSED_BG = Color::from_html("#1A1C22");
inline const Color BUTTON_DISABLED_BG = Color::from_html("#1C1E24");
inline const Color BUTTON_DISABLED_BORDER = Color::from_html("#4A4E5C");
inline const Color BUTTON_FOCUS_BORDER = Color::from_html("#A8B0CC");

// A flat box with the given colours, border width, corner radius and inner margins (x, y).
std::shared_ptr<StyleBoxFlat> box(Color bg, Color border, int border_width, int radius, float margin_x, float margin_y);
// The kit's panel box.
std::shared_ptr<StyleBoxFlat> panel_box(float margin = 8.0f);
} // namespace UiStyle
