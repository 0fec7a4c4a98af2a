#pragma once
// GunProjectile (res://scenes/tools/gun_scene/gun_projectile/gun_projectile): the bullet guns fire, and
// the base of the laser bolt and the staff bolt. It flies straight at a fixed speed and, every physics
// step, first sweeps its hit area along the step's motion (Projectile's swept hit, so no hurt area is
// skipped at speed), then casts a ray along the motion against the bodies of its contact mask (walls,
// props, enemy bodies), then moves. What ends it:
//
//   kind                         enemies             walls / solids           lifetime
//   plain                        ends at the first   bounce, else ends        3 s
//   affix piercing               flies through       bounce, else ends        3 s
//   skill piercing               flies through       flies through            3 s
//
// Bounces (the ricochet affix) are spent on walls and on the bodies of enemies a plain bullet meets; a
// bounce reflects the direction at the surface normal (the contact ray's, else further probes, else the
// room-wall names "WallNorth", "DoorSouth" ... of the collider or its ancestors, else against the
// travel), puts the bullet back off the wall and starts a new hit segment, in which each target may be
// hit once again. The player, ally clones, allied bosses and enemy shots never stop a bullet.
//
// Its colour tells its kind (piercing violet, bounces left light blue, powered red, else orange), given
// to the sprite and the point light; a powered bullet is a forced critical with a larger body. Each
// bullet owns its hit circle, so scaling one never touches another. Bullets come from the ProjectilePool.

#include <cstdint>

#include "engine/physics/physics_world_2d.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/effects/projectile.hpp"

class CircleShape2D;
class PointLight2D;
class Sprite2D;

class GunProjectile : public Projectile {
    QM_CLASS(GunProjectile, Projectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/gun_scene/gun_projectile/gun_projectile";
    static constexpr const char* TEXTURE = "res://assets/Effects/gun_projectile/gun_projectile";
    static constexpr Color TINT_NORMAL{1.0f, 0.502f, 0.0f, 1.0f};
    static constexpr Color TINT_POWERED{1.4f, 0.0f, 0.0f, 1.0f};
    static constexpr Color TINT_PIERCING{0.9f, 0.45f, 1.35f, 1.0f};
    static constexpr Color TINT_RICOCHET{0.55f, 0.95f, 1.35f, 1.0f};
    static constexpr float RICOCHET_SURFACE_PROBE = 16.0f;
    static constexpr float RICOCHET_SEPARATION = 6.0f;
    static constexpr float HIT_RADIUS = 3.0f;
    static constexpr int ANCESTOR_SEARCH_DEPTH = 12;
    static constexpr double DEFAULT_SPEED = 75.0;
    static constexpr int64_t DEFAULT_DAMAGE = 10;
    static constexpr double DEFAULT_LIFETIME = 3.0;

    GunProjectile();

    bool is_gun_projectile() const override { return true; }

    // Sets the bullet up (before it enters the tree, or later: then scale, tint and hit values apply at
    // once). `outgoing_damage_mult` is clamped to 0..1 (scatter side bullets 0.5).
    virtual void configure(bool powered, double scale_mult = 1.35, bool skill_piercing = false,
                           const ProjectileAffixMods& affix_mods = {}, double outgoing_damage_mult = 1.0);
    void set_powered_visual(bool powered, double scale_mult = 1.35);
    void set_spawn_critical(bool value) { spawn_critical = value; }
    bool get_spawn_critical() const override { return spawn_critical; }

    HitArea2D* get_hit_area() const override { return _hit_area; }
    Sprite2D* get_sprite() const { return _sprite; }
    PointLight2D* get_light() const { return _light; }
    bool is_powered() const { return _powered; }
    double get_visual_scale() const { return _visual_scale_mult; }
    double get_outgoing_damage_mult() const { return _outgoing_damage_mult; }
    float get_hit_radius() const;
    // The layers the bullet's body contacts look at (walls and props, enemy bodies) and the layers its
    // damage sweep looks at.
    uint32_t contact_mask = 0;
    uint32_t hurt_sweep_mask = 0;

    // Launch values and state the other rules read (the thorns rule treats a skill-piercing bullet as a
    // weapon-skill hit).
    bool piercing = false;
    bool affix_piercing = false;
    int64_t ricochet_remaining = 0;

    void _ready() override;
    void reset_for_reuse() override;

    // One bounce off `collider` (the hit normal when known, else probes); false when none is made.
    virtual bool _try_ricochet(Node* collider, Vector2 known_normal = Vector2(), Vector2 known_point = Vector2());
    // The wall-name normal of `collider` or its ancestors, else one against the travel (see above).
    Vector2 _estimate_surface_from_collider(Node* collider) const;
    // A friendly summon: the node or an ancestor (12 levels) is an ally clone or an allied boss.
    static bool is_friendly_summon(Node* node);

protected:
    virtual void _apply_color_tint();
    void _apply_visual_scale();
    void _apply_hit_area_damage();
    // Ends the bullet (the laser bolt fades instead).
    virtual void _request_destroy() { finish(); }
    // What a body met along the motion does: true when the bullet flies on past it.
    virtual bool _on_body_contact(Node* body, const PhysicsRayResult& hit);
    // One flight step: damage sweep, contacts, move.
    void advance(double delta) override;
    void on_sweep_hit(Node* target) override;
    // The tint to show (first that fits: piercing, bounces left, powered, normal).
    Color _current_tint() const;
    // Turns the sprite to the flight direction (the node itself never turns).
    void _face_direction();
    bool _query_ricochet_surface(Node* collider, Vector2& point, Vector2& normal);
    // Casts a ray against bodies on the contact mask (the bullet's own body left out).
    PhysicsRayResult _cast_contact(Vector2 from, Vector2 to, bool hit_from_inside);

    HitArea2D* _hit_area = nullptr;
    Sprite2D* _sprite = nullptr;
    PointLight2D* _light = nullptr;
    std::shared_ptr<CircleShape2D> _hit_circle;
    bool _powered = false;
    double _visual_scale_mult = 1.0;
    double _outgoing_damage_mult = 1.0;
    Vector2 _previous_global_position;
    bool _has_previous_position = false;
    bool _ricochet_handled_this_frame = false;
    bool _light_registered = false;
    double lifetime_default = DEFAULT_LIFETIME;
    double speed_default = DEFAULT_SPEED;
    PhysicsRayQueryParameters2D _ray;
};
