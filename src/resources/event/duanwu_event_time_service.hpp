#pragma once
// DuanwuEventTimeService: a node that looks at the festival window every 30 s and signals when the event
// starts or ends (never twice in a row with the same state, nothing at start).

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class Timer;

class DuanwuEventTimeService : public Node {
    QM_CLASS(DuanwuEventTimeService, Node)
public:
    static constexpr double POLL_INTERVAL_SEC = 30.0;

    DuanwuEventTimeService();
    bool is_active() const;
    std::string get_period_display_text() const;
    Signal<bool> active_changed;

    void _enter_tree() override;
    // One look at the window (the timer's tick).
    void poll();

private:
    bool _was_active = false;
    Timer* _timer = nullptr;
};
