#pragma once
// WeaponAffixEffects: the global service (node "WeaponAffixEffects", added at start-up, alive for the
// whole run) that turns the legendary affix of a wielded weapon, and the affixes the worn boss sets
// grant, into extra effects after a weapon hit really took health off a target. Every entry follows a
// hit that already happened: the caller passes the health taken ("dealt"); nothing here changes the
// hit's own damage.
//
//   who hits       entry                                   procs
//   player         apply_player_weapon_hit_effects         the cursed spirit set's curse formation, tool
//                                                          hook, thunder, afterglow (staff), flame and venom
//                                                          (weapon or set grant, the larger), the element
//                                                          mage set's element orb (8 % of the hits)
//   raid defender  apply_defender_weapon_hit_effects       on the player: weapon burn, thunder through the
//                                                          player's intake, venom stack, afterglow, split
//   ally summon    apply_ally_summon_weapon_hit_effects    on the enemy: burn, thunder, venom, afterglow, split
//
// It also runs the damage over time those procs leave (poison stacks every 1.0 s, burns every 0.3 s) on
// enemies and on player bodies, with the player's debuff entries "boss_poison" and "boss_burn" and the
// halved healing under a boss burn, and it owns the two pools of live staff-split projectiles (the
// player's 15, and 15 shared by all clones). A split of an element staff launches element orbs.
//
// Curse formations (`spawn_player_curse_formation`, also the cursed staff's): at most 8 of the player's
// live at once; placing one more frees the oldest at the end of the frame. Formations already on their
// way out do not count, so a skill that places nine in one frame still leaves eight.
//
// The per-frame update touches only targets that carry an effect, walks its tables by index without
// allocating, and stands still while the game is paused.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/node.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"

class CurseGroundHazard;
class HitArea2D;
class ItemDataTool;
class Node2D;
class SceneTree;

class WeaponAffixEffects : public Node, public GameCombatEffects {
    QM_CLASS(WeaponAffixEffects, Node)

public:
    static constexpr const char* NODE_NAME = "WeaponAffixEffects";
    static constexpr double POISON_TICK_INTERVAL = 1.0;
    static constexpr double BURN_TICK_INTERVAL = 0.3;
    static constexpr float SPLIT_SPAWN_OFFSET = 16.0f;
    static constexpr int64_t STAFF_SPLIT_MAX_ACTIVE_PLAYER = 15;
    static constexpr int64_t STAFF_SPLIT_MAX_ACTIVE_OTHER = 15;
    static constexpr const char* AFFIX_POISON_NODE_NAME = "AffixPoisonDebuff";
    static constexpr const char* AFFIX_BURN_NODE_NAME = "AffixBurnDebuff";
    static constexpr const char* BOSS_POISON_NODE_NAME = "BossPoisonDebuff";
    static constexpr const char* PLAYER_AFFIX_BURN_NODE_NAME = "PlayerAffixBurnDebuff";
    static constexpr const char* PLAYER_POISON_DEBUFF_ID = "boss_poison";
    static constexpr const char* PLAYER_BOSS_BURN_DEBUFF_ID = "boss_burn";
    static constexpr double BOSS_BURN_HEALING_MULT = 0.5;
    static constexpr double PLAYER_BURN_INVINCIBLE_SEC = 0.5;
    static constexpr const char* DEFAULT_STAFF_PROJECTILE_SCENE =
        "res://scenes/tools/staff_scene/staff_projectile/staff_projectile";
    static constexpr const char* STAFF_SPLIT_EXIT_META = "_staff_split_exit_connected";
    static constexpr double ELEMENT_ORB_SPLIT_SPEED = 260.0;
    static constexpr double ELEMENT_ORB_SPLIT_RANGE_BASE = 480.0;
    static constexpr double ELEMENT_ORB_TRAVEL_MULT = 1.2;
    static constexpr int ELEMENT_ORB_SPLIT_TARGET_SEARCH = 12;
    static constexpr const char* CURSE_FORMATION_SCENE =
        "res://scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard";
    static constexpr const char* CURSE_FORMATION_PLAYER_GROUP = "curse_formation_player";
    static constexpr int64_t MAX_PLAYER_CURSE_FORMATIONS = 8;
    static constexpr uint64_t CURSE_FORMATION_TRIGGER_CD_MSEC = 200;
    static constexpr int64_t CURSE_FORMATION_NO_WEAPON_BASE = 100;
    // Debuff texts of the buff strip (translated when written).
    static constexpr const char* POISON_NAME = "中毒";
    static constexpr const char* POISON_NAME_STACKED = "中毒 x%d";
    static constexpr const char* POISON_DESCRIPTION = "每秒受到 %d 点毒伤";
    static constexpr const char* BOSS_BURN_NAME = "灼烧";
    static constexpr const char* BOSS_BURN_DESCRIPTION = "每秒受到 %d 点火焰伤害，生命回复与吸血效果 -50%%";

