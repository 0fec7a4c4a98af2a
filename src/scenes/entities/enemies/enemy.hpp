#pragma once
// Enemy: the base of every combat actor other than the player and its pets — monsters, bosses, player
// clones, the training scarecrow and the heaven realm's gate, statue, towers and wall. It joins the
// group GameGroups::ENEMY, sits on PhysicsLayers::ENEMY_BODY and carries a `HealthComponent` and a
// `HurtArea2D` as children.
//
// The state machine runs SPAWN -> IDLE -> CHASE -> ATTACK, with HURT after a hit and DEAD once; a kind
// changes what a state does by overriding the hooks below, each called from the base's loop at the
// point its comment names. The defaults are what a plain melee monster does, so a new kind is one
// subclass that overrides a few hooks plus its data row.

#include <cstdint>

#include "engine/physics/physics_body_2d.hpp"
#include "src/components/combat_links.hpp"

class HealthComponent;
class HurtArea2D;
class HitArea2D;

class Enemy : public CharacterBody2D,
              public DamageableTarget,
              public CombatDamageTarget,
              public KnockBackTarget,
              public PlayerDamageMarkTarget,
              public HurtAreaHolder,
              public BossFlag,
              public DefenceHolder {
    QM_CLASS(Enemy, CharacterBody2D)

public:
    enum class State { SPAWN = 0, IDLE = 1, CHASE = 2, ATTACK = 3, HURT = 4, DEAD = 5 };

    // Bosses chase from anywhere on the map.
    static constexpr double BOSS_AGGRO_RANGE = 10000.0;
    // Default cap of the move speed as a multiple of the base speed (subclasses cap their own special
    // speeds, charges and jumps, with it too).
    static constexpr double MAX_MOVE_SPEED_MULT = 2.5;

    Enemy() = default;

    State get_active_state() const { return _active_state; }

    // ---------------------------------------------------------------- damage intake (all enemies)
    // True while the enemy is not dead and has health left.
    bool is_damageable() const override { return _active_state != State::DEAD; }
    // Takes a hit of `amount` through the health component. Default: nothing (the concrete base of the
    // monsters implements the full reaction: number, bar, shake, hurt state or death).
    void take_damage(int64_t amount, bool is_critical) override {
        (void)amount;
        (void)is_critical;
    }
    // Stores a push away from `source_position` that the movement applies. Default: none.
    void knock_back(Vector2 source_position, double power) override {
        (void)source_position;
        (void)power;
    }
    void mark_damaged_by_player() override { _damaged_by_player = true; }
    bool was_damaged_by_player() const { return _damaged_by_player; }
    Node2D* get_hurt_area() const override { return nullptr; }
    bool is_boss() const override { return false; }
    int64_t get_defence() const override { return 0; }

    // ---------------------------------------------------------------- kind hooks
    // Called once the spawn animation (or, without one, the first frame) is over. Default: to IDLE.
    virtual void on_spawn_finished() {}
    // Called every physics step in CHASE with the target's position; returns true when the kind wants
    // to start an attack now. Default: within its attack range.
    virtual bool wants_attack(Vector2 target_position) {
        (void)target_position;
        return false;
    }
    // Starts the kind's attack (an animation that opens its hit window, a shot, a charge). Called once
    // on entering ATTACK. Default: nothing, the state ends on the next frame.
    virtual void begin_attack() {}
    // Called every physics step while in ATTACK. Default: stand still.
    virtual void attack_step(double delta) { (void)delta; }
    // Called when a hit is taken and the enemy survives, before the HURT state starts. Returning false
    // keeps the current state (super armour, a boss in the middle of an attack). Default: true.
    virtual bool accepts_hurt_state() { return true; }
    // Called once at death, after the death event and before drops; a kind spawns its own leftovers.
    virtual void on_death() {}
    // Makes this enemy an elite (more health and damage, a tint). Default: nothing.
    virtual void apply_as_elite() {}

protected:
    State _active_state = State::SPAWN;
    bool _damaged_by_player = false;
};
