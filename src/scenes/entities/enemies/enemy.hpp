#pragma once
// Enemy: the base of every combat actor other than the player and its pets — monsters, bosses, player
// clones, the training scarecrow and the heaven realm's gate, statue, towers and wall. It joins the
// group GameGroups::ENEMY, sits on PhysicsLayers::ENEMY_BODY and runs a six-state machine:
//
//   SPAWN (scale-in) -> IDLE -> CHASE -> ATTACK (the kind's own) -> back to IDLE, HURT after a hit, DEAD once.
//
// A kind is one subclass that builds its children (EnemySceneKit builds the usual set) and overrides the
// hooks below. The 34 hooks are declared in the order the game's code calls them; each comment says when
// it runs and what the default does. Extend a hook by calling the base version; replace it by not calling
// it. The operations without `virtual` are the fixed rules every kind shares.
//
// Scene children, looked up once when the enemy first enters the tree (by name anywhere below the enemy,
// then as a direct child; the hurt area and the health component only as direct children):
//   AnimationPlayer (required), DamageSpawningPoint (required), Visuals (required; its first sprite is the
//   body), NavigationAgent2D (required), HealthComponent (required), CustomHealthBar (required),
//   HitGPUParticles, HitArea2D, HurtArea2D, AlertSprite (optional).
//
// Part files: enemy.cpp (set-up, states, death), enemy_combat.cpp (damage intake, super armour,
// elites), enemy_movement.cpp (speeds, navigation, locks, sight), enemy_loot.cpp (drops, corpse).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/scene/tween.hpp"
#include "src/components/combat_links.hpp"
#include "src/resources/services/audio_manager.hpp"

class AnimationPlayer;
class CPUParticles2D;
class CustomHealthBar;
class HealthComponent;
class HitArea2D;
class HurtArea2D;
class ItemData;
class CircleShape2D;
class NavigationAgent2D;
class NavigationMap;
class SceneTreeTimer;

