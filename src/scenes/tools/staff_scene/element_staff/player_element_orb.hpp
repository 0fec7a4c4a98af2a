#pragma once
// PlayerElementOrb (res://scenes/tools/staff_scene/element_staff/player_element_orb): the homing orb of
// the element staff, its crystal, and the element-orb proc and split. It wanders toward its target along
// a path of random waypoints, commits after a short random delay (0.32-0.62 s after acquiring the target)
// to a straight strike at three times its speed, sweeps its hit area along every step (4 px samples, 12
// px while locked) and ends at its first hit, after 5.5 s or once it has flown its travel budget; then it
// fades out over 0.22 s, harmless.
//
// Modes, chosen by the launcher after `setup` and before the orb enters the tree:
//   player         strikes enemies, the player's hit; retargets the enemy nearest the player
//   raid defender  strikes only the player's hurt layer, the clone's hit; targets the clone's player
//   ally summon    strikes enemies, the summon's hit; retargets around the summon's owner (the player)
// A target is valid while it exists, lies within 500 px of the orb and lives.
//
// The flight feel (weave, turn rate, launch jitter, aim offset, path width, speed factor, lock delay) is
// drawn once at `setup` from the feel generator; tests inject one with `set_feel_generator`.

#include <cstdint>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/effects/projectile.hpp"

class MeshTrail2D;
class PointLight2D;
class RandomNumberGenerator;
class Sprite2D;

