#pragma once
// BossAllySummon: what the eye and the skull king share as the player's summoned ally — the owner, the
// leash with its hysteresis (set beyond R from the owner, cleared within R / 2), the hunt tick that picks
// the nearest live enemy within C of the owner every retarget interval (the owner while leashed or when
// none is near), the ally's collision set-up (its hurt area where enemy attacks find it, its hit areas on
// the player's attack layer against enemy hurt areas, carrying the owner as attacker so the hits count
// as the owner's) and the hook that makes the owner forget the ally when it leaves the tree.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class Enemy;
class HitArea2D;
class Node2D;
class PlayerBody;

struct BossAllySummon {
    bool ally_mode = false;
    bool item_summon = false;
    bool leashed = false;
    double retarget_cd = 0.0;
    WeakRef<PlayerBody> owner;

    PlayerBody* get_owner() const;
    bool has_owner() const { return get_owner() != nullptr; }
    double distance_to_owner(const Enemy& boss) const;
    // The leash with hysteresis; clear without ally mode or owner.
    void update_leash(const Enemy& boss, double recall);
    // The hunt tick: false when the owner is gone (the boss then frees itself).
    bool tick_hunt(Enemy& boss, double delta, double recall, double combat_radius, double retarget_sec);
    // Whether the target is an enemy within the combat radius of the owner.
    bool target_is_huntable(const Enemy& boss, double combat_radius) const;
    // The ally collision layers: hurt area, hit areas against enemies as the owner's, no body collisions.
    void apply_ally_collision(Enemy& boss) const;
    static void make_ally_hit_area(HitArea2D* area, PlayerBody* owner);
    // The nearest live, damageable member of the group "enemy" within `radius` of `from` (none: null).
    static Enemy* nearest_enemy(const Enemy& self, Vector2 from, double radius);
};
