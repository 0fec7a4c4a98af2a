/*
 * Makes a fresh tool item from constants whose tool_scene_path leads back to the scene registered
 * here, so the item and the blade it stands for stay paired.
 */
#include "src/scenes/dev/player_sandbox/training_blade.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"

QM_REGISTER_SCENE(TrainingBlade::SCENE_PATH, TrainingBlade)

TrainingBlade::TrainingBlade() : Sword(TEXTURE) { set_name("TrainingBlade"); }

std::shared_ptr<ItemDataTool> TrainingBlade::make_item() {
    auto item = std::make_shared<ItemDataTool>();
    item->name = ITEM_NAME;
    item->tool_scene_path = SCENE_PATH;
    item->base_damage = BASE_DAMAGE;
    item->attack_speed = 1.0;
    return item;
}
