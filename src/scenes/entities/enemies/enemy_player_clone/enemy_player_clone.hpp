#pragma once
// EnemyPlayerClone (res://scenes/entities/enemies/enemy_player_clone/enemy_player_clone): a body that
// fights like a player, built from a lord's packaged save (RaidTargetProfile). One class, three roles:
//
//                      challenge defender         evil summon                  justice summon
//   made by            spawn_defender             spawn_summon(justice false)  spawn_summon(justice true)
//   profile            RaidManager's target       its own copy                 its own copy
//   groups             enemy, raid_defender       enemy, raid_defender, tovrin tovrin (leaves enemy)
//   tint               none                       (1, 0.45, 0.45)              (0.55, 1, 0.75)
//   body               enemy body layer           enemy body layer             no layer, mask walls | enemy bodies
//   hurt area          enemy hurt layer           enemy hurt layer             player hurt layer
//   weapon hits        player hurt                player hurt                  enemy hurt, credited to the owner
//   target             the player                 the player                   nearest monster within 480 px of
//                                                                              the owner, else 22 px right of it
//   coins              2 + 3 x difficulty         none                         none
//   end                its death wins             death: summon_finished       death or owner gone: finished
//
// The body is a "PlayerBodyRig" taken out of a player scene instance that never enters the tree: the
// player's visuals (hand pivot, tool, helmet and armour anchors) and its animation player. The weapon
// in hand is the save's own weapon scene, set up with the clone as its holder and driven as the player
// drives it (combos, skill bursts, staff bolts, the element crystal, the lords' summons); the first
// helmet and armour of the save are worn on the rig's anchors with their marks. Its numbers come from
// the profile's `defender_stats`. Part files: enemy_player_clone.cpp (roles, spawning, loadout,
// numbers), enemy_player_clone_body.cpp (the rig, the weapon, the gear, locomotion, the poise outline),
// enemy_player_clone_intake.cpp (armour, reduction, invincibility, aegis, undying, thorns, holy, poise,
// lifesteal), enemy_player_clone_ai.cpp (movement, rolls, decisions, death) and
// enemy_player_clone_attack.cpp (swings, shots, bolts and skills with the weapon scene).
//
// Nothing of a clone is saved.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/rng.hpp"
#include "src/resources/raid/raid_target_profile.hpp"
#include "src/resources/services/achievement_mirror_clone.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "src/scenes/tools/staff_scene/lord_summon_staff/lord_clone_summoner.hpp"
#include "src/scenes/tools/staff_scene/staff_summon_holders.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

class AnimationPlayer;
class HitArea2D;
class ItemDataEquip;
class ItemDataTool;
class Player;
class Sprite2D;
class ToolScene;

