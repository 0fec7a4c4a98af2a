#pragma once
// LavaSwordWeaponBurn: the burn the lava fish sword sets on an enemy it hits. A plain node named
// "LavaSwordWeaponBurn" under the burning enemy (at most one per enemy, refreshed instead of stacked)
// that deals its tick damage every 0.3 s through the enemy's own `take_damage` (no hurt area, no
// outgoing modifiers, no critical strike, no affix procs) until it has dealt its ticks, and shows the
// flames "LavaSwordWeaponBurnDebuff" meanwhile. A 3 s burn deals exactly 10 ticks, at 0.3 s, 0.6 s ... 3.0 s
// after it began or was last refreshed, at any frame rate. It ends early when the enemy dies, and goes
// with the enemy when the enemy is freed. It stands still while the game is paused.
//
// A refresh takes the new tick (higher or lower) and restarts the count: tick = max(1, round(tick)),
// duration = max(0.1, duration), ticks = max(1, round(duration / 0.3)). A tick or duration that is not
// a finite number counts as 1 tick damage and 3 s.

#include <cstdint>

#include "engine/scene/node.hpp"

class LavaSwordWeaponBurn : public Node {
    QM_CLASS(LavaSwordWeaponBurn, Node)

public:
    static constexpr const char* NODE_NAME = "LavaSwordWeaponBurn";
    static constexpr const char* VFX_NODE_NAME = "LavaSwordWeaponBurnDebuff";
    static constexpr double TICK_INTERVAL = 0.3;
    static constexpr double DEFAULT_DURATION = 3.0;
    static constexpr double MIN_DURATION = 0.1;

    LavaSwordWeaponBurn();

    // Sets `enemy` burning (see above); nothing for an invalid enemy, one that takes no damage, or a
    // failed roll of `chance` (below 1: a uniform number from 0 to 1 above it fails). Returns the burn.
    static LavaSwordWeaponBurn* apply_to(Node* enemy, double tick_damage, double duration, double chance = 1.0);

    void refresh(double tick_damage, double duration);

    int64_t get_tick_damage() const { return _tick_damage; }
    double get_duration() const { return _duration; }
    int get_ticks_done() const { return _ticks_done; }
    int get_total_ticks() const { return _total_ticks; }

    void _process(double delta) override;
    void _exit_tree() override;

    // max(1, round(tick)) held within int64; 1 for a value that is not finite.
    static int64_t tick_from(double tick_damage);
    static double duration_from(double duration);
    static int ticks_for(double duration);

private:
    void clean_up();

    int64_t _tick_damage = 1;
    double _duration = DEFAULT_DURATION;
    double _accumulator = 0.0;
    int _ticks_done = 0;
    int _total_ticks = 10;
    bool _ended = false;
};
