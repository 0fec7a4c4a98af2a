#pragma once
// DuanwuEventTimeService: the festival's global service. It looks at the festival window every 30 s and
// signals when the event starts or ends (never twice in a row with the same state, nothing at start), and
// it is the enemies' festival drop roll: a dying boss or elite may throw out the festival food while the
// window is open (DuanwuZongziDrops).

#include <memory>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/event/duanwu_zongzi_drops.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"

class Timer;

class DuanwuEventTimeService : public Node, public FestivalDropRoller {
    QM_CLASS(DuanwuEventTimeService, Node)
public:
    static constexpr const char* NODE_NAME = "DuanwuEventTimeService";
    static constexpr double POLL_INTERVAL_SEC = 30.0;

    DuanwuEventTimeService();
    bool is_active() const;
    std::string get_period_display_text() const;
    Signal<bool> active_changed;

    void _enter_tree() override;
    // One look at the window (the timer's tick).
    void poll();

    // The festival food for this death, or none (outside the window, an ordinary monster, a lost draw).
    std::shared_ptr<ItemData> roll_zongzi(Enemy* enemy) override;
    // The uniform draw in [0, 1] of the rolls; empty: the shared generator (tests fix it).
    void set_draw(DuanwuZongziDrops::Draw draw) { _draw = std::move(draw); }

private:
    bool _was_active = false;
    Timer* _timer = nullptr;
    DuanwuZongziDrops::Draw _draw;
};
