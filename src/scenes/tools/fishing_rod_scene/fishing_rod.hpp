#pragma once
// FishingRod (res://scenes/tools/fishing_rod_scene/fishing_rod): the rod a character holds when a fishing
// rod item is wielded. It has no attack of its own: every "attack" swing either throws the line out or
// reels it in, and the rod reads its windows from the swing's timeline (hook area 0.208333-0.486111 s,
// throw 0.3-0.44 s, reel 0.1388889-0.2777778 s). A hook that lands on water or lava waits 5-10 s (times the
// star factor, over the rarity's speed factor) for a bite, which uses up the best bait of a player's
// backpack; the next reel decides the catch: a swordfish or a legendary bait always lands, else the catch
// chance. The catch hops out beside the wielder as a pickup carrying its weight and length (a double hook
// may add a second fish), or a scaled swordfish comes out with a warning.
//
// The line is drawn by the rod (a top-level polyline of 17 points: the throw arc, the settling sag, the
// bite's twitch) and hosted by the wielder while it is out. A rod with the soul hook locks the best enemy
// in front (220 px), strikes it once per throw, roots it and drags it 44 px in front of the wielder on the
// reel (bosses are struck and dragged but not rooted); a rod with the grappling hook locks a chest (200 px)
// or a dry hook point and pulls the wielder there, through obstacles on open levels and short of walls in
// dungeon rooms and the jungle levels, landing on the nearest free spot.
//
// Any pull that ends early (a hit, a roll, another item wielded, the line cleared) puts the wielder on the
// nearest free spot and gives it back its collision mask, and cancelling a reel also lets a dragged enemy go.
//
// Part files: fishing_rod.cpp (the cycle), fishing_rod_line.cpp (drawing and the tug), fishing_rod_catch.cpp
// (showing and delivering the catch), fishing_rod_hooks.cpp (the soul hook and the grappling hook).

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/object.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/scenes/tools/tool_scene.hpp"

class Area2D;
class Enemy;
class HitArea2D;
class ItemData;
class Line2D;
class Player;
class RandomNumberGenerator;
class Sprite2D;

// An object the hook may take while the hook window is open (none in the game yet; a node of the group
// "fishing_spot" is asked first). Truthy when it took the hook.
class FishingHookTarget {
public:
    static constexpr const char* FISHING_SPOT_GROUP = "fishing_spot";
    virtual ~FishingHookTarget() = default;
    virtual bool try_fish(Node* wielder, class FishingRod* rod) = 0;
};

