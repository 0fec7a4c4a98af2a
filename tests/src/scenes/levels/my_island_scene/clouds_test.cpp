/*
 * Runs a CloudController in a bare SceneTree and reads its two tile layers back. Three of the
 * tests use the default construction, which ends up with four templates; the last passes false,
 * gets none and expects cells all the same. Every test steps the tree before its first look at the
 * layers.
 */
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/my_island_scene/clouds.hpp"

namespace {

TEST(Clouds, PaintedShapesBecomeStampsThatScatterInsideTheRegion) {
    SceneTree tree;
    auto made = std::make_unique<CloudController>();
    made->noise_seed = 5;
    auto* clouds = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    EXPECT_EQ(clouds->get_template_count(), 4);
    // Anchors keep two cells inside the region; a stamp's cells above its anchor may reach the edge.
    const auto cells = clouds->get_clouds_layer()->get_used_cells();
    ASSERT_FALSE(cells.empty());
    for (Vector2i c : cells) {
        // Worked out, x must lie in -54..54 and y in -40..38: the two-cell margin is given up at
        // the top alone.
        EXPECT_GE(c.x, -56 + 2);
        EXPECT_LE(c.x, 56 - 2);
        EXPECT_GE(c.y, -40);
        EXPECT_LE(c.y, 40 - 2);
    }
    EXPECT_GT(clouds->get_shadows_layer()->get_used_cell_count(), 0);
}

TEST(Clouds, SwitchingOffClearsBothLayersAndOnScattersAFreshSet) {
    SceneTree tree;
    auto* clouds = tree.get_root()->add_child(std::make_unique<CloudController>());
    tree.step(2);
    // No step follows before the checks, so the clearing has to be complete when the call returns;
    // switching on gets one step before cells are expected.
    clouds->set_clouds_active(false);
    EXPECT_EQ(clouds->get_clouds_layer()->get_used_cell_count(), 0);
    EXPECT_EQ(clouds->get_shadows_layer()->get_used_cell_count(), 0);
    EXPECT_FALSE(clouds->is_visible());
    clouds->set_clouds_active(true);
    tree.step(1);
    EXPECT_TRUE(clouds->is_visible());
    EXPECT_GT(clouds->get_clouds_layer()->get_used_cell_count(), 0);
    EXPECT_EQ(clouds->get_template_count(), 4); // the stamps outlive every clearing
}

TEST(Clouds, FarStampsAreErasedAndNewOnesComeUpwindOfTheFocus) {
    SceneTree tree;
    auto* clouds = tree.get_root()->add_child(std::make_unique<CloudController>());
    tree.step(2);
    ASSERT_GT(clouds->get_clouds_layer()->get_used_cell_count(), 0);
    // The focus lies so far right that every stamp counts as distant. The emptied layer then
    // proves that the cells read below come from the spawn call alone.
    clouds->cull_distant_stamps({100000.0f, 0.0f});
    EXPECT_EQ(clouds->get_clouds_layer()->get_used_cell_count(), 0);
    clouds->spawn_streamed_stamps({0.0f, 0.0f});
    const auto cells = clouds->get_clouds_layer()->get_used_cells();
    ASSERT_FALSE(cells.empty());
    // The drift blows to the right, so new clouds start about 880 px to the left.
    for (Vector2i c : cells) EXPECT_LT(c.x * 16, -500);
}

TEST(Clouds, WithoutPaintedShapesTheRegionFillsFromNoise) {
    SceneTree tree;
    auto made = std::make_unique<CloudController>(false);
    // Set before the node joins the tree, so the values are in place whichever step does the
    // filling.
    made->noise_seed = 9;
    made->density_threshold = -0.2;
    auto* clouds = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    EXPECT_EQ(clouds->get_template_count(), 0);
    EXPECT_GT(clouds->get_clouds_layer()->get_used_cell_count(), 0);
}

} // namespace
