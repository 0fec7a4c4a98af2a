// The gear catalog dev scene builds the piece its keys name and reads it out.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/dev/gear_catalog.hpp"

namespace {

TEST(GearCatalogDevScene, OpensOnASharpLongswordAtTwoStarsAndFollowsTheKeys) {
    SceneTree tree;
    auto* locale = tree.get_root()->add_child(std::make_unique<LocaleManager>());
    locale->set_name(LocaleManager::NODE_NAME);
    auto node = SceneRegistry::instantiate(GearCatalogDevScene::SCENE_PATH);
    auto* scene = dynamic_cast<GearCatalogDevScene*>(node.get());
    ASSERT_TRUE(scene);
    tree.get_root()->add_child(std::move(node));
    // Set directly so the expected English texts do not depend on the language the scene opens in;
    // three presses of L later come back to it.
    scene->locale_index = 2;
    InputEventKey stars(Key::S, true);
    // The stars run through four values, so four presses (3, 0, 1, 2) pass the wrap and end where
    // they began.
    scene->_unhandled_input(stars); // 2 -> 3 stars
    scene->_unhandled_input(stars); // back to 0
    scene->_unhandled_input(stars);
    scene->_unhandled_input(stars); // 2 again
    InputEventKey language(Key::L, true);
    scene->_unhandled_input(language); // en -> zh_CN
    scene->_unhandled_input(language);
    scene->_unhandled_input(language); // en
    std::vector<std::string> lines = scene->describe_piece();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1], "Sharp Longsword");
    // 161 fits 60 x 2 x 1.34 = 160.8 rounded, the sum given below for power 2 with 2 in place of
    // 3.
    EXPECT_EQ(lines[2], "value 161");
    // rfind from position 0 compares the start of the line only, so the text after the number may
    // change freely.
    EXPECT_EQ(lines[3].rfind("damage 19", 0), 0u) << lines[3];
    InputEventKey power(Key::P, true);
    scene->_unhandled_input(power); // power 2: 12 x 1.4 = 17, x 1.34 = 23; value 60 x 3 x 1.34 = 241
    lines = scene->describe_piece();
    EXPECT_EQ(lines[2], "value 241");
    EXPECT_EQ(lines[3].rfind("damage 23", 0), 0u) << lines[3];
    InputEventKey base(Key::B, true);
    for (int i = 0; i < 3; ++i) scene->_unhandled_input(base); // the iron helmet, plain
    lines = scene->describe_piece();
    EXPECT_EQ(lines[1], "Iron Helmet");
    EXPECT_EQ(lines[3].rfind("defence 8", 0), 0u) << lines[3]; // 6 x 1.34
    // The test never steps the tree, so the end-of-frame work is run by hand.
    tree.flush_end_of_frame();
}

} // namespace
