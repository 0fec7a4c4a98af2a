#pragma once
// The concrete input events: keys, mouse buttons and motion (the wheel arrives as button presses),
// touches and finger drags, committed text and IME composition, and named actions.
// Positions are in view coordinates; a control receives a copy moved into its own coordinates.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/input_event.hpp"

class InputEventWithModifiers : public InputEvent {
public:
    bool shift_pressed = false;
    bool ctrl_pressed = false;
    bool alt_pressed = false;
    bool meta_pressed = false;

    // Modifier bits: 1 shift, 2 ctrl, 4 alt, 8 meta.
    int get_modifiers_mask() const;
    void set_modifiers_mask(int mask);

protected:
    // Exact: the masks are equal; otherwise every modifier of `binding` is held in this event.
    bool modifiers_match(const InputEventWithModifiers& binding, bool exact) const;
};

class InputEventKey : public InputEventWithModifiers {
public:
    InputEventKey() = default;
    InputEventKey(Key k, bool p, int modifiers = 0) : keycode(k), pressed(p) { set_modifiers_mask(modifiers); }

    Key keycode = Key::NONE;
    bool pressed = false;
    bool echo = false;
    uint32_t unicode = 0; // the character typed, when the key gives one

    bool is_pressed() const override { return pressed; }
    bool is_echo() const override { return echo; }
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventKey>(*this); }
    bool action_match(const InputEvent& event, bool exact, float deadzone, bool* out_pressed, float* out_strength,
                      float* out_raw) const override;
    std::string as_text() const override;
};

class InputEventMouse : public InputEventWithModifiers {
public:
    Vector2 position;        // in the receiver's coordinates
    Vector2 global_position; // in view coordinates
    int button_mask = 0;     // MouseButtonMask bits held
    bool emulated = false;   // made from a touch
};

class InputEventMouseButton : public InputEventMouse {
public:
    InputEventMouseButton() = default;
    InputEventMouseButton(MouseButton b, bool p, Vector2 pos) : button_index(b), pressed(p) {
        position = pos;
        global_position = pos;
    }

    MouseButton button_index = MouseButton::NONE;
    bool pressed = false;
    bool double_click = false;
    bool canceled = false;
    float factor = 1.0f; // wheel steps carried by one wheel event

    bool is_pressed() const override { return pressed; }
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventMouseButton>(*this); }
    std::unique_ptr<InputEvent> xformed_by(const Transform2D& xform) const override;
    bool action_match(const InputEvent& event, bool exact, float deadzone, bool* out_pressed, float* out_strength,
                      float* out_raw) const override;
    std::string as_text() const override;
};

class InputEventMouseMotion : public InputEventMouse {
public:
    InputEventMouseMotion() = default;
    InputEventMouseMotion(Vector2 pos, Vector2 rel, int mask = 0) : relative(rel) {
        position = pos;
        global_position = pos;
        button_mask = mask;
    }

    Vector2 relative;
    Vector2 velocity; // pixels per second

    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventMouseMotion>(*this); }
    std::unique_ptr<InputEvent> xformed_by(const Transform2D& xform) const override;
    std::string as_text() const override;
};

// A finger going down or up.
class InputEventScreenTouch : public InputEvent {
public:
    InputEventScreenTouch() = default;
    InputEventScreenTouch(int i, bool p, Vector2 pos) : index(i), position(pos), pressed(p) {}

    int index = 0;
    Vector2 position;
    bool pressed = false;
    bool canceled = false; // the system took the touch away (no tap)
    bool double_tap = false;
    bool emulated = false; // made from the mouse

    bool is_pressed() const override { return pressed; }
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventScreenTouch>(*this); }
    std::unique_ptr<InputEvent> xformed_by(const Transform2D& xform) const override;
    std::string as_text() const override;
};

// A finger moving.
class InputEventScreenDrag : public InputEvent {
public:
    InputEventScreenDrag() = default;
    InputEventScreenDrag(int i, Vector2 pos, Vector2 rel, Vector2 vel = {})
        : index(i), position(pos), relative(rel), velocity(vel) {}

    int index = 0;
    Vector2 position;
    Vector2 relative;
    Vector2 velocity; // pixels per second
    bool emulated = false;

    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventScreenDrag>(*this); }
    std::unique_ptr<InputEvent> xformed_by(const Transform2D& xform) const override;
    std::string as_text() const override;
};

// Committed text (UTF-8): typed characters or the result of an IME composition.
class InputEventTextInput : public InputEvent {
public:
    InputEventTextInput() = default;
    explicit InputEventTextInput(std::string t) : text(std::move(t)) {}
    std::string text;
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventTextInput>(*this); }
    std::string as_text() const override { return "Text " + text; }
};

// The IME's text under composition, not yet committed; an empty text ends the composition.
class InputEventTextEditing : public InputEvent {
public:
    InputEventTextEditing() = default;
    InputEventTextEditing(std::string t, int c, int len = 0) : text(std::move(t)), cursor(c), selection_length(len) {}
    std::string text;
    int cursor = 0;           // in characters
    int selection_length = 0; // in characters
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventTextEditing>(*this); }
    std::string as_text() const override { return "Composition " + text; }
};

// Two fingers moving apart or together. `factor` is the ratio of the two fingers' distance after the
// move to their distance before it (above 1 they spread, below 1 they pinch); `position` is their
// midpoint after the move and `distance` their distance after it. Made by Input from the first two
// fingers that are down (in the order they came down) whenever one of them moves.
class InputEventPinchGesture : public InputEvent {
public:
    InputEventPinchGesture() = default;
    InputEventPinchGesture(Vector2 pos, float f, float d = 0.0f) : position(pos), factor(f), distance(d) {}

    Vector2 position;
    float factor = 1.0f;
    float distance = 0.0f;

    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventPinchGesture>(*this); }
    std::unique_ptr<InputEvent> xformed_by(const Transform2D& xform) const override;
    std::string as_text() const override;
};

// An action pressed or released by code (touch buttons, the virtual joystick).
class InputEventAction : public InputEvent {
public:
    InputEventAction() = default;
    InputEventAction(std::string a, bool p, float s = 1.0f) : action(std::move(a)), pressed(p), strength(s) {}
    std::string action;
    bool pressed = false;
    float strength = 1.0f;

    bool is_pressed() const override { return pressed; }
    std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventAction>(*this); }
    std::string as_text() const override { return "Action " + action; }
};
