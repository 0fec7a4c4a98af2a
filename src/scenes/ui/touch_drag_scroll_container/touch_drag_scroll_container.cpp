/*
 * Turns finger or left-button drags over a list into scrolling, with a glide after release. A
 * press reaches _handle_input through the gui_input hook of a bound control and starts a pointer;
 * _input then follows its motion and release. Once the motion passes a threshold, the bound
 * controls stop taking the mouse and their filters are restored when the pointer ends. Recent
 * scroll steps are kept to work out the release speed, which a timer then plays out with damping.
 * Exact offsets are held as doubles beside the whole-number scroll positions.
 */
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/timer.hpp"
#include "engine/ui/button.hpp"

TouchDragScrollContainer::TouchDragScrollContainer() {
    // Container and timer both run in every process mode, so dragging and gliding go on while the
    // tree is paused.
    set_process_mode(PROCESS_MODE_ALWAYS);
    _inertia_timer = make_child<Timer>();
    _inertia_timer->set_name("InertiaTimer");
    _inertia_timer->set_wait_time(INERTIA_TICK_SEC);
    _inertia_timer->set_process_mode(PROCESS_MODE_ALWAYS);
    _inertia_timer->timeout.connect([this] { apply_inertia_step(); }, this);
    // The container hooks its own input as well, so a press on the bare area between the rows can
    // start a drag.
    gui_input.connect([this](InputEvent& e) { _handle_input(e, this); }, this);
}

// On a canvas scaled by 2, a finger motion of 10 screen units becomes 5 list units, which keeps
// the content under the finger.
Vector2 TouchDragScrollContainer::_to_interface(Vector2 screen_motion) const {
    // Screen motion into the list's own units: the canvas's scale and rotation undone, not its offset.
    return get_canvas_transform().affine_inverse().basis_xform(screen_motion);
}

double TouchDragScrollContainer::_now() { return double(Time::get_ticks_msec()) / 1000.0; }

bool TouchDragScrollContainer::is_coasting() const { return _inertia_timer && !_inertia_timer->is_stopped(); }

void TouchDragScrollContainer::_ready() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    // Only the first Control child becomes the content; binding another would replace it.
    for (Node* child : get_children())
        if (auto* c = dynamic_cast<Control*>(child)) {
            bind_content_container(c);
            break;
        }
}

// ---- Binding ------------------------------------------------------------------------------------------

void TouchDragScrollContainer::bind_content_container(Control* container) {
    // The old container's listener goes first, or children added there later would still be
    // registered here. Null leaves the list with no content bound.
    _content_child_connection.disconnect();
    _interactive_children.clear();
    _content_container = WeakRef<Control>(container);
    if (!container) return;
    for (Node* child : container->get_children())
        if (auto* c = dynamic_cast<Control*>(child)) _bind_interactive_child(c);
    // Rows added later are bound as they enter the tree. The hook covers direct children only;
    // deeper controls need one of the register calls.
    _content_child_connection = container->child_entered_tree.connect(
        [this](Node* n) {
            if (auto* c = dynamic_cast<Control*>(n)) _bind_interactive_child(c);
        },
        this);
}

void TouchDragScrollContainer::register_interactive_control(Control* ctrl) { _bind_interactive_child(ctrl); }

// Makes a whole subtree draggable: the surface and the buttons inside it get input hooks, and the
// other controls below it ignore the mouse so that presses on them land on the surface.
void TouchDragScrollContainer::register_draggable_surface(Control* surface) {
    if (!surface) return;
    _interactive_children.erase(std::remove_if(_interactive_children.begin(), _interactive_children.end(),
                                               [](const WeakRef<Control>& w) { return !w.get(); }),
                                _interactive_children.end());
    _bind_interactive_child(surface);
    std::vector<Node*> stack = surface->get_children();
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        auto* c = dynamic_cast<Control*>(n);
        if (!c) continue; // not a control: skipped with its subtree
        if (dynamic_cast<BaseButton*>(c)) {
            _bind_interactive_child(c);
            // The button's own children are not visited, so their mouse filters stay as they are.
            continue;
        }
        c->set_mouse_filter(MOUSE_FILTER_IGNORE);
        for (Node* k : c->get_children()) stack.push_back(k);
    }
}

