/*
 * Builds the station's sprite and collision box in the constructor, then joins the interactable
 * group and adds the detection zone in _ready. The can_interact flag, set through
 * set_can_interact, gates interact(), which does no more than raise a request on the event bus.
 */
#include "src/scenes/interactable/workbench/workbench.hpp"

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_groups.hpp"

QM_REGISTER_SCENE(Workbench::SCENE_PATH, Workbench)

Workbench::Workbench() {
    set_name("Workbench");
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite");
    _sprite->set_texture(TextureLoader::load(TEXTURE));
    _sprite->set_offset({0.0f, -11.0f});
    auto* box = make_child<CollisionShape2D>();
    box->set_name("CollisionShape2D");
    box->set_position({0.0f, -4.0f});
    box->set_shape(std::make_shared<RectangleShape2D>(Vector2(32.0f, 8.0f)));
}

void Workbench::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    // The radius is read here, so a changed value has to be set before the node becomes ready;
    // zero or less builds no zone.
    if (interact_detection_radius > 0.0f) InteractDetectionZone::build(this, interact_detection_radius);
    // Only the zone is detected: the bench itself takes no part in collisions.
    set_collision_layer(0);
    set_collision_mask(0);
}

void Workbench::interact() {
    if (!can_interact) return;
    if (auto* events = autoload<GameEvents>()) events->emit_workbench_open_requested();
}
