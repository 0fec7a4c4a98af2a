#pragma once
// UiKit: the rows every panel repeats, built once. Each factory adds its widget under `parent`, names it,
// gives it its GameTheme variation and answers it; the panel then sets only what is its own (texts,
// sizes, signals). The look itself comes from GameTheme on the layer root (or the panel's own root).
//
//   modal(this)               dimmed full-screen backdrop + a centred kit panel; answers both
//   column(panel, 5)          the panel's vertical list
//   title(column, "暂停")      the centred heading
//   label(column, "...", GameTheme::DIM_LABEL)
//   button_row(column, 6)     a centred row of buttons
//   button(row, "ConfirmButton", "确定")
//   menu_button(column, "ResumeButton", "继续游戏")   a full-width menu entry (120 x 22)

#include <string>

#include "engine/core/math.hpp"

class Button;
class CenterContainer;
class ColorRect;
class Control;
class HBoxContainer;
class Label;
class Node;
class PanelContainer;
class VBoxContainer;

namespace UiKit {
inline constexpr float MENU_BUTTON_WIDTH = 120.0f;
inline constexpr float BUTTON_HEIGHT = 22.0f;

struct Modal {
    ColorRect* backdrop = nullptr;   // "Dim": full screen, takes the presses around the panel
    PanelContainer* panel = nullptr; // "Panel": the kit's box, centred on the screen
};
// `parent` (a full-screen control) gets the backdrop and a centring container with the panel in it.
Modal modal(Control* parent, const char* panel_name = "Panel");

// A workshop panel's frame: `owner` becomes full screen and lets presses through itself; under it a dark
// "Dim" that takes them and a "Frame" (the kit's box, placed by the owner) holding a "Column" whose first
// row, "Header", has the title and a small "CloseButton" ("关闭").
struct WorkshopFrame {
    ColorRect* dim = nullptr;
    PanelContainer* frame = nullptr;
    VBoxContainer* column = nullptr;
    Button* close_button = nullptr;
};
WorkshopFrame workshop_frame(Control* owner, const std::string& title);

VBoxContainer* column(Node* parent, int separation = 5, const char* name = "Column");
HBoxContainer* button_row(Node* parent, int separation = 6, const char* name = "ButtonRow");
// A centred heading named "TitleLabel".
Label* title(Node* parent, const std::string& text = "", const char* name = "TitleLabel");
// A label with an optional GameTheme variation ("" for body text).
Label* label(Node* parent, const std::string& text, const char* variation = "", const char* name = nullptr);
// A button with an optional GameTheme variation and a height of BUTTON_HEIGHT.
Button* button(Node* parent, const char* name, const std::string& text, const char* variation = "");
// A menu entry: MENU_BUTTON_WIDTH wide, BUTTON_HEIGHT high.
Button* menu_button(Node* parent, const char* name, const std::string& text);
// Sizes a modal's panel to the smaller of `preferred` and the screen less `edge_margin` in each direction;
// answers that size, or a zero size while `screen` has none yet (nothing changes then).
Vector2 fit_modal_panel(const Control* screen, Control* panel, Vector2 preferred, float edge_margin);
// Keeps a free-standing control beside a fixed edge or beside another control as texts change width (a
// language switch): LEFT_OF puts its right edge at `edge_x`; RIGHT_OF puts its left edge `gap` past the right
// edge of `other`. It follows its own and the other's size from then on.
enum class Side { LEFT_OF, RIGHT_OF };
void keep_beside(Control* c, float edge_x, Side side);
void keep_beside(Control* c, Control* other, Side side, float gap = 4.0f);
} // namespace UiKit
