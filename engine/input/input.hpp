#pragma once
// The input state of the whole game: actions held and their strengths, keys, mouse buttons, the pointer,
// fingers on the screen, text input with IME, and the window's notices (resize, close, focus,
// going to the background, the phone's go-back request).
//
// Every event from the window backend (or a test) goes through `parse_input_event`, which updates the
// state, makes the emulated events (mouse from touch, touch from mouse) and hands each event on to the
// dispatcher, by default the scene tree's `push_input`.
//
// "Just pressed" and "just released" hold for the first frame that runs after the event: during that
// frame's process step, and during its first physics step, as each is asked.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/input_event.hpp"

class Input {
public:
    static Input& get_singleton();

    // Updates the state from `event` and dispatches it (and the events emulated from it).
    void parse_input_event(InputEvent& event);
    // Replaces where parsed events go; an empty function restores the scene tree.
    void set_event_dispatcher(std::function<void(InputEvent&)> dispatcher);

    // Actions.
    bool is_action_pressed(const std::string& action, bool exact = false) const;
    bool is_action_just_pressed(const std::string& action, bool exact = false) const;
    bool is_action_just_released(const std::string& action, bool exact = false) const;
    float get_action_strength(const std::string& action, bool exact = false) const;
    float get_action_raw_strength(const std::string& action, bool exact = false) const;
    float get_axis(const std::string& negative, const std::string& positive) const;
    // A direction from four actions, no longer than 1; below the dead zone (the mean of the four
    // actions' dead zones when `deadzone` is negative) it is zero, above it rescaled from 0.
    Vector2 get_vector(const std::string& negative_x, const std::string& positive_x, const std::string& negative_y,
                       const std::string& positive_y, float deadzone = -1.0f) const;
    // Presses or releases an action from code (touch buttons, the joystick), like a bound event would.
    void action_press(const std::string& action, float strength = 1.0f);
    void action_release(const std::string& action);

    // Keys and mouse.
    bool is_key_pressed(Key key) const;
    bool is_anything_pressed() const;
    bool is_mouse_button_pressed(MouseButton button) const;
    int get_mouse_button_mask() const;
    Vector2 get_mouse_position() const; // in view coordinates
    // The pointer in world coordinates, through the current camera's canvas transform.
    Vector2 get_mouse_world_position() const;
    Vector2 get_last_mouse_velocity() const;
    // The system cursor; the game hides it and draws its own. The backend shows or hides it.
    void set_mouse_cursor_visible(bool visible);
    bool is_mouse_cursor_visible() const { return _cursor_visible; }
    void set_cursor_backend(std::function<void(bool visible)> fn);

    // Fingers.
    bool is_touch_pressed(int index) const;
    Vector2 get_touch_position(int index) const; // the last known position; zero for an unknown finger
    std::vector<int> get_touch_indices() const;  // fingers down, sorted
    // Fingers down in the order they came down; the first two make the pinch gestures: whenever one
    // of them moves an InputEventPinchGesture follows the drag event.
    const std::vector<int>& get_touch_order() const { return _touch_order; }

    // A held left mouse button also arrives as finger 0 (touch controls played on a desktop), the finger
    // first and then the mouse event, in the order a finger's own events and their pointer come.
    void set_emulate_touch_from_mouse(bool on) { _emulate_touch_from_mouse = on; }
    bool is_emulating_touch_from_mouse() const { return _emulate_touch_from_mouse; }
    // Finger 0 also moves the pointer and a tap also arrives as a left-button press and release.
    void set_emulate_mouse_from_touch(bool on) { _emulate_mouse_from_touch = on; }
    bool is_emulating_mouse_from_touch() const { return _emulate_mouse_from_touch; }

    // Text input: while active the backend delivers committed text and IME compositions. `caret_rect`
    // (view coordinates) is where the IME candidate window should appear.
    void start_text_input(const Rect2& caret_rect);
    void stop_text_input();
    bool is_text_input_active() const { return _text_input_active; }
    Rect2 get_text_input_rect() const { return _text_input_rect; }
    // The backend's switch for text input (SDL_StartTextInput / SDL_StopTextInput).
    void set_text_input_backend(std::function<void(bool active, const Rect2& caret_rect)> fn);
    // On-screen keyboard facts reported by the backend (phones).
    void set_virtual_keyboard_height(int px) { _virtual_keyboard_height = px; }
    int get_virtual_keyboard_height() const { return _virtual_keyboard_height; }

    // Window notices; the backend calls the notify_ functions, the game connects to the signals.
    Signal<Vector2i> window_resized;
    Signal<> close_requested;   // the window is being closed: save now, synchronously
    Signal<> go_back_requested; // the phone's back key or the system's go-back gesture
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> app_paused; // moved to the background: save now
    Signal<> app_resumed;
    void notify_window_resized(Vector2i size);
    void notify_close_requested();
    void notify_go_back_requested();
    void notify_focus(bool focused); // losing focus releases everything held
    void notify_app_paused();
    void notify_app_resumed();
    Vector2i get_window_size() const { return _window_size; }
    // On (the default), a go-back request quits the game after go_back_requested has been emitted;
    // the game switches it off and decides itself what going back means.
    void set_quit_on_go_back(bool on) { _quit_on_go_back = on; }
    bool is_quit_on_go_back() const { return _quit_on_go_back; }
    // Whether the latest press of the back key was handled by what heard it (a popup that closed itself
    // on the cancel action): the go-back request that comes with that press is then spent. Each go-back
    // request clears it once its listeners have run.
    bool is_back_press_spent() const { return _back_press_spent; }

    // Releases every action, key, button and finger (sending nothing).
    void release_all();
    // Forgets all state and restores the default settings (tests).
    void reset();

private:
    Input() = default;

    struct ActionState {
        bool pressed = false;
        float strength = 0.0f;
        float raw_strength = 0.0f;
        int press_count = 0; // bindings holding it (keys, buttons, code)
        uint64_t pressed_process_frame = UINT64_MAX;
        uint64_t pressed_physics_frame = UINT64_MAX;
        uint64_t released_process_frame = UINT64_MAX;
        uint64_t released_physics_frame = UINT64_MAX;
        bool exact = true; // the last change came from an exact match
    };

    void _parse(InputEvent& event);
    void _update_state(const InputEvent& event);
    void _apply_action(const std::string& action, bool pressed, float strength, float raw, bool exact);
    void _dispatch(InputEvent& event);
    const ActionState* _state(const std::string& action, bool exact) const;
    uint64_t _next_process_frame() const;
    uint64_t _next_physics_frame() const;
    bool _in_physics() const;
    uint64_t _current_process_frame() const;
    uint64_t _current_physics_frame() const;

    std::map<std::string, ActionState> _actions;
    std::set<int> _keys;
    int _mouse_mask = 0;
    Vector2 _mouse_position;
    Vector2 _mouse_velocity;
    std::map<int, Vector2> _touches;
    std::map<int, Vector2> _touch_last; // last position of every finger seen
    std::vector<int> _touch_order;      // fingers down, first down first
    bool _emulate_touch_from_mouse = false;
    bool _emulate_mouse_from_touch = true;
    bool _cursor_visible = true;
    bool _text_input_active = false;
    Rect2 _text_input_rect;
    int _virtual_keyboard_height = 0;
    Vector2i _window_size;
    bool _quit_on_go_back = true;
    bool _back_press_spent = false;
    bool _emulating = false;
    std::function<void(InputEvent&)> _dispatcher;
    std::function<void(bool, const Rect2&)> _text_backend;
    std::function<void(bool)> _cursor_backend;
};
