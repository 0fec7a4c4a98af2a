/*
 * Brings up the profile, UI and player autoloads and then the two placement services under one
 * scene tree, and steps a frame so that a test starts with them running. The public pointers lead
 * to services in that tree; saved_records reads the save file itself, so a test must let a write
 * reach the disk before it looks there. The static helpers build inventories and slots to feed in.
 */
#pragma once
// The real profile services with the placed-object and heaven-building services in a fresh user folder.

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/save/profile_save_codec.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

class PlacementServices {
public:
    std::unique_ptr<ScopedUserDir> user = std::make_unique<ScopedUserDir>();
    std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
    // These three point at autoloads under the tree's root and are of no use once the tree is
    // gone.
    PlacedObjectManager* placed = nullptr;
    HeavenBuildingManager* buildings = nullptr;
    PlayerManager* pm = nullptr;

    PlacementServices() {
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        register_player_services(root);
        placed = add_autoload<PlacedObjectManager>(root);
        buildings = add_autoload<HeavenBuildingManager>(root);
        pm = autoload<PlayerManager>();
        tree->step(1);
    }
    ~PlacementServices() {
        // The tree goes before the folder, so that whatever the services do while they are freed
        // still happens in the scoped folder.
        tree.reset();
        user.reset();
    }
    // The records as the save file holds them now.
    Json saved_records() const {
        Json disk = Json::object();
        ProfileSaveCodec::read_file_text(ProfileKeys::SAVE_PATH, &disk);
        return JsonUtil::get_array(disk, PlacedObjectManager::PROFILE_KEY_PLACED_OBJECTS);
    }
    static std::shared_ptr<InventoryData> inventory(size_t size) {
        auto inv = std::make_shared<InventoryData>();
        inv->slot_datas.resize(size);
        return inv;
    }
    static SlotRef slot(const std::string& path, int64_t quantity = 1) {
        return ItemPersistence::deserialize_slot(Json{{"item_path", path}, {"quantity", quantity}});
    }
};
