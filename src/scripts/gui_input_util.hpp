#pragma once
// GuiInputUtil: lets one input handler treat a mouse click and a finger touch alike.

#include "engine/core/math.hpp"

class InputEvent;

namespace GuiInputUtil {
// A left mouse button going down, or any finger touching the screen.
bool is_primary_pointer_press(const InputEvent& event);
// A left mouse button coming up, or any finger lifting.
bool is_primary_pointer_release(const InputEvent& event);
// The position a mouse button, mouse motion, touch or finger drag carries, in that event's
// coordinates; (0, 0) for any other event.
Vector2 get_pointer_position(const InputEvent& event);
} // namespace GuiInputUtil
