/*
 * Sorts a single event by its dynamic type and keeps no state between calls.
 */
#include "src/scripts/gui_input_util.hpp"

#include "engine/input/input_events.hpp"

namespace GuiInputUtil {

bool is_primary_pointer_press(const InputEvent& event) {
    // A mouse button event is settled here: a right click answers false and is not tried as a
    // touch.
    if (const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event))
        return mb->button_index == MouseButton::LEFT && mb->pressed;
    if (const auto* touch = dynamic_cast<const InputEventScreenTouch*>(&event)) return touch->pressed;
    return false;
}

bool is_primary_pointer_release(const InputEvent& event) {
    if (const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event))
        return mb->button_index == MouseButton::LEFT && !mb->pressed;
    if (const auto* touch = dynamic_cast<const InputEventScreenTouch*>(&event)) return !touch->pressed;
    return false;
}

Vector2 get_pointer_position(const InputEvent& event) {
    // InputEventMouse is the common base of button and motion events, so one cast covers both.
    if (const auto* mouse = dynamic_cast<const InputEventMouse*>(&event)) return mouse->position;
    if (const auto* touch = dynamic_cast<const InputEventScreenTouch*>(&event)) return touch->position;
    if (const auto* drag = dynamic_cast<const InputEventScreenDrag*>(&event)) return drag->position;
    return {};
}

} // namespace GuiInputUtil