void TouchDragScrollContainer::_bind_interactive_child(Control* ctrl) {
    if (!ctrl) return;
    // The mark lives on the control and outlasts a cleared list, so binding the same control again
    // does not connect a second handler that would start each press twice.
    if (!ctrl->get_meta(BOUND_META, Variant(false)).as_bool()) {
        ctrl->set_meta(BOUND_META, true);
        WeakRef<Control> weak(ctrl);
        ctrl->gui_input.connect(
            [this, weak](InputEvent& e) {
                if (Control* c = weak.get()) _handle_input(e, c);
            },
            this);
    }
    const ObjectID id = ctrl->get_instance_id();
    // The list holds each control once. Comparing ids needs no access to the object, so entries of
    // freed controls do no harm here.
    for (const auto& w : _interactive_children)
        if (w.id() == id) return;
    // A rebuilt list leaves the entries of its freed rows behind: they go once the list has doubled, so a
    // list rebuilt again and again neither grows nor slows its next rebuild.
    if (_interactive_children.size() >= _prune_at) {
        std::erase_if(_interactive_children, [](const WeakRef<Control>& w) {
            Control* c = w.get();
            return c == nullptr || c->is_queued_for_deletion();
        });
        // If 100 entries survive, the next cleanup waits for 200, or for PRUNE_MIN_ENTRIES if that
        // is higher. The cost is thus spread over many additions.
        _prune_at = std::max(PRUNE_MIN_ENTRIES, 2 * _interactive_children.size());
    }
    _interactive_children.push_back(WeakRef<Control>(ctrl));
}

// ---- Input --------------------------------------------------------------------------------------------

void TouchDragScrollContainer::_handle_input(InputEvent& event, Control* source) {
    if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (touch->pressed) {
            _begin_pointer(touch->index, source, false, {});
            return;
        }
    } else if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index == MouseButton::LEFT && mb->pressed) {
            // Index -1 stands for the mouse, which has no finger number; _input then skips its
            // finger comparison.
            _begin_pointer(-1, source, true, mb->global_position);
            return;
        }
    }
    if (!is_dragging()) return;
    // During a drag, motion and releases never reach the control itself.
    const bool consume =
        dynamic_cast<InputEventScreenDrag*>(&event) || dynamic_cast<InputEventScreenTouch*>(&event) ||
        (dynamic_cast<InputEventMouseButton*>(&event) &&
         static_cast<InputEventMouseButton&>(event).button_index == MouseButton::LEFT && !event.is_pressed());
    if (consume) event.set_handled(true);
}

// Starts tracking from a clean state. A pointer still active is finished first, without a glide,
// so that the filters it changed are restored before the new one begins. Stopping the inertia lets
// a touch halt a gliding list.
void TouchDragScrollContainer::_begin_pointer(int touch_index, Control* source, bool is_mouse, Vector2 mouse_pos) {
    if (_pointer_active) _finish_pointer(_pointer_moved, false);
    _stop_inertia();
    // Read from the real position, which may have been changed by other means since the last drag.
    _float_scroll_h = get_h_scroll();
    _float_scroll_v = get_v_scroll();
    _pointer_active = true;
    _pointer_moved = false;
    _accumulated_drag = {};
    _active_touch_index = touch_index;
    _velocity_history.clear();
    _last_drag_scroll_velocity = {};
    _drag_source = WeakRef<Control>(source);
    // A mouse press brings its position, so the first motion already gives a distance. Without
    // one, the first mouse motion only sets the reference point.
    _has_canvas_pointer_pos = is_mouse;
    _last_canvas_pointer_pos = mouse_pos;
}

