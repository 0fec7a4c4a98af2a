#pragma once
// PlayerProjectile (res://scenes/entities/player/player_projectile/player_projectile): a simple shot on the
// player's side. It flies straight along `direction` at `speed`, carries a HitArea2D with `damage`, and
// ends after `lifetime` seconds or on touching any area (the hurt area that met its hit area deals the
// damage). A spawner sets `direction` before adding it to the tree; the sprite turns to it once.

#include <cstdint>

#include "src/scenes/effects/projectile.hpp"

class Area2D;
class HitArea2D;
class Sprite2D;

class PlayerProjectile : public Projectile {
    QM_CLASS(PlayerProjectile, Projectile)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/player/player_projectile/player_projectile";
    static constexpr const char* TEXTURE = "res://assets/Effects/player_projectile/player_projectile";
    static constexpr double DEFAULT_SPEED = 75.0;
    static constexpr int64_t DEFAULT_DAMAGE = 10;
    static constexpr double DEFAULT_LIFETIME = 3.0;

    PlayerProjectile();

    void _enter_tree() override;

    HitArea2D* get_hit_area() const override { return _hit_area; }
    Sprite2D* get_sprite() const { return _sprite; }
    Area2D* get_contact_area() const { return _contact; }
    // Builds the scene without its hit area (a scene that lacks it still flies and expires).
    void remove_hit_area_for_scene();

private:
    HitArea2D* _hit_area = nullptr;
    Sprite2D* _sprite = nullptr;
    Area2D* _contact = nullptr;
    bool _entered = false;
};
