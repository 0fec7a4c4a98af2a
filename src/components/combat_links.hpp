#pragma once
// What the hit pipeline asks of the nodes around it. A hit area, a hurt area or a health component
// uses an operation only when the node offers it: each operation is a small interface here, tested with
// a dynamic_cast. Weapons, projectiles, enemies, clones, towers and the player body implement the ones
// that apply to them; a node that implements none simply gets fewer follow-ups.

#include <cstdint>

#include "engine/core/math.hpp"
#include "src/components/damage_hit_result.hpp"

class Area2D;
class HitArea2D;
class Node;
class Node2D;

// ----------------------------------------------------------------------------------------- rolls
// A projectile or effect that was spawned as a critical (a gun's powered shot, staff bolts, orbs).
class SpawnCriticalSource {
public:
    virtual ~SpawnCriticalSource() = default;
    virtual bool get_spawn_critical() const = 0;
};

// A fighter that turns a raw rolled damage into its outgoing hit (the player, player clones).
class OutgoingDamageSource {
public:
    virtual ~OutgoingDamageSource() = default;
    virtual DamageHitResult compute_outgoing_damage_detailed(int64_t raw) = 0;
};

// ----------------------------------------------------------------------------------------- the hit's carrier
// A staff projectile: the parent of its hit area.
class StaffProjectileLink {
public:
    virtual ~StaffProjectileLink() = default;
    // The enemy it split from, which it passes through.
    virtual bool is_split_excluded_enemy(uint64_t enemy_id) const = 0;
};

// A projectile or orb whose staff-only affixes may be switched off.
class StaffExclusiveAffixSwitch {
public:
    virtual ~StaffExclusiveAffixSwitch() = default;
    virtual bool suppresses_staff_exclusive_affixes() const = 0;
};

// An effect other than a staff projectile that may start a staff split (the element orb).
class StaffSplitAllowance {
public:
    virtual ~StaffSplitAllowance() = default;
    virtual bool allows_staff_split() const = 0;
};

// An effect that ends itself after it has landed a hit (the element orb); called at the end of the frame.
class HitFinisher {
public:
    virtual ~HitFinisher() = default;
    virtual void finish_after_hit() = 0;
};

// An enemy bullet: it names the enemy that fired it and is freed once it has hurt the player.
class EnemyProjectileLink {
public:
    virtual ~EnemyProjectileLink() = default;
    virtual Node* get_source_enemy() const = 0;
};

// ----------------------------------------------------------------------------------------- the hurt owner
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

// The player body's intake.
class PlayerDamageTarget {
public:
    virtual ~PlayerDamageTarget() = default;
    virtual void take_damage(int64_t amount, double invincible_time, bool ignore_invincible, Node* attacker) = 0;
};

class KnockBackTarget {
public:
    virtual ~KnockBackTarget() = default;
    virtual void knock_back(Vector2 source_position, double power) = 0;
};

// Remembers that the player damaged it (island boss milestones count only such kills).
class PlayerDamageMarkTarget {
public:
    virtual ~PlayerDamageMarkTarget() = default;
    virtual void mark_damaged_by_player() = 0;
};

// Hears how much the player dealt to it (clones reflect thorns from it).
class PlayerDamageNotifyTarget {
public:
    virtual ~PlayerDamageNotifyTarget() = default;
    virtual void notify_damaged_by_player(int64_t dealt, Node* player) = 0;
};

// An owner that names its hurt area (the split starts at it).
class HurtAreaHolder {
public:
    virtual ~HurtAreaHolder() = default;
    virtual Node2D* get_hurt_area() const = 0;
};

// ----------------------------------------------------------------------------------------- attackers
// A clone or boss that heals from what it dealt.
class AttackLifestealSource {
public:
    virtual ~AttackLifestealSource() = default;
    virtual void apply_attack_lifesteal_from_player_hit(int64_t dealt) = 0;
};

// A clone whose weapon affixes proc on the player it hit.
class PlayerHitAffixSource {
public:
    virtual ~PlayerHitAffixSource() = default;
    virtual void apply_weapon_hit_affixes_on_player(int64_t dealt, Vector2 hit_position, Node* staff_projectile) = 0;
};

// A clone (ally summon or raid defender) whose weapon affixes proc on the enemy it hit.
class EnemyHitAffixSource {
public:
    virtual ~EnemyHitAffixSource() = default;
    virtual bool is_justice_summon() const = 0;
    virtual void apply_weapon_hit_affixes_on_enemy(Node* target, int64_t dealt, Vector2 hit_position,
                                                   Node* staff_projectile, bool staff_exclusive) = 0;
};

// An enemy whose bullets set the player on fire.
class BulletBurnSource {
public:
    virtual ~BulletBurnSource() = default;
    virtual void apply_bullet_burn_to_player(Node* player) = 0;
};

// A player weapon that burns the enemies it hits (the lava fish sword).
class LavaBurnSource {
public:
    virtual ~LavaBurnSource() = default;
    virtual void apply_lava_burn_to_enemy(Node* enemy, int64_t hit_damage) = 0;
};

// The player's heal from the damage its weapon dealt.
class WeaponLifestealReceiver {
public:
    virtual ~WeaponLifestealReceiver() = default;
    virtual void apply_lifesteal_from_weapon_damage(int64_t dealt) = 0;
};

// The weapon affix service (node "WeaponAffixEffects" under the root).
class WeaponHitEffects {
public:
    static constexpr const char* NODE_NAME = "WeaponAffixEffects";
    virtual ~WeaponHitEffects() = default;
    virtual void apply_player_weapon_hit_effects(Node* player, Node* target, int64_t dealt, bool staff_exclusive) = 0;
    virtual void try_staff_split_from_direct_hit(Node* player, Node* target, HitArea2D* area, Vector2 split_position,
                                                 uint64_t excluded_enemy_id) = 0;
    virtual void try_ally_summon_staff_split_from_direct_hit(Node* summon, Node* target, Node* staff_projectile,
                                                             Vector2 hit_position) = 0;
};

// ----------------------------------------------------------------------------------------- health
// The player's damage reduction (a fraction 0..0.8) and total defence, read by the damage formula.
class DamageIntakeStats {
public:
    virtual ~DamageIntakeStats() = default;
    virtual double get_damage_reduction_percent() const = 0;
    virtual int64_t get_total_defence() const = 0;
};

// A plain defence value of an owner that has no total defence.
class DefenceHolder {
public:
    virtual ~DefenceHolder() = default;
    virtual int64_t get_defence() const = 0;
};

// An enemy that is a boss (it heals at half rate while burning).
class BossFlag {
public:
    virtual ~BossFlag() = default;
    virtual bool is_boss() const = 0;
};
