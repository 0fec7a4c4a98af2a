#pragma once
// What the hit pipeline asks of the nodes around it that cuts across the roles: anything that takes damage
// or a push (enemies, towers, walls, statues, the player body), anything that rolls its own outgoing hit
// (the player body and its clones). A hit area, a hurt area or a health component tests for them with a
// dynamic_cast. The weapon affix procs that follow a landed hit are the service WeaponAffixEffects'. What only one role
// does (a projectile's staff split, an enemy's lifesteal, the player's intake) is a hook of that role's base class:
// Projectile, Enemy, PlayerBody, ToolScene.

#include <cstdint>

#include "engine/core/math.hpp"
#include "src/components/damage_hit_result.hpp"

class Area2D;
class HitArea2D;
class Node;
class Node2D;

// A fighter that turns a raw rolled damage into its outgoing hit (the player, player clones).
class OutgoingDamageSource {
public:
    virtual ~OutgoingDamageSource() = default;
    virtual DamageHitResult compute_outgoing_damage_detailed(int64_t raw) = 0;
};

// Anything a hit may reach: false while it may not take damage (dead, spawning, shielded).
class DamageableTarget {
public:
    virtual ~DamageableTarget() = default;
    virtual bool is_damageable() const = 0;
};

// Every owner but the player: enemies, bosses, clones, towers, walls, the gate and statue, mushrooms.
class CombatDamageTarget {
public:
    virtual ~CombatDamageTarget() = default;
    virtual void take_damage(int64_t amount, bool is_critical) = 0;
};

// Anything a hit may push away (the player body, enemies).
class KnockBackTarget {
public:
    virtual ~KnockBackTarget() = default;
    virtual void knock_back(Vector2 source_position, double power) = 0;
};
