#pragma once
// A headless world for the dungeon tests: a fresh user folder, the profile store and the player manager,
// a seeded random source, and a small player body that the rooms' areas see.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "tests/src/resources/save/profile_test_support.hpp"

namespace dungeon_test {

// A player body of 4 px radius on the player's layer, counting its light requests.
class TestPlayer : public PlayerBody {
    QM_CLASS(TestPlayer, PlayerBody)
public:
    int light_on = 0;
    TestPlayer() {
        set_name("Player");
        set_collision_layer(PhysicsLayers::PLAYER_BODY);
        set_collision_mask(PhysicsLayers::WALLS);
        make_child<CollisionShape2D>()->set_shape(std::make_shared<CircleShape2D>(4.0f));
    }
    void _enter_tree() override {
        PlayerBody::_enter_tree();
        add_to_group(GameGroups::PLAYER);
    }
    void enable_point_light(bool on) override { light_on += on ? 1 : 0; }
};

class DungeonWorld : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user;
    std::unique_ptr<SceneTree> tree;
    PlayerManager* manager = nullptr;
    RandomNumberGenerator rng{20261231};

    void SetUp() override {
        user = std::make_unique<ScopedUserDir>();
        RandomNumberGenerator::set_global(&rng);
        tree = std::make_unique<SceneTree>();
        tree->get_root()->make_child<ProfileStorageManager>();
        manager = tree->get_root()->make_child<PlayerManager>();
    }
    void TearDown() override {
        tree.reset();
        RandomNumberGenerator::set_global(nullptr);
        user.reset();
    }
};

} // namespace dungeon_test
