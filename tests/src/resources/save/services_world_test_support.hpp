#pragma once
// A test world of the game's services: a scene tree started the way the game starts its profile, interface
// and player services, plus the services a world of its own adds, over a fresh user folder that outlives
// restarts.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"
#include "tests/src/resources/save/profile_test_support.hpp"

namespace services_world {

inline std::shared_ptr<InventoryData> make_inventory(int64_t slots) {
    auto inv = std::make_shared<InventoryData>();
    inv->resize_slot_count(slots);
    return inv;
}

class ServicesWorld : public ::testing::Test {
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
        add_services(root);
        tree->step(2);
    }
    // The world's own services, added after the player's.
    virtual void add_services(Node* root) = 0;
    // Closing the window writes the profile, as the game does.
    void quit() { store()->notify_window_close_requested(); }

    PlayerManager* manager() const { return autoload<PlayerManager>(); }
    ProfileStorageManager* store() const { return autoload<ProfileStorageManager>(); }
};

} // namespace services_world
