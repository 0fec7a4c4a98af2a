#pragma once
// The base of every input event. The concrete kinds (keys, mouse, touch, text) live in engine/input.

#include <memory>
#include <string>

#include "engine/core/object.hpp"

struct Transform2D;

class InputEvent {
public:
    virtual ~InputEvent() = default;
    virtual std::string get_class() const { return "InputEvent"; }
    virtual std::unique_ptr<InputEvent> clone() const = 0;
    bool is_handled() const { return _handled; }
    void set_handled(bool handled = true) { _handled = handled; }

    // Press state of keys, buttons, touches and actions; false for motion and text.
    virtual bool is_pressed() const { return false; }
    // A key held down repeating.
    virtual bool is_echo() const { return false; }
    // A copy with positions moved by `xform` (into a receiver's coordinates).
    virtual std::unique_ptr<InputEvent> xformed_by(const Transform2D& /*xform*/) const { return clone(); }
    // As a binding: does `event` match this one? Fills the press state and strengths when it does.
    virtual bool action_match(const InputEvent& /*event*/, bool /*exact*/, float /*deadzone*/, bool* /*pressed*/,
                              float* /*strength*/, float* /*raw_strength*/) const {
        return false;
    }
    virtual std::string as_text() const { return get_class(); }

    // Action tests through the InputMap (engine/input/input_map.cpp).
    bool is_action(const std::string& action, bool exact = false) const;
    bool is_action_pressed(const std::string& action, bool allow_echo = false, bool exact = false) const;
    bool is_action_released(const std::string& action, bool exact = false) const;
    float get_action_strength(const std::string& action, bool exact = false) const;

private:
    bool _handled = false;
};
