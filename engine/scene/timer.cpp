#include "engine/scene/timer.hpp"

#include "engine/scene/scene_tree.hpp"

Timer::Timer() { set_name("Timer"); }

void Timer::_ready() {
    if (_autostart) start();
}

void Timer::start(double time) {
    _time_left = time > 0 ? time : _wait_time;
    _wake_process(_callback == TIMER_PROCESS_PHYSICS);
}

void Timer::stop() { _time_left = -1.0; }

// A timer counts down on one of the two hooks: the other rests until the timer is switched over to it,
// and the one it runs on rests while the timer is stopped (until it is started).
void Timer::_process(double delta) {
    if (_callback == TIMER_PROCESS_IDLE && _time_left > 0.0)
        _tick(delta);
    else
        _rest_process_if(typeid(Timer), false);
}

void Timer::_physics_process(double delta) {
    if (_callback == TIMER_PROCESS_PHYSICS && _time_left > 0.0)
        _tick(delta);
    else
        _rest_process_if(typeid(Timer), true);
}

void Timer::set_timer_process_callback(TimerProcessCallback c) {
    _callback = c;
    _wake_process(c == TIMER_PROCESS_PHYSICS);
}

void Timer::_tick(double delta) {
    if (_paused || _time_left <= 0.0) return;
    if (_ignore_time_scale && get_tree() && get_tree()->get_time_scale() > 0) delta /= get_tree()->get_time_scale();
    _time_left -= delta;
    if (_time_left > 1e-9) return; // frame steps do not add up exactly
    ObjectID self = get_instance_id();
    if (_one_shot) {
        _time_left = -1.0;
    } else {
        // Keep the overshoot so a repeating timer does not drift.
        double over = -_time_left;
        _time_left = _wait_time - over;
        if (_time_left <= 0.0) _time_left = _wait_time;
    }
    timeout.emit();
    (void)self;
}
