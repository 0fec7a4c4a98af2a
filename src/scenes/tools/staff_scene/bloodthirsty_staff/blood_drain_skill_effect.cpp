/*
 * Runs one timed drain between a wielder and a set of targets. `begin` bounds the inputs, hangs
 * one beam per valid target under this node and switches processing on. `_process` then drops
 * targets that became invalid, adds frame time to two clocks and calls `_tick` for each interval
 * that has passed. `_tick` measures the health really lost, and that sum decides the heal. Time
 * running out, an empty target list and `abort` all lead to `_end`, which acts once. Wielder,
 * targets and beams are weak references, so each use has to allow for null.
 */
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/blood_drain_skill_effect.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "src/components/combat_links.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/weapon_affix_effects.hpp"
#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

namespace {
HealthComponent* health_of(Node* n) {
    return n != nullptr ? dynamic_cast<HealthComponent*>(n->get_node_or_null(HealthComponent::NODE_NAME)) : nullptr;
}
constexpr double PLAYER_HIT_INVINCIBLE_SEC = 0.5;
} // namespace

BloodDrainSkillEffect::BloodDrainSkillEffect() {
    set_name("BloodDrainSkillEffect");
    set_process(false);
}

// Checked when the drain begins, before each frame's ticks and again for each hit, since an
// earlier hit may have changed the next target. A player without a health component is refused,
// while an enemy without one passes on its state alone; other nodes pass without a health check.
bool BloodDrainSkillEffect::is_valid_target(Node2D* target) {
    if (target == nullptr || !is_instance_valid(target) || target->is_queued_for_deletion()) return false;
    HealthComponent* health = health_of(target);
    if (dynamic_cast<PlayerBody*>(target) != nullptr) {
        if (auto* pm = autoload<PlayerManager>(); pm != nullptr && pm->is_player_dead) return false;
        return health != nullptr && health->get_current_health() > 0;
    }
    if (auto* enemy = dynamic_cast<Enemy*>(target)) {
        if (enemy->active_state == Enemy::State::DEAD) return false;
        return health == nullptr || health->get_current_health() > 0;
    }
    return true;
}

// A missing item or a base of 0 or less counts as `NO_ITEM_DAMAGE`. With a multiplier of 0.6, a
// base of 25 gives 15 and no item gives 6; a non-finite product gives 1.
int64_t BloodDrainSkillEffect::get_tick_raw_damage() const {
    int64_t d = _tool_data ? _tool_data->get_effective_base_damage() : NO_ITEM_DAMAGE;
    if (d <= 0) d = NO_ITEM_DAMAGE;
    const double raw = double(d) * _mult;
    return std::max<int64_t>(1, std::isfinite(raw) ? int64_t(std::round(raw)) : 1);
}

BloodDrainBeam* BloodDrainSkillEffect::get_beam(size_t i) const {
    return i < _targets.size() ? _targets[i].beam.get() : nullptr;
}

// An instance serves one run: the clocks, the counters and `_done` are not reset here. If no
// target passes the check, the node still starts and the first `_process` ends it with `finished`.
void BloodDrainSkillEffect::begin(Node2D* wielder, const std::vector<Node2D*>& targets,
                                  std::shared_ptr<ItemDataTool> tool_data, double damage_mult_per_tick, double duration,
                                  double tick_interval, double lifesteal_ratio) {
    _wielder = WeakRef<Node2D>(wielder);
    _tool_data = std::move(tool_data);
    _mult = std::isfinite(damage_mult_per_tick) && damage_mult_per_tick > 0.0 ? damage_mult_per_tick : 0.6;
    _duration = std::isfinite(duration) ? std::max(MIN_DURATION_SEC, duration) : 2.0;
    // The lower bound keeps the catch-up loop in `_process` finite: an interval of 0 would never
    // use up `_acc`, so it becomes 0.05 s.
    _interval = std::isfinite(tick_interval) ? std::max(MIN_TICK_SEC, tick_interval) : 0.3;
    _ratio = std::isfinite(lifesteal_ratio) ? std::clamp(lifesteal_ratio, 0.0, 1.0) : 0.0;
    _targets.clear();
    _targets.reserve(targets.size());
    for (Node2D* t : targets) {
        if (!is_valid_target(t)) continue;
        auto beam = std::make_unique<BloodDrainBeam>();
        beam->setup(wielder, t);
        beam->apply_visual_scale(BEAM_VISUAL_SCALE);
        beam->set_drain_active(true);
        auto* placed = add_child(std::move(beam));
        _targets.push_back({WeakRef<Node2D>(t), WeakRef<BloodDrainBeam>(placed)});
    }
    if (auto* audio = autoload<AudioManager>()) {
        audio->start_player_blood_drain_sfx();
        _sfx_on = true;
    }
    _begun = true;
    set_process(true);
}

void BloodDrainSkillEffect::_drop_invalid() {
    // Walks from the back so that an erase shifts only entries already visited.
    for (size_t i = _targets.size(); i-- > 0;) {
        if (is_valid_target(_targets[i].target.get())) continue;
        if (BloodDrainBeam* beam = _targets[i].beam.get()) beam->queue_free();
        _targets.erase(_targets.begin() + long(i));
    }
}

void BloodDrainSkillEffect::_process(double delta) {
    if (_done || !_begun) return;
    _drop_invalid();
    if (_targets.empty()) {
        _end(true);
        return;
    }
    _elapsed += delta;
    _acc += delta;
    // A long frame catches up: 0.7 s at an interval of 0.3 runs two ticks and leaves 0.1 in
    // `_acc`. Ticks come before the end check below, so one due exactly at the end still lands;
    // the 1e-9 absorbs rounding in the summed time. `_done` is read again on each pass because a
    // hit may lead to `abort`.
    while (_acc >= _interval && _elapsed <= _duration + 1e-9 && !_done) {
        _acc -= _interval;
        _tick();
    }
    if (!_done && _elapsed >= _duration - 1e-9) _end(true);
}

