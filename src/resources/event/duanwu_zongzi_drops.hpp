#pragma once
// DuanwuZongziDrops: the festival food a dying boss (1 in 3) or elite (1 in 12) may drop while the
// festival runs. A boss that is also elite rolls the boss chance only; other enemies never drop it.
// The draw is a uniform real in [0, 1]: above the chance, no drop.

#include <functional>
#include <memory>

class ItemData;

class DuanwuZongziDrops {
public:
    DuanwuZongziDrops() = delete;

    static constexpr const char* ZONGZI = "res://resources/items/food/粽子";
    static constexpr double BOSS_DROP_CHANCE = 1.0 / 3.0;
    static constexpr double ELITE_DROP_CHANCE = 1.0 / 12.0;

    // What the roll reads of the dying enemy.
    struct Victim {
        bool is_boss = false;
        bool is_elite = false;
    };
    using Draw = std::function<double()>;

    // Whether this death drops the food, with `draw` giving the uniform real (the shared generator when
    // empty) and the window read from DuanwuEventSchedule.
    static bool rolls_drop(const Victim* victim, const Draw& draw = {});
    // The food template to throw out as one pickup, or null.
    static std::shared_ptr<ItemData> roll_zongzi(const Victim* victim, const Draw& draw = {});
};
