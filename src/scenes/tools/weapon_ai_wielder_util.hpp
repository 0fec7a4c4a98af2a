#pragma once
// WeaponAiWielderUtil: the one place a tool asks who holds it. Three kinds of wielder fight with tools:
//
//   kind           recognised by                      whose hit            skill clock          speed factor
//   player         a PlayerBody                       the player           the player manager   the player's
//   raid defender  in the group "raid_defender"       the clone (meta)     the clone's own      the clone's own
//   ally summon    is_justice_summon() answers true   the summon (meta)    the player manager   1
//
// An ally summon is no raid defender: its weapon skill runs on the player's clock under the weapon's
// lock key (so the player's own weapon of that key cools down with it) and its attacks get no speed
// factor. Tests run in that order where a wielder could match more than one.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"

class HitArea2D;
class ItemDataTool;
class Node;
class Node2D;
class PlayerBody;

// What a player clone (the challenge defender, a staff summon of either side) offers its tools. Each
// default is what a clone without that part answers.
class AiWeaponWielder {
public:
    virtual ~AiWeaponWielder() = default;
    // True for a clone summoned as the player's ally.
    virtual bool is_justice_summon() const { return false; }
    // The clone's own skill clock (raid defenders).
    virtual bool can_ai_use_weapon_skill() const { return false; }
    virtual void notify_ai_weapon_skill_used(double cooldown_seconds) { (void)cooldown_seconds; }
    virtual double get_ai_attack_speed_multiplier() const { return 1.0; }
    // Where the clone aims, a unit vector; its current movement; the player that summoned it.
    virtual Vector2 get_effective_aim() const { return {1.0f, 0.0f}; }
    virtual Vector2 get_ai_velocity() const { return {}; }
    virtual Node* get_summon_owner() const { return nullptr; }
    // The clone's weapon item (the active one), none when it fights without one.
    virtual std::shared_ptr<ItemDataTool> get_weapon_tool_data() const { return nullptr; }
    // The venom power the clone's own boss sets grant (0 for none).
    virtual double get_boss_set_venom_power_mult() const { return 0.0; }
    // The tool scene the clone holds, none for none.
    virtual Node* get_current_tool_node() const { return nullptr; }
    // Where the clone's staff bolts start (its hand), or its own position.
    virtual Vector2 get_staff_projectile_spawn_pos() const { return {}; }
    virtual bool has_staff_projectile_spawn_pos() const { return false; }
};

class WeaponAiWielderUtil {
public:
    WeaponAiWielderUtil() = delete;

    static bool is_raid_defender(const Node* wielder);
    static bool is_justice_summon(const Node* wielder);
    static bool is_hostile_weapon_wielder(const Node* wielder) { return is_raid_defender(wielder); }
    static bool is_ally_weapon_wielder(const Node* wielder) { return is_justice_summon(wielder); }
    // The wielder as the player body, none for anyone else (or a freed wielder).
    static PlayerBody* as_player(Node* wielder);

    // Marks whose hit `hit_area` deals: an ally summon's (meta, player cleared), the player's
    // (`attacking_player`, meta removed) or a raid defender's (meta, player cleared), tested in that
    // order; nothing for a missing area, an invalid wielder or anyone else.
    static void assign_weapon_hit_source(HitArea2D* hit_area, Node* wielder);
    // False without tool data; a raid defender's own clock; anyone else the player manager's (ready when
    // there is no player manager to hold it back).
    static bool can_use_weapon_skill(Node* wielder, const ItemDataTool* tool_data);
    static void notify_weapon_skill_used(Node* wielder, const ItemDataTool* tool_data, double cooldown_seconds);
    // 1.0 for an invalid wielder; the player's multiplier; a raid defender's own; else 1.0.
    static double get_attack_speed_multiplier(Node* wielder);

    // The live player: the player manager's, else the first node of the group "player".
    static PlayerBody* current_player();
    // The nearest enemy (group "enemy") around `around` within `range` px that is damageable and has
    // health left; none when there is none.
    static Node2D* find_nearest_enemy_within(const Node2D* around, double range);
    // Where to aim at an enemy: its hurt area's first shape, else the hurt area, else 16 px above it.
    static Vector2 get_enemy_aim_point(const Node2D* enemy);
};
