/*
 * Builds a chest with its own picture and reach, and on entering the scene takes the shared
 * warehouse inventory unless one was assigned before.
 */
#include "src/scenes/interactable/fridge/fridge.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/services/game_groups.hpp"

QM_REGISTER_SCENE(Fridge::SCENE_PATH, Fridge)

Fridge::Fridge() {
    set_name("Fridge");
    interact_detection_radius = DETECTION_RADIUS;
    _build_body(TEXTURE, {16.0f, 8.0f});
    if (_sprite != nullptr) _sprite->set_offset({0.0f, -14.0f});
}

void Fridge::_ready() {
    if (!inventory_data)
        if (auto* containers = autoload<InventoryContainerManager>())
            set_inventory_data(containers->ensure_warehouse());
    Chest::_ready();
    // The group changes come after the base call, so they have the last word over whatever
    // Chest::_ready joins.
    remove_from_group(GameGroups::GRAPPLE_BOX);
    add_to_group(GameGroups::EXTERNAL_INVENTORY);
}
