#pragma once
// The targets of the weapon range (res://scenes/dev/weapon_range): straw dummies that stand idle and
// show every hit as a floating number. A dummy is an `Enemy` (group "enemy", a "HealthComponent" and a
// "HurtArea2D" on the enemies' hurt layer) that never attacks and heals back to full when it runs low,
// so a long session never empties the range.

#include <cstdint>

#include "src/scenes/entities/enemies/enemy.hpp"

class HealthComponent;
class HurtArea2D;

class WeaponRangeDummy : public Enemy {
    QM_CLASS(WeaponRangeDummy, Enemy)

public:
    static constexpr int64_t MAX_HEALTH = 100000;

    WeaponRangeDummy();

    bool is_damageable() const override { return true; }
    void take_damage(int64_t amount, bool is_critical) override;
    Node2D* get_hurt_area() const override;

    int get_hits_taken() const { return _hits; }
    int64_t get_damage_taken() const { return _damage; }
    HealthComponent* get_health() const { return _health; }

    void _ready() override;
    void _process(double delta) override;
    void _draw() override;

private:
    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt = nullptr;
    int _hits = 0;
    int64_t _damage = 0;
    float _flash = 0.0f;
};
