/*
 * Keeps the remaining seconds in one number that also tells whether the timer runs: zero or less
 * means stopped. start() loads it, and the process hook chosen by the callback setting lowers it
 * through _tick(). Pausing leaves the number alone, so a paused timer does not count as stopped
 * and resumes where it was.
 */
#pragma once
// A countdown node: emits `timeout` when it runs out, then stops (one-shot) or starts over.

#include "engine/scene/node.hpp"

class Timer : public Node {
    QM_CLASS(Timer, Node)
public:
    enum TimerProcessCallback { TIMER_PROCESS_PHYSICS, TIMER_PROCESS_IDLE };

    Timer();
    // Zero and negative waits become 0.001 s, so a repeating timer reloads to a positive time
    // instead of stopping itself.
    void set_wait_time(double t) { _wait_time = t > 0 ? t : 0.001; }
    double get_wait_time() const { return _wait_time; }
    void set_one_shot(bool o) { _one_shot = o; }
    bool is_one_shot() const { return _one_shot; }
    void set_autostart(bool a) { _autostart = a; }
    bool has_autostart() const { return _autostart; }
    void set_paused(bool p) { _paused = p; }
    bool is_paused() const { return _paused; }
    void set_ignore_time_scale(bool i) { _ignore_time_scale = i; }
    void set_timer_process_callback(TimerProcessCallback c);

    // Starts (or restarts) with `time` seconds, or the wait time when `time` <= 0.
    void start(double time = -1.0);
    void stop();
    bool is_stopped() const { return _time_left <= 0.0; }
    double get_time_left() const { return _time_left > 0 ? _time_left : 0.0; }

    Signal<> timeout;

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void _tick(double delta);
    double _wait_time = 1.0;
    double _time_left = -1.0;
    TimerProcessCallback _callback = TIMER_PROCESS_IDLE;
    bool _one_shot = false;
    bool _autostart = false;
    bool _paused = false;
    bool _ignore_time_scale = false;
};
