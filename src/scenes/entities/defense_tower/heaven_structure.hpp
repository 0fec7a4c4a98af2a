#pragma once
// HeavenStructure: what the heaven realm's standing structures share on the enemy base (the gate, the
// statue and the three defence buildings). A structure never runs the enemy state machine: it neither
// moves, chases nor attacks, ignores knock-back and drops nothing. It takes damage like any enemy (hit
// feedback, the health bar, HURT while standing), and its death replaces the enemy's: the hurt area goes
// off, the state becomes DEAD without the death work (no `enemy_died`, no loot, no corpse) and
// `_on_destroyed` runs once before the structure is freed at the end of the frame.
//
// A friendly structure (the statue and the buildings) leaves the group "enemy" and puts its hurt area on
// the player's side, so enemy attacks strike it as they strike the player.

#include <cstdint>
#include <string>

#include "src/scenes/entities/enemies/enemy.hpp"

struct EnemySceneSpec;

class HeavenStructure : public Enemy {
    QM_CLASS(HeavenStructure, Enemy)
public:
    // The enemy base's set-up, then the structure's: no elite or boss, no coins, full health, IDLE.
    void _enter_tree() override;
    // The structure's own per-frame work (`_structure_process`); the state machine never runs.
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void knock_back(Vector2 source_position, double power = 1.0) override;
    void drop_loot() override {}
    void _try_drop_special_loot() override {}
    void _finalize_death() override;

    // Sets the maximum and the current health, and the bar for them.
    void reset_health(int64_t max_health);

protected:
    explicit HeavenStructure(bool friendly) : _friendly(friendly) {}
    // Builds the usual enemy children for a structure (no hit area use, no avoidance).
    void build_structure(const EnemySceneSpec& spec);
    // Runs once, after the entry set-up.
    virtual void _on_structure_ready() {}
    // Every frame while the game runs. Default: nothing.
    virtual void _structure_process(double delta) { (void)delta; }
    // Every physics step. Default: nothing.
    virtual void _structure_physics_process(double delta) { (void)delta; }
    // Once, when the health reached 0, before the structure is freed.
    virtual void _on_destroyed() {}

private:
    bool _friendly = false;
    bool _structure_ready = false;
};
