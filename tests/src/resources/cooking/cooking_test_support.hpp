#pragma once
// The kitchen's test world: a scene tree started the way the game starts its profile, interface and player
// services plus the cooking service, over a fresh user folder, with a backpack and a planting box.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "tests/src/resources/save/profile_test_support.hpp"

namespace cooking_test {

inline std::shared_ptr<ItemData> item(const char* path) { return ItemTemplates::load_item(path, "cooking_test"); }

inline std::shared_ptr<InventoryData> make_inventory(int64_t slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->resize_slot_count(slots);
    return inv;
}

inline SlotRef put(const std::shared_ptr<InventoryData>& inv, int64_t index, const char* path, int64_t qty) {
    auto slot = std::make_shared<SlotData>(item(path), 1);
    slot->set_pickup_quantity(qty);
    inv->slot_datas[size_t(index)] = slot;
    return slot;
}

inline int64_t count(const std::shared_ptr<InventoryData>& inv, const char* path) {
    return ForgeInventoryUtil::count_item(inv, item(path).get());
}

class KitchenWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        start();
    }
    void TearDown() override {
        tree.reset();
        user.reset();
    }
    // A new tree over the same user folder: the game started again.
    void start() {
        tree.reset();
        tree = std::make_unique<SceneTree>();
        Node* root = tree->get_root();
        register_profile_services(root);
        register_core_ui_services(root);
        PlayerServicesOptions options;
        options.add_container_service = false;
        register_player_services(root, options);
        add_autoload<CookingManager>(root);
        tree->step(2);
    }
    void quit() { store()->notify_window_close_requested(); }

    CookingManager* cooking() const { return autoload<CookingManager>(); }
    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    ProfileStorageManager* store() const { return autoload<ProfileStorageManager>(); }
};

} // namespace cooking_test
