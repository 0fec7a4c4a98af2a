#pragma once
// Player: the survivor's body (scene res://scenes/entities/player/player). A kinematic body in the group
// "player" that binds itself to the player manager when it enters the tree. Input, state updates and the
// move all run in the per-frame update; every velocity easing uses 1 - e^(-25 x frame time), and the move
// covers the frame's time, so walking speeds hold at any frame rate.
//
// The body's code is split by concern, one source file each:
//   player.cpp            start-up, the per-frame update, the state machine, movement, roll, light, stats
//   player_attack.cpp     the ATTACK state, combos, weapon skills, wielding, summon registry, combat getters
//   player_intake.cpp     damage intake, healing, invincibility, knock-back, void fall, HURT and DEAD
//   player_aim.cpp        movement vector, aim, phone auto-aim, target searches
//   player_equipment.cpp  worn armour and helmet visuals, fortune and cleave chances, interaction, sounds
//   player_scene.cpp      the child nodes and animations of the scene

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_tool_kind.hpp"
#include "src/scenes/tools/staff_scene/staff_summon_holders.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_links.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"
#include "src/scripts/game_camera.hpp"

class AnimationPlayer;
class Area2D;
class CanvasLayer;
class CollisionShape2D;
class ColorRect;
class CPUParticles2D;
class CustomHealthBar;
class GameCamera;
class HealthComponent;
class HurtArea2D;
class ItemData;
class ItemDataConsumableBuff;
class ItemDataEquip;
class PlayerBuffComponent;
class PlayerStatsComponent;
class PointLight2D;
class Sprite2D;
class ToolScene;
class TouchButtonLink;

