#pragma once
// CurseProjectile: the cursed spirit's shot — the straight enemy shot with an optional homing turn toward
// the player of at most homing_turn_rate radians a second (0: straight). It keeps its speed and lifetime
// and hits, ends and is blocked by player attacks as the enemy shot does. CurseOrbProjectile is the
// element orb in the curse colours: the same flight and the same one-hit rule.

#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

class Sprite2D;

class CurseProjectile : public EnemyProjectile {
    QM_CLASS(CurseProjectile, EnemyProjectile)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile";
    static constexpr const char* GROUP = "curse_projectile";

    CurseProjectile();

    double homing_turn_rate = 0.0;

    Node2D* get_homing_target() const { return _homing_target.get(); }

protected:
    void advance(double delta) override;

private:
    WeakRef<Node2D> _homing_target;
    Sprite2D* _curse_sprite = nullptr;
};

class CurseOrbProjectile : public ElementOrbProjectile {
    QM_CLASS(CurseOrbProjectile, ElementOrbProjectile)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_cursed_spirit/curse_orb_projectile";
    CurseOrbProjectile();
};
