#pragma once
// LaserGunProjectile (res://scenes/tools/gun_scene/laser_gun/laser_gun_projectile): the laser gun's bolt.
// A bullet (GunProjectile) that always pierces enemies and bounces at least `built_in_ricochet_count`
// (10) times, each bounce turned by up to +-4 degrees; it damages every hurt area on its path once per
// straight segment (a bounce starts a new one). It draws a MeshTrail2D ("MeshTrail2D") that follows
// it; when the bolt ends it fades its light over 0.35 s and leaves its trail where it was, fading over
// 0.4 s. At most MAX_ACTIVE_LASERS bolts live over all laser guns: the 51st makes the oldest fade.
// Tints: skill piercing violet, bounces left purple, powered green, else cyan; the trail's head follows
// the tint from the first bounce on.

#include <cstdint>

#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"

class MeshTrail2D;

class LaserGunProjectile : public GunProjectile {
    QM_CLASS(LaserGunProjectile, GunProjectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/gun_scene/laser_gun/laser_gun_projectile";
    static constexpr const char* TEXTURE = "res://assets/Effects/laser_gun_projectile/laser_gun_projectile";
    static constexpr Color TINT_LASER{0.35f, 1.0f, 1.0f, 1.0f};
    static constexpr Color TINT_LASER_POWERED{0.55f, 1.0f, 0.65f, 1.0f};
    static constexpr Color TINT_LASER_RICOCHET{0.85f, 0.45f, 1.0f, 1.0f};
    static constexpr int MAX_ACTIVE_LASERS = 50;
    static constexpr uint32_t HURT_AREA_SWEEP_MASK = 14;
    static constexpr uint32_t WALL_SWEEP_MASK = 12;

    LaserGunProjectile();

    void configure(bool powered, double scale_mult = 1.35, bool skill_piercing = false,
                   const ProjectileAffixMods& affix_mods = {}, double outgoing_damage_mult = 1.0) override;
    bool _try_ricochet(Node* collider, Vector2 known_normal = Vector2(), Vector2 known_point = Vector2()) override;

    int64_t built_in_ricochet_count = 10;
    double ricochet_angle_jitter_deg = 4.0;
    bool built_in_enemy_piercing = true;
    bool trail_enabled = true;
    int trail_max_points = 24;
    float trail_min_distance = 3.0f;
    float trail_head_width = 11.0f;
    float trail_tail_width = 0.0f;
    Color trail_head_color{0.25f, 1.0f, 1.0f, 0.92f};
    Color trail_tail_color{0.08f, 0.35f, 1.0f, 0.0f};
    double trail_fade_out_sec = 0.4;
    double projectile_fade_out_sec = 0.35;

    MeshTrail2D* get_trail() const;
    bool is_fading_out() const { return _fading_out; }
    // Live bolts of `tree` (dead entries dropped first).
    static int count_active(SceneTree* tree);

    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void reset_for_reuse() override;

protected:
    void _apply_color_tint() override;
    // Ends the flight: the bolt fades (see `on_finished`) instead of vanishing.
    void _request_destroy() override;
    bool on_finished() override;
    void advance(double delta) override;
    // A laser bolt flies on through everything it damages.
    void on_sweep_hit(Node* target) override { (void)target; }

private:
    void _apply_trail_settings();
    void _release_trail_on_finish();
    void _ensure_trail();

    bool _trail_released = false;
    bool _hit_consumed = false;
    bool _fading_out = false;
    double _fade_left = 0.0;
};
