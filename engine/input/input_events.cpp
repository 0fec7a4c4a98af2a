/*
 * Matches incoming key and mouse-button events against stored bindings, moves positional events
 * into another coordinate space, and turns events into readable text. In a match the object called
 * is the binding and the argument is the incoming event, so InputMap can ask its bindings in turn
 * without knowing their types. Transforming copies the event and leaves the original as it was, so
 * one event can be handed to several receivers. The text is more than a label:
 * InputMap::action_add_event compares it to find duplicate bindings, so a change in wording here
 * can change which bindings count as the same.
 */
#include "engine/input/input_events.hpp"

#include <cmath>
#include <cstdio>

namespace {
std::string fmt_vec(const Vector2& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", double(v.x), double(v.y));
    return buf;
}

// The order is fixed, so equal masks give equal text: mask 3 (shift and ctrl) always reads
// "Ctrl+Shift+".
std::string modifiers_prefix(const InputEventWithModifiers& e) {
    std::string s;
    if (e.ctrl_pressed) s += "Ctrl+";
    if (e.alt_pressed) s += "Alt+";
    if (e.shift_pressed) s += "Shift+";
    if (e.meta_pressed) s += "Meta+";
    return s;
}

bool is_modifier_key(Key k) {
    return k == Key::SHIFT || k == Key::SHIFT_RIGHT || k == Key::CTRL || k == Key::CTRL_RIGHT || k == Key::ALT ||
           k == Key::ALT_RIGHT || k == Key::META || k == Key::META_RIGHT;
}
} // namespace

int InputEventWithModifiers::get_modifiers_mask() const {
    return (shift_pressed ? 1 : 0) | (ctrl_pressed ? 2 : 0) | (alt_pressed ? 4 : 0) | (meta_pressed ? 8 : 0);
}

// Overwrites all four flags, so a bit missing from the mask clears its modifier; bits above 8 are
// ignored.
void InputEventWithModifiers::set_modifiers_mask(int mask) {
    shift_pressed = (mask & 1) != 0;
    ctrl_pressed = (mask & 2) != 0;
    alt_pressed = (mask & 4) != 0;
    meta_pressed = (mask & 8) != 0;
}

bool InputEventWithModifiers::modifiers_match(const InputEventWithModifiers& binding, bool exact) const {
    int mine = get_modifiers_mask();
    int theirs = binding.get_modifiers_mask();
    // With a Shift+Tab binding (mask 1) and an event holding shift and ctrl (mask 3), the loose
    // test gives 3 & 1 == 1 and matches, while the exact test fails. A binding without modifiers
    // has mask 0 and so matches loosely whatever is held.
    return exact ? mine == theirs : (mine & theirs) == theirs;
}

bool InputEventKey::action_match(const InputEvent& event, bool exact, float /*deadzone*/, bool* out_pressed,
                                 float* out_strength, float* out_raw) const {
    const auto* k = dynamic_cast<const InputEventKey*>(&event);
    // A binding whose key is NONE matches nothing, not even an event that also carries NONE.
    if (!k || keycode == Key::NONE || k->keycode != keycode) return false;
    // A modifier key's own press sets its modifier flag; that flag does not count against the binding.
    if (!is_modifier_key(keycode) && !k->modifiers_match(*this, exact)) return false;
    // A release matches as well and returns true with pressed false and strength 0, so callers
    // must read the outputs to tell the two apart. Any output pointer may be null.
    if (out_pressed) *out_pressed = k->pressed;
    float s = k->pressed ? 1.0f : 0.0f;
    if (out_strength) *out_strength = s;
    if (out_raw) *out_raw = s;
    return true;
}

std::string InputEventKey::as_text() const { return modifiers_prefix(*this) + key_get_name(keycode); }

// The copy's global_position stays in view coordinates; just the receiver's own position is moved.
std::unique_ptr<InputEvent> InputEventMouseButton::xformed_by(const Transform2D& xform) const {
    auto e = std::make_unique<InputEventMouseButton>(*this);
    e->position = xform.xform(position);
    return e;
}

bool InputEventMouseButton::action_match(const InputEvent& event, bool exact, float /*deadzone*/, bool* out_pressed,
                                         float* out_strength, float* out_raw) const {
    const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
    // As with keys, the NONE button never matches. The press state stored in the binding plays no
    // part; the outputs come from the incoming event.
    if (!mb || mb->button_index != button_index || button_index == MouseButton::NONE) return false;
    if (!mb->modifiers_match(*this, exact)) return false;
    if (out_pressed) *out_pressed = mb->pressed;
    float s = mb->pressed ? 1.0f : 0.0f;
    if (out_strength) *out_strength = s;
    if (out_raw) *out_raw = s;
    return true;
}

std::string InputEventMouseButton::as_text() const {
    // Indexed by the numeric value of MouseButton, so the order here must follow that enum. Values
    // outside 0 to 7 fall back to the generic name below.
    static const char* names[] = {"None",     "Left Mouse Button", "Right Mouse Button", "Middle Mouse Button",
                                  "Wheel Up", "Wheel Down",        "Wheel Left",         "Wheel Right"};
    int i = int(button_index);
    return modifiers_prefix(*this) + (i >= 0 && i < 8 ? names[i] : "Mouse Button");
}

