/*
 * Builds the pot's sprite and collision box and turns an interaction into a cooking request on the
 * event bus. The zone and the collision layers wait for _ready(), so the radius can still be
 * changed after construction.
 */
#include "src/scenes/interactable/pot/pot.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(Pot::SCENE_PATH, Pot)

Pot::Pot() {
    set_name("Pot");
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_offset({0.0f, -12.0f});
    auto* box = make_child<CollisionShape2D>();
    box->set_name("CollisionShape2D");
    box->set_position({0.0f, -4.0f});
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(20.0f, 8.0f)));
}

void Pot::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // A radius of zero or less builds no zone, and can_interact must then be set by other means.
    if (interact_detection_radius > 0.0f) InteractDetectionZone::build(this, interact_detection_radius);
    // The pot stands in the way as the walls do.
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
}

void Pot::interact() {
    if (!can_interact) return;
    // Without the event bus the request is dropped silently.
    if (auto* events = autoload<GameEvents>()) events->emit_cooking_open_requested();
}
