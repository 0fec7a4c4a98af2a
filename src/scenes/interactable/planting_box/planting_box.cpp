/*
 * Sets up a Chest with the planting box's picture, body and groups.
 */
#include "src/scenes/interactable/planting_box/planting_box.hpp"

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_groups.hpp"

QM_REGISTER_SCENE(PlantingBox::SCENE_PATH, PlantingBox)

PlantingBox::PlantingBox() {
    set_name("PlantingBox");
    interact_detection_radius = 0.0f;
    _build_body(BOX_TEXTURE, {18.0f, 8.0f});
    if (_sprite != nullptr) _sprite->set_offset({0.0f, -9.0f});
}

void PlantingBox::_ready() {
    Chest::_ready();
    // Must come after Chest::_ready(), so that a membership made there is taken back.
    remove_from_group(GameGroups::GRAPPLE_BOX);
    add_to_group(GameGroups::PLANTING_BOX);
    add_to_group(GameGroups::EXTERNAL_INVENTORY);
}
