#pragma once
// The targets of the weapon range (res://scenes/dev/weapon_range): straw dummies that stand idle and
// show every hit as a floating number; some of them walk back and forth. A dummy is a full `Enemy` (the usual children
// from EnemySceneKit, the enemy's damage intake, numbers and stagger) that never chases or attacks and heals back to
// full when it runs low, so a long session never empties the range. The striking dummy stands as still but hits the
// player every STRIKE_SEC while the player is within STRIKE_REACH, so the thorns burst and the armour affixes that
// answer a hit can be watched.

#include <cstdint>

#include "src/scenes/entities/enemies/enemy.hpp"

class WeaponRangeDummy : public Enemy {
    QM_CLASS(WeaponRangeDummy, Enemy)

public:
    static constexpr const char* SHEET = "res://assets/Enemies/range_dummy/range_dummy";
    static constexpr int64_t MAX_HEALTH = 100000;

    WeaponRangeDummy();

    void take_damage(int64_t amount, bool is_critical = false) override;
    void _update_state_idle(double delta) override;
    bool can_start_attack() override { return false; }
    // A post in the ground: it does not slide away.
    void knock_back(Vector2 source_position, double power = 1.0) override {
        (void)source_position;
        (void)power;
    }

    // A dummy that walks: it sways along `patrol_offset` (both ways) once per `patrol_period_sec`.
    void set_patrol(Vector2 offset, double period_sec);

    int get_hits_taken() const { return _hits; }
    int64_t get_damage_taken() const { return _damage; }

private:
    Vector2 _patrol_offset;
    Vector2 _patrol_home;
    double _patrol_period = 0.0;
    double _patrol_clock = 0.0;
    int _hits = 0;
    int64_t _damage = 0;
};

class WeaponRangeStriker : public WeaponRangeDummy {
    QM_CLASS(WeaponRangeStriker, WeaponRangeDummy)

public:
    static constexpr double STRIKE_SEC = 1.5;
    static constexpr float STRIKE_REACH = 36.0f;
    static constexpr int64_t STRIKE_DAMAGE = 6;

    WeaponRangeStriker();

    void _physics_process(double delta) override;
    int get_strikes() const { return _strikes; }

private:
    double _clock = 0.0;
    int _strikes = 0;
};
