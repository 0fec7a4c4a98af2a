/*
 * Sets up an enemy that stays put, tallies its hits and refills its own health, and a second kind
 * that also hits a nearby player on a timer. The striker runs the dummy's physics step first, then
 * its own clock.
 */
#include "src/scenes/dev/weapon_range_targets.hpp"

#include <cmath>

#include "src/components/health_component.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

WeaponRangeDummy::WeaponRangeDummy() {
    set_name("Dummy");
    EnemySceneSpec spec;
    spec.sheet = SHEET;
    spec.max_health = MAX_HEALTH;
    spec.hurt_size = Vector2(12.0f, 18.0f);
    spec.hurt_offset = Vector2(0.0f, -10.0f);
    spec.avoidance = false;
    EnemySceneKit::build(this, spec);
    speed = 0;
    aggro_range = 0.0;
    coin_drop_amount = 0;
}

// Refused hits return before the tallies. Health of exactly 50,000 is left alone; 49,999 jumps
// back to 100,000.
void WeaponRangeDummy::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    ++_hits;
    _damage += amount;
    Enemy::take_damage(amount, is_critical);
    if (health_component != nullptr && health_component->get_current_health() < MAX_HEALTH / 2)
        health_component->set_current_health(MAX_HEALTH);
}

// The current position becomes the middle of the sway, so place the dummy first.
void WeaponRangeDummy::set_patrol(Vector2 offset, double period_sec) {
    _patrol_offset = offset;
    _patrol_home = get_position();
    _patrol_period = period_sec;
    _patrol_clock = 0.0;
}

void WeaponRangeDummy::_update_state_idle(double delta) {
    if (_patrol_period <= 0.0) return;
    _patrol_clock += delta;
    // With a period of 4 s it stands at home plus the offset after 1 s and at home minus the
    // offset after 3 s.
    set_position(_patrol_home + _patrol_offset * float(std::sin(_patrol_clock * Math::TAU / _patrol_period)));
}

WeaponRangeStriker::WeaponRangeStriker() {
    set_name("Striker");
    attack_damage = STRIKE_DAMAGE;
}

void WeaponRangeStriker::_physics_process(double delta) {
    WeaponRangeDummy::_physics_process(delta);
    _clock += delta;
    // The clock keeps running while the player is out of reach, so someone stepping in late is
    // struck at once.
    if (_clock < STRIKE_SEC) return;
    PlayerBody* player = WeaponAiWielderUtil::current_player();
    if (player == nullptr || hit_area == nullptr) return;
    if (player->get_global_position().distance_to(get_global_position()) > STRIKE_REACH) return;
    auto* hurt = dynamic_cast<HurtArea2D*>(player->get_node_or_null("HurtArea2D"));
    if (hurt == nullptr) return;
    // Restarts even if the hit is refused; only accepted hits count as strikes.
    _clock = 0.0;
    hit_area->set_damage(attack_damage);
    if (hurt->apply_hit_from(hit_area)) ++_strikes;
}
