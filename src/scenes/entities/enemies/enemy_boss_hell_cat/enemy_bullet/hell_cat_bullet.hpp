#pragma once
// HellCatBulletProjectile: the hell cat's burst bullet. An EnemyProjectile that the player's attacks
// neither stop nor destroy, whose hit area names the boss as its burn source (so the player's hurt area
// asks the boss to burn the player after a bullet cost health) and switches the attacker's weapon
// affixes off. Each physics step sweeps its hit shape along the whole motion, every 3 px, for the
// player's hurt areas: the first hit that lands consumes the bullet there.

#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"

class HellCatBulletProjectile : public EnemyProjectile {
    QM_CLASS(HellCatBulletProjectile, EnemyProjectile)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_hell_cat/enemy_bullet/hell_cat_bullet";
    static constexpr float HIT_SWEEP_STEP_PX = 3.0f;
    static constexpr int SWEEP_RESULTS = 8;

    HellCatBulletProjectile();

    void _enter_tree() override;
    bool is_hit_consumed() const { return _hit_consumed; }
    // The number of shape tests of the last sweep (steps + 1).
    int get_last_sweep_tests() const { return _last_sweep_tests; }

protected:
    void advance(double delta) override;

private:
    bool _sweep(Vector2 motion);

    bool _hit_consumed = false;
    bool _bullet_entered = false;
    int _last_sweep_tests = 0;
    PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
};
