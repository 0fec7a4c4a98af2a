/*
 * Assembles the shot's nodes in the constructor and leaves whatever depends on the spawner's
 * settings to the first entry into the tree. On that entry the sprite is turned, the damage is
 * handed to the hit area and the contact signal is connected; later entries run only the base
 * class step.
 */
#include "src/scenes/entities/player/player_projectile/player_projectile.hpp"

#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(PlayerProjectile::SCENE_PATH, PlayerProjectile)

PlayerProjectile::PlayerProjectile() {
    set_name("PlayerProjectile");
    speed = DEFAULT_SPEED;
    damage = DEFAULT_DAMAGE;
    lifetime_sec = DEFAULT_LIFETIME;
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _hit_area = make_child<HitArea2D>();
    _hit_area->set_name("HitArea2D");
    _hit_area->set_collision_layer(PhysicsLayers::PLAYER_HITS);
    _hit_area->set_collision_mask(PhysicsLayers::PLAYER_HIT_MASK);
    _hit_area->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(3.0f));
    // The contact area: any area it touches ends the flight.
    _contact = make_child<Area2D>();
    _contact->set_name("ContactArea");
    // On layer 0 and not monitorable, this area only senses: it looks for the hit mask's layers
    // and walls.
    _contact->set_collision_layer(0);
    _contact->set_collision_mask(PhysicsLayers::PLAYER_HIT_MASK | PhysicsLayers::WALLS);
    _contact->set_monitorable(false);
    _contact->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(3.0f));
}

void PlayerProjectile::remove_hit_area_for_scene() {
    if (!_hit_area) return;
    // The returned pointer owns the node and destroys it on leaving the function, so the field is
    // cleared for the null checks.
    std::unique_ptr<Node> gone = remove_child(_hit_area);
    _hit_area = nullptr;
}

void PlayerProjectile::_enter_tree() {
    Projectile::_enter_tree();
    // Without this guard a second entry would register the light and connect the signal again.
    if (_entered) return;
    _entered = true;
    if (auto* settings = autoload<GameSettings>()) settings->register_owner_point_light(this, true);
    if (_sprite) _sprite->set_rotation(direction.angle());
    if (_hit_area) {
        _hit_area->set_damage(damage);
        _hit_area->enabled(true);
    }
    _contact->area_entered.connect(
        [this](Area2D* area) {
            // The shot's own hit area shares this circle's centre and must not end the flight.
            if (area != _hit_area) finish();
        },
        this);
}