// Follows the pointer here and not in the controls' hooks, because bound controls ignore the mouse
// during a drag and the pointer may leave the control it started on.
void TouchDragScrollContainer::_input(InputEvent& event) {
    if (!_pointer_active) return;
    if (auto* drag = dynamic_cast<InputEventScreenDrag*>(&event)) {
        if (_active_touch_index >= 0 && drag->index != _active_touch_index) return;
        const Vector2 rel = _to_interface(drag->relative);
        if (!rel.is_zero_approx()) _apply_drag_step(rel);
        // Scrolling runs against the finger: moving down by 10 lowers the vertical offset by 10,
        // hence the minus sign. The speed is stored even when this event brought no movement.
        _last_drag_scroll_velocity = -_to_interface(drag->velocity);
        return;
    }
    if (auto* motion = dynamic_cast<InputEventMouseMotion*>(&event)) {
        if (!(motion->button_mask & MOUSE_BUTTON_MASK_LEFT)) return;
        if (!_has_canvas_pointer_pos) {
            _last_canvas_pointer_pos = motion->global_position;
            _has_canvas_pointer_pos = true;
            return;
        }
        const Vector2 diff = _to_interface(motion->global_position - _last_canvas_pointer_pos);
        _last_canvas_pointer_pos = motion->global_position;
        if (!diff.is_zero_approx()) _apply_drag_step(diff);
        return;
    }
    if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        if (touch->pressed) return; // further fingers restart tracking through the controls' hooks
        if (_active_touch_index >= 0 && touch->index != _active_touch_index) return;
        // Read before _finish_pointer, which clears the flag. Only a drag marks the release as
        // handled; a tap passes on to the control beneath.
        const bool was_drag = _pointer_moved;
        // A cancelled touch ends the drag without a glide.
        _finish_pointer(was_drag, !touch->canceled);
        if (was_drag) event.set_handled(true);
        return;
    }
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        if (mb->button_index != MouseButton::LEFT || mb->pressed) return;
        const bool was_drag = _pointer_moved;
        _finish_pointer(was_drag, true);
        if (was_drag) event.set_handled(true);
    }
}

void TouchDragScrollContainer::_apply_drag_step(Vector2 motion) {
    if (!_pointer_active) return;
    if (!_pointer_moved) {
        // Motion is summed as a vector, so jitter back and forth cancels out. With a threshold of
        // 10, a step of 6 waits and a second one in the same direction makes 12 and starts the
        // drag.
        _accumulated_drag += motion;
        const bool on_button = dynamic_cast<BaseButton*>(_drag_source.get()) != nullptr;
        const float threshold = on_button ? drag_threshold_button : drag_threshold;
        if (_accumulated_drag.length() < threshold) return;
        _pointer_moved = true;
        _enter_drag_mode();
        // The whole distance gathered so far is applied at once, so the content catches up with
        // the finger.
        _apply_scroll_delta(-_accumulated_drag);
        return;
    }
    _apply_scroll_delta(-motion);
}

void TouchDragScrollContainer::_record_sample(Vector2 delta) {
    const double now = _now();
    _velocity_history.push_back({delta, now});
    // Drops steps older than the window from the front, where the oldest are, and keeps at least
    // one.
    while (_velocity_history.size() > 1 && now - _velocity_history.front().time > VELOCITY_WINDOW_SEC)
        _velocity_history.erase(_velocity_history.begin());
}

void TouchDragScrollContainer::_apply_scroll_delta(Vector2 delta) {
    // Recorded before clamping, so the speed reflects the finger even when the list is at its end.
    _record_sample(delta);
    _float_scroll_h = std::clamp(_float_scroll_h + delta.x, 0.0, double(get_h_scroll_max()));
    _float_scroll_v = std::clamp(_float_scroll_v + delta.y, 0.0, double(get_v_scroll_max()));
    // The fraction stays in the double. Three steps of 0.4 from 0 show 0, 0 and 1; adding to the
    // truncated position instead would never move the list.
    set_h_scroll(float(std::trunc(_float_scroll_h)));
    set_v_scroll(float(std::trunc(_float_scroll_v)));
}

void TouchDragScrollContainer::_enter_drag_mode() {
    if (auto* button = dynamic_cast<BaseButton*>(_drag_source.get())) {
        // The press began as a possible tap. It is ended without firing, so that scrolling from a
        // button does not trigger it.
        button->release_without_firing();
        button->release_focus();
    }
    for (const auto& w : _interactive_children)
        if (Control* c = w.get()) {
            // The original filter is saved only once; a second save would store the ignoring
            // filter and lose the real one.
            if (!c->has_meta(FILTER_META)) c->set_meta(FILTER_META, int64_t(c->get_mouse_filter()));
            c->set_mouse_filter(MOUSE_FILTER_IGNORE);
        }
}

void TouchDragScrollContainer::_exit_drag_mode() {
    for (const auto& w : _interactive_children)
        if (Control* c = w.get()) {
            if (c->has_meta(FILTER_META)) {
                c->set_mouse_filter(MouseFilter(c->get_meta(FILTER_META).as_int()));
                // Removed after use, so the next drag saves whatever filter the control has by
                // then.
                c->remove_meta(FILTER_META);
            } else {
                c->set_mouse_filter(MOUSE_FILTER_STOP);
            }
        }
    _drag_source = WeakRef<Control>();
}