std::unique_ptr<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D& xform) const {
    auto e = std::make_unique<InputEventMouseMotion>(*this);
    e->position = xform.xform(position);
    // Movement and velocity are differences, so they take the basis without the translation. With
    // scale 2 and offset (10, 0), position (5, 0) becomes (20, 0) but a relative move of (5, 0)
    // becomes (10, 0).
    e->relative = xform.basis_xform(relative);
    e->velocity = xform.basis_xform(velocity);
    return e;
}

std::string InputEventMouseMotion::as_text() const { return "Mouse motion at " + fmt_vec(position); }

std::unique_ptr<InputEvent> InputEventScreenTouch::xformed_by(const Transform2D& xform) const {
    auto e = std::make_unique<InputEventScreenTouch>(*this);
    e->position = xform.xform(position);
    return e;
}

std::string InputEventScreenTouch::as_text() const {
    return std::string(pressed ? "Touch down " : "Touch up ") + std::to_string(index) + " at " + fmt_vec(position);
}

std::unique_ptr<InputEvent> InputEventScreenDrag::xformed_by(const Transform2D& xform) const {
    auto e = std::make_unique<InputEventScreenDrag>(*this);
    // Same split as for mouse motion: the point takes the full transform, the two differences take
    // the basis.
    e->position = xform.xform(position);
    e->relative = xform.basis_xform(relative);
    e->velocity = xform.basis_xform(velocity);
    return e;
}

std::string InputEventScreenDrag::as_text() const {
    return "Drag " + std::to_string(index) + " at " + fmt_vec(position);
}

std::unique_ptr<InputEvent> InputEventPinchGesture::xformed_by(const Transform2D& xform) const {
    auto e = std::make_unique<InputEventPinchGesture>(*this);
    e->position = xform.xform(position);
    // The distance is a length: it follows the transform's mean scale.
    Vector2 s = xform.get_scale();
    // A distance of 100 under scale (2, 1) becomes 100 * 0.5 * 3 = 150. The absolute values keep
    // it positive under a mirrored scale, and factor is left alone because it is a ratio.
    e->distance = distance * 0.5f * (std::abs(s.x) + std::abs(s.y));
    return e;
}

std::string InputEventPinchGesture::as_text() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(factor));
    return std::string("Pinch x") + buf + " at " + fmt_vec(position);
}

std::string key_get_name(Key key) {
    int32_t c = int32_t(key);
    // Letters, digits and function keys are named by their offset from the first of their range,
    // which relies on these enum values being consecutive: F5 lies 4 above F1 and gives "F5".
    if (key >= Key::A && key <= Key::Z) return std::string(1, char('A' + (c - int32_t(Key::A))));
    if (key >= Key::KEY_0 && key <= Key::KEY_9) return std::string(1, char('0' + (c - int32_t(Key::KEY_0))));
    if (key >= Key::F1 && key <= Key::F12) return std::string("F").append(std::to_string(1 + c - int32_t(Key::F1)));
    switch (key) {
    case Key::NONE: return "None";
    case Key::ESCAPE: return "Escape";
    case Key::TAB: return "Tab";
    case Key::BACKSPACE: return "Backspace";
    case Key::ENTER: return "Enter";
    case Key::KP_ENTER: return "Kp Enter";
    case Key::SPACE: return "Space";
    case Key::DELETE: return "Delete";
    case Key::INSERT: return "Insert";
    case Key::HOME: return "Home";
    case Key::END: return "End";
    case Key::PAGEUP: return "PageUp";
    case Key::PAGEDOWN: return "PageDown";
    case Key::LEFT: return "Left";
    case Key::RIGHT: return "Right";
    case Key::UP: return "Up";
    case Key::DOWN: return "Down";
    case Key::SHIFT: return "Shift";
    case Key::SHIFT_RIGHT: return "Right Shift";
    case Key::CTRL: return "Ctrl";
    case Key::CTRL_RIGHT: return "Right Ctrl";
    case Key::ALT: return "Alt";
    case Key::ALT_RIGHT: return "Right Alt";
    case Key::META: return "Meta";
    case Key::META_RIGHT: return "Right Meta";
    case Key::COMMA: return "Comma";
    case Key::PERIOD: return "Period";
    case Key::MINUS: return "Minus";
    case Key::EQUAL: return "Equal";
    case Key::SLASH: return "Slash";
    case Key::BRACKETLEFT: return "BracketLeft";
    case Key::BRACKETRIGHT: return "BracketRight";
    case Key::SEMICOLON: return "Semicolon";
    case Key::APOSTROPHE: return "Apostrophe";
    case Key::BACKQUOTE: return "QuoteLeft";
    case Key::BACK: return "Back";
    default: return "Unknown";
    }
}
