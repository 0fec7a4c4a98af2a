/*
 * Stands between SDL and the Input singleton. `handle` sorts an event by type, maps its position
 * through `_to_view`, builds the matching engine event and hands it to `parse_input_event`, while
 * window and app changes go to the `notify_` calls. In the other direction, the constructor gives
 * Input two callbacks that switch SDL's text input and cursor, and the destructor takes them back.
 * Speeds come from tracks kept between events. Touch positions also depend on `_window_size`, so
 * size and transform must be current before an event is handled.
 */
#include "engine/input/sdl_input.hpp"

#include <SDL.h>

#include "engine/core/os.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"

namespace {
void fill_modifiers(InputEventWithModifiers& e, uint16_t mod) {
    e.shift_pressed = (mod & KMOD_SHIFT) != 0;
    e.ctrl_pressed = (mod & KMOD_CTRL) != 0;
    e.alt_pressed = (mod & KMOD_ALT) != 0;
    e.meta_pressed = (mod & KMOD_GUI) != 0;
}

// The bits are moved one by one because SDL numbers the middle button 2 and the right one 3, the
// reverse of MouseButton. Left and right held together arrive as 5 and leave as 3.
int sdl_button_mask(uint32_t state) {
    int mask = 0;
    if (state & SDL_BUTTON_LMASK) mask |= MOUSE_BUTTON_MASK_LEFT;
    if (state & SDL_BUTTON_RMASK) mask |= MOUSE_BUTTON_MASK_RIGHT;
    if (state & SDL_BUTTON_MMASK) mask |= MOUSE_BUTTON_MASK_MIDDLE;
    return mask;
}

// The same swap as in the mask, so the number cannot simply be cast. Side buttons become NONE,
// which `handle` drops.
MouseButton sdl_button(uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::LEFT;
    case SDL_BUTTON_RIGHT: return MouseButton::RIGHT;
    case SDL_BUTTON_MIDDLE: return MouseButton::MIDDLE;
    default: return MouseButton::NONE;
    }
}
} // namespace