    // One target's damage over time. A running effect has its timer above 0; the tick count ends it.
    struct DotEntry {
        ObjectID target;
        ObjectID health;
        double poison_timer = 0.0;
        int64_t poison_stacks = 0;
        int64_t poison_tick_damage = 0;
        double poison_accum = 0.0;
        int64_t poison_ticks_done = 0;
        double poison_total_ticks = 0.0;
        double burn_timer = 0.0;
        int64_t burn_tick_damage = 0;
        double burn_accum = 0.0;
        int64_t burn_ticks_done = 0;
        double burn_total_ticks = 0.0;
        bool boss_burn = false;
        bool dropped = false;
    };

    WeaponAffixEffects();

    void _process(double delta) override;
    // One update of both tables with `delta` seconds (the per-frame update; tests call it directly).
    void update_damage_over_time(double delta);

    // ---------------------------------------------------------------- hit procs
    // A player's damaging weapon hit on `enemy`: marks the enemy as hit by the player, then the procs.
    // `staff_exclusive_procs` false keeps the afterglow off (split bolts, afterglow ticks).
    virtual void apply_player_weapon_hit_effects(Node* player, Node* enemy, int64_t dealt,
                                                 bool staff_exclusive_procs = true, bool from_curse_formation = false);
    void on_player_hit(Node* player, Node* enemy, int64_t dealt, bool staff_exclusive_procs = true,
                       bool from_curse_formation = false);
    // A raid defender's damaging hit on the player; `staff_proj` is its staff bolt, else none.
    void apply_defender_weapon_hit_effects(Node* defender, Node* hit_player, int64_t dealt, Vector2 hit_world_pos,
                                           Node* staff_proj = nullptr);
    void apply_defender_staff_hit_effects(Node* defender, Node* hit_player, int64_t dealt, Vector2 hit_world_pos,
                                          Node* staff_proj = nullptr) {
        apply_defender_weapon_hit_effects(defender, hit_player, dealt, hit_world_pos, staff_proj);
    }
    // An ally summon's damaging hit on an enemy.
    void apply_ally_summon_weapon_hit_effects(Node* summon, Node* enemy, int64_t dealt, Vector2 hit_world_pos,
                                              Node* staff_proj = nullptr, bool staff_exclusive_procs = true);

    // ---------------------------------------------------------------- curse formations
    // Places one curse formation under `parent_node` (nothing without a parent in a scene tree) at the
    // global point `pos`. A `Player` source's formation joins the group "curse_formation_player", and
    // while 8 of those live the oldest is freed first. `strikes_player` is the hostile clone's form (its
    // circles hurt the player and are not the player's). The formation placed, or none.
    static CurseGroundHazard* spawn_player_curse_formation(Node* parent_node, Vector2 pos, double radius,
                                                           double fuse_sec, double active_sec, int64_t per_tick,
                                                           double tick_interval, Node* damage_source,
                                                           bool strikes_player = false);
    // The player's live formations, oldest first (formations on their way out left out).
    static std::vector<CurseGroundHazard*> live_player_curse_formations(SceneTree* tree);

    // ---------------------------------------------------------------- damage over time
    void _apply_venom(Node* enemy, double power);
    void _apply_flame(Node* enemy, double power);
    void apply_enemy_attack_poison_to_player(Node* player, double stack_damage, double duration = 10.0,
                                             int64_t max_stacks = 100);
    void apply_enemy_attack_burn_to_player(Node* player, double tick_damage, double duration = 3.0);
    void apply_weapon_burn_to_player(Node* player, double power_mult);
    bool is_player_boss_burn_active(Node* player) const;
    // 0.5 while a boss burn is on the player, else 1.0 (`Player::heal` multiplies by it).
    double get_player_healing_mult(Node* player) const;
    // Ends the damage over time of one player body, or of every tracked one for none.
    void clear_player_poison(Node* player) override;
    const DotEntry* find_enemy_dot(const Node* enemy) const;
    const DotEntry* find_player_dot(const Node* player) const;
    size_t get_enemy_dot_count() const;
    size_t get_player_dot_count() const;

    // ---------------------------------------------------------------- staff split
    // After a damaging player hit whose hit area belongs to a staff bolt (or an element orb that allows
    // splits); `exclude_enemy_id` 0 takes the hit enemy.
    virtual void try_staff_split_from_direct_hit(Node* player, Node* enemy, HitArea2D* hit_area, Vector2 hit_world_pos,
                                                 uint64_t exclude_enemy_id = 0);
    void try_staff_split_from_explosion(Node* staff_proj, Node* player, Vector2 explosion_center,
                                        uint64_t exclude_enemy_id = 0);
    void try_staff_split_from_weapon_skill(Node* player, Node* enemy, Vector2 hit_world_pos,
                                           uint64_t exclude_enemy_id = 0);
    void try_defender_staff_split_from_direct_hit(Node* defender, Node* player, Node* staff_proj,
                                                  Vector2 hit_world_pos);
    void try_defender_staff_split_from_explosion(Node* defender, Node* player, Node* staff_proj,
                                                 Vector2 explosion_center);
    void try_defender_staff_split_from_weapon_skill(Node* defender, Node* player, Vector2 hit_world_pos);
    virtual void try_ally_summon_staff_split_from_direct_hit(Node* summon, Node* enemy, Node* staff_proj,
                                                             Vector2 hit_world_pos);
    void try_ally_summon_staff_split_from_explosion(Node* summon, Node* enemy, Node* staff_proj,
                                                    Vector2 explosion_center);
    void try_ally_summon_staff_split_from_weapon_skill(Node* summon, Node* enemy, Vector2 hit_world_pos);
    // Live split projectiles in each pool (pruned first).
    int64_t count_player_staff_splits();
    int64_t count_other_staff_splits();

