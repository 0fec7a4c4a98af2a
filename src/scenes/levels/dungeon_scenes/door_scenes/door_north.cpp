/*
 * Builds a closed door in its constructor and keeps sprite visibility, collision and the open flag
 * in step through one setter, which both tree entry and input go through.
 */
#include "src/scenes/levels/dungeon_scenes/door_scenes/door_north.hpp"

#include "engine/input/input_events.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/physics_layers.hpp"

QM_REGISTER_SCENE(DoorNorth::SCENE_PATH, DoorNorth)

DoorNorth::DoorNorth() {
    set_name("DoorNorth");
    set_collision_layer(PhysicsLayers::WALLS);
    set_collision_mask(0);
    _sprite = make_child<Sprite2D>();
    _sprite->set_name("Sprite2D");
    _sprite->set_texture(TextureLoader::load(ART));
    _sprite->set_hframes(5);
    _sprite->set_frame(4);
    _sprite->set_scale({2.0f, 1.0f});
    _shape = make_child<CollisionShape2D>();
    _shape->set_name("CollisionShape2D");
    _shape->set_shape(std::make_shared<RectangleShape2D>(Vector2(32.0f, 16.0f)));
}

void DoorNorth::set_door_open(bool open) {
    door_open = open;
    _sprite->set_visible(!open);
    _shape->set_disabled(open);
}

// Entering the tree again also shuts the door, so an open state does not survive removal and
// re-adding.
void DoorNorth::_enter_tree() { set_door_open(false); }

void DoorNorth::_unhandled_input(InputEvent& event) {
    // Toggles from the stored flag, so the flag must change only through the setter or picture and
    // collision would disagree with it.
    if (event.is_action_pressed("attack")) set_door_open(!door_open);
}
