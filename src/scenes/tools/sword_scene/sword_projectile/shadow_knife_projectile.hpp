#pragma once
// ShadowKnifeProjectile: the shadow vortex the shadow knife's skill throws
// (res://scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile). It flies straight ahead for
// its travel distance at 400 px/s (walls and enemies ignored, no damage), then spins in place for 5 s:
// a damage pulse at every full turn (4 a second at 1440 degrees a second) and every 0.5 s, and every
// physics step it drags each living enemy within its pull radius toward its centre at 90 px/s, unless a
// wall stands between them (a blocker or an enemy within 8 px of the centre does not count); the enemy
// moves only as far as its shape can go before it touches the environment. Then it fades out in 0.35 s
// and frees itself. Its hits are the live player's weapon hits.
//
// A pulse is one shape query of the hit shape for enemy hurt areas (at most 32) that hands each distinct
// hurt area the hit; the hurt area's one-hit-per-physics-frame rule folds a timed pulse that falls in the
// step of a turn pulse into it. Stars enlarge it: at 1/2/3 stars the node's scale and the pull radius grow
// by 1.15/1.34/1.57 (pull 230/268/314 px). Paused, it neither ages, pulls nor hits.

#include <cstdint>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"
#include "src/scenes/effects/projectile.hpp"

class AnimatedSprite2D;
class CharacterBody2D;
class CollisionShape2D;

class ShadowKnifeProjectile : public Projectile {
    QM_CLASS(ShadowKnifeProjectile, Projectile)

public:
    enum class Phase { TRAVEL, ACTIVE };

    static constexpr const char* SCENE_PATH = "res://scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile";
    static constexpr const char* SHEET = "res://assets/Effects/shadow_vortex/shadow_vortex";
    static constexpr uint32_t ENEMY_HURT_COLLISION_MASK = 2;
    static constexpr uint32_t ENVIRONMENT_COLLISION_MASK = 4;
    static constexpr float PULL_LOS_MARGIN_PX = 8.0f;
    static constexpr int PULSE_MAX_RESULTS = 32;

    double tick_interval_sec = 0.5;
    double lifetime_sec = 5.0;
    double fade_out_sec = 0.35;
    double rotation_deg_per_sec = 1440.0;
    double pull_radius_px = 200.0;
    double pull_speed_px_per_sec = 90.0;
    double travel_speed_px_per_sec = 400.0;

    ShadowKnifeProjectile();

    // Makes a vortex under `parent` (see `setup_with_travel`); none without a parent or a valid player.
    static ShadowKnifeProjectile* spawn(Node* parent, Vector2 world_position, Node* player, int64_t damage,
                                        Vector2 dir = {1.0f, 0.0f}, double travel_distance = 0.0,
                                        int64_t star_level = 0);

    void setup_with_travel(Vector2 world_position, Node* player, int64_t damage, Vector2 dir, double travel_distance,
                           int64_t star_level = 0);
    void setup(Vector2 world_position, Node* player, int64_t damage) {
        setup_with_travel(world_position, player, damage, {1.0f, 0.0f}, 0.0, 0);
    }

    HitArea2D* get_hit_area() const override { return _hit; }
    Phase get_phase() const { return _phase; }
    double get_elapsed() const { return _elapsed; }
    bool is_fading() const { return _fading; }
    int get_pulse_count() const { return _pulses; }

    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;

    // Whether nothing of the environment stands between `body` and the centre (exposed for the tests).
    bool is_pull_path_clear(CharacterBody2D* body) const;

private:
    void travel_step(double delta);
    void active_step(double delta);
    void damage_pulse();
    void pull_enemies(double delta);
    void safe_pull(CharacterBody2D* body, Vector2 move);
    void begin_fade();
    void become_active();
    void apply_star_scale(int64_t star_level);

    HitArea2D* _hit = nullptr;
    AnimatedSprite2D* _sprite = nullptr;
    ObjectID _player_id;
    Phase _phase = Phase::ACTIVE;
    double _elapsed = 0.0;
    double _tick_acc = 0.0;
    double _turn_acc = 0.0;
    double _travel_distance = 0.0;
    double _travelled_px = 0.0;
    bool _fading = false;
    bool _done = false;
    bool _broken = false;
    int _pulses = 0;

    mutable PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
    std::vector<ObjectID> _pulse_seen;
};