class PlayerElementOrb : public Projectile {
    QM_CLASS(PlayerElementOrb, Projectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/element_staff/player_element_orb";
    static constexpr const char* TEXTURE = "res://assets/Effects/element_orb";

    static constexpr double APPROACH_MAX_SEC = 5.5;
    static constexpr double TRACK_MAX_RANGE_PX = 500.0;
    static constexpr double LOCK_SPEED_MULT = 3.0;
    static constexpr double LOCK_COMMIT_SEC_MIN = 0.32;
    static constexpr double LOCK_COMMIT_SEC_MAX = 0.62;
    static constexpr int PATH_WAYPOINT_COUNT_MIN = 5;
    static constexpr int PATH_WAYPOINT_COUNT_MAX = 9;
    static constexpr double PATH_WAYPOINT_REACH_PX = 32.0;
    static constexpr double PATH_LATERAL_OFFSET_RATIO = 0.52;
    static constexpr double PATH_SWAY_CHANCE = 0.36;
    static constexpr double PATH_REBUILD_TARGET_MOVE_PX = 56.0;
    static constexpr double PATH_FINAL_HOMING_DIST = 56.0;
    static constexpr double PATH_MIN_FORWARD_DOT = 0.38;
    static constexpr double ARRIVAL_PX = 14.0;
    static constexpr double LAUNCH_ANGLE_JITTER_RAD = 22.0 * 3.14159265358979323846 / 180.0;
    static constexpr double AIM_LATERAL_JITTER_PX = 16.0;
    static constexpr double SPEED_JITTER = 0.08;
    static constexpr float ORB_HIT_SWEEP_STEP_PX = 4.0f;
    static constexpr float LOCKED_SWEEP_STEP_MULT = 3.0f;
    static constexpr double FADE_OUT_SEC = 0.22;
    static constexpr float SPRITE_FORWARD_OFFSET = 6.0f;
    static constexpr double DEFAULT_TRAVEL_PX = 520.0;
    static constexpr double MIN_SPEED = 120.0;

    struct Feel {
        double weave_phase = 0.0;
        double weave_speed = 3.4;
        double weave_amplitude = 0.16;
        double turn_rate = 4.6;
        double launch_angle_bias = 0.0;
        double aim_lateral_offset = 0.0;
        double path_lateral_scale = 1.3;
        double speed_factor = 1.0;
        double lock_delay = 0.45;
    };
    enum class Mode { PLAYER, RAID_DEFENDER, ALLY_SUMMON };

    PlayerElementOrb();

    // The generator of the flight feel and the paths; the global one unless set (null restores it).
    static void set_feel_generator(RandomNumberGenerator* rng);
    static Feel draw_feel(RandomNumberGenerator& rng);

    // Before the orb enters the tree. `player` is the player whose shot it is (the summon's owner for an
    // ally summon's orb, none for a defender's). A positive `max_travel` replaces the 520 px budget, a
    // positive `acquire_range` the 520 px range (capped at 500 px). Not finite values count as unset.
    void setup(Vector2 spawn_global, Node2D* target, Vector2 launch_dir, int64_t amount, double move_speed,
               Node* player, double max_travel = -1.0, double acquire_range = -1.0);
    void setup_for_raid_defender(Node* source);
    void setup_for_ally_summon(Node* summon);

    void set_allow_staff_split(bool value) { _allow_staff_split = value; }
    bool allows_staff_split() const override { return _allow_staff_split; }
    bool consume_staff_split_trigger() override;
    void set_suppress_staff_exclusive_affixes(bool value) { _suppress_staff_exclusive = value; }
    bool suppresses_staff_exclusive_affixes() const override { return _suppress_staff_exclusive; }
    void set_spawn_critical(bool value) { spawn_critical = value; }
    void finish_after_hit() override { finish(); }
    HitArea2D* get_hit_area() const override { return _hit; }

    // What tests and launchers read.
    Mode get_mode() const { return _mode; }
    Node* get_attacking_player() const { return _attacking_player.get(); }
    Node2D* get_target() const { return _target.get(); }
    bool is_locked() const { return _locked; }
    double get_base_speed() const { return _base_speed; }
    double get_lifetime() const { return _lifetime; }
    double get_distance_travelled() const { return _distance; }
    double get_travel_budget() const { return _travel_budget; }
    double get_acquire_range() const { return _acquire_range; }
    double get_acquired_at() const { return _acquired_at; }
    Vector2 get_heading() const { return _heading; }
    const Feel& get_feel() const { return _feel; }
    const std::vector<Vector2>& get_path() const { return _path; }
    bool is_target_valid(Node2D* target) const;
    // Builds the random path from `from` to `to` into `out` (the first point is `from`).
    static void build_path(Vector2 from, Vector2 to, double lateral_scale, RandomNumberGenerator& rng,
                           std::vector<Vector2>& out);

    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

protected:
    bool on_finished() override;

private:
    void _apply_hit_settings();
    void _reacquire();
    void _set_target(Node2D* target);
    Vector2 _approach_destination() const;
    void _track_path(double delta, Node2D* target);
    void _advance(double delta);
    void _sweep(Vector2 motion);
    bool _overlap_hit_this_frame();
    uint32_t _sweep_mask() const;

    WeakRef<Node> _attacking_player;
    WeakRef<Node> _source;
    WeakRef<Node2D> _target;
    Mode _mode = Mode::PLAYER;
    Vector2 _spawn;
    Vector2 _fallback_dir{1.0f, 0.0f};
    Vector2 _heading{1.0f, 0.0f};
    double _lifetime = 0.0;
    double _distance = 0.0;
    double _travel_budget = DEFAULT_TRAVEL_PX;
    double _acquire_range = TRACK_MAX_RANGE_PX;
    Feel _feel;
    double _base_speed = 260.0;
    std::vector<Vector2> _path;
    size_t _path_index = 0;
    Vector2 _path_destination;
    bool _path_built = false;
    bool _locked = false;
    double _acquired_at = -1.0;
    bool _split_triggered = false;
    bool _suppress_staff_exclusive = false;
    bool _allow_staff_split = true;
    bool _overlap_check_pending = false;
    double _fade_left = -1.0;

    HitArea2D* _hit = nullptr;
    Sprite2D* _sprite = nullptr;
    MeshTrail2D* _trail = nullptr;
    PointLight2D* _light = nullptr;
    PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
};
