/*
 * Builds a solid sign the player can walk up to and read. Interacting opens a notice through the
 * sign's own dialog object, whose open state also blocks a second one.
 */
#include "src/scenes/interactable/signboard/signboard.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(Signboard::SCENE_PATH, Signboard)

Signboard::Signboard() {
    set_name("Signboard");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load("res://assets/Props/signboard/signboard"));
    sprite->set_offset({0.0f, -12.0f});
    // Centred on the origin, so the box reaches 3 above and 3 below it.
    make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(14, 6)));
}

void Signboard::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // The radius is read here, so set it before the sign enters the tree.
    InteractDetectionZone::build(this, interact_detection_radius);
}

void Signboard::interact() {
    // Pressing again while the notice shows must not ask a second time.
    if (!can_interact || _confirm.is_open()) return;
    _confirm.ask(this, sign_title, SIGN_TEXT, "知道了", nullptr, nullptr, true);
}
