#pragma once
// TouchDragScrollContainer: the scroll area of every scrolling list in the panels. A finger, or the held
// left mouse button, drags the list, also when the drag starts on a button inside it (that button then
// never fires), and a flick coasts on and slows down. Controls inside the list are bound to the container
// so that a press on them starts tracking. It keeps working while the game is paused.

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/ui/scroll_container.hpp"

class Timer;

class TouchDragScrollContainer : public ScrollContainer {
    QM_CLASS(TouchDragScrollContainer, ScrollContainer)
public:
    static constexpr double VELOCITY_WINDOW_SEC = 0.12;
    static constexpr double INERTIA_TICK_SEC = 1.0 / 60.0;
    static constexpr const char* BOUND_META = "touch_drag_scroll_bound";
    static constexpr const char* FILTER_META = "touch_drag_scroll_mouse_filter";

    float drag_threshold = 8.0f;
    float drag_threshold_button = 24.0f;
    bool inertia_enabled = true;
    float inertia_damping = 6.0f;
    float min_inertia_speed = 15.0f;
    float inertia_velocity_scale = 1.0f;

    TouchDragScrollContainer();

    void bind_content_container(Control* container);
    void register_interactive_control(Control* ctrl);
    void register_draggable_surface(Control* surface);

    bool is_tracking() const { return _pointer_active; }
    // Entries kept for the controls a drag switches off (live ones and, until the next pruning, freed ones).
    size_t get_interactive_entry_count() const { return _interactive_children.size(); }
    bool is_dragging() const { return _pointer_active && _pointer_moved; }
    bool is_coasting() const;
    Vector2 get_inertia_velocity() const { return _inertia_velocity; }
    // The release speed the samples recorded so far would give (tests and tools).
    Vector2 compute_release_scroll_velocity() const;
    // A step of the coasting timer (the timer calls it every 1/60 s).
    void apply_inertia_step();

    void _ready() override;
    void _input(InputEvent& event) override;

private:
    struct Sample {
        Vector2 delta;
        double time;
    };
    void _handle_input(InputEvent& event, Control* source);
    void _begin_pointer(int touch_index, Control* source, bool is_mouse, Vector2 mouse_pos);
    void _apply_drag_step(Vector2 motion);
    void _apply_scroll_delta(Vector2 delta);
    void _record_sample(Vector2 delta);
    void _enter_drag_mode();
    void _exit_drag_mode();
    void _finish_pointer(bool was_drag, bool allow_inertia);
    void _start_inertia(Vector2 velocity);
    void _stop_inertia();
    void _bind_interactive_child(Control* ctrl);
    Vector2 _to_interface(Vector2 screen_motion) const;
    static double _now();

    bool _pointer_active = false;
    bool _pointer_moved = false;
    Vector2 _accumulated_drag;
    int _active_touch_index = -1;
    WeakRef<Control> _drag_source;
    WeakRef<Control> _content_container;
    Connection _content_child_connection;
    std::vector<WeakRef<Control>> _interactive_children;
    static constexpr size_t PRUNE_MIN_ENTRIES = 32;
    size_t _prune_at = PRUNE_MIN_ENTRIES;
    double _float_scroll_h = 0.0, _float_scroll_v = 0.0;
    Vector2 _last_canvas_pointer_pos;
    bool _has_canvas_pointer_pos = false;
    std::vector<Sample> _velocity_history;
    Vector2 _last_drag_scroll_velocity;
    Vector2 _inertia_velocity;
    double _inertia_h = 0.0, _inertia_v = 0.0;
    Timer* _inertia_timer = nullptr;
};