class FishingRod : public ToolScene, public FishingRodTool {
    QM_CLASS(FishingRod, ToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/fishing_rod_scene/fishing_rod";
    static constexpr const char* TEXTURE = "res://assets/Tools/fishing_rod_scene/fishing_rod";
    enum class LineState { IDLE = 0, CASTING = 1, ANCHORED = 2, RETRACTING = 3 };

    // ---- the cycle
    static constexpr HitWindow HOOK_WINDOW{0.208333, 0.486111};
    static constexpr double LINE_CAST_EXTEND_START = 0.3;
    static constexpr double LINE_CAST_EXTEND_END = 0.44;
    static constexpr double LINE_RETRACT_START = 0.1388889;
    static constexpr double LINE_RETRACT_END = 0.2777778;
    static constexpr double LINE_CAST_MIN_LENGTH = 100.0;
    static constexpr double LINE_CAST_MAX_LENGTH = 200.0;
    static constexpr double LINE_SNAP_MAX_LENGTH = 300.0;
    static constexpr double FISH_BITE_WAIT_MIN = 5.0;
    static constexpr double FISH_BITE_WAIT_MAX = 10.0;
    static constexpr double FISH_CATCH_CHANCE_BASE = 0.5;
    static constexpr Vector2 HOOK_REST_POSITION{19.0f, 0.0f};
    static constexpr double ATTACK_LENGTH = 0.55;
    static constexpr double BASE_COOLDOWN = 0.9;
    static constexpr double LOCK_MIN_DISTANCE = 8.0;
    static constexpr double LOCK_MIN_CAST = 24.0;
    // ---- the line
    static constexpr int LINE_ARC_SEGMENTS = 16;
    static constexpr int LINE_POINTS = LINE_ARC_SEGMENTS + 1;
    static constexpr double LINE_ARC_HEIGHT_RATIO = 0.28;
    static constexpr double LINE_ARC_HEIGHT_MIN = 22.0;
    static constexpr double LINE_ARC_HEIGHT_MAX = 64.0;
    static constexpr double LINE_ANCHOR_SETTLE_DURATION = 0.2;
    static constexpr double LINE_STRAIGHTEN_DURATION = 0.3;
    static constexpr double LINE_SLACK_SAG_FACTOR = 0.38;
    static constexpr double LINE_MAX_SAG_DEPTH = 42.0;
    static constexpr double FISH_TUG_OFFSET_AMPLITUDE = 7.0;
    static constexpr double FISH_TUG_SAG_BONUS = 10.0;
    static constexpr int LINE_Z_INDEX = 50;
    static constexpr int CATCH_SPRITE_Z_INDEX = 51;
    // ---- the catch
    static constexpr double FISH_DROP_SPEED_MIN = 20.0;
    static constexpr double FISH_DROP_SPEED_MAX = 35.0;
    static constexpr const char* PICK_UP_SCENE = "res://scenes/entities/pick_up_object/pick_up";
    // ---- the soul hook
    static constexpr double SOUL_HOOK_LOCK_RANGE = 220.0;
    static constexpr double SOUL_HOOK_PULL_FRONT_OFFSET = 44.0;
    static constexpr uint32_t SOUL_HOOK_ENVIRONMENT_COLLISION_MASK = 4;
    static constexpr uint32_t SOUL_HOOK_FAKE_TREE_MASK = 32;
    static constexpr double SOUL_HOOK_STRIKE_RADIUS = 12.0;
    static constexpr double SOUL_HOOK_CONTACT_DISTANCE = 24.0;
    static constexpr double SOUL_HOOK_CONTACT_CAST_RATIO = 0.92;
    // ---- the grappling hook
    static constexpr double GRAPPLE_PLAYER_OFFSET = 30.0;
    static constexpr double GRAPPLE_ROOM_MARGIN = 12.0;
    static constexpr double GRAPPLE_LANDING_STEP = 8.0;
    static constexpr double GRAPPLE_LANDING_MIN_RADIUS = 160.0;
    static constexpr std::array<Vector2, 7> HEAVEN_GROUND_SAMPLE_OFFSETS = {
        Vector2{0, 0}, Vector2{0, 8}, Vector2{8, 0}, Vector2{-8, 0}, Vector2{0, -8}, Vector2{8, 8}, Vector2{-8, -8}};

    FishingRod();
    ~FishingRod() override;

    Kind get_tool_kind() const override { return Kind::CHOP; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | FISHING_ROD; }
    double get_wielder_attack_speed_multiplier() const override;
    void apply_stats() override;
    void cancel_attack(bool reset_combo = true) override;
    void finish_attack_visual() override;
    // The player refuses a roll (and ends one) while this is true: the grappling hook's pull.
    bool is_skill_burst_active() const override { return _grapple_pull_active; }

    bool has_line_anchored() const { return _line_state == LineState::ANCHORED; }
    bool has_soul_hook_affix() const;
    bool has_grappling_hook_affix() const;
    bool is_grapple_pull_active() const { return _grapple_pull_active; }

    // ---- what tests, the dev scene and the bench read
    LineState get_line_state() const { return _line_state; }
    bool is_hook_window_open() const { return _hook_area_active; }
    bool is_fish_biting() const { return _fish_biting; }
    bool is_anchor_in_water() const { return _anchor_in_water; }
    bool is_anchor_in_lava() const { return _anchor_in_lava; }
    double get_fish_wait_duration() const { return _fish_wait_duration; }
    double get_fish_wait_elapsed() const { return _fish_wait_elapsed; }
    bool is_fish_caught_this_cast() const { return _fish_caught_this_cast; }
    const std::shared_ptr<ItemData>& get_active_fish() const { return _active_fish_item; }
    const std::shared_ptr<ItemData>& get_active_bait() const { return _active_bait; }
    bool is_swordfish_encounter() const { return _active_swordfish_encounter; }
    bool is_lava_swordfish_encounter() const { return _active_lava_swordfish_encounter; }
    Vector2 get_line_anchor() const { return _line_anchor_global; }
    Vector2 get_cast_target() const { return _cast_target_global; }
    Vector2 get_cast_start() const { return _cast_start_rod_tip_global; }
    double get_cast_length() const { return _cast_length; }
    Node2D* get_soul_hook_lock_target() const;
    Node2D* get_grapple_lock_target() const;
    bool is_soul_hook_pull_active() const { return _soul_hook_pull_active; }
    Area2D* get_hook_area() const { return _hook_area; }
    HitArea2D* get_soul_hook_hit_area() const { return _soul_hook_hit; }
    Line2D* get_line() const { return _line; }
    Sprite2D* get_anchor_fish_sprite() const { return _anchor_fish_sprite; }
    Vector2 get_rod_tip_global() const;
    double get_rod_catch_mult() const;
    double get_fishing_speed_mult() const;
    int64_t get_star_level() const;
    // Sets the generator of every draw (the global one when none).
    void set_rng(RandomNumberGenerator* rng) { _rng = rng; }
    // The dev scene's say over swordfish bites: 1 every bite is one (in lava a lava swordfish), -1 none is,
    // 0 the encounter roll decides.
    void set_swordfish_override(int mode) { _swordfish_override = mode; }

    // ---- geometry of the line (also used by the bench and tests)
    static double arc_height(Vector2 a, Vector2 b);
    static Vector2 parabola_point(Vector2 a, Vector2 b, double t, double height);
    static Vector2 slack_line_point(Vector2 a, Vector2 b, double t, double depth);
    static double slack_to_sag_depth(double slack, double chord);
    static double estimate_arc_path_length(Vector2 a, Vector2 b, double height);
    static double ease_in_out(double x);
    // The twitch vibration of one tug step: duration (ms) and amplitude, or none (ms 0).
    struct TugPulse {
        int ms = 0;
        double amplitude = 0.0;
        double cooldown = 0.0;
    };
    static TugPulse tug_pulse_for_peak(double prev_abs_wave);

    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    // cycle
    RandomNumberGenerator& rng() const;
    Player* player_wielder() const;
    Node2D* wielder_node() const;
    void _on_line_attack_started();
    void _on_line_attack_finished();
    void _decide_catch();
    Vector2 _resolve_cast_direction() const;
    bool _try_begin_locked_cast(bool soul);
    Node2D* _best_lock_candidate(const char* group, double range, bool enemies, Vector2 origin, Vector2 aim);
    void _anchor_line();
    void _begin_fishing_at_anchor();
    void _start_fish_bite();
    void _update_casting();
    void _update_anchored(double delta);
    void _update_retracting();
    bool _try_snap_overstretched_line();
    void _sync_hook_area_with_animation();
    void _scan_hook_overlaps();
    void _clear_line();
    void _reset_fish_state();
    void _teardown();
    double _timeline_position() const;
    bool _attack_playing() const;
    double _cast_ratio() const;
    double _retract_ratio() const;
    void _set_hook_point(Vector2 global);
    // line
    void _setup_line_nodes();
    void _draw_points(const Vector2* points, int count);
    void _draw_arc(Vector2 a, Vector2 b, double height);
    void _draw_sag(Vector2 a, Vector2 b, double depth);
    void _draw_straight(Vector2 a, Vector2 b);
    void _draw_anchored(double delta);
    void _start_anchor_drawing();
    double _effective_paid_out_length() const;
    double _anchor_sag_at(Vector2 tip) const;
    void _update_fish_tug(double delta);
    void _play_fish_tug_haptic(double wave, double delta);
    void _sync_line_draw_parent();
    void _update_catch_sprite(Vector2 hook_point);
    void _apply_caught_fish_flip(Vector2 hook_point);
    // catch
    void _show_catch_at_hook();
    Vector2 _resolve_fish_drop_position() const;
    Node* _resolve_drop_parent() const;
    void _spawn_fish_drop(Vector2 at);
    void _spawn_one_fish_pickup(Vector2 at, double weight_kg, double length_cm, Node* parent);
    bool _should_double_hook_catch();
    void _spawn_swordfish_at(Vector2 at, bool lava);
    // soul hook
    bool _soul_lock_alive() const;
    Vector2 _get_soul_hook_lock_point(Node2D* enemy) const;
    void _ensure_soul_hook_hit_area();
    void _refresh_soul_hook_lock_anchor();
    bool _is_soul_hook_in_contact() const;
    void _sync_soul_hook_combat();
    void _apply_soul_hook_hit_to(Node2D* target);
    void _apply_soul_hook_lock(Node2D* target);
    void _apply_soul_hook_pull_lock(Node2D* target);
    void _scan_soul_hook_hits();
    void _release_all_soul_hooks();
    void _begin_soul_hook_retract_pull();
    void _apply_soul_hook_retract_pull(double r);
    void _end_soul_hook_pull();
    void _move_soul_hooked_enemy_to(Node2D* target, Vector2 desired);
    void _raise_soul_swing_id();
    // grappling hook
    bool _grapple_lock_alive() const;
    void _refresh_grapple_lock_anchor();
    void _begin_grapple_retract_pull();
    void _apply_grapple_retract_pull(double r);
    void _end_grapple_pull(bool early);
    bool _is_dungeon_level(Rect2* room) const;
    bool _is_jungle_level() const;
    bool _is_heaven_level() const;
    uint32_t _obstacle_mask() const;
    Vector2 _clamp_grapple_destination_to_world(Vector2 from, Vector2 to, uint32_t mask) const;
    static Vector2 _clamp_to_room(Vector2 p, const Rect2& room);
    bool _has_heaven_ground_at(Vector2 p) const;
    void _set_grapple_pass_through(bool on);
    bool _wielder_free_at(Vector2 p, uint32_t mask) const;

public:
    // The nearest free spot round `centre` for the wielder (rings of 8 px out to the lock range, at least
    // 160 px), inside `bounds` when it has an area; the centre itself when it is free or nothing is.
    Vector2 find_nearest_safe_position(Vector2 centre, const Rect2& bounds) const;

private:
    // nodes
    Area2D* _hook_area = nullptr;
    Node2D* _line_point = nullptr;
    Line2D* _line = nullptr;
    Sprite2D* _anchor_fish_sprite = nullptr;
    HitArea2D* _soul_hook_hit = nullptr;
    ObjectID _line_id, _sprite_id, _soul_hit_id;
    RandomNumberGenerator* _rng = nullptr;

    // cycle
    LineState _line_state = LineState::IDLE;
    bool _was_attack_playing = false;
    bool _hook_area_active = false;
    bool _hook_scan_pending = false;
    std::unordered_set<uint64_t> _hook_targets_this_cast;
    Vector2 _cast_direction{1.0f, 0.0f};
    double _cast_length = 150.0;
    Vector2 _cast_start_rod_tip_global;
    Vector2 _cast_target_global;
    Vector2 _line_anchor_global;
    bool _anchor_in_water = false;
    bool _anchor_in_lava = false;
    double _fish_wait_elapsed = 0.0;
    double _fish_wait_duration = 0.0;
    bool _fish_biting = false;
    bool _fish_caught_this_cast = false;
    bool _show_fish_at_hook = false;
    std::shared_ptr<ItemData> _active_fish_item;
    std::shared_ptr<ItemData> _active_bait;
    double _active_fish_weight_kg = 0.0;
    double _active_fish_length_cm = 0.0;
    bool _active_swordfish_encounter = false;
    bool _active_lava_swordfish_encounter = false;
    int _swordfish_override = 0;

    // line drawing
    double _line_settle_elapsed = 0.0;
    double _line_straighten_elapsed = 0.0;
    double _line_paid_out_length = 0.0;
    double _retract_start_sag_depth = 0.0;
    double _fish_tug_elapsed = 0.0;
    Vector2 _fish_tug_offset;
    double _fish_tug_haptic_prev_wave = 0.0;
    double _fish_tug_haptic_cooldown = 0.0;
    Vector2 _scratch[LINE_POINTS];
    Vector2 _scratch2[LINE_POINTS];

    // soul hook
    std::unordered_set<uint64_t> _soul_hook_damaged_ids;
    std::unordered_map<uint64_t, ObjectID> _soul_hooked_enemies;
    ObjectID _soul_hook_lock_target;
    bool _soul_hook_pull_active = false;
    Vector2 _soul_hook_pull_start_global;
    Vector2 _soul_hook_pull_dest_global;

    // grappling hook
    ObjectID _grapple_lock_target;
    bool _grapple_pull_active = false;
    Vector2 _grapple_pull_start_global;
    Vector2 _grapple_pull_dest_global;
    int64_t _grapple_saved_collision_mask = -1;
};
