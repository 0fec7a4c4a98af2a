// The forge rules dev scene over the real profile services: a forge begun there is paid from the box
// first, keeps its record through a restart of the game, and finishes into the backpack.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/forge/forge_session_store.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_services.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/save/profile_test_support.hpp"
#include "src/resources/ui/core_ui_services.hpp"
#include "src/scenes/dev/forge_rules.hpp"
#include "src/scenes/entities/player/player_services_boot.hpp"

namespace {

// A restart is played by close() and then open(): the tree and its services are rebuilt while the
// same user directory stays, so whatever carries over has gone through the saved files.
class ForgeRulesScene : public ::testing::Test {
protected:
    std::unique_ptr<ScopedUserDir> user = std::make_unique<ScopedUserDir>();
    std::unique_ptr<SceneTree> tree;
    ForgeRulesDevScene* scene = nullptr;

    // The services are registered before the scene is added, so it finds them when it enters the
    // tree. The raw scene pointer is taken before the move; the tree owns the node afterwards.
    void open() {
        tree = std::make_unique<SceneTree>();
        register_profile_services(tree->get_root());
        register_core_ui_services(tree->get_root());
        register_player_services(tree->get_root());
        auto node = SceneRegistry::instantiate(ForgeRulesDevScene::SCENE_PATH);
        scene = dynamic_cast<ForgeRulesDevScene*>(node.get());
        ASSERT_NE(scene, nullptr);
        tree->get_root()->add_child(std::move(node));
        tree->step(2);
    }
    void close() {
        // Flushed while the services still exist, since the next open() can read only what was
        // written out.
        ASSERT_TRUE(autoload<ProfileStorageManager>()->flush_full_sync());
        tree.reset();
        scene = nullptr;
    }
    // Calls the scene's handler directly, without the tree's input dispatch, and sends a press
    // with no release.
    void press(Key key) {
        InputEventKey event(key, true);
        scene->_unhandled_input(event);
    }
    void TearDown() override {
        // The tree goes first, so that its services are destroyed while the user directory is
        // still there.
        tree.reset();
        user.reset();
    }
};

TEST_F(ForgeRulesScene, AForgeBegunThereSurvivesARestartAndFinishesIntoTheBackpack) {
    open();
    ASSERT_FALSE(scene->recipes.empty());
    EXPECT_EQ(scene->recipes.front()->id, "w_sword");
    const auto iron = ItemTemplates::load_item(ForgeInventoryUtil::IRON_PATH, "test");
    press(Key::B); // 12 iron: the box's 10, then 2 of the backpack's 40
    EXPECT_EQ(ForgeInventoryUtil::count_item(scene->box, iron.get()), 0);
    EXPECT_EQ(ForgeInventoryUtil::count_item(scene->backpack, iron.get()), 38);
    // Twelve strikes, a quench and one more strike give the numbers checked after the restart: 13
    // in total, 1 since the quench, 1 quench.
    for (int i = 0; i < 12; ++i) press(Key::SPACE);
    press(Key::Q);
    press(Key::SPACE);
    // Copied into a local because close() destroys the scene that holds it.
    const std::string rolled = scene->rolled_affix;
    EXPECT_FALSE(scene->committed_affix.empty());
    close();

    open();
    ASSERT_NE(scene->recipe, nullptr);
    EXPECT_EQ(scene->recipe->id, "w_sword");
    EXPECT_EQ(scene->total_strikes, 13);
    EXPECT_EQ(scene->strikes_since_quench, 1);
    EXPECT_EQ(scene->quench_count, 1);
    EXPECT_EQ(scene->quench_bonuses.size(), 1u);
    EXPECT_EQ(scene->rolled_affix, rolled);
    // The committed affix, not the one last rolled, must end up on the product; it is copied
    // before finish() so the comparison does not depend on what finishing does to the scene.
    const std::string fixed = scene->committed_affix;
    const auto product = scene->finish();
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(EquipStarUtil::resolve_affix_id(product.get()), fixed);
    EXPECT_EQ(product->forged_quench_count, 1);
    // Finishing must also end the stored session, or the next start would find a forge still under
    // way.
    EXPECT_FALSE(ForgeSessionStore::has_active_session());
    EXPECT_EQ(ForgeInventoryUtil::count_item(scene->backpack, product.get()), 1);

    const auto star = scene->upgrade_three_swords();
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->star_level, 1);
    EXPECT_EQ(EquipStarUtil::resolve_affix_id(star.get()), "heavy");
    EXPECT_EQ(star->enhance_level, 7);
}

} // namespace
