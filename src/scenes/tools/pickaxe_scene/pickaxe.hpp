#pragma once
// Pickaxe: the mining tool (res://scenes/tools/pickaxe_scene/pickaxe), a chop tool whose "attack" does
// two things in two windows of animation time: inside the hit window its "HitArea2D" hurts creatures;
// inside the gather window it queries the physics space with its gather shape and gives every rock found
// exactly one mining hit (`Rock::get_hit`). The rock counts one hit per (pickaxe, swing number), and the
// pickaxe numbers its swings, so the query, the rock's own overlap signal and repeated steps inside the
// window all add up to one hit per rock and swing.
//
// A window that falls between two physics steps still counts (the crossing test of the stretch run since
// the previous step); a swing so fast that no step lands inside the gather window is probed once, with
// "attack" posed at the window's middle and the pose it found restored. A swing at an effective speed of
// 3.0 or more, or of the electric pickaxe, uses the wider fast windows. The animation advances in the
// physics step, in step with the window tests.
//
// When "attack" stops before this swing queried for rocks, a late query runs if the swing reached the
// gather window: to the animation's length when "attack" ran to its end, else only to the last position
// seen — a swing cut short by a roll or a hit before its window mines nothing.

#include <string>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/tools/tool_scene.hpp"

class Area2D;
class CollisionShape2D;

class Pickaxe : public ToolScene {
    QM_CLASS(Pickaxe, ToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/pickaxe_scene/pickaxe";
    static constexpr const char* TEXTURE = "res://assets/Tools/pickaxe_scene/pickaxe";
    static constexpr int SKIN_FRAME_COUNT = 1;
    static constexpr HitWindow DEFAULT_HIT_WINDOW{0.22199856, 0.38866523};
    static constexpr HitWindow DEFAULT_GATHER_WINDOW{0.22222222, 0.3888889};
    static constexpr HitWindow FAST_PICK_HIT_WINDOW{0.055555552, 0.5555556};
    static constexpr HitWindow FAST_PICK_GATHER_WINDOW{0.16666667, 0.5555556};
    static constexpr double FAST_PICK_SPEED = 3.0;
    static constexpr double ATTACK_LENGTH = 0.6;
    static constexpr int GATHER_MAX_RESULTS = 8;

    Pickaxe();

    Kind get_tool_kind() const override { return Kind::CHOP; }
    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::PICKAXE; }
    uint32_t get_tool_class_bits() const override { return ToolScene::get_tool_class_bits() | PICKAXE; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    GatherKind get_gather_kind() const override { return GatherKind::PICKAXE; }
    double get_wielder_attack_speed_multiplier() const override;
    HitWindow get_hit_window(const std::string& animation) const override;

    int64_t get_mining_swing_id() const override { return _mining_swing_id; }
    // The windows of this step: the fast ones at an effective speed of 3.0 or more or for the electric
    // pickaxe, else the default ones.
    bool uses_fast_windows() const;
    HitWindow get_gather_window() const;
    CollisionShape2D* get_gather_shape() const { return _gather_shape; }
    Area2D* get_gather_area() const { return _gather_area; }
    int get_rock_queries() const { return _rock_queries; }

    // Whether the stretch of animation time from `prev` (below 0: from 0) to `pos` overlaps `window`.
    static bool animation_segment_hits_window(double prev, double pos, HitWindow window);

    void _enter_tree() override;
    void _physics_process(double delta) override;

protected:
    int64_t next_melee_swing_id() const override { return _mining_swing_id; }
    void on_attack_visual_finished() override;

private:
    void begin_swing();
    void step_swing_tracking();
    void step_hit_area();
    void step_gather();
    void scan_gather_at_window(HitWindow window, bool in_window);
    void force_gather_scan_after_missed_window();
    void scan_gather_overlaps();
    void set_gather_shape_enabled(bool on);

    Area2D* _gather_area = nullptr;
    CollisionShape2D* _gather_shape = nullptr;
    int64_t _mining_swing_id = 0;
    bool _attack_was_playing = false;
    double _attack_anim_pos = -1.0;
    double _prev_attack_anim_pos = -1.0;
    bool _gather_scanned_this_swing = false;
    bool _attack_ran_to_end = false;
    std::vector<uint64_t> _rock_targets;
    int _rock_queries = 0;
    PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
};