SdlInputTranslator::SdlInputTranslator() {
    // The callback holds `this` so that each call uses the current `_to_view`; the destructor must
    // therefore clear it before the object goes.
    Input::get_singleton().set_text_input_backend([this](bool active, const Rect2& caret) {
        if (active) {
            // The caret rectangle is in view coordinates; SDL wants window pixels.
            Transform2D to_window = _to_view.affine_inverse();
            Vector2 p = to_window.xform(caret.position);
            // `basis_xform` leaves out the translation, which belongs to a position but not to a
            // size. The sides are then kept at 1 pixel or more, so a caret of zero width still
            // gives SDL a real rectangle.
            Vector2 s = to_window.basis_xform(caret.size);
            SDL_Rect r{int(p.x), int(p.y), std::max(1, int(s.x)), std::max(1, int(s.y))};
            SDL_SetTextInputRect(&r);
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    SDL_StopTextInput(); // SDL starts with text input on; the game turns it on for text fields only
    Input::get_singleton().set_cursor_backend([](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
}

SdlInputTranslator::~SdlInputTranslator() {
    Input::get_singleton().set_text_input_backend(nullptr);
    Input::get_singleton().set_cursor_backend(nullptr);
}

// Moves the track on to `pos` and returns its smoothed speed in view units per second. The newest
// sample weighs more the longer the gap before it: 10 units in 10 ms is 1000 per second at weight
// 0.1, so a track at rest reports 100. After 0.1 s or more the new sample replaces the old speed.
Vector2 SdlInputTranslator::_velocity(Track& t, Vector2 pos) {
    uint64_t now = Time::get_ticks_usec();
    // A `last_usec` of 0 marks a track without samples, which starts at zero speed. Two samples in
    // the same microsecond keep the earlier speed, as there is no time span to divide by.
    if (t.last_usec != 0 && now > t.last_usec) {
        double dt = double(now - t.last_usec) / 1e6;
        Vector2 inst = (pos - t.last) / float(dt);
        // Smooth over roughly the last tenth of a second.
        float k = float(std::min(1.0, dt / 0.1));
        t.velocity = t.velocity.lerp(inst, k);
    } else if (t.last_usec == 0) {
        t.velocity = {};
    }
    t.last = pos;
    t.last_usec = now;
    return t.velocity;
}

// Indices are reused after a lift: with 0 and 2 taken, a new finger gets 1. The map is ordered by
// SDL id, not by index, so the scan starts again after each collision.
int SdlInputTranslator::_finger_index(int64_t finger_id, bool create) {
    auto it = _fingers.find(finger_id);
    if (it != _fingers.end()) return it->second;
    if (!create) return -1;
    int index = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (const auto& [id, i] : _fingers)
            if (i == index) {
                taken = true;
                ++index;
                break;
            }
    }
    _fingers[finger_id] = index;
    return index;
}

bool SdlInputTranslator::handle(const SDL_Event& e) {
    Input& input = Input::get_singleton();
    switch (e.type) {
    case SDL_QUIT: input.notify_close_requested(); return true;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        // The stored size turns touch fractions into pixels, so it has to follow each change.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            _window_size = {e.window.data1, e.window.data2};
            input.notify_window_resized(_window_size);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: input.notify_focus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: input.notify_focus(false); break;
        case SDL_WINDOWEVENT_CLOSE: input.notify_close_requested(); return true;
        default: break;
        }
        return false;
    case SDL_APP_WILLENTERBACKGROUND: input.notify_app_paused(); return false;
    case SDL_APP_DIDENTERFOREGROUND: input.notify_app_resumed(); return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Key values equal SDL's codes, so a cast is enough; a code the enum lacks passes through
        // as an unnamed value.
        InputEventKey k(Key(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        k.echo = e.key.repeat != 0;
        fill_modifiers(k, e.key.keysym.mod);
        input.parse_input_event(k);
        // The phone's back key is also the system's go-back request. A desktop keyboard's "browser
        // back" key gives the same key code and must not close the game.
        if (k.keycode == Key::BACK && k.pressed && !k.echo && OS::is_phone()) input.notify_go_back_requested();
        return false;
    }
    case SDL_TEXTINPUT: {
        InputEventTextInput t(e.text.text);
        input.parse_input_event(t);
        return false;
    }
    case SDL_TEXTEDITING: {
        InputEventTextEditing t(e.edit.text, e.edit.start, e.edit.length);
        input.parse_input_event(t);
        return false;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false; // fingers come as touch events
        Vector2 pos = _to_view.xform(Vector2(e.motion.x, e.motion.y));
        // The movement is the difference of two view positions. Button events update
        // `_last_mouse_view` too, so the next motion counts from the click.
        InputEventMouseMotion m(pos, pos - _last_mouse_view, sdl_button_mask(e.motion.state));
        m.velocity = _velocity(_mouse, pos);
        fill_modifiers(m, uint16_t(SDL_GetModState()));
        _last_mouse_view = pos;
        input.parse_input_event(m);
        return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        MouseButton b = sdl_button(e.button.button);
        if (b == MouseButton::NONE) return false;
        Vector2 pos = _to_view.xform(Vector2(e.button.x, e.button.y));
        InputEventMouseButton mb(b, e.type == SDL_MOUSEBUTTONDOWN, pos);
        // A third quick click counts as a double click as well; a release does not.
        mb.double_click = e.button.clicks >= 2 && mb.pressed;
        fill_modifiers(mb, uint16_t(SDL_GetModState()));
        _last_mouse_view = pos;
        input.parse_input_event(mb);
        mb.set_handled(false);
        return false;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
        Vector2 pos = input.get_mouse_position();
        // A wheel cannot be held, so a turn is a press followed at once by its release. The
        // distance travels in `factor`: a turn of 3 gives one pair with factor 3, not three pairs.
        auto send = [&](MouseButton b, float factor) {
            InputEventMouseButton down(b, true, pos);
            down.factor = factor;
            down.button_mask = input.get_mouse_button_mask();
            fill_modifiers(down, uint16_t(SDL_GetModState()));
            input.parse_input_event(down);
            InputEventMouseButton up(b, false, pos);
            up.factor = factor;
            fill_modifiers(up, uint16_t(SDL_GetModState()));
            input.parse_input_event(up);
        };
        // Flipped scrolling gets its signs turned back, so positive y means up in either mode. The
        // axes are tested separately, so a diagonal turn sends two pairs.
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int x = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.x : e.wheel.x;
        if (y > 0) send(MouseButton::WHEEL_UP, float(y));
        if (y < 0) send(MouseButton::WHEEL_DOWN, float(-y));
        if (x > 0) send(MouseButton::WHEEL_RIGHT, float(x));
        if (x < 0) send(MouseButton::WHEEL_LEFT, float(-x));
        return false;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
        bool down = e.type == SDL_FINGERDOWN;
        // Only a touch-down may create an index; the lift of an unknown finger gives -1 and is
        // ignored.
        int index = _finger_index(int64_t(e.tfinger.fingerId), down);
        if (index < 0) return false;
        Vector2 pos = _to_view.xform(Vector2(e.tfinger.x * float(_window_size.x), e.tfinger.y * float(_window_size.y)));
        // Starting the clock here gives the first drag a time span to measure its speed over.
        if (down) _finger_tracks[index] = Track{pos, {}, Time::get_ticks_usec()};
        InputEventScreenTouch t(index, down, pos);
        if (!down) {
            _fingers.erase(int64_t(e.tfinger.fingerId));
            _finger_tracks.erase(index);
        }
        input.parse_input_event(t);
        return false;
    }
    case SDL_FINGERMOTION: {
        int index = _finger_index(int64_t(e.tfinger.fingerId), false);
        if (index < 0) return false;
        Vector2 pos = _to_view.xform(Vector2(e.tfinger.x * float(_window_size.x), e.tfinger.y * float(_window_size.y)));
        // A move of 0.1 across a 1280 pixel window is 128 pixels. As a distance, it must not pick
        // up the view's translation.
        Vector2 rel =
            _to_view.basis_xform(Vector2(e.tfinger.dx * float(_window_size.x), e.tfinger.dy * float(_window_size.y)));
        InputEventScreenDrag d(index, pos, rel, _velocity(_finger_tracks[index], pos));
        input.parse_input_event(d);
        return false;
    }
    default: return false;
    }
}
