/*
 * Turns the rank of a dying enemy into a drop chance, compares one draw with it and loads the food
 * template on a win.
 */
#include "src/resources/event/duanwu_zongzi_drops.hpp"

#include "engine/core/rng.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/items/item_templates.hpp"

bool DuanwuZongziDrops::rolls_drop(const Victim* victim, const Draw& draw) {
    if (victim == nullptr || !DuanwuEventSchedule::is_active()) return false;
    double chance = 0.0;
    if (victim->is_boss)
        chance = BOSS_DROP_CHANCE;
    else if (victim->is_elite)
        chance = ELITE_DROP_CHANCE;
    else
        return false;
    // Reached only for a boss or elite inside the window, so other deaths leave the generator's
    // sequence untouched.
    const double roll = draw ? draw() : RandomNumberGenerator::global().randf_closed();
    // A draw of 0.3 wins for a boss (0.333) and loses for an elite (0.083).
    return roll <= chance;
}

std::shared_ptr<ItemData> DuanwuZongziDrops::roll_zongzi(const Victim* victim, const Draw& draw) {
    if (!rolls_drop(victim, draw)) return nullptr;
    return ItemTemplates::load_item(ZONGZI, "DuanwuZongziDrops");
}
