#pragma once
// TrainingDummy: the sandbox's straw target. It stands in the group "enemy" with a hurt area, a health
// bar and a number marker, so the player's punches and blades show their numbers on it; every
// STRIKE_INTERVAL_SEC it swings at what stands beside it (the player takes the hit like any enemy's);
// after dying it stands up again with full health.

#include <cstdint>

#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"

class CustomHealthBar;
class HealthComponent;
class HitArea2D;
class HurtArea2D;
class Polygon2D;

class TrainingDummy : public StaticBody2D, public CombatDamageTarget, public DamageableTarget, public KnockBackTarget {
    QM_CLASS(TrainingDummy, StaticBody2D)
public:
    static constexpr double STRIKE_INTERVAL_SEC = 2.0;
    static constexpr double STRIKE_WINDOW_SEC = 0.15;
    static constexpr double REVIVE_DELAY_SEC = 1.5;
    static constexpr int64_t MAX_HEALTH = 300;
    static constexpr int64_t STRIKE_DAMAGE = 8;
    static constexpr float STRIKE_RADIUS = 26.0f;

    TrainingDummy();

    void _ready() override;
    void _process(double delta) override;

    void take_damage(int64_t amount, bool is_critical) override;
    bool is_damageable() const override { return true; }
    void knock_back(Vector2 source_position, double power) override;

    HealthComponent* get_health() const { return _health; }
    HitArea2D* get_strike_area() const { return _strike; }
    int get_strike_count() const { return _strikes; }
    // Whether the strike's hit area is on right now.
    bool is_striking() const { return _strike_left > 0.0; }

private:
    void _set_strike(bool on);

    HealthComponent* _health = nullptr;
    HurtArea2D* _hurt = nullptr;
    HitArea2D* _strike = nullptr;
    CustomHealthBar* _bar = nullptr;
    Node2D* _marker = nullptr;
    Polygon2D* _body = nullptr;
    Polygon2D* _strike_ring = nullptr;
    double _strike_timer = 0.0;
    double _strike_left = 0.0;
    double _revive_left = 0.0;
    double _wobble = 0.0;
    int _strikes = 0;
};