    // The uniform 0..1 numbers of the chance rolls and split angles; tests hand in their own.
    void set_random_source(std::function<double()> source) { _random = std::move(source); }
    double randf();

    // The weapon's affix power: max(1, affix_power_mult); a power that is not finite counts as 1.
    static double affix_power_of(const ItemDataTool* tool);
    // The tool data of a clone's weapon (none when it has none).
    static ItemDataTool* clone_weapon_data(Node* clone);

private:
    void _apply_thunder(Node* enemy, double power);
    void _try_trigger_curse_formation_on_player_hit(Node* player, Node* enemy);
    void _try_element_mage_set_orb_proc(Node* player, Node* enemy, const ItemDataTool& weapon);
    void _apply_staff_afterglow(Node* player, Node* enemy, const ItemDataTool& weapon, double power);
    void _apply_defender_staff_afterglow(Node* defender, Node* player, const ItemDataTool& weapon, double power,
                                         Vector2 hit_world_pos);
    void _apply_ally_summon_staff_afterglow(Node* summon, Node* enemy, const ItemDataTool& weapon, double power,
                                            Vector2 hit_world_pos);
    void _proc_defender_staff_split_on_hit(Node* defender, Node* player, int64_t dealt, Node* staff_proj,
                                           Vector2 hit_world_pos);
    void _proc_ally_summon_staff_split_on_hit(Node* summon, Node* enemy, int64_t dealt, Node* staff_proj,
                                              Vector2 hit_world_pos);

    // Damage over time.
    DotEntry& _enemy_entry(Node* enemy);
    DotEntry& _player_entry(Node* player);
    void _update_enemies(double delta);
    void _update_players(double delta);
    void _take_player_off(DotEntry& entry);
    void _write_poison_debuff(Node* player, const DotEntry& entry);
    void _write_boss_burn_debuff(Node* player, const DotEntry& entry);
    void _apply_player_poison_tick(Node* player, int64_t amount);
    void _apply_player_burn_tick(Node* player, int64_t amount);

    // Splits.
    enum class SplitOwner { PLAYER, DEFENDER, ALLY_SUMMON };
    ItemDataTool* _get_staff_split_tool_data(Node* player) const;
    bool _can_apply_staff_split(const ItemDataTool* tool) const;
    bool _can_spawn_staff_split(bool for_player);
    void _prune_active_staff_splits();
    void _register_staff_split_projectile(Node* projectile, bool for_player);
    void _connect_staff_split_exit_once(Node* projectile);
    void _apply_staff_split(SplitOwner kind, Node* source, Node* target_player, const ItemDataTool& weapon,
                            double power, Vector2 position, uint64_t exclude_enemy_id, Node* hit_enemy);
    void _spawn_staff_split_projectile(SplitOwner kind, Node* source, Node* target_player, Node* parent,
                                       const std::string& scene, Vector2 at, Vector2 direction, int64_t damage,
                                       uint64_t exclude_enemy_id);
    std::string _resolve_staff_projectile_scene(Node* player, const ItemDataTool& weapon) const;
    std::string _resolve_defender_staff_projectile_scene(Node* clone, const ItemDataTool& weapon) const;
    void _spawn_staff_split_orb(SplitOwner kind, Node* source, Node* parent, const ItemDataTool& weapon, Vector2 at,
                                Vector2 direction, int64_t damage, uint64_t exclude_enemy_id);
    // The split orb's target around `around` (the player, the summon's owner): the nearest living enemy
    // within `range` other than the excluded one, else the excluded one, else none.
    static Node2D* _pick_split_orb_target(Node* around, uint64_t exclude_enemy_id, double range);

    std::vector<DotEntry> _dot_enemies;
    std::vector<DotEntry> _dot_players;
    std::vector<ObjectID> _active_player_staff_splits;
    std::vector<ObjectID> _active_other_staff_splits;
    // Player body id -> the engine millisecond before which no new set formation is placed.
    std::unordered_map<uint64_t, uint64_t> _curse_formation_cd;
    bool _updating_players = false;
    RandomNumberGenerator _rng;
    std::function<double()> _random;
};
