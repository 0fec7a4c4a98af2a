/*
 * Runs a timed burn as a child node of the burning enemy. apply_to() refreshes the live burn or
 * adds a new one with its flames, refresh() turns raw numbers into a tick, a duration and a tick
 * count, and _process() pays ticks out of accumulated time until that count is reached. _ended
 * covers the gap between clean_up() and the actual deletion, so a finished burn neither ticks nor
 * gets refreshed.
 */
#include "src/scenes/effects/burn/lava_sword_weapon_burn.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/rng.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/effects/burn_debuff/burn_debuff_vfx.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {
// A tick a hair short of the period still counts: 0.3 added up in frame steps may land just below it.
constexpr double TICK_EPSILON = 1e-9;
} // namespace

LavaSwordWeaponBurn::LavaSwordWeaponBurn() { set_name(NODE_NAME); }

int64_t LavaSwordWeaponBurn::tick_from(double tick_damage) {
    if (!std::isfinite(tick_damage)) return 1;
    const double r = std::round(tick_damage);
    // Casting a double beyond the int64 range is undefined, so values from 9.0e18 up, a little
    // under the limit, become the maximum.
    if (r >= 9.0e18) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, int64_t(r));
}

double LavaSwordWeaponBurn::duration_from(double duration) {
    if (!std::isfinite(duration)) return DEFAULT_DURATION;
    return std::max(MIN_DURATION, duration);
}

int LavaSwordWeaponBurn::ticks_for(double duration) {
    // A duration of 1.0 s gives 3.33, so 3 ticks; the minimum of 0.1 s gives 0.33, which rounds to
    // 0 and is lifted to 1.
    const double n = std::round(duration_from(duration) / TICK_INTERVAL);
    return int(std::clamp(n, 1.0, 1.0e6));
}

LavaSwordWeaponBurn* LavaSwordWeaponBurn::apply_to(Node* enemy, double tick_damage, double duration, double chance) {
    if (enemy == nullptr || !is_instance_valid(enemy) || enemy->is_queued_for_deletion()) return nullptr;
    if (dynamic_cast<CombatDamageTarget*>(enemy) == nullptr) return nullptr;
    if (!std::isfinite(chance)) chance = 1.0;
    chance = std::clamp(chance, 0.0, 1.0);
    // The roll comes before the search for a running burn, so a failed roll leaves that burn
    // unrefreshed.
    if (chance < 1.0 && RandomNumberGenerator::global().randf() > chance) return nullptr;
    if (auto* running = dynamic_cast<LavaSwordWeaponBurn*>(enemy->find_child(NODE_NAME, false));
        running != nullptr && !running->is_queued_for_deletion() && !running->_ended) {
        running->refresh(tick_damage, duration);
        return running;
    }
    auto burn = std::make_unique<LavaSwordWeaponBurn>();
    burn->refresh(tick_damage, duration);
    BurnDebuffVfx::attach(enemy, VFX_NODE_NAME);
    return static_cast<LavaSwordWeaponBurn*>(enemy->add_child(std::move(burn)));
}

void LavaSwordWeaponBurn::refresh(double tick_damage, double duration) {
    _tick_damage = tick_from(tick_damage);
    _duration = duration_from(duration);
    _total_ticks = ticks_for(_duration);
    _accumulator = 0.0;
    _ticks_done = 0;
}

void LavaSwordWeaponBurn::_process(double delta) {
    if (_ended) return;
    Node* enemy = get_parent();
    if (enemy == nullptr || enemy->is_queued_for_deletion()) {
        _ended = true;
        queue_free();
        return;
    }
    if (auto* holder = dynamic_cast<Enemy*>(enemy); holder != nullptr && holder->health_component != nullptr &&
                                                    holder->health_component->get_current_health() <= 0) {
        clean_up();
        return;
    }
    _accumulator += delta;
    // A long frame pays several ticks: from an empty accumulator, a delta of 0.7 deals two and
    // keeps 0.1 for later.
    while (_accumulator >= TICK_INTERVAL - TICK_EPSILON) {
        _accumulator = std::max(0.0, _accumulator - TICK_INTERVAL);
        ++_ticks_done;
        // Taking damage can run code that frees or ends this burn, so the id is saved first and
        // checked before a member is read again.
        const ObjectID self = get_instance_id();
        if (auto* target = dynamic_cast<CombatDamageTarget*>(enemy)) target->take_damage(_tick_damage, false);
        if (!ObjectDB::is_valid(self) || _ended) return;
        if (_ticks_done >= _total_ticks) {
            clean_up();
            return;
        }
    }
}

void LavaSwordWeaponBurn::clean_up() {
    if (_ended) return;
    _ended = true;
    BurnDebuffVfx::remove(get_parent(), VFX_NODE_NAME);
    queue_free();
}

void LavaSwordWeaponBurn::_exit_tree() {
    Node* enemy = get_parent();
    if (enemy != nullptr && !enemy->is_queued_for_deletion()) BurnDebuffVfx::remove(enemy, VFX_NODE_NAME);
    Node::_exit_tree();
}