void BloodDrainSkillEffect::_tick() {
    Node2D* wielder = _wielder.get();
    if (wielder == nullptr || wielder->is_queued_for_deletion()) return;
    ++_ticks;
    const int64_t raw = get_tick_raw_damage();
    auto* fx = autoload<WeaponAffixEffects>();
    auto* as_player = dynamic_cast<PlayerBody*>(wielder);
    const bool summon = WeaponAiWielderUtil::is_justice_summon(wielder);
    const bool defender = WeaponAiWielderUtil::is_raid_defender(wielder);
    auto* clone = dynamic_cast<Enemy*>(wielder);
    int64_t total = 0;
    // The size is read on each pass because `_end` clears `_targets` if a hit aborts the drain.
    for (size_t i = 0; i < _targets.size(); ++i) {
        Node2D* target = _targets[i].target.get();
        if (!is_valid_target(target)) continue;
        DamageHitResult hit(raw, false);
        if (auto* source = dynamic_cast<OutgoingDamageSource*>(wielder))
            hit = source->compute_outgoing_damage_detailed(raw);
        hit.damage = std::max<int64_t>(1, hit.damage);
        HealthComponent* health = health_of(target);
        // Health is read before and after the hit, so affixes and healing rest on the real loss: a
        // hit of 15 that takes health from 40 to 30 counts as 10. A target without a health
        // component counts as 0.
        const int64_t before = health != nullptr ? health->get_current_health() : 0;
        const ObjectID target_id = target->get_instance_id();
        if (auto* player = dynamic_cast<PlayerBody*>(target)) {
            player->take_damage(hit.damage, PLAYER_HIT_INVINCIBLE_SEC, false, wielder);
        } else if (auto* taker = dynamic_cast<CombatDamageTarget*>(target)) {
            if (auto* d = dynamic_cast<DamageableTarget*>(target); d != nullptr && !d->is_damageable()) continue;
            // Marked before the damage, so the mark already stands if this hit kills.
            if (hit.damage > 0 && (as_player != nullptr || summon))
                if (auto* e = dynamic_cast<Enemy*>(target)) e->mark_damaged_by_player();
            taker->take_damage(hit.damage, hit.is_critical);
        } else {
            continue;
        }
        // The hit may have freed the target, and `health` with it, so the id is tested before
        // either is touched again.
        if (!ObjectDB::is_valid(target_id)) continue;
        const int64_t dealt = health != nullptr ? std::max<int64_t>(0, before - health->get_current_health()) : 0;
        if (dealt <= 0) continue;
        Vector2 at = target->get_global_position();
        if (dynamic_cast<Enemy*>(target) != nullptr)
            if (auto* hurt = dynamic_cast<Node2D*>(target->get_node_or_null("HurtArea2D")))
                at = hurt->get_global_position();
        // The wielder's kind picks the affix route: player, allied summon or hostile clone. Any
        // other wielder still adds to the total but triggers no affixes.
        if (as_player != nullptr && fx != nullptr) {
            fx->apply_player_weapon_hit_effects(as_player, target, dealt);
            fx->try_staff_split_from_weapon_skill(as_player, target, at, target_id.value);
        } else if (summon && clone != nullptr) {
            clone->apply_weapon_hit_affixes_on_enemy(target, dealt, at, nullptr, true);
            if (fx != nullptr) fx->try_ally_summon_staff_split_from_weapon_skill(wielder, target, at);
        } else if (defender && clone != nullptr && dynamic_cast<PlayerBody*>(target) != nullptr) {
            clone->apply_weapon_hit_affixes_on_player(dealt, at, nullptr);
            if (fx != nullptr) fx->try_defender_staff_split_from_weapon_skill(wielder, target, at);
        }
        total += dealt;
    }
    if (total <= 0) return;
    // Rounded down once over the whole tick, not per target: a total of 47 at a ratio of 0.2 heals
    // 9, and a total of 4 heals nothing.
    const int64_t heal = int64_t(std::floor(double(total) * _ratio));
    _healed += std::max<int64_t>(0, heal);
    if (heal <= 0 || !ObjectDB::is_valid(wielder->get_instance_id())) return;
    if (auto* player = dynamic_cast<Player*>(wielder))
        player->heal(heal);
    else if (HealthComponent* own = health_of(wielder))
        own->heal(heal);
}

void BloodDrainSkillEffect::_end(bool emit) {
    if (_done) return;
    // Set before the cleanup and the signal, so a handler that calls `abort` returns at once.
    _done = true;
    if (_sfx_on) {
        if (auto* audio = autoload<AudioManager>()) audio->stop_player_blood_drain_sfx();
        _sfx_on = false;
    }
    set_process(false);
    for (Tie& t : _targets)
        if (BloodDrainBeam* beam = t.beam.get()) beam->queue_free();
    _targets.clear();
    if (emit) finished.emit();
    queue_free();
}

void BloodDrainSkillEffect::_exit_tree() {
    // The level went away under a running drain: the loop stops and the beams go with it.
    if (_sfx_on) {
        // `_end` clears `_sfx_on` when it stops the loop, so leaving the tree after a normal end
        // does not stop it a second time.
        if (auto* audio = autoload<AudioManager>()) audio->stop_player_blood_drain_sfx();
        _sfx_on = false;
    }
    Node::_exit_tree();
}
