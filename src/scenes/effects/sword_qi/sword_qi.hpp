#pragma once
// SwordQi: the crescent of energy a sword with the legendary `sword_qi` sends forward at the start of
// every hit window (res://scenes/effects/sword_qi/sword_qi). It flies straight for its travel distance,
// hits every enemy it passes once with the swept hit of `Projectile`, and fades out.
//
// Life: `setup` (hidden, not flying) -> added to the level -> staged reveal: placed at its spawn point on
// the first and second frame, a third frame when it is not yet within 2 px of it or stands more than
// 128 px from its owner, then shown -> flying -> at its travel distance it finishes: hit area off,
// alpha and light fade to 0 over 0.28 s, then it frees itself.

#include <cstdint>

#include "engine/scene/tween.hpp"
#include "src/scenes/effects/projectile.hpp"

class AnimatedSprite2D;
class PointLight2D;
class RectangleShape2D;

class SwordQi : public Projectile {
    QM_CLASS(SwordQi, Projectile)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/sword_qi/sword_qi";
    static constexpr const char* SHEET = "res://assets/Effects/sword_qi/sword_qi";
    static constexpr double SPEED = 300.0;
    static constexpr double DEFAULT_TRAVEL_DISTANCE = 100.0;
    static constexpr double MIN_TRAVEL_DISTANCE = 32.0;
    static constexpr float VISUAL_SCALE = 1.5f;
    static constexpr float SPRITE_FORWARD_OFFSET = 8.0f;
    static constexpr float SPAWN_POSITION_EPSILON = 2.0f;
    static constexpr float SPAWN_MAX_PLAYER_DISTANCE = 128.0f;
    static constexpr double FADE_OUT_SEC = 0.28;
    static constexpr Vector2 HIT_BASE_SIZE{12.0f, 26.0f};
    static constexpr float LIGHT_ENERGY = 0.9f;

    SwordQi();

    // Before it enters the tree: spawn point, direction (right when zero), damage (at least 1), travel
    // (at least 32 px) and the owner whose hit it deals. Stops its flight and hides it.
    void setup(Vector2 spawn_global, Vector2 dir, int64_t amount, double travel_distance, Node* source);
    // A given point replaces the spawn point and a non-zero direction the direction; in the tree, moves
    // it there and turns it along the direction.
    void place_at_spawn(Vector2 spawn_global, Vector2 dir);
    void place_at_spawn() { place_at_spawn(_spawn, Vector2()); }

    HitArea2D* get_hit_area() const override { return _hit; }
    bool is_ready_to_fly() const { return _ready_to_fly; }
    Vector2 get_spawn_point() const { return _spawn; }
    Node* get_owner_node() const;
    AnimatedSprite2D* get_sprite() const { return _sprite; }
    PointLight2D* get_light() const { return _light; }

    void _enter_tree() override;
    void _process(double delta) override;

protected:
    void advance(double delta) override;
    bool on_finished() override;

private:
    void reveal();

    HitArea2D* _hit = nullptr;
    RectangleShape2D* _hit_shape = nullptr;
    AnimatedSprite2D* _sprite = nullptr;
    PointLight2D* _light = nullptr;
    Vector2 _spawn;
    ObjectID _owner_id;
    bool _ready_to_fly = false;
    int _placing_frame = 0;
    float _alpha = 1.0f;
    Ref<Tween> _fade;
};
