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

class Enemy : public CharacterBody2D, public DamageableTarget, public CombatDamageTarget, public KnockBackTarget {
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
    // Called by its hurt area before a player hit of more than 0 is applied (island boss milestones count
    // only such kills). Default: remembers it.
    virtual void mark_damaged_by_player() { _damaged_by_player = true; }
    bool was_damaged_by_player() const { return _damaged_by_player; }
    // Called by its hurt area after a player hit dealt `dealt` > 0 (clones reflect thorns). Default: nothing.
    virtual void notify_damaged_by_player(int64_t dealt, Node* player) {
        (void)dealt;
        (void)player;
    }
    // Where a staff split from a hit on this enemy starts; none: at the enemy's position.
    virtual Node2D* get_hurt_area() const { return nullptr; }
    // A boss heals at half rate while burning and chases from anywhere. Default: no.
    virtual bool is_boss() const { return false; }
    // The plain defence the damage formula takes off a hit. Default: none.
    virtual int64_t get_defence() const { return 0; }

    // ---------------------------------------------------------------- as an attacker (clones, bosses)
    // Called after this enemy's hit dealt `dealt` > 0 to the player, or (an ally clone) to an enemy; a
    // clone or boss heals from it. Default: nothing.
    virtual void apply_attack_lifesteal_from_player_hit(int64_t dealt) { (void)dealt; }
    // Called after this enemy's hit dealt `dealt` > 0 to the player, unless the hit area switches
    // weapon affixes off; a clone's weapon affixes proc. `staff_projectile` is the raid defender's staff
    // bolt that carried the hit, else none. Default: nothing.
    virtual void apply_weapon_hit_affixes_on_player(int64_t dealt, Vector2 hit_position, Node* staff_projectile) {
        (void)dealt;
        (void)hit_position;
        (void)staff_projectile;
    }
    // An ally clone of the justice skill: its hits on enemies proc its weapon affixes. Default: no.
    virtual bool is_justice_summon() const { return false; }
    // Called after this ally clone's (or raid defender's) hit dealt `dealt` > 0 to `target`. Default: nothing.
    virtual void apply_weapon_hit_affixes_on_enemy(Node* target, int64_t dealt, Vector2 hit_position,
                                                   Node* staff_projectile, bool staff_exclusive) {
        (void)target;
        (void)dealt;
        (void)hit_position;
        (void)staff_projectile;
        (void)staff_exclusive;
    }
    // Called after one of this enemy's bullets (whose hit area names it as its burn source) hurt the
    // player. Default: nothing.
    virtual void apply_bullet_burn_to_player(Node* player) { (void)player; }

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
