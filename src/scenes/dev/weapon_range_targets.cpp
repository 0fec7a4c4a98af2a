#include "src/scenes/dev/weapon_range_targets.hpp"

#include <cmath>

#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy_scene_kit.hpp"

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

void WeaponRangeDummy::take_damage(int64_t amount, bool is_critical) {
    if (!is_damageable()) return;
    ++_hits;
    _damage += amount;
    Enemy::take_damage(amount, is_critical);
    if (health_component != nullptr && health_component->get_current_health() < MAX_HEALTH / 2)
        health_component->set_current_health(MAX_HEALTH);
}

void WeaponRangeDummy::set_patrol(Vector2 offset, double period_sec) {
    _patrol_offset = offset;
    _patrol_home = get_position();
    _patrol_period = period_sec;
    _patrol_clock = 0.0;
}

void WeaponRangeDummy::_update_state_idle(double delta) {
    if (_patrol_period <= 0.0) return;
    _patrol_clock += delta;
    set_position(_patrol_home + _patrol_offset * float(std::sin(_patrol_clock * Math::TAU / _patrol_period)));
}
