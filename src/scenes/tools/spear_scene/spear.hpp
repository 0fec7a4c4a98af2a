#pragma once
// Spear: the thrusting slash tool (res://scenes/tools/spear_scene/spear). A three-stage thrust combo
// whose windows open early and stay open long, a stage that chains only once the current thrust has run
// past its combo-open time, and a skill burst of five thrusts at three times the attack speed. Two
// legendary affixes act inside it:
//   spear_lunge    every opening of the main spear's window pushes the wielder along the aim, one slide
//                  move at `slash3_dash_speed` x (lunge px / 18) x 0.6 (360 to 720 px/s);
//   spear_blossom  every thrust is echoed by two translucent phantom spears, one each side of the aim at
//                  the item's spread, that replay the thrust 0.05 s and 0.10 s later and deal a fifth of
//                  its damage each; they go with the thrust (a new or restarted clip, its end, a cancel).
// A phantom is a fresh instance of this scene under the main spear's parent, set up with
// `setup_blossom_clone`; it never makes phantoms, dashes, counts strikes or plays "sword_return".

#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "src/scenes/tools/slash_tool_scene.hpp"

class PointLight2D;

class Spear : public SlashToolScene {
    QM_CLASS(Spear, SlashToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/spear_scene/spear";
    static constexpr const char* TEXTURE = "res://assets/Tools/spear_scene/spear";
    // The corruption lord's bright silver spear of the boss set: the spear, with its own in-hand sheet.
    static constexpr const char* SILVER_DRAGON_SPEAR_SCENE_PATH = "res://scenes/tools/spear_scene/silver_dragon_spear";
    static constexpr const char* SILVER_DRAGON_SPEAR_TEXTURE = "res://assets/Tools/spear_scene/silver_dragon_spear";
    static constexpr int SKIN_FRAME_COUNT = 9;
    static constexpr int SKILL_SHOT_COUNT = 5;
    static constexpr double SKILL_SPEED_MULT = 3.0;
    static constexpr HitWindow SLASH_WINDOW{0.05, 0.4};
    static constexpr HitWindow SLASH3_WINDOW{0.1666, 0.8333};
    static constexpr HitWindow SKILL_WINDOW{0.013333335, 0.8333};
    static constexpr double SLASH_COMBO_OPEN = 0.3333;
    static constexpr double SLASH3_COMBO_OPEN = 0.8333;
    static constexpr double SLASH_LENGTH = 0.5;
    static constexpr double SLASH3_LENGTH = 0.9;
    static constexpr double SKILL_LENGTH = 0.85;
    static constexpr double SLASH3_DASH_KEY = 0.3;
    static constexpr int PLAYER_POINT_LIGHT_Z_MAX = 10;
    static constexpr double BLOSSOM_STAGGER_SEC = 0.05;
    static constexpr int BLOSSOM_ANGLE_COUNT = 3;
    static constexpr double BLOSSOM_START_WINDOW_SEC = 0.15;
    static constexpr double BLOSSOM_RESTART_SLACK_SEC = 0.01;
    static constexpr Color BLOSSOM_CLONE_TINT{0.0f, 0.0f, 0.82f, 0.58f};
    static constexpr Color BLOSSOM_CLONE_LIGHT_COLOR{0.0f, 0.0f, 0.92f, 1.0f};
    static constexpr float BLOSSOM_CLONE_LIGHT_ENERGY = 0.58f;
    static constexpr Color LIGHT_COLOR{1.0f, 0.47058824f, 0.0f, 1.0f};

    Spear();

    AttackToolKind get_attack_tool_kind() const override { return AttackToolKind::SPEAR; }
    uint32_t get_tool_class_bits() const override { return SlashToolScene::get_tool_class_bits() | SPEAR; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    int get_skill_shot_count() const override { return SKILL_SHOT_COUNT; }
    double get_skill_attack_speed_factor() const override { return SKILL_SPEED_MULT; }
    // Only a player wielder's multiplier counts (a clone's own does not reach the spear).
    double get_wielder_attack_speed_multiplier() const override;
    HitWindow get_hit_window(const std::string& animation) const override;
    // The combo-open time of a clip ("slash", "slash2" 0.3333 s, "slash3" 0.8333 s); a negative value
    // for a clip without one.
    static double get_combo_open_time(const std::string& animation);
    // True only while a clip with a combo-open time plays past it (and the combo timer runs).
    bool can_chain_combo_from_current_swing() const override;

    // The finisher's push at `slash3_dash_speed` along the aim, else the movement, else the facing.
    void slash3_dash() override;
    void on_animation_finished(const std::string& animation) override;
    void cancel_attack(bool reset_combo = true) override;

    // Turns a fresh spear into a phantom of `main` (`angle_offset` radians from it, drawn `draw_order`
    // above the main's base order, lagging `delay` seconds).
    void setup_blossom_clone(Spear* main, double angle_offset, int draw_order, double delay = 0.0);
    int get_blossom_clone_base_z() const { return _raised ? _z_before_raise : get_z_index(); }
    bool is_blossom_clone() const { return _is_clone; }
    bool are_clone_hits_enabled() const { return _clone_hits; }
    double get_clone_delay() const { return _clone_delay; }
    double get_clone_angle_offset() const { return _clone_angle; }
    const std::vector<ObjectID>& get_blossom_clones() const { return _clones; }
    int get_side_order() const { return _side_order; }
    PointLight2D* get_light() const { return _light; }
    // The lunge speed of this spear's item, 0 without the affix.
    double get_lunge_speed() const;

    void _enter_tree() override;
    void _physics_process(double delta) override;

protected:
    bool wants_hit_area_on(bool& keep) override;
    void on_hit_window_opened() override;
    void on_cancel_attack() override { clear_blossom_clones(); }

private:
    static bool is_blossom_animation(const std::string& animation);
    void build_animations(Sprite2D* sprite, HitArea2D* hit);
    void track_blossom_thrust();
    void ensure_blossom_clones();
    void make_blossom_clones(const std::string& animation);
    void clear_blossom_clones();
    void follow_main();
    void apply_clone_look();
    Spear* main_spear() const;

    PointLight2D* _light = nullptr;
    // Phantom side.
    bool _is_clone = false;
    ObjectID _main_id;
    double _clone_angle = 0.0;
    double _clone_delay = 0.0;
    bool _clone_hits = false;
    // Main side.
    std::vector<ObjectID> _clones;
    std::string _clones_for;
    double _last_blossom_pos = -1.0;
    int _side_order = 0;
    int _z_before_raise = 0;
    bool _raised = false;
};