class Enemy : public CharacterBody2D,
              public DamageableTarget,
              public CombatDamageTarget,
              public KnockBackTarget,
              public AudioEnemyInfo {
    QM_CLASS(Enemy, CharacterBody2D)

public:
    // The numbers are part of the interface: a debug spawner switches a fresh enemy to 1.
    enum class State { SPAWN = 0, IDLE = 1, CHASE = 2, ATTACK = 3, HURT = 4, DEAD = 5 };

    // ---------------------------------------------------------------- constants
    static constexpr double BOSS_AGGRO_RANGE = 10000.0;
    // Default cap of the move speed as a multiple of the base speed; kinds cap their charges and jumps with it.
    static constexpr double MAX_MOVE_SPEED_MULT = 2.5;
    // The layer value of walls and props: line of sight and the kinds' probes.
    static constexpr uint32_t ENVIRONMENT_COLLISION_MASK = 4;
    static constexpr double BOSS_BOUNDS_CHECK_SEC = 0.65;
    static constexpr double SPAWN_SCALE_IN_SEC = 0.4;
    static constexpr double DEATH_WAIT_EXTRA_SEC = 0.08;
    static constexpr double DEATH_WAIT_WITHOUT_ANIMATION_SEC = 0.33;
    static constexpr int ELITE_SUPER_ARMOR_MIN_DEPTH = 100;
    static constexpr Color ELITE_TINT_BASE{1.45f, 0.62f, 0.12f, 1.0f};
    static constexpr Color ELITE_TINT_PULSE{1.85f, 1.0f, 0.38f, 1.0f};
    static constexpr Color ELITE_ALERT_TINT{1.6f, 0.95f, 0.25f, 1.0f};
    static constexpr double ELITE_PULSE_HALF_SEC = 0.65;
    static constexpr double KNOCKBACK_DECAY_PER_SEC = 10.0;
    static constexpr int KNOCKBACK_RANDOM_MIN = -3;
    static constexpr int KNOCKBACK_RANDOM_MAX = 11;
    static constexpr float _KNOCKBACK_MOVE_THRESHOLD = 10.0f;
    static constexpr float _NAV_PATH_DESIRED_MIN = 4.0f;
    static constexpr float _NAV_TARGET_DESIRED_MIN = 6.0f;
    static constexpr float _NAV_PATH_MAX_DISTANCE_MIN = 24.0f;
    static constexpr int _NAV_REPLAN_SPREAD_STEPS = 4;
    static constexpr float _NAV_STUCK_MOVE_EPSILON = 0.35f;
    static constexpr double _NAV_STUCK_RECOVERY_TIME = 0.45;
    static constexpr double _NAV_STUCK_RESTART_TIME = 0.15;
    static constexpr float _NAV_RECOVERY_SIDE_WEIGHT = 0.65f;
    static constexpr double CHASE_BLEND_RATE = 14.0;
    // Loot.
    static constexpr const char* PICK_UP = "res://scenes/entities/pick_up_object/pick_up";
    static constexpr const char* COIN_ITEM = "res://resources/items/coin";
    static constexpr int MAX_COIN_PICKUPS_PER_DROP = 3;
    static constexpr const char* HEAVEN_MAGIC_CORE_PATH = "res://resources/items/rare/魔核";
    static constexpr const char* HEAVEN_PROTECTION_SCROLL_PATH = "res://resources/items/rare/强化保护卷";
    static constexpr int HEAVEN_BOSS_CORE_MIN = 1;
    static constexpr int HEAVEN_BOSS_CORE_MAX = 3;
    static constexpr double HEAVEN_ELITE_CORE_CHANCE = 0.2;
    static constexpr double HEAVEN_NORMAL_CORE_CHANCE = 0.01;
    static constexpr double HEAVEN_BOSS_SCROLL_CHANCE = 0.08;
    static constexpr double HEAVEN_ELITE_SCROLL_CHANCE = 0.02;

    Enemy() = default;
    ~Enemy() override;

    // ---------------------------------------------------------------- what a monster reads every step
    // Together, ahead of the rest of its fields: a crowd of a thousand is more than a core's cache holds,
    // so the physics step, the agent's answer and the frame's process each read every monster afresh,
    // and each further cache line these were spread over was one more miss a monster in each of them.
    int64_t speed = 25;         // px/s; its value at the first registration is the base speed
    double attack_range = 25.0; // an attack may start within this distance
    double aggro_range = 300.0; // IDLE turns into CHASE within this distance
    double nav_repath_interval_sec = 0.12;
    double nav_repath_distance_px = 14.0;
    State active_state = State::SPAWN;
    Vector2 pushback_force;
    double attack_cooldown = 0.0;
    // Children the step uses (null when the scene has none; the others are listed further down).
    AnimationPlayer* animation_player = nullptr;
    Node2D* visuals = nullptr;
    NavigationAgent2D* navigation_agent = nullptr;
    HitArea2D* hit_area = nullptr; // turned towards the target

protected:
    WeakRef<Node2D> _player;
    int64_t _base_move_speed = 0;
    double _move_speed_mult_cap = MAX_MOVE_SPEED_MULT;
    int64_t _absolute_move_speed_cap = 0;
    // get_max_move_speed() worked out from the three above (0 until asked; the base and caps change
    // only through their setters, which drop it). A monster asks for its speed several times a step.
    int64_t _max_move_speed_kept = 0;
    int64_t _synced_agent_speed = -1;
    Vector2 _pending_move_target;
    double _nav_repath_elapsed = 0.0;
    Vector2 _last_nav_target_position;
    Vector2 _cached_next_path_position;
    Vector2 _last_desired_velocity;
    Vector2 _last_nav_position;
    double _nav_stuck_time = 0.0;
    Rect2 _arena_rect;
    double _boss_bounds_check_timer = 0.0;
    bool _has_pending_move = false;
    bool _island_boss_navigation_prepared = false;
    bool _is_boss = false;
    bool _is_elite = false;
    bool _spawn_scaled_in = false;
    std::unordered_map<uint64_t, bool> _movement_lock_sources;

public:
    // ---------------------------------------------------------------- exported stats (scene defaults)
    int64_t attack_damage = 10; // copied into the hit area on entry and by apply_as_elite
    double attack_speed = 0.75; // attack cooldown in seconds
    double knockback_force = 65.0;
    int64_t coin_drop_amount = 2;
    double sustained_hit_max_gap_sec = 1.5;
    int sustained_hits_for_super_armor = 5;
    double super_armor_duration_sec = 4.0;
    double elite_super_armor_duration_sec = 3.0;
    std::string death_packed;  // scene path of the death burst; empty for none
    std::string corpse_packed; // scene path of the corpse; empty for none

    // ---------------------------------------------------------------- fields others read or set
    Vector2 spawn_point;
    Ref<Tween> alert_tween;
    bool is_alerted = false;
    int64_t dungeon_depth = 1;
    double special_drop_chance_override = -1.0;

    // The target the enemy faces, chases and attacks (the player unless a spawner points it elsewhere).
    Node2D* get_player() const { return _player.get(); }
    void set_player(Node2D* target) { _player = WeakRef<Node2D>(target); }
    // Set by spawners before the enemy enters the tree (its aggro range and arena phase depend on it). A
    // boss's health bar is marked as what the player reads, so what lies over the screen keeps clear of it.
    void set_is_boss(bool boss);
    // A boss heals at half rate while burning, chases from anywhere and has its own armour and drops.
    bool is_boss() const override { return _is_boss; }
    bool is_elite() const { return _is_elite; }
    bool is_death_cleanup_done() const { return _death_cleanup_done; }
    void set_death_cleanup_done(bool done) { _death_cleanup_done = done; }
    bool is_set_up() const { return _set_up; }

    // ---------------------------------------------------------------- hooks of the hit pipeline
    // Called by its hurt area after a player hit dealt `dealt` > 0 (clones reflect thorns). Default: nothing.
    virtual void notify_damaged_by_player(int64_t dealt, Node* player) {
        (void)dealt;
        (void)player;
    }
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
    // A clone of the mirror challenge (the thorns burst hurts it for half). Default: no.
    virtual bool is_mirror_challenge() const { return false; }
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

    // The other children (null when the scene has none; those the step uses are at the top).
    CPUParticles2D* hit_gpu_particles = nullptr;
    Node2D* damage_spawning_point = nullptr;
    HurtArea2D* hurt_area = nullptr;
    Node2D* alert_sprite = nullptr;
    HealthComponent* health_component = nullptr;
    CustomHealthBar* health_bar = nullptr;
    // Where a staff split from a hit on this enemy starts: the hurt area (none: the enemy's position).
    virtual Node2D* get_hurt_area() const;

    // ================================================================ the 34 hooks, in calling order
    // 1. Leaving the tree: stops the alert and elite pulse animations. A re-entry later runs no set-up again.
    void _exit_tree() override;
    // 2. Entering the tree: the first time, resolves the children and sets the enemy up (group, boss
    //    aggro, agent, speeds, health bar, SPAWN, hit damage, alert scale). On a later entry, an enemy
    //    whose death wait ran out while it was away finishes its cleanup at the end of the frame.
    void _enter_tree() override;
    // 3. The current move speed: `speed` within 1 .. get_max_move_speed(). Kinds with their own speed
    //    rules (a charge) override it.
    virtual int64_t get_move_speed();
    // 4. Called when the speed changes: the animation speed scale follows speed / base, within 0.25 ..
    //    the multiple cap, so every animation of a faster enemy plays faster.
    virtual void _sync_walk_animation_speed();
    // 5. Per frame: refreshes the target, idles while the player is dead, else runs the state's update;
    //    then the boss arena check.
    void _process(double delta) override;
    // 6. Per physics step: prunes locks; a locked or player-dead enemy stands; knock-back decays and
    //    slides; otherwise the pending move is carried out.
    void _physics_process(double delta) override;
    // 7. The transition rule: ignored once DEAD; leaving ATTACK calls exit_attack_state(); every state
    //    but CHASE stops the movement; then the new state's entry runs (again, for the same state).
    virtual void switch_state(State to_state);
    // 8. Refreshes the target when it is no longer a live node: PlayerManager's player, else the first
    //    node of the group "player".
    virtual void _resolve_player();
    // 9. Entry of SPAWN: Visuals scale from 0 to 1 in 0.4 s (back easing); then IDLE unless DEAD.
    virtual void _enter_state_spawn();
    // Ends the scale-in at once, its art at full size: for a copy that never processes (a placement
    // preview), where the scale-in would never run.
    void finish_spawn_scale_in();
    // 10. Entry of IDLE: hides the alert mark, plays "idle".
    virtual void _enter_state_idle(State previous_state);
    // 11. Entry of CHASE: animation speed, "walk", and the alert mark pop on the first chase.
    virtual void _enter_state_chase();
    // 12. Entry of ATTACK, after the attack sound. Default: logs that the kind must override it.
    virtual void _enter_state_attack();
    // 13. Entry of DEAD: the death sound, loot, "death", collisions off, particles, then the death wait
    //     (the "death" length / |speed scale| + 0.08 s; 0.33 s without one) on a scene timer.
    virtual void _enter_state_dead();
    // 14. After the death wait: the corpse, then the enemy is freed at the end of the frame. Runs once.
    virtual void _finish_death_cleanup();
    // 15. IDLE each frame: cooldown; attack when can_start_attack(), else chase within aggro_range.
    virtual void _update_state_idle(double delta);
    // 16. CHASE each frame: face the target, cooldown, move towards it, attack when possible.
    virtual void _update_state_chase(double delta);
    // 17. ATTACK each frame. Default: logs that the kind must override it.
    virtual void _update_state_attack(double delta);
    // 18. HURT each frame: back to IDLE once the animation player stopped ("hit" ended).
    virtual void _update_state_hurt(double delta);
    // 19. Whether an attack may start: the player alive, cooldown over, within attack_range, in sight.
    virtual bool can_start_attack();
    // 20. Called once whenever ATTACK is left for another state. Default: nothing; kinds switch their
    //     hit areas off here.
    virtual void exit_attack_state() {}
    // 21. True while not DEAD and the health component has health left.
    bool is_damageable() const override;
    // 22. Switches the hurt area's detection and its shape at the end of the frame.
    virtual void _set_hurt_area_active(bool enabled);
    // 23. Every hit ends here: health, super armour count, feedback, then HURT or the death at the end of
    //     the frame (hyper armour spares the stagger).
    void take_damage(int64_t amount, bool is_critical = false) override;
    // 24. The one death: hurt area off, GameEvents.enemy_died, DEAD. Nothing when already DEAD.
    virtual void _finalize_death();
    // 25. The attack sound on every entry into ATTACK.
    virtual void _play_enemy_attack_sfx();
    // 26. A push away from the point, (knockback_force + r) x power with r in -3..11; none under hyper armour.
    void knock_back(Vector2 source_position, double power = 1.0) override;
    // 27. Faces the target (Visuals x scale +-1), re-applies an elite's body scale and aims the hit area.
    virtual void update_facing_direction();
    // 28. Records a move target; the next physics step carries it out (a later call replaces it).
    virtual void move(Vector2 target_position);
    // 29. One step of path movement towards the target: halt inside 0.9 x attack_range, a direct chase
    //     where the path is no use, else the cached waypoint, through avoidance when it is on.
    virtual void _apply_movement(Vector2 target_position);
    // 30. Halts: no pending move, zero velocity, the path cache reset (a re-plan is due at once).
    virtual void stop_movement();
    // 31. Leaves the corpse in the level's corpse layer (live and in the tree), else in the parent.
    virtual void spawn_corpse();
    // 32. A ray to the target on ENVIRONMENT_COLLISION_MASK hits nothing.
    virtual bool can_see_player();
    // 33. The item drops: the kind's exclusive table, else the depth special drop; the boss pity; heaven.
    virtual void _try_drop_special_loot();
    // 34. The ingredient, the festival food and the coins (1 to 3 piles).
    virtual void drop_loot();

    // ---------------------------------------------------------------- further overridable operations
    // The death burst, unless particles are switched off. No kind redefines it.
    virtual void spawn_death_particles();
    // A boss's own depth scaling; answers false when the kind does not offer one (the rosters then scale
    // it as an ordinary enemy). Bosses override it.
    virtual bool apply_dungeon_depth_scaling(int64_t depth, int64_t loot_bonus_per_depth = 1) {
        (void)depth;
        (void)loot_bonus_per_depth;
        return false;
    }
    // The island's night scaling of a kind's own cooldowns and special speeds (a jumper's jumps, a
    // charger's charges) with the cooldown factor and the speed factor of the day; answers false when the
    // kind has none (the spawner then scales a shooter's shot interval itself).
    virtual bool scale_island_cooldowns(double cooldown_factor, double speed_factor) {
        (void)cooldown_factor;
        (void)speed_factor;
        return false;
    }
    // The island mode (enemy_island_navigation.cpp): switched on once, for an island boss night's boss
    // and the clone challenge's defender. Aggressive at once, avoidance off, re-plans when the navigation
    // map's iteration changes, chases straight from 128 px, slides round corners, passes through the
    // passable props (trees, rocks) within 288 px (403.2 px while stuck) and recovers from being stuck by
    // trying six directions and, after 0.8 s, a jump onto open navigation. Kinds may extend it.
    virtual void prepare_island_boss_navigation();
    void set_island_boss_aggressive() { aggro_range = BOSS_AGGRO_RANGE; }
    // After a slide that collided: the wanted velocity without its parts into the contacts (a tangent
    // round the target when nothing is left), slid again. Bosses that move themselves call it.
    void _try_island_boss_corner_slide(Vector2 desired_velocity);
    // After a slide: counts the time without progress; from 0.35 s tries the six ways out, from 0.8 s
    // jumps onto open navigation. Bosses that move themselves call it with the position before the slide.
    void _tick_island_boss_stuck_recovery(Vector2 pre_pos, Vector2 desired_velocity);
    // Item summons (EyeBossSummonService, SkullKingBossSummonService). Called once, right after the
    // summon service spawned this boss next to the player and moved it beside them.
    // As a hostile summon (the summon crystal): a boss of the enemies, no ally role, red tint.
    // Default: nothing (a kind that is never summoned as a foe).
    virtual void configure_as_hostile_summon() {}
    // A summon fighting for the player (the eye, the skull king as allies): the player's shots pass it.
    virtual bool is_player_ally_summon() const { return false; }
    // As the player's ally (the eye toy, the skull king staff at `star_level` 0..3): neither boss nor
    // elite, no coins or special drops, out of the group "enemy" and into the kind's ally group, ally
    // tint, hunting the owner's enemies; frees itself when its owner is gone and clears the owner's ally
    // slot when it leaves the tree. Default: nothing (a kind that is never summoned as an ally).
    virtual void configure_as_player_ally(Node2D* owner_player, int64_t star_level) {
        (void)owner_player;
        (void)star_level;
    }

    // ---------------------------------------------------------------- states and targets
    double distance_to_player() const;
    void update_attack_cooldown(double delta);
    bool _should_ignore_player_combat() const;
    void _enter_state_hurt();

    // ---------------------------------------------------------------- boss arena
    void set_arena_bounds(Vector2 room_global_pos, Vector2 room_size);
    bool has_arena_bounds() const { return _arena_rect.size.x > 0.0f && _arena_rect.size.y > 0.0f; }
    Rect2 get_arena_rect() const { return _arena_rect; }
    void _clamp_to_arena();
    Vector2 _clamp_point_to_arena(Vector2 point) const;
    // How far the drawn body reaches above the position: to the health bar over the head, at the enemy's
    // scale (0 without a bar).
    float get_drawn_height() const;
    // A boss stands low enough in its arena for its whole body, head and health bar, to show inside it: no
    // higher than the arena's top plus its drawn height (the arena's bottom when it is taller than that).
    // Kept every frame and every physics step, so the boss meets it as a wall and never pokes its head out
    // of its room, where the next room's fog would hide it.
    void _keep_body_in_arena();

    // ---------------------------------------------------------------- damage intake, elites
    bool was_damaged_by_player() const { return _damaged_by_player; }
    // Called by its hurt area before a player hit of more than 0 is applied. Default: remembers it.
    virtual void mark_damaged_by_player() { _damaged_by_player = true; }
    bool uses_sustained_super_armor() const;
    bool is_super_armor_active() const;
    bool _is_hyper_armor_active() const;
    void _apply_hit_feedback(int64_t amount, bool is_critical);
    void _apply_boss_hyper_armor_hit_feedback(int64_t amount, bool is_critical);
    void apply_as_elite(double hp_mult = 2.0, double dmg_mult = 1.35, double spd_mult = 1.1, int64_t loot_bonus = 3,
                        double visual_scale = 1.12);
    void _apply_elite_body_sprite_scale(double flip_x = 1.0);
    int get_consecutive_sustained_hits() const { return _consecutive_sustained_hits; }
    double get_super_armor_until_sec() const { return _super_armor_until_sec; }
    // The monotonic clock of the super armour, in seconds since start-up (pausing does not stop it).
    static double super_armor_clock_sec();

    // ---------------------------------------------------------------- speeds
    void register_base_move_speed();
    int64_t get_base_move_speed() const { return _base_move_speed; }
    int64_t get_max_move_speed();
    double get_move_speed_mult_cap() const { return _move_speed_mult_cap; }
    void set_move_speed_mult_cap(double cap);
    int64_t get_absolute_move_speed_cap() const { return _absolute_move_speed_cap; }
    void set_absolute_move_speed_cap(int64_t cap);
    void set_move_speed(int64_t value);
    void multiply_move_speed(double mult);
    void _sync_navigation_agent_speed();

    // ---------------------------------------------------------------- movement and locks
    void _chase_toward(Vector2 target_position, double move_speed);
    void _apply_chase_velocity(Vector2 desired_velocity, double max_speed = -1.0, double blend_rate = CHASE_BLEND_RATE);
    bool _should_use_direct_chase(Vector2 target_position, double dist_to_target);
    void _update_navigation_path_cache(Vector2 target_position);
    void _reset_navigation_repath_cache();
    Vector2 _get_recovery_velocity() const;
    bool _is_knockback_steering() const { return pushback_force.length() > _KNOCKBACK_MOVE_THRESHOLD; }
    void apply_movement_lock(Object* source);
    void release_movement_lock(Object* source);
    bool is_movement_locked() const { return !_movement_lock_sources.empty(); }
    void _prune_movement_locks();
    void _on_navigation_agent_2d_velocity_computed(Vector2 safe_velocity);
    void _update_navigation_stuck_state(Vector2 wanted);
    bool has_pending_move() const { return _has_pending_move; }
    Vector2 get_pending_move_target() const { return _pending_move_target; }
    Vector2 get_cached_next_path_position() const { return _cached_next_path_position; }
    double get_nav_stuck_time() const { return _nav_stuck_time; }
    void set_nav_stuck_time(double t) { _nav_stuck_time = t; }
    Vector2 get_last_desired_velocity() const { return _last_desired_velocity; }
    void set_last_desired_velocity(Vector2 v) { _last_desired_velocity = v; }
    bool is_island_boss_navigation_prepared() const { return _island_boss_navigation_prepared; }
    // Island mode constants and state (read by tests and the bosses that move themselves).
    static constexpr float _ISLAND_BOSS_NAV_PATH_MAX_DISTANCE = 160.0f;
    static constexpr double _ISLAND_BOSS_NAV_REPATH_INTERVAL = 0.3;
    static constexpr double _ISLAND_BOSS_NAV_REPATH_DISTANCE = 36.0;
    static constexpr int _ISLAND_BOSS_PATH_MISS_FRAMES = 2;
    static constexpr double _ISLAND_BOSS_DIRECT_CHASE_MIN_DISTANCE = 128.0;
    static constexpr double _ISLAND_BOSS_STUCK_RECOVERY_TIME = 0.35;
    static constexpr double _ISLAND_BOSS_STUCK_SNAP_TIME = 0.8;
    static constexpr float _ISLAND_PROP_EXCEPTION_RADIUS = 288.0f;
    static constexpr float _ISLAND_PROP_STUCK_RADIUS_MULT = 1.4f;
    static constexpr double _ISLAND_PROP_EXCEPTION_REFRESH_SEC = 0.55;
    static constexpr double _ISLAND_BOSS_NAV_ITERATION_CHECK_SEC = 0.5;
    static constexpr int _ISLAND_PROP_QUERY_MAX = 32;
    static constexpr float _ISLAND_BOSS_JUMP_PROBE_PX = 56.0f;
    double get_island_boss_stuck_time() const { return _island_boss_stuck_time; }
    void set_island_boss_stuck_time(double t) { _island_boss_stuck_time = t; }
    int get_island_boss_path_miss_frames() const { return _island_boss_path_miss_frames; }
    bool is_island_boss_nav_iteration_dirty() const { return _island_boss_nav_iteration_dirty; }
    int64_t get_island_boss_nav_map_iteration() const { return _island_boss_nav_map_iteration; }
    const std::vector<ObjectID>& get_island_prop_exceptions() const { return _island_prop_exceptions; }
    // The steps of the island mode, run by the movement (public for the bosses and the tests).
    void _island_update_path_cache(Vector2 target_position);
    bool _island_should_use_direct_chase(Vector2 target_position, double dist_to_target);
    void _refresh_island_passable_props(double delta);
    void _restore_island_prop_exceptions();
    Vector2 _island_unstuck_direction(Vector2 desired_velocity);
    bool _island_jump_to_open_navigation();
    bool _island_snap_to_navigation_mesh();
    void _island_deferred_sync();

    // ---------------------------------------------------------------- loot and corpse helpers
    void _spawn_special_loot_pickup(const std::shared_ptr<ItemData>& item);
    void _try_drop_heaven_exclusive();
    bool _is_in_heaven() const;
    void _spawn_multi_item_pickup(const std::string& item_path, int64_t count);
    static std::shared_ptr<ItemData> _duplicate_loot_item(const std::shared_ptr<ItemData>& item);
    Node* _resolve_loot_parent() const { return get_parent(); }
    void _spawn_stacked_coin_pickup(Node* parent_node, int64_t amount);
    // How an amount of coins is split into piles (at most MAX_COIN_PICKUPS_PER_DROP, the first ones larger).
    static int split_coin_piles(int64_t amount, int64_t out_piles[MAX_COIN_PICKUPS_PER_DROP]);

    // The seconds the death wait lasts now.
    double get_death_wait_sec() const;

    Signal<> hit;

protected:
    // Finds a scene child: by name anywhere below, then as a direct child.
    Node* _find_scene_child(const char* name) const;
    // Resolves the children; logs and answers false when a required one is missing.
    bool _resolve_scene_children();
    void _configure_navigation_agent();
    void _boss_arena_check(double delta);
    void _start_death_wait();
    void _on_death_wait_over();
    void _pop_alert_mark();
    Node* _place_in_world(std::unique_ptr<Node> node, Node* parent, Vector2 at);

    bool _set_up = false;
    bool _resolve_tried = false;
    bool _death_cleanup_done = false;
    bool _death_wait_started = false;
    bool _death_wait_missed = false;
    Ref<SceneTreeTimer> _death_timer;
    Ref<Tween> _spawn_tween;

    // Damage intake.
    bool _damaged_by_player = false;
    double _last_sustained_hit_sec = -1000000000.0;
    int _consecutive_sustained_hits = 0;
    double _super_armor_until_sec = 0.0;
    double _elite_visual_scale = 1.0;
    Node2D* _body_sprite = nullptr;
    Vector2 _body_sprite_base_scale{1.0f, 1.0f};
    Ref<Tween> _elite_body_pulse_tween;
    bool _hurt_switch_queued = false;
    bool _death_queued = false;

    // Movement (the rest is with the step's fields above).
    bool _velocity_callback_connected = false;
    // Island mode.
    int64_t _island_boss_nav_map_iteration = -1;
    double _island_boss_nav_iteration_timer = 0.0;
    bool _island_boss_nav_iteration_dirty = false;
    int _island_boss_path_miss_frames = 0;
    double _island_boss_stuck_time = 0.0;
    Vector2 _island_boss_stuck_last_position;
    std::vector<ObjectID> _island_prop_exceptions;
    std::vector<ObjectID> _island_prop_scratch;
    double _island_prop_exception_timer = 0.0;
    std::shared_ptr<CircleShape2D> _island_prop_query_shape;
    PhysicsShapeQueryParameters2D _island_prop_query_params;
    bool _island_prop_query_ready = false;
    std::vector<PhysicsShapeResult> _island_prop_results;
    std::weak_ptr<NavigationMap> _island_nav_map;
    std::shared_ptr<NavigationMap> _island_navigation_map();
};
