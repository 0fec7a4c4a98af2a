/*
 * Builds a solid prop and passes the player's interaction on to AnvilService, keeping no state
 * about the menu itself.
 */
#include "src/scenes/interactable/anvil/anvil.hpp"

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/forge/anvil_service.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(Anvil::SCENE_PATH, Anvil)

Anvil::Anvil() {
    set_name("Anvil");
    set_collision_layer(PhysicsLayers::WALLS);
    // The anvil sits on the walls layer for others to bump into; the empty mask means it looks for
    // no collisions itself.
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(TEXTURE));
    sprite->set_offset({0.0f, -10.0f});
    make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(22, 6)));
}

void Anvil::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // The radius is read once here, so it has to be set before the node is ready; zero or less
    // leaves the anvil without a zone.
    if (interact_detection_radius > 0.0f) InteractDetectionZone::build(this, interact_detection_radius);
}

void Anvil::interact() {
    if (!can_interact) return;
    SceneTree* tree = get_tree();
    // Outside a tree there is no current scene, and the service is given null.
    AnvilService::open_action_selector(tree ? tree->get_current_scene() : nullptr);
}