class Player : public PlayerBody,
               public CameraLookAheadSource,
               public TouchHudPlayer,
               public RollReloadTimerSource,
               public ElementCrystalHolder,
               public TovrinSummonHolder {
    QM_CLASS(Player, PlayerBody)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/player/player";

    enum class STATE { IDLE = 0, RUN = 1, WALK = 2, ROLL = 3, ATTACK = 4, PARRY = 5, HURT = 6, DEAD = 7 };

    // Speeds in pixels per second, times in seconds.
    static constexpr double ROLL_SPEED = 80.0;
    static constexpr double ROLL_TIME = 0.3;
    static constexpr double ROLL_RELOAD_COST = PlayerBody::ROLL_RELOAD_COST;
    static constexpr double ROLL_BUFFER_TIME = 0.1;
    static constexpr double HIT_INVINCIBLE_SEC = 0.5;
    static constexpr double SPEED_WALK = 50.0;
    static constexpr double SPEED_RUN = PlayerBody::SPEED_RUN;
    static constexpr double SPEED_SPRINT = 125.0;
    static constexpr double SPEED_ATTACK = 35.0;
    static constexpr double MAX_MOVE_SPEED_MULT = PlayerBody::MAX_MOVE_SPEED_MULT;
    static constexpr double MAX_DAMAGE_REDUCTION = PlayerBody::MAX_DAMAGE_REDUCTION;
    static constexpr double MOBILE_AUTO_AIM_RANGE = 150.0;
    static constexpr double MOBILE_RANGED_AUTO_AIM_RANGE_MULT = 2.0;
    static constexpr double MOBILE_BOW_AIM_DISTANCE_MIN = 110.0;
    static constexpr double SOUL_HOOK_AUTO_AIM_RANGE = 220.0;
    static constexpr double VOID_FALL_AIR_DRAG = 240.0;
    static constexpr double _BASE_POINT_LIGHT_ENERGY = 1.0;
    static constexpr double MIN_PLAYER_POINT_LIGHT_SCALE = 0.05;
    static constexpr double VELOCITY_EASE_RATE = 25.0;
    static constexpr double PUSHBACK_BASE = 200.0;
    static constexpr double PUSHBACK_DECAY_RATE = 10.0;
    // The bare hand, wielded whenever no tool item is.
    static constexpr const char* HAND_SCENE = "res://scenes/tools/hand_scene/hand";
    static constexpr const char* TOVRIN_STAFF_ITEM_PATH = "res://resources/tools/unique/Tovrin法杖";
    static constexpr const char* VELKA_STAFF_ITEM_PATH = "res://resources/tools/unique/Velka法杖";
    static constexpr const char* MARREK_STAFF_ITEM_PATH = "res://resources/tools/unique/Marrek法杖";
    static constexpr const char* ART_DIR = "res://assets/Characters/Human/";
    static constexpr const char* AIM_ARROW_TEXTURE = "res://assets/UI/aim_arrow.svg";
    // The hairs in the order the hair keys cycle through them; every new body starts with the first.
    static constexpr std::array<const char*, 6> HAIRS = {"Bowl", "Long", "Curly", "Mop", "Short", "Spikey"};
    // Scene names of the outside controls the body reads on phones.
    static constexpr const char* JOYSTICK_PATHS[] = {"UI/Mobile/Virtual joystick left", "UI/Virtual joystick left"};
    static constexpr const char* JOYSTICK_NAME = "Virtual joystick left";
    // The attack button: at this path under the current scene, else the first node of this name below it
    // that holds a touch-screen button (the game scene keeps its HUD "UI" under a canvas layer).
    static constexpr const char* ATTACK_BUTTON_PATH = "UI/Mobile/Attack";
    static constexpr const char* ATTACK_BUTTON_NAME = "Attack";

    Player();
    ~Player() override;

    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // ------------------------------------------------------------------ signals
    Signal<> hit;
    Signal<> toggle_inventory;
    Signal<bool, Node*> interact_target_changed;
    Signal<bool, Node*>* interact_target_changed_signal() override { return &interact_target_changed; }
    Signal<>* toggle_inventory_signal() override { return &toggle_inventory; }
    // After every wield, with the tool's item (none for the bare hand).
    Signal<std::shared_ptr<ItemData>> wielded_tool_changed;
    Signal<std::shared_ptr<ItemData>>& wielded_tool_changed_signal() override { return wielded_tool_changed; }
    double get_roll_reload_timer() const override { return std::max(0.0, roll_reload_timer); }

    // ------------------------------------------------------------------ state machine (player.cpp)
    // The only way to change state. DEAD refuses every request; `revive_from_dead` is the one way out.
    void switch_state(STATE to_state);
    void process_state(double delta);
    STATE get_active_state() const { return active_state; }
    bool is_in_attack_state() const override { return active_state == STATE::ATTACK; }
    // Leaves DEAD for IDLE when the health is above 0 again (holy revive, combat reset, level entry):
    // undoes the DEAD entry (bar shown, death animation stopped, dead flag cleared). False otherwise.
    bool revive_from_dead();
    bool is_in_dead_state() const override { return active_state == STATE::DEAD; }
    void request_idle_state() override;

    void refresh_active_move_speed();
    void refresh_stats_from_buffs() override;
    int64_t get_total_defence() const override;
    double get_move_speed_multiplier() const override;
    double get_damage_reduction_percent() const override;
    double get_roll_reload_multiplier() const override;
    double get_skill_cooldown_multiplier() const override;
    double get_attack_speed_multiplier() const override;
    int get_facing_direction() const;
    void update_facing_direction();
    void update_aim_and_visuals(double delta);
    void update_roll_cooldown(double delta);
    void update_tool_switch_timer(double delta);
    void update_hair_step(int step);
    const char* get_hair_name() const { return HAIRS[size_t(actual_hair_index)]; }

    void enable_point_light(bool enabled);
    void set_level_point_light_scale_mult(double mult);
    void refresh_point_light_for_quality() override;
    // What the light should be now: on, shadows, scale.
    bool point_light_wanted_on() const { return _contextual_point_light_wanted; }
    bool point_light_wants_shadows() const;
    double point_light_wanted_scale() const;

    void set_poise_outline_visual(bool active);
    bool is_poise_outline_on() const { return _poise_outline_on; }

    // ------------------------------------------------------------------ attacks (player_attack.cpp)
    void equip_tool(const std::shared_ptr<ItemDataTool>& tool) override { equip_tool(tool, nullptr); }
    void equip_tool(const std::shared_ptr<ItemDataTool>& tool_data,
                    const std::shared_ptr<ItemData>& source_item) override;
    void equip_hand() override;
    bool apply_consumable_buff(const ItemDataConsumableBuff& buff) override;
    std::shared_ptr<ItemData> get_wield_source_item() const { return _wield_source_item; }
    bool consume_wielded_item_from_inventory();
    void register_tovrin_staff_pending_consume();
    bool consume_pending_tovrin_staff_from_inventory(bool sheath_if_still_wielding = true);
    void complete_sword_combo_finisher() override;
    // The one-per-kind registry of the player's staff crystal and summons.
    enum class SummonSlot { ELEMENT_STAFF_CRYSTAL, TOVRIN_SUMMON, EYE_ALLY_SUMMON, SKULL_KING_ALLY_SUMMON, COUNT };
    void register_summon(SummonSlot slot, Node* node);
    void clear_summon(SummonSlot slot, Node* node = nullptr);
    Node* get_summon(SummonSlot slot);
    bool has_summon(SummonSlot slot) { return get_summon(slot) != nullptr; }
    // The staffs' slots, answered from the registry above.
    void register_element_staff_crystal(Node* crystal) override;
    void clear_element_staff_crystal(Node* crystal = nullptr) override;
    Node* get_element_staff_crystal() const override;
    void register_tovrin_summon(Node* summon) override;
    void clear_tovrin_summon(Node* summon = nullptr) override;
    Node* get_tovrin_summon() const override;

    DamageHitResult compute_outgoing_damage_detailed(int64_t base) override;
    int64_t compute_outgoing_damage(int64_t base) { return compute_outgoing_damage_detailed(base).damage; }
    int64_t compute_gather_damage(double efficiency);

    ToolScene* get_current_tool() const;
    Node* get_current_tool_node() const override;
    std::shared_ptr<ItemData> get_equipped_tool_data() const override;
    const std::shared_ptr<ItemDataTool>& get_equipped_tool() const { return equipped_tool_data; }
    PlayerToolKind::Bits get_tool_bits() const { return _tool_bits; }
    bool is_limited_bonus_weapon_wielded() const;

    // ------------------------------------------------------------------ intake (player_intake.cpp)
    void take_damage(int64_t amount, double invincible_time, bool ignore_invincible, Node* attacker) override;
    void take_damage(int64_t amount, double invincible_time = 0.0) {
        take_damage(amount, invincible_time, false, nullptr);
    }
    void take_true_damage(int64_t amount, double invincible_time = 0.0, bool ignore_invincible = false);
    void start_invincibility(double invincible_time);
    void _end_invincibility();
    void _reset_can_take_damage() { _end_invincibility(); }
    void _restore_hurt_area_vulnerability();
    void knock_back(Vector2 source_position, double power) override;
    void start_void_fall(double gravity_scale_value = 1.0);
    void stop_void_fall();
    void heal(int64_t heal_value) override;
    void apply_lifesteal_from_weapon_damage(int64_t damage_dealt) override;
    void set_can_take_damage(bool can) override { can_take_damage = can; }
    double get_invincibility_remaining_sec() const { return _invincibility_remaining_sec; }

    // ------------------------------------------------------------------ aim (player_aim.cpp)
    Vector2 get_movement_vector() const override;
    Vector2 get_effective_aim() const override;
    Vector2 get_aim_direction() const override { return get_effective_aim(); }
    Vector2 get_hand_global_position() const override;
    double get_mobile_auto_aim_range() const;
    Vector2 get_enemy_auto_aim_point(Node* enemy) const;
    std::vector<Node2D*> find_nearest_enemies_within(int count, double range_px) const;
    Vector2 get_mobile_bow_aim_point(Vector2 from_global, double min_distance = MOBILE_BOW_AIM_DISTANCE_MIN,
                                     double max_distance = -1.0) const;
    Vector2 get_mobile_placement_aim_point(double min_distance, double max_distance) const;
    Vector2 get_drop_position() const;
    Vector2 _get_blood_drain_beam_origin() const;
    Vector2 _get_attack_target_position() const;
    bool _is_attack_input_active() const;
    // Remembers a roll press for the roll buffer.
    void _mark_roll_input();
    static bool _is_mobile_platform();
    bool _should_auto_aim_enemies() const;
    Node2D* _find_mobile_auto_aim_target() const;

    // ------------------------------------------------------------------ equipment (player_equipment.cpp)
    void equip_armor(const std::shared_ptr<ItemDataEquip>& armor_data) override;
    void equip_helmet(const std::shared_ptr<ItemDataEquip>& helmet_data) override;
    bool has_helmet_visual() const override;
    bool has_armor_visual() const override;
    void clear_helmet_visual() override { equip_helmet(nullptr); }
    void clear_armor_visual() override { equip_armor(nullptr); }
    static std::string _equip_visual_key(const ItemDataEquip* piece);
    double get_mining_fortune_drop_chance() const override;
    double get_chopping_cleave_chance() const override;
    void register_interactable(Node* node);
    void unregister_interactable(Node* node);
    Node* get_current_interact_target() const;
    const std::vector<ObjectID>& get_nearby_interactables() const { return _nearby_interactables; }
    void _try_interact();
    void _play_player_roll_sfx();
    void _play_player_attack_sfx(bool is_skill = false);

    // ------------------------------------------------------------------ what the player manager asks (PlayerBody)
    bool has_buff_component() const override { return buff_component != nullptr; }
    bool has_buff(const std::string& buff_id) const override;
    double get_buff_remaining_sec(const std::string& buff_id) const override;
    bool has_health_component() const override { return health_component != nullptr; }
    int64_t get_current_health() const override;
    int64_t get_max_health() const override;
    void apply_skill_tree_max_health() override { _apply_skill_tree_health(); }
    bool has_health_bar() const override { return health_bar != nullptr; }
    void setup_health_bar(int64_t max_health) override;
    void change_health_bar_value(int64_t value) override;
    void show_health_bar() override;
    bool has_stats_component() const override { return stats_component != nullptr; }
    void refresh_stats() override { _notify_stats_dirty(); }
    void set_defence(int64_t value) override { _defence = value; }

    // ------------------------------------------------------------------ scene nodes (player_scene.cpp)
    AnimationPlayer* animation_player = nullptr;
    Node2D* visuals = nullptr;
    Sprite2D* body_sprite = nullptr;
    Sprite2D* hair = nullptr;
    Node2D* hand_pivot = nullptr;
    Node2D* tool = nullptr;
    Node2D* helmet = nullptr;
    Node2D* armor = nullptr;
    CPUParticles2D* running_particles = nullptr;
    CPUParticles2D* hit_gpu_particles = nullptr;
    HealthComponent* health_component = nullptr;
    PlayerBuffComponent* buff_component = nullptr;
    PlayerStatsComponent* stats_component = nullptr;
    CustomHealthBar* health_bar = nullptr;
    Area2D* interact_area = nullptr;
    CanvasLayer* low_health_layer = nullptr;
    ColorRect* low_health_ui = nullptr;
    PointLight2D* point_light = nullptr;
    Node2D* damage_spawning_point = nullptr;
    Sprite2D* direction_indicator = nullptr;
    HurtArea2D* _hurt_area = nullptr;
    CollisionShape2D* _hurt_collision = nullptr;
    GameCamera* camera = nullptr;

    // ------------------------------------------------------------------ fields
    STATE active_state = STATE::IDLE;
    double speed = SPEED_RUN;
    mutable Vector2 aim_vector{1.0f, 0.0f};
    Vector2 roll_dir;
    double roll_timer = 0.0;
    double roll_reload_timer = 0.0;
    double _roll_speed = ROLL_SPEED;
    int64_t last_roll_input_time = 0;
    bool is_sprinting = false;
    bool is_walking = false;
    int actual_hair_index = 0;
    bool can_parry = true;
    bool _contextual_point_light_wanted = true;
    double _base_point_light_texture_scale = 1.0;
    double _level_point_light_scale_mult = 1.0;
    double tool_switch_timer = 0.0;

    std::shared_ptr<ItemDataTool> equipped_tool_data;
    std::shared_ptr<ItemData> _wield_source_item;
    std::shared_ptr<ItemData> _pending_tovrin_staff_consume;
    std::shared_ptr<ItemDataEquip> current_helmet_data;
    std::shared_ptr<ItemDataEquip> current_armor_data;

    Vector2 pushback_force;
    bool can_take_damage = true;
    double _invincibility_remaining_sec = 0.0;
    double _invincibility_total_sec = 0.0;
    bool is_void_falling = false;
    double _void_fall_gravity_scale = 1.0;
    double _void_fall_velocity_x = 0.0;
    double _void_fall_velocity_y = 0.0;

    // Engine ticks in milliseconds; tests replace it to drive the roll buffer.
    static int64_t now_msec();

private:
    friend class PlayerScene;
    // player.cpp
    void _enter_state(STATE s);
    void _update_idle(double delta);
    void _update_move(double delta);
    void _enter_roll();
    void _update_roll(double delta);
    void _enter_parry();
    void _update_parry(double delta);
    void _ease_velocity_to(Vector2 target, double delta);
    void _move_for_frame(double delta);
    double _effective_move_speed(double base) const;
    bool _is_mobile_auto_sprint_active() const;
    bool _should_show_particles() const;
    void _notify_stats_dirty();
    bool _try_roll_if_buffered();
    void _apply_skill_tree_health();
    void _on_skill_tree_changed();
    void _apply_point_light_state();
    bool _point_light_differs() const;
    void _play_body(const std::string& anim, double speed_scale = 1.0);
    void _set_running_dust(bool on);
    void _update_low_health_overlay();
    void _set_facing(int dir);
    void _reset_equipped_weapon_anim();
    void _ensure_hand_tool_slot_visible();

    // player_attack.cpp
    void _enter_state_attack();
    void _update_state_attack(double delta);
    bool _check_common_state_transitions();
    void _on_attack_interrupted(STATE next);
    bool _try_skill(PlayerToolKind::Bits kind_mask);
    void _fire_skill_in_attack();
    void _start_shot(bool skill_cast);
    void _start_first_combo_slash();
    void _start_combo_stage(int stage);
    void _start_skill_strike();
    void _start_chop_swing();
    void _start_generic_attack();
    // Restarts the tool's "CooldownTimer" (with a new wait time when above 0); stopped means ready.
    void _restart_tool_cooldown(double wait_sec);
    bool _tool_cooldown_stopped() const;
    void _set_sword_cooldown(int stage, double s);
    double _tool_speed() const;
    void _face_attack_target();
    void _glide(double delta, double factor = 1.0);
    bool _body_anim_playing() const;
    bool _tool_anim_playing(const char* name = nullptr) const;
    void _poise_trigger();
    void _finish_attack_to_move();
    bool _consume_inventory_item_once(const std::shared_ptr<ItemData>& item);
    bool _is_clone_summon_staff_wielded() const;
    void _place_tool(std::unique_ptr<Node> node, const std::shared_ptr<ItemDataTool>& data,
                     const std::shared_ptr<ItemData>& source);

    // player_intake.cpp
    bool _is_hurt_suppressed() const;
    void _enter_hurt();
    void _update_hurt(double delta);
    void _enter_dead();
    void _update_invincibility(double delta);
    void _update_void_fall(double delta);
    void _died();
    void _announce_death_later();

    // player_aim.cpp
    Vector2 _get_left_virtual_joystick_vector() const;
    Vector2 _get_mobile_manual_aim_direction() const;
    Vector2 _get_mobile_auto_aim_direction(Vector2 from_global) const;
    double _get_mobile_aim_range_strength() const;
    Node2D* _find_nearest_node2d_in_group(const char* group, double range_px, bool (*filter)(Node*)) const;
    Node2D* _find_nearest_enemy_within(double range_px) const;
    bool _is_live_aim_target(Node2D* node) const;
    void _update_ranged_weapon_aim();
    void _update_direction_indicator_rotation();
    bool _fishing_rod_has_soul_hook() const;
    Node* _find_left_joystick() const;
    bool _is_attack_button_pressed() const;

    // player_equipment.cpp
    void _show_piece(Node2D* anchor, WeakRef<Node>& current, std::shared_ptr<ItemDataEquip>& current_data,
                     const std::shared_ptr<ItemDataEquip>& piece);
    void _refresh_interact_target();
    // With several interactables in reach, the target follows the nearest as the player walks among them
    // (a zone entered first must not stay the target once another is nearer).
    void _follow_nearest_interactable();
    void _on_interact_area_entered(Area2D* area);
    void _on_interact_area_exited(Area2D* area);
    void _sync_poise_outline_after_visual_change();

    PlayerToolKind::Bits _tool_bits = 0;
    WeakRef<Node> _current_tool;
    WeakRef<Node> _current_helmet;
    WeakRef<Node> _current_armor;
    std::array<WeakRef<Node>, size_t(SummonSlot::COUNT)> _summons;
    std::vector<ObjectID> _nearby_interactables;
    WeakRef<Node> _current_interact_target;
    mutable WeakRef<Node> _left_virtual_joystick;
    mutable WeakRef<Node> _mobile_attack_touch_button;
    mutable ObjectID _attack_button_searched_scene;
    // A press seen since the last attack poll counts once even when it was let go before the poll
    // (a click or tap shorter than a frame): the mouse's through the unhandled input, the phone
    // button's through its press count.
    mutable bool _attack_press_pending = false;
    mutable Node* _attack_touch_counted = nullptr;
    mutable uint64_t _attack_touch_presses_seen = 0;
    bool _poise_outline_on = false;
    bool _poise_outline_pending = false;
    bool _poise_outline_wanted = false;
    bool _light_retry_pending = false;
    bool _ready_done = false;
    bool _death_announce_pending = false;
    bool _skill_tree_connected = false;
    int _death_serial = 0;
    // Cached per-frame reads of the input keys.
    bool _walk_was_pressed = false;
};
