#pragma once
// HellCatGrenadeProjectile: the hell cat's thrown grenade. It flies a fixed-time arc from where it was
// thrown to a point on the ground (the flight lasts flight_duration whatever the distance), passing
// through everything, lands exactly on its target and explodes once: every player hurt area that a
// circle of explosion_radius finds takes one hit of its damage; when the circle finds none, the player
// bodies whose hurt area stands within the radius are hit instead. Then the blast plays and the
// grenade frees itself (its removal timer runs through pauses; its flight does not).

#include <vector>

#include "engine/physics/area_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"

class AnimatedSprite2D;
class AnimationPlayer;
class HitArea2D;
class PointLight2D;

class HellCatGrenadeProjectile : public Area2D {
    QM_CLASS(HellCatGrenadeProjectile, Area2D)
public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/entities/enemies/enemy_boss_hell_cat/enemy_projectile/hell_cat_grenade_projectile";
    static constexpr double MIN_DURATION_SEC = 0.12;
    static constexpr double DEFAULT_WAIT_SEC = 0.9;
    static constexpr int BLAST_RESULTS = 16;

    HellCatGrenadeProjectile();

    double arc_height = 52.0;
    double flight_duration = 0.58;
    double explosion_radius = 50.0;
    int64_t damage = 10;

    // Called by the thrower before the grenade enters the level; values of 0 or less keep the exported ones.
    void setup_throw(Vector2 spawn_global, Vector2 target_global, int64_t amount, Node* enemy, double arc_h = -1.0,
                     double duration = -1.0, double blast_radius = -1.0);

    void _enter_tree() override;
    void _physics_process(double delta) override;

    Node* get_source_enemy() const { return _source.get(); }
    bool is_flying() const { return _flying; }
    bool is_exploded() const { return _exploded; }
    double get_duration() const { return _duration; }
    Vector2 get_target_global() const { return _target_global; }
    HitArea2D* get_hit_area() const { return _hit_area; }
    // The hits the blast applied.
    int get_blast_hits() const { return _blast_hits; }

private:
    void _land_and_explode();
    int _apply_blast_damage();
    void _play_explosion_effect();
    Vector2 _arc_point(double elapsed) const;

    WeakRef<Node> _source;
    Vector2 _start_global;
    Vector2 _target_global;
    double _elapsed = 0.0;
    double _duration = 0.58;
    bool _flying = true;
    bool _exploded = false;
    bool _entered = false;
    int _blast_hits = 0;
    HitArea2D* _hit_area = nullptr;
    AnimatedSprite2D* _sprite = nullptr;
    AnimatedSprite2D* _blast = nullptr;
    AnimationPlayer* _anim = nullptr;
    PointLight2D* _light = nullptr;
    PhysicsShapeQueryParameters2D _query;
    std::vector<PhysicsShapeResult> _results;
};
