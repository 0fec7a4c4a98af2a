/*
 * Turns input events into state that can be polled, and passes the events on to receivers. An
 * event updates key, mouse, touch and action state before it is dispatched, so a receiver that
 * polls already sees its effect. On the way a touch can also produce mouse events, a mouse can
 * produce touch events, and two fingers can produce a pinch. Action presses and releases are
 * stamped with the tree's frame counters, which the just-pressed and just-released queries compare
 * with the current ones. Window and app notifications arrive here too, and some of them end all
 * held input.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/input_map.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/scene_tree.hpp"

Input& Input::get_singleton() {
    // Created on first use and never deleted, so it can still be used while other static objects
    // are destroyed at exit.
    static Input* input = new Input();
    return *input;
}

// Frame stamps. The tree counts finished process steps and finished physics steps; an event that
// arrives between frames belongs to the next step of each kind.
uint64_t Input::_current_process_frame() const {
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? tree->get_process_frames() : 0;
}

uint64_t Input::_current_physics_frame() const {
    SceneTree* tree = SceneTree::get_singleton();
    return tree ? tree->get_physics_frames() : 0;
}

bool Input::_in_physics() const {
    SceneTree* tree = SceneTree::get_singleton();
    return tree && tree->is_in_physics_step();
}

uint64_t Input::_next_process_frame() const { return _current_process_frame(); }

uint64_t Input::_next_physics_frame() const {
    // Inside a physics step the event counts for the rest of that step.
    return _in_physics() ? _current_physics_frame() : _current_physics_frame();
}

void Input::set_event_dispatcher(std::function<void(InputEvent&)> dispatcher) { _dispatcher = std::move(dispatcher); }

void Input::_dispatch(InputEvent& event) {
    // An installed dispatcher replaces the tree completely. With neither present the event reaches
    // no receiver, though state changes already made remain.
    if (_dispatcher)
        _dispatcher(event);
    else if (SceneTree* tree = SceneTree::get_singleton())
        tree->push_input(event);
    // Read after delivery, when receivers have had their chance to handle the event. Repeats and
    // releases of BACK leave the earlier answer in place.
    if (const auto* key = dynamic_cast<const InputEventKey*>(&event);
        key != nullptr && key->keycode == Key::BACK && key->pressed && !key->echo)
        _back_press_spent = event.is_handled();
}

// Several inputs can hold one action, so presses are counted, and only the first press and the
// last release flip the state and stamp the frames. Two keys down give a count of 2; lifting one
// leaves 1 and the action stays pressed.
void Input::_apply_action(const std::string& action, bool pressed, float strength, float raw, bool exact) {
    ActionState& st = _actions[action];
    if (pressed) {
        ++st.press_count;
        if (!st.pressed) {
            st.pressed = true;
            st.pressed_process_frame = _next_process_frame();
            st.pressed_physics_frame = _next_physics_frame();
        }
        // In this method strength only rises during a hold, so a weaker second input does not
        // lower it. The last release sets it to zero.
        st.strength = std::max(st.strength, strength);
        st.raw_strength = std::max(st.raw_strength, raw);
    } else {
        // Stops at zero, so a late release, such as a key lifted after action_release already
        // ended the hold, does not upset the next press.
        st.press_count = std::max(0, st.press_count - 1);
        if (st.press_count == 0 && st.pressed) {
            st.pressed = false;
            st.strength = 0.0f;
            st.raw_strength = 0.0f;
            st.released_process_frame = _next_process_frame();
            st.released_physics_frame = _next_physics_frame();
        }
    }
    // Taken from the latest press or release, so exact queries depend on the last input that
    // touched the action.
    st.exact = exact;
}

// Changes state only and dispatches nothing. An early return skips the action matching at the end,
// which is reached only by keys and buttons that really changed and by wheel steps.
void Input::_update_state(const InputEvent& event) {
    // Raw device state first.
    if (const auto* k = dynamic_cast<const InputEventKey*>(&event)) {
        if (k->echo) return; // a held key repeating changes nothing
        bool was = _keys.count(int(k->keycode)) != 0;
        if (k->pressed == was) return; // a second press without release (or the reverse) is ignored
        if (k->pressed)
            _keys.insert(int(k->keycode));
        else
            _keys.erase(int(k->keycode));
    } else if (const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event)) {
        // Stored before the duplicate check, so even a click that is then ignored moves the
        // pointer.
        _mouse_position = mb->global_position;
        if (!mouse_button_is_wheel(mb->button_index)) {
            int bit = mouse_button_to_mask(mb->button_index);
            bool was = (_mouse_mask & bit) != 0;
            if (mb->pressed == was) return;
            if (mb->pressed)
                _mouse_mask |= bit;
            else
                _mouse_mask &= ~bit;
        }
    } else if (const auto* mm = dynamic_cast<const InputEventMouseMotion*>(&event)) {
        _mouse_position = mm->global_position;
        _mouse_velocity = mm->velocity;
        return;
    } else if (const auto* st = dynamic_cast<const InputEventScreenTouch*>(&event)) {
        // Kept after the finger lifts, unlike the entry in _touches, so its last position can
        // still be read.
        _touch_last[st->index] = st->position;
        auto in_order = std::find(_touch_order.begin(), _touch_order.end(), st->index);
        if (st->pressed) {
            _touches[st->index] = st->position;
            // Keeps the order in which fingers landed, which decides the two used for a pinch. A
            // repeated press does not change a finger's place.
            if (in_order == _touch_order.end()) _touch_order.push_back(st->index);
        } else {
            _touches.erase(st->index);
            if (in_order != _touch_order.end()) _touch_order.erase(in_order);
        }
        return;
    } else if (const auto* sd = dynamic_cast<const InputEventScreenDrag*>(&event)) {
        _touch_last[sd->index] = sd->position;
        auto it = _touches.find(sd->index);
        // A drag of a finger that is not down must not make it count as pressed, so no entry is
        // added.
        if (it != _touches.end()) it->second = sd->position;
        return;
    } else if (const auto* ae = dynamic_cast<const InputEventAction*>(&event)) {
        if (!InputMap::get_singleton().has_action(ae->action)) return;
        // An action event names its action directly, so no matching is needed and it counts as
        // exact.
        float s = ae->pressed ? std::clamp(ae->strength, 0.0f, 1.0f) : 0.0f;
        _apply_action(ae->action, ae->pressed, s, s, true);
        return;
    } else {
        return;
    }

    // Actions the key or button belongs to. A wheel step presses and releases at once.
    InputMap& map = InputMap::get_singleton();
    for (const std::string& action : map.get_actions()) {
        bool pressed = false;
        float strength = 0.0f, raw = 0.0f;
        if (!map.event_get_action_status(event, action, false, &pressed, &strength, &raw)) continue;
        // The looser match above decides whether the action changes; this one only decides whether
        // exact queries will see it.
        bool exact = map.event_is_action(event, action, true);
        const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
        if (mb && mouse_button_is_wheel(mb->button_index)) {
            // The press half of a wheel event already does both steps, so the release half is
            // skipped. Both get the same frame stamps: the action reads as just pressed and just
            // released, but not as pressed unless another input holds it.
            if (!mb->pressed) continue;
            _apply_action(action, true, strength, raw, exact);
            _apply_action(action, false, 0.0f, 0.0f, exact);
            continue;
        }
        _apply_action(action, pressed, strength, raw, exact);
    }
}

void Input::parse_input_event(InputEvent& event) {
    // A move of one of the first two fingers down is also a pinch step: measured before the state
    // takes the new position, sent after the drag itself.
    bool pinch = false;
    InputEventPinchGesture gesture;
    if (const auto* sd = dynamic_cast<const InputEventScreenDrag*>(&event); sd && _touch_order.size() >= 2) {
        int a = _touch_order[0], b = _touch_order[1];
        auto ia = _touches.find(a), ib = _touches.find(b);
        if ((sd->index == a || sd->index == b) && ia != _touches.end() && ib != _touches.end()) {
            Vector2 pa = ia->second, pb = ib->second;
            float before = pa.distance_to(pb);
            (sd->index == a ? pa : pb) = sd->position;
            // Fingers 100 apart that move to 150 give a factor of 1.5 around their midpoint. A
            // turn that keeps the distance sends no pinch.
            float after = pa.distance_to(pb);
            // Fingers (nearly) on top of each other give no usable ratio.
            if (before >= 1.0f && after != before) {
                pinch = true;
                gesture = InputEventPinchGesture((pa + pb) * 0.5f, after / before, after);
            }
        }
    }
    _parse(event);
    // Goes straight to dispatch, since a pinch changes nothing in the polled state.
    if (pinch) _dispatch(gesture);
}

// Emulated events go directly to _update_state and _dispatch, not back through here. While
// _emulating is set, an event that a receiver feeds in is still dispatched but produces no
// emulated ones. Each emulation path must clear the flag before it returns.
void Input::_parse(InputEvent& event) {
    _update_state(event);

    // Emulation: a touch also moves and clicks the pointer, a held left button also drags finger 0.
    if (!_emulating) {
        if (_emulate_mouse_from_touch) {
            if (const auto* st = dynamic_cast<const InputEventScreenTouch*>(&event);
                st && st->index == 0 && !st->emulated) {
                _emulating = true;
                InputEventScreenTouch touch = *st; // the event may be changed by its receivers
                _dispatch(event);
                // A press first brings the pointer to the finger, with the jump from the old
                // position as the relative motion. This must come before the click, so the mask
                // does not yet hold the new button. A release sends no move.
                if (touch.pressed && touch.position != _mouse_position) {
                    InputEventMouseMotion move(touch.position, touch.position - _mouse_position, _mouse_mask);
                    move.emulated = true;
                    _update_state(move);
                    _dispatch(move);
                }
                InputEventMouseButton mb(MouseButton::LEFT, touch.pressed, touch.position);
                mb.canceled = touch.canceled;
                mb.double_click = touch.double_tap;
                mb.emulated = true;
                _update_state(mb);
                // Filled in after the state update, so a press carries the left button in its mask
                // and a release does not.
                mb.button_mask = _mouse_mask;
                _dispatch(mb);
                _emulating = false;
                return;
            }
            if (const auto* sd = dynamic_cast<const InputEventScreenDrag*>(&event);
                sd && sd->index == 0 && !sd->emulated) {
                _emulating = true;
                // Built before the drag is dispatched, because receivers may change the event it
                // copies from.
                InputEventMouseMotion mm(sd->position, sd->relative, _mouse_mask);
                mm.velocity = sd->velocity;
                mm.emulated = true;
                // The pointer moves before either event goes out, so a receiver of the drag
                // already polls the new mouse position.
                _update_state(mm);
                _dispatch(event);
                _dispatch(mm);
                _emulating = false;
                return;
            }
        }
        // The finger goes first, then the pointer event it comes from: the order a real finger's events
        // come in (above), so what hears both sees the mouse as it sees a finger.
        if (_emulate_touch_from_mouse) {
            if (const auto* mb = dynamic_cast<const InputEventMouseButton*>(&event);
                mb && mb->button_index == MouseButton::LEFT && !mb->emulated) {
                _emulating = true;
                InputEventScreenTouch st(0, mb->pressed, mb->global_position);
                st.canceled = mb->canceled;
                st.double_tap = mb->double_click;
                st.emulated = true;
                // Finger 0 changes state before both dispatches, so receivers of the touch and of
                // the click poll the same touch state.
                _update_state(st);
                _dispatch(st);
                _dispatch(event);
                _emulating = false;
                return;
            }
            // Only motion with the left button held becomes a drag; while hovering there is no
            // finger down to move.
            if (const auto* mm = dynamic_cast<const InputEventMouseMotion*>(&event);
                mm && (mm->button_mask & MOUSE_BUTTON_MASK_LEFT) && !mm->emulated) {
                _emulating = true;
                InputEventScreenDrag sd(0, mm->global_position, mm->relative, mm->velocity);
                sd.emulated = true;
                _update_state(sd);
                _dispatch(sd);
                _dispatch(event);
                _emulating = false;
                return;
            }
        }
    }
    _dispatch(event);
}

// Null means the action has no recorded state, or an exact query met a looser match. The callers
// then answer false or zero.
const Input::ActionState* Input::_state(const std::string& action, bool exact) const {
    auto it = _actions.find(action);
    if (it == _actions.end()) return nullptr;
    if (exact && !it->second.exact) return nullptr;
    return &it->second;
}

bool Input::is_action_pressed(const std::string& action, bool exact) const {
    const ActionState* st = _state(action, exact);
    return st && st->pressed;
}

bool Input::is_action_just_pressed(const std::string& action, bool exact) const {
    const ActionState* st = _state(action, exact);
    if (!st) return false;
    // Process and physics steps advance separately, so each kind compares its own stamp. The
    // pressed flag is not checked, so a press and release within one frame is still reported.
    if (_in_physics()) return st->pressed_physics_frame == _current_physics_frame();
    return st->pressed_process_frame == _current_process_frame();
}

bool Input::is_action_just_released(const std::string& action, bool exact) const {
    const ActionState* st = _state(action, exact);
    if (!st) return false;
    if (_in_physics()) return st->released_physics_frame == _current_physics_frame();
    return st->released_process_frame == _current_process_frame();
}

float Input::get_action_strength(const std::string& action, bool exact) const {
    const ActionState* st = _state(action, exact);
    return st && st->pressed ? st->strength : 0.0f;
}

float Input::get_action_raw_strength(const std::string& action, bool exact) const {
    const ActionState* st = _state(action, exact);
    return st && st->pressed ? st->raw_strength : 0.0f;
}

float Input::get_axis(const std::string& negative, const std::string& positive) const {
    // Equal strengths cancel out; 1.0 on positive against 0.3 on negative gives 0.7.
    return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(const std::string& negative_x, const std::string& positive_x, const std::string& negative_y,
                          const std::string& positive_y, float deadzone) const {
    // Raw strengths are used because the dead zone is applied once below, to the length of the
    // whole vector.
    Vector2 v(get_action_raw_strength(positive_x) - get_action_raw_strength(negative_x),
              get_action_raw_strength(positive_y) - get_action_raw_strength(negative_y));
    // A negative argument asks for the average of the four actions' own dead zones.
    if (deadzone < 0.0f) {
        const InputMap& map = InputMap::get_singleton();
        deadzone = 0.25f * (map.action_get_deadzone(negative_x) + map.action_get_deadzone(positive_x) +
                            map.action_get_deadzone(negative_y) + map.action_get_deadzone(positive_y));
    }
    float len = v.length();
    // With a dead zone of 0 this also catches the zero vector, which would otherwise be divided by
    // its own length below.
    if (len <= deadzone) return {};
    // Limits diagonals to full strength: (1, 1) has length 1.41 and becomes about (0.71, 0.71).
    if (len > 1.0f) return v / len;
    // Rescale from the dead zone so a stick just past it gives a small, smooth value.
    float scaled = deadzone >= 1.0f ? 1.0f : std::clamp((len - deadzone) / (1.0f - deadzone), 0.0f, 1.0f);
    // Changes the length to scaled and keeps the direction. With a dead zone of 0.2 and a length
    // of 0.6, scaled is 0.4 / 0.8 = 0.5.
    return v * (scaled / len);
}

void Input::action_press(const std::string& action, float strength) {
    if (!InputMap::get_singleton().has_action(action)) {
        push_warning("Input: no action named \"" + action + "\"");
        return;
    }
    ActionState& st = _actions[action];
    float s = std::clamp(strength, 0.0f, 1.0f);
    // This path does not raise press_count or renew the frame stamps, so repeated calls do not
    // read as new presses.
    if (st.pressed) {
        // Already held: only the strength follows (a joystick moving).
        st.strength = s;
        st.raw_strength = s;
        return;
    }
    _apply_action(action, true, s, s, true);
}

void Input::action_release(const std::string& action) {
    auto it = _actions.find(action);
    if (it == _actions.end() || !it->second.pressed) return;
    // With the count forced to one, a single release ends the hold however many inputs share it.
    // Keys that are physically down stay in _keys.
    it->second.press_count = 1;
    _apply_action(action, false, 0.0f, 0.0f, true);
}

bool Input::is_key_pressed(Key key) const { return _keys.count(int(key)) != 0; }

bool Input::is_anything_pressed() const {
    if (!_keys.empty() || _mouse_mask != 0 || !_touches.empty()) return true;
    // Catches actions pressed by action_press or an action event, which leave no key, button or
    // finger behind.
    for (const auto& [name, st] : _actions) {
        if (st.pressed) return true;
    }
    return false;
}

bool Input::is_mouse_button_pressed(MouseButton button) const {
    return (_mouse_mask & mouse_button_to_mask(button)) != 0;
}

int Input::get_mouse_button_mask() const { return _mouse_mask; }
Vector2 Input::get_mouse_position() const { return _mouse_position; }
Vector2 Input::get_mouse_world_position() const { return Viewport::main().view_to_world(_mouse_position); }
Vector2 Input::get_last_mouse_velocity() const { return _mouse_velocity; }

void Input::set_mouse_cursor_visible(bool visible) {
    // Remembered even without a backend; set_cursor_backend passes it on once one is installed.
    _cursor_visible = visible;
    if (_cursor_backend) _cursor_backend(visible);
}

void Input::set_cursor_backend(std::function<void(bool)> fn) {
    _cursor_backend = std::move(fn);
    if (_cursor_backend) _cursor_backend(_cursor_visible);
}

bool Input::is_touch_pressed(int index) const { return _touches.count(index) != 0; }

Vector2 Input::get_touch_position(int index) const {
    auto it = _touch_last.find(index);
    // Answers for a lifted finger too, so a position alone does not show that the finger is down.
    return it == _touch_last.end() ? Vector2() : it->second;
}

std::vector<int> Input::get_touch_indices() const {
    std::vector<int> out;
    for (const auto& [i, p] : _touches) out.push_back(i);
    return out;
}

void Input::start_text_input(const Rect2& caret_rect) {
    _text_input_active = true;
    _text_input_rect = caret_rect;
    // Sent even if text input is already active, so calling again reports a new caret rectangle.
    // Stopping is sent only once.
    if (_text_backend) _text_backend(true, caret_rect);
}

void Input::stop_text_input() {
    if (!_text_input_active) return;
    _text_input_active = false;
    if (_text_backend) _text_backend(false, _text_input_rect);
}

void Input::set_text_input_backend(std::function<void(bool, const Rect2&)> fn) {
    _text_backend = std::move(fn);
    // A backend installed late is told about text input that is already open; when none is open it
    // is not called.
    if (_text_backend && _text_input_active) _text_backend(true, _text_input_rect);
}

void Input::notify_window_resized(Vector2i size) {
    _window_size = size;
    window_resized.emit(size);
}

void Input::notify_close_requested() { close_requested.emit(); }

void Input::notify_go_back_requested() {
    go_back_requested.emit();
    // Cleared once the handlers have run, so the answer for one back press does not carry over to
    // the next.
    _back_press_spent = false;
    // A handler may have switched quitting off; without a tree there is nothing to quit.
    if (!_quit_on_go_back) return;
    if (SceneTree* tree = SceneTree::get_singleton()) tree->quit();
}

void Input::notify_focus(bool focused) {
    if (focused) {
        focus_entered.emit();
    } else {
        // Releases may never arrive once focus is gone, which would leave keys stuck. Clearing
        // before the signal means handlers find nothing held.
        release_all();
        focus_exited.emit();
    }
}

void Input::notify_app_paused() {
    release_all();
    app_paused.emit();
}

void Input::notify_app_resumed() { app_resumed.emit(); }

// Updates polled state without dispatching events. Released actions get fresh frame stamps and so
// read as just released, while the mouse position and last touch positions are kept.
void Input::release_all() {
    for (auto& [name, st] : _actions) {
        if (st.pressed) {
            st.press_count = 1;
            // The name is already in the map, so the lookup inside inserts nothing and this loop
            // over _actions stays valid.
            _apply_action(name, false, 0.0f, 0.0f, st.exact);
        }
    }
    _keys.clear();
    _mouse_mask = 0;
    _touches.clear();
    _touch_order.clear();
}

// Unlike release_all, this erases the actions, so none of them reads as just released afterwards.
// Callbacks are dropped without a last call, and signal connections are not touched.
void Input::reset() {
    _actions.clear();
    _keys.clear();
    _mouse_mask = 0;
    _mouse_position = {};
    _mouse_velocity = {};
    _touches.clear();
    _touch_last.clear();
    _touch_order.clear();
    _emulate_touch_from_mouse = false;
    _emulate_mouse_from_touch = true;
    _cursor_visible = true;
    _text_input_active = false;
    _text_input_rect = {};
    _virtual_keyboard_height = 0;
    _window_size = {};
    _quit_on_go_back = true;
    _back_press_spent = false;
    _dispatcher = nullptr;
    _text_backend = nullptr;
    _cursor_backend = nullptr;
}