class EnemyPlayerClone : public EnemyNormal,
                         public AiWeaponWielder,
                         public OutgoingDamageSource,
                         public StaffSummonClone,
                         public TovrinSummonHolder,
                         public ElementCrystalHolder,
                         public WeaponSkillAttacker,
                         public AchievementMirrorClone {
    QM_CLASS(EnemyPlayerClone, EnemyNormal)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/enemies/enemy_player_clone/enemy_player_clone";
    static constexpr const char* BODY_SHEET = "res://assets/Characters/Human/body";
    static constexpr const char* GROUP_RAID_DEFENDER = "raid_defender";
    static constexpr const char* GROUP_TOVRIN = GameGroups::TOVRIN;
    static constexpr const char* FOLLOW_ANCHOR_NAME = "SummonFollowAnchor";
    static constexpr double SUMMON_HUNT_RANGE = 480.0;
    static constexpr float FOLLOW_OFFSET_X = 22.0f;
    static constexpr double MAX_DAMAGE_REDUCTION = 0.8;
    static constexpr double HIT_INVINCIBLE_SEC = 0.5;
    static constexpr double AI_ROLL_TIME = 0.3;
    static constexpr double AI_ROLL_DASH_TIME = 0.38;
    static constexpr double AI_ROLL_SPEED = 80.0;
    static constexpr double AI_ROLL_DASH_SPEED_MULT = 1.35;
    static constexpr double AI_ROLL_RELOAD_BASE = 3.0;
    static constexpr double AI_ROLL_IFRAME_SEC = 0.5;
    static constexpr double RAID_DEFENDER_NAV_REPATH_INTERVAL = 0.2;
    static constexpr double RAID_DEFENDER_NAV_REPATH_DISTANCE = 18.0;
    static constexpr double RAID_DEFENDER_NAV_RADIUS = 14.0;
    static constexpr float FACING_FLIP_HYSTERESIS = 14.0f;
    static constexpr double MELEE_ENGAGE_ENTER_MULT = 0.88;
    static constexpr double MELEE_ENGAGE_LEAVE_MULT = 1.0;
    static constexpr double MELEE_ENGAGE_ENTER_MULT_DEFAULT = 0.92;
    static constexpr double MELEE_ENGAGE_LEAVE_MULT_DEFAULT = 1.02;
    static constexpr double RANGED_STRAFE_ENTER = 0.92;
    static constexpr double RANGED_STRAFE_LEAVE = 1.06;
    static constexpr double AI_SKILL_CAST_RANGE_STAFF_PROJECTILE_MULT = 1.65;
    static constexpr double AI_SKILL_CAST_RANGE_RANGED_MULT = 1.5;
    static constexpr double AI_SKILL_CAST_RANGE_MELEE_MULT = 1.35;
    static constexpr double AI_SKILL_CAST_RANGE_CHANNEL_EXTRA_MULT = 1.2;
    // The blood-drain staff's own drain reach, the base of a channelled staff skill's cast range.
    static constexpr double AI_SKILL_CHANNEL_BASE_RANGE = 320.0;
    // Decisions: an evasive roll is drawn within 64 px (24 % a frame) or, at 40 % health or less, within
    // 1.15 x the reach (42 % a frame); a roll into a dash attack from 0.48 to 1.28 x the reach (78 %).
    static constexpr double EVASIVE_ROLL_RANGE = 64.0;
    static constexpr double EVASIVE_ROLL_CHANCE = 0.24;
    static constexpr double LOW_HEALTH_RATIO = 0.4;
    static constexpr double LOW_HEALTH_ROLL_REACH_MULT = 1.15;
    static constexpr double LOW_HEALTH_ROLL_CHANCE = 0.42;
    static constexpr double DASH_ROLL_MIN_MULT = 0.48;
    static constexpr double DASH_ROLL_MAX_MULT = 1.28;
    static constexpr double DASH_ROLL_CHANCE = 0.78;
    static constexpr double DASH_ROLL_TOWARD_SPEED_MULT = 1.25;
    static constexpr double ROLL_RELOAD_REDUCTION_CAP = 0.5;
    static constexpr double ROLL_RELOAD_MULT_MIN = 0.45;
    // Movement: a strafe step goes 72 px sideways (a ranged clone drifts 12 px inward), its side drawn
    // every 0.45 to 1.0 s; a retreat goes 140 px straight away.
    static constexpr double STRAFE_STEP_PX = 72.0;
    static constexpr double STRAFE_RANGED_INWARD_PX = 12.0;
    static constexpr double STRAFE_SWAP_MIN_SEC = 0.45;
    static constexpr double STRAFE_SWAP_MAX_SEC = 1.0;
    static constexpr double RETREAT_STEP_PX = 140.0;
    static constexpr double SPEAR_ATTACK_REACH_MULT = 1.1;
    // The rest pose of the rig's anchors (the player scene's, at the head and torso centres of the art).
    static constexpr const char* BODY_RIG_NAME = "PlayerBodyRig";
    static constexpr Vector2 BODY_HELMET_ANCHOR_POS{1.0f, -12.0f};
    static constexpr Vector2 BODY_ARMOR_ANCHOR_POS{1.0f, -5.0f};
    static constexpr Vector2 BODY_ARMOR_ANCHOR_SCALE{0.5f, 0.3f};
    static constexpr Vector2 BODY_TOOL_ANCHOR_POS{6.0f, 0.0f};
    static constexpr Vector2 BODY_TOOL_ANCHOR_SCALE{1.0f, 1.0f};
    static constexpr double SPRINT_ANIM_SPEED = 1.3;
    // A melee turn: stage 1, 1, 2, 2, 3.
    static constexpr int COMBO_SWINGS = 5;
    static constexpr double FAN_HALF_ANGLE_DEG = 12.0;
    static constexpr double NORMAL_FAN_HALF_ANGLE_DEG = 4.0;
    static constexpr double GATLING_FAN_HALF_ANGLE_DEG = 6.0;
    static constexpr double SKILL_SHOT_DAMAGE_FACTOR = 1.35;
    static constexpr double GUN_SHOT_SPEED = 300.0;
    static constexpr double BOW_SHOT_SPEED = 240.0;
    static constexpr double STAFF_SKILL_BOLT_GAP_SEC = 0.14;
    static constexpr double STAFF_RELEASE_GIVE_UP_SEC = 0.45;
    static constexpr double CRIT_DAMAGE_MULT = 1.5;
    static const Color EVIL_TINT;
    static const Color JUSTICE_TINT;

    enum class Role { DEFENDER, EVIL_SUMMON, JUSTICE_SUMMON };

    EnemyPlayerClone();

    // ---- creation
    static EnemyPlayerClone* spawn_defender(Node* parent, Vector2 spawn_pos, const RaidTargetProfileRef& profile);
    static EnemyPlayerClone* spawn_summon(Node* parent, Vector2 spawn_pos, const RaidTargetProfileRef& profile,
                                          Player* owner, bool justice, int summon_depth = 0);

    // ---- roles
    Role get_role() const { return _role; }
    bool is_justice_summon() const override { return _role == Role::JUSTICE_SUMMON; }
    bool is_righteous_summon() const override { return is_justice_summon(); }
    bool is_mirror_challenge() const override { return _role == Role::DEFENDER; }
    bool is_summon() const { return _role != Role::DEFENDER; }
    int get_summon_depth() const override { return _summon_depth; }
    Node* get_summon_owner() const override;
    Signal<>& get_summon_finished_signal() override { return summon_finished; }
    Signal<> summon_finished;

    // ---- the summon slot (a Marrek staff in a clone's hand)
    void register_tovrin_summon(Node* summon) override;
    void clear_tovrin_summon(Node* summon = nullptr) override;
    Node* get_tovrin_summon() const override;

    // ---- the element crystal slot (an element staff in a clone's hand)
    void register_element_staff_crystal(Node* crystal) override;
    void clear_element_staff_crystal(Node* crystal = nullptr) override;
    Node* get_element_staff_crystal() const override;

    // ---- the body (enemy_player_clone_body.cpp)
    Node* get_current_tool_node() const override;
    ToolScene* get_current_tool() const;
    Node2D* get_body_rig() const { return _body_rig; }
    AnimationPlayer* get_body_animation_player() const { return _body_anim_player; }
    Node2D* get_hand_pivot() const { return _hand_pivot; }
    Node2D* get_helmet_anchor() const { return _helmet_node; }
    Node2D* get_armor_anchor() const { return _armor_node; }
    void _play_body_locomotion_anim();
    void _restore_body_equip_anchor_transforms();
    void _reset_body_visual_pose();
    void _reset_equipped_weapon_visual_anim();
    void _refresh_equipped_visual_stats();
    void _sync_walk_animation_speed() override;
    // The poise outline on the body (the weapon in hand keeps its own look), as the player shows it.
    void _set_poise_outline(bool on);
    bool is_poise_outline_shown() const { return _poise_outline_on; }

    // ---- numbers
    DamageHitResult compute_outgoing_damage_detailed(int64_t raw) override;
    int64_t _get_defender_hit_base_damage(double factor = 1.0) const;
    double get_attack_speed_multiplier() const;
    double get_ai_attack_speed_multiplier() const override { return get_attack_speed_multiplier(); }
    double get_skill_cooldown_multiplier() const;
    bool can_ai_use_weapon_skill() const override { return _ai_skill_cd <= 0.0; }
    void notify_ai_weapon_skill_used(double cooldown_seconds) override;
    std::shared_ptr<ItemDataTool> get_weapon_tool_data() const override { return _loadout_weapon; }
    Vector2 get_effective_aim() const override;
    Vector2 get_ai_velocity() const override { return get_velocity(); }
    double get_boss_set_venom_power_mult() const override { return _boss_set_venom_power_mult; }
    Vector2 get_staff_projectile_spawn_pos() const override;
    bool has_staff_projectile_spawn_pos() const override { return true; }
    int64_t get_defence() const override { return _defence; }
    void update_facing_direction() override;

    // ---- intake (enemy_player_clone_intake.cpp)
    bool is_damageable() const override;
    void take_damage(int64_t amount, bool is_critical = false) override;
    // Armour first (at least 5% of the amount passes), then the reduction (held to 0.8, at least 5% passes).
    int64_t mitigate(int64_t amount) const;
    void heal(int64_t amount);
    void start_invincibility(double seconds);
    void notify_damaged_by_player(int64_t dealt, Node* player) override;
    void apply_attack_lifesteal_from_player_hit(int64_t dealt) override;
    double get_combat_lifesteal_ratio() const;
    // A hostile clone's hit on the player: its weapon's flame, thunder, afterglow, venom and staff split.
    void apply_weapon_hit_affixes_on_player(int64_t dealt, Vector2 hit_position, Node* staff_projectile) override;
    void apply_staff_hit_affixes_on_player(int64_t dealt, Vector2 hit_position, Node* staff_projectile) {
        apply_weapon_hit_affixes_on_player(dealt, hit_position, staff_projectile);
    }
    // A justice summon's hit on a monster or a hostile clone (which then names the summon its last attacker).
    void apply_weapon_hit_affixes_on_enemy(Node* target, int64_t dealt, Vector2 hit_position, Node* staff_projectile,
                                           bool staff_exclusive = true) override;
    bool is_attacking_with_weapon_skill() const override { return is_skill_burst_active(); }
    // Invalid nodes are ignored.
    void set_last_mirror_attacker(Node* attacker);
    Node* get_last_mirror_attacker() const override { return _last_mirror_attacker.get(); }
    void _collect_equip_affixes_from_profile();
    void _affix_try_trigger_poise_on_attack();
    void switch_state(State to_state) override;

    // ---- behaviour (enemy_player_clone_ai.cpp)
    void _process(double delta) override;
    void _physics_process(double delta) override;
    bool can_start_attack() override;
    int64_t get_move_speed() override;
    void move(Vector2 target_position) override;
    void stop_movement() override;
    void _apply_movement(Vector2 target_position) override;
    void _update_state_idle(double delta) override;
    void _update_state_chase(double delta) override;
    void _enter_state_attack() override;
    void _update_state_attack(double delta) override;
    void exit_attack_state() override;
    void _enter_state_dead() override;
    void _enter_state_idle(State previous_state) override;
    void _enter_state_chase() override;
    void drop_loot() override;
    void _try_drop_special_loot() override;
    // What the movement wants at distance `d` from an enemy target (tests read the decisions).
    enum class Move { CHASE, HOLD, STRAFE, RETREAT };
    Move decide_move(double d);
    // The spread of a fan of `count` shots: from -half to +half degrees (12 by default).
    static double fan_angle_deg(int index, int count, double half_deg = FAN_HALF_ANGLE_DEG);
    bool target_is_enemy() const;
    // How far the wielded weapon's skill reaches.
    double get_skill_cast_range() const;
    // Starts the weapon's skill (the weapon charges its cooldown on the holder's clock); false when the
    // weapon refuses.
    bool begin_skill_attack();
    // A staff bolt release: fires once for the latest release number (the animation's end or the timer).
    void on_staff_release(const std::string& animation, int token);
    bool is_skill_burst_active() const;

    // ---- state for tests and the dev scene
    const RaidTargetProfileRef& get_profile() const { return _profile; }
    int64_t get_run_move_speed() const { return _run_move_speed; }
    int64_t get_sprint_move_speed() const { return _sprint_move_speed; }
    double get_attack_flat_total() const { return _attack_flat_total; }
    double get_attack_percent_total() const { return _attack_percent_total; }
    double get_crit_chance() const { return _crit_chance_percent; }
    double get_ai_skill_cd() const { return _ai_skill_cd; }
    double get_equip_damage_reduction() const { return _equip_damage_reduction; }
    bool is_ranged_loadout() const { return _is_ranged_loadout; }
    bool is_rolling() const { return _is_rolling; }
    bool is_dash_rolling() const { return _is_rolling && _pending_roll_dash_attack; }
    Vector2 get_roll_direction() const { return _roll_dir; }
    double get_roll_speed() const { return _roll_speed; }
    double get_roll_reload_remaining() const { return _roll_reload_timer; }
    double get_roll_time_remaining() const { return _roll_timer; }
    double get_strafe_sign() const { return _strafe_sign; }
    // Where the combat movement is heading (the target, a strafe or a retreat point).
    Vector2 get_combat_move_target() const { return _combat_move_target; }
    bool is_sprinting() const { return _ai_is_sprinting; }
    bool is_shield_up() const { return _affix_shield_active; }
    bool is_shield_shown() const { return _shield_visual != nullptr && _shield_visual->is_visible(); }
    bool is_rebirth_shown() const { return _rebirth_visual != nullptr; }
    bool has_holy() const { return _affix_has_holy; }
    bool is_holy_consumed() const { return _affix_holy_consumed; }
    bool is_poise_active() const { return _affix_poise_active; }
    double get_thorns_ratio() const { return _affix_thorns_ratio; }
    double get_poise_cooldown_sec() const { return _affix_poise_cooldown_sec; }
    double get_invincibility_remaining() const { return _invincibility_remaining_sec; }
    int get_combo_stage() const { return _combo_stage; }
    int get_skill_shots_remaining() const { return _skill_shots_remaining; }
    int get_shots_fired() const { return _shots_fired; }
    int get_swings_started() const { return _swings_started; }
    // The wielded weapon's hit area (melee weapons), none for a ranged one.
    HitArea2D* get_weapon_hit_area() const;
    Node2D* get_follow_anchor() const { return _follow_anchor; }
    double get_retreat_range() const { return _retreat_range; }
    double get_optimal_range() const { return _optimal_range; }
    double get_strafe_range() const { return _strafe_range; }
    void set_rng_seed(uint64_t seed) { _rng.set_seed(seed); }
    // Reads `stats` as the profile's numbers would be read (tests hand in their own dictionaries).
    void read_stats(const Json& stats);

    void _enter_tree() override;
    void _ready() override;

private:
    void _read_loadout();
    void _setup_player_visuals();
    void _equip_weapon_visual();
    void _apply_equip_from_profile();
    Node* _equip_gear_visual(Node2D* anchor, const std::shared_ptr<ItemDataEquip>& piece);
    // The weapon's hit damage for the next strike (a skill burst carries the skill's factor).
    void _apply_weapon_damage();
    void _apply_weapon_damage_and_source();
    void _configure_role();
    void _update_summon_target();
    void _finish_summon();
    bool _skill_wanted_now();
    // The weapon skill's attempt from IDLE or CHASE: true when it acted (began, or went for the target).
    bool _try_weapon_skill(bool in_chase);
    bool _try_evasive_roll();
    bool _try_dash_roll();
    bool _can_dash() const;
    void _combat_movement(double d, Vector2 here, Vector2 there);
    void _strafe_step(Vector2 here, Vector2 there);
    void _tick_timers(double delta);
    void _tick_effects(double delta);
    void _tick_invincibility(double delta);
    void _set_ai_sprinting(bool enabled);
    void _begin_roll(bool toward, bool chain_dash);
    void _finish_roll();
    void _fire_fan(int count, double half_deg, double damage_factor);
    void _fire_shot(Vector2 dir, int64_t damage);
    void _move_to(Vector2 point);
    // Attacks (enemy_player_clone_attack.cpp).
    void _face_attack_target();
    double _ai_attack_speed() const;
    bool _weapon_anim_playing() const;
    bool _body_anim_playing() const;
    void _play_body(const char* clip, double s);
    void _strike(double knockback);
    void _slash(int stage);
    void _skill_swing();
    void _chop_swing();
    void _generic_swing();
    void _channel_cast();
    void _shot(bool skill);
    void _schedule_staff_release(double s);
    void _fire_staff_bolt(bool skill);
    void _release_volley(bool skill);
    void _staff_skill_volley(double delta);
    void _finish_turn();
    void _clear_orphaned_skill_burst();
    bool _wants_dash_opener();
    int _skill_shot_count() const;

    Role _role = Role::DEFENDER;
    RaidTargetProfileRef _profile;
    RaidTargetProfileRef _injected_profile;
    std::shared_ptr<ItemDataTool> _loadout_weapon;
    WeakRef<Node> _summon_owner;
    WeakRef<Node> _tovrin_summon;
    WeakRef<Node> _last_mirror_attacker;
    int _summon_depth = 0;
    bool _summon_finished_emitted = false;
    bool _loaded = false;
    Node2D* _follow_anchor = nullptr;
    RandomNumberGenerator _rng;

    // the body
    Node2D* _body_rig = nullptr;
    AnimationPlayer* _body_anim_player = nullptr;
    Node2D* _player_visuals = nullptr;
    Node2D* _hand_pivot = nullptr;
    Node2D* _tool_pivot = nullptr;
    Node2D* _helmet_node = nullptr;
    Node2D* _armor_node = nullptr;
    WeakRef<Node> _current_tool;
    WeakRef<Node> _current_helmet;
    WeakRef<Node> _current_armor;
    WeakRef<Node> _element_crystal;
    uint32_t _tool_bits = 0;
    bool _poise_outline_on = false;

    // numbers
    double _weapon_attack_speed_mult = 1.0;
    double _attack_flat_total = 0.0;
    double _attack_percent_total = 0.0;
    double _crit_chance_percent = 0.0;
    int64_t _defence = 0;
    double _skill_cdr_percent = 0.0;
    double _ai_skill_cd = 0.0;
    double _skill_damage_reduction = 0.0;
    double _skill_lifesteal_percent = 0.0;
    double _skill_health_regen = 0.0;
    double _roll_reload_reduction = 0.0;
    int64_t _run_move_speed = 85;
    int64_t _sprint_move_speed = 125;
    bool _ai_is_sprinting = false;

    // behaviour
    bool _is_ranged_loadout = false;
    bool _is_staff = false;
    double _retreat_range = 88.0;
    double _optimal_range = 190.0;
    double _strafe_range = 150.0;
    double _strafe_sign = 1.0;
    double _strafe_swap_timer = 0.0;
    bool _ai_prefers_melee_strafe = false;
    bool _ai_prefers_ranged_strafe = false;
    bool _combat_move_active = false;
    Vector2 _combat_move_target;
    int _combo_stage = 0;
    bool _pending_combo_chain = false;
    int _skill_shots_remaining = 0;
    bool _ranged_shot_pending = false;
    bool _skill_ranged_volley_pending = false;
    double _volley_timer = -1.0;
    bool _volley_is_skill = false;
    int _staff_volley_token = 0;
    int _staff_shot_release_consumed_token = -1;
    bool _staff_release_is_skill = false;
    double _staff_release_timer = -1.0;
    double _staff_skill_shot_interval = 0.0;
    int _staff_skill_shots_fired = 0;
    int _shots_fired = 0;
    int _swings_started = 0;
    double _attack_elapsed = 0.0;
    double _repath_timer = 0.0;
    Vector2 _last_path_target;
    double _roll_reload_timer = 0.0;
    double _roll_timer = 0.0;
    Vector2 _roll_dir;
    double _roll_speed = AI_ROLL_SPEED;
    bool _is_rolling = false;
    bool _pending_roll_dash_attack = false;
    bool _force_dash_attack = false;

    // equipment effects and invincibility
    double _equip_damage_reduction = 0.0;
    bool _affix_has_aegis = false;
    double _affix_aegis_cooldown_sec = 15.0;
    bool _affix_shield_active = false;
    double _affix_aegis_timer = 0.0;
    double _affix_undying_regen = 0.0;
    double _affix_undying_timer = 0.0;
    double _affix_thorns_ratio = 0.0;
    bool _affix_has_holy = false;
    bool _affix_holy_consumed = false;
    double _affix_holy_revive_ratio = 0.3;
    double _affix_holy_invincible_sec = 3.0;
    bool _affix_has_poise = false;
    double _affix_poise_duration_sec = 5.0;
    double _affix_poise_cooldown_sec = 40.0;
    bool _affix_poise_active = false;
    bool _affix_poise_attack_ready = true;
    double _affix_poise_cooldown_timer = 0.0;
    double _affix_poise_active_timer = 0.0;
    double _boss_set_venom_power_mult = 0.0;
    Node2D* _shield_visual = nullptr;
    Node2D* _rebirth_visual = nullptr;

public:
    bool can_take_damage = true;

private:
    double _invincibility_remaining_sec = 0.0;
    double _invincibility_total_sec = 0.0;
    double _invincibility_elapsed = 0.0;
};