// Gives the scroll speed at release in list units per second, from two sources: the recorded steps
// and the speed reported by the touch events. Mouse drags have only the first.
Vector2 TouchDragScrollContainer::compute_release_scroll_velocity() const {
    Vector2 sample_speed;
    if (!_velocity_history.empty()) {
        const double newest = _velocity_history.back().time;
        Vector2 sum;
        double oldest = newest;
        for (const Sample& s : _velocity_history)
            if (s.time >= newest - VELOCITY_WINDOW_SEC - 1e-9) {
                sum += s.delta;
                oldest = std::min(oldest, s.time);
            }
        // Steps of 4, 6 and 10 at 0, 0.02 and 0.04 s give 20 / 0.04 = 500. The floor of 0.008 s
        // prevents a division by zero for a single step or for steps with equal times.
        sample_speed = sum / float(std::max(newest - oldest, 0.008));
    }
    const Vector2 touch_speed = _last_drag_scroll_velocity;
    if (touch_speed.is_zero_approx()) return sample_speed;
    if (sample_speed.is_zero_approx()) return touch_speed;
    // The reported speed is taken only if it does not oppose the measured one and is at least as
    // fast. Against a measured 500, a reported 800 wins, while 300 or -800 gives way to 500.
    if (touch_speed.dot(sample_speed) >= 0 && touch_speed.length() >= sample_speed.length()) return touch_speed;
    return sample_speed;
}

void TouchDragScrollContainer::_finish_pointer(bool was_drag, bool allow_inertia) {
    // Computed first, because the lines below clear the samples it is made from.
    const Vector2 release = was_drag ? compute_release_scroll_velocity() : Vector2();
    _pointer_active = false;
    _pointer_moved = false;
    _active_touch_index = -1;
    _accumulated_drag = {};
    _has_canvas_pointer_pos = false;
    _velocity_history.clear();
    _last_drag_scroll_velocity = {};
    _exit_drag_mode();
    if (was_drag && allow_inertia && inertia_enabled)
        _start_inertia(release);
    else
        _stop_inertia();
}

void TouchDragScrollContainer::_start_inertia(Vector2 velocity) {
    velocity = velocity * inertia_velocity_scale;
    // A slow release stops at once instead of creeping on; the limit applies to the speed after
    // scaling.
    if (velocity.length() <= min_inertia_speed) {
        _stop_inertia();
        return;
    }
    _inertia_velocity = velocity;
    // The glide starts from the position on screen, and both sets of exact offsets begin equal.
    _float_scroll_h = _inertia_h = get_h_scroll();
    _float_scroll_v = _inertia_v = get_v_scroll();
    _inertia_timer->start(INERTIA_TICK_SEC);
}

void TouchDragScrollContainer::_stop_inertia() {
    _inertia_velocity = {};
    if (_inertia_timer) _inertia_timer->stop();
}

void TouchDragScrollContainer::apply_inertia_step() {
    if (_inertia_velocity.length() <= 1.0f) {
        _stop_inertia();
        return;
    }
    // Each tick advances by the nominal interval, not by measured time, so a late tick makes the
    // glide slower but never makes it jump.
    const double step = INERTIA_TICK_SEC;
    auto axis = [&](float& speed, double& offset, double& running, double max, bool horizontal) {
        if (std::abs(speed) <= 0.01f) return;
        offset = std::clamp(offset + double(speed) * step, 0.0, max);
        // Keeps the drag offset in step with the glide offset.
        running = offset;
        if (horizontal)
            set_h_scroll(float(std::round(offset)));
        else
            set_v_scroll(float(std::round(offset)));
        // At either end this axis loses its speed while the other can glide on. A list with
        // nothing to scroll has a maximum of 0 and stops on its first tick.
        if (offset <= 1e-4 || offset >= max - 1e-4) speed = 0.0f;
    };
    axis(_inertia_velocity.x, _inertia_h, _float_scroll_h, get_h_scroll_max(), true);
    axis(_inertia_velocity.y, _inertia_v, _float_scroll_v, get_v_scroll_max(), false);
    // Exponential decay loses the same share per second whatever the tick length. A damping of 5
    // with a tick of 0.02 s would keep about 90% of the speed per tick.
    _inertia_velocity = _inertia_velocity * float(std::exp(-double(inertia_damping) * step));
    // Tested again after damping, so the timer stops now and not one tick later.
    if (_inertia_velocity.length() <= 1.0f) _stop_inertia();
}
