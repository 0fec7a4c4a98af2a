// The sky realm's tile rules and tile-set preparation: the pickers by mask and generator, the prepared
// set's tint, collision and occluders (each added once, only where missing), the cloud sheet as source 3,
// collision-free sheets, and the packaged sets the level paints its drawn map with.
#include <gtest/gtest.h>

#include "engine/core/rng.hpp"
#include "engine/scene/tile_set.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_map_provider.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_terrain_rules.hpp"
#include "src/scenes/levels/heaven_scenes/heaven_tileset_factory.hpp"

namespace {
using Rules = HeavenTerrainRules;
using Factory = HeavenTilesetFactory;

// Each case is keyed by a four-bit mask that takes one bit from each flag, in argument order: 1,
// 2, 4, 8.
TEST(HeavenTiles, EdgesAndCloudsFollowTheirMasks) {
    // The first and third flags give 1 + 4 = 5, the second and fourth give 2 + 8 = 10, so the two
    // calls set each bit once.
    EXPECT_EQ(Rules::neighbor_mask(true, false, true, false), 5);
    EXPECT_EQ(Rules::neighbor_mask(false, true, false, true), 10);
    // The table holds all sixteen masks, so a changed rule shows up under its own number. Land is
    // the full cloud everywhere except mask 5, while the wall piece varies with the mask.
    struct {
        int mask;
        Vector2i land, wall;
    } cases[] = {
        {0, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A},  {1, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A},
        {2, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_B},  {3, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A},
        {4, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_C},  {5, Rules::CLOUD_NW, Rules::CLOUD_EDGE_A},
        {6, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_B},  {7, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_C},
        {8, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_B},  {9, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A},
        {10, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_B}, {11, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_B},
        {12, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_C}, {13, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_C},
        {14, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A}, {15, Rules::CLOUD_FULL, Rules::CLOUD_EDGE_A},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Rules::land_atlas(c.mask), c.land) << c.mask;
        // The mask is split back into four separate arguments. Mask 6, for example, passes 0, 2,
        // 4, 0, so only the second and third are set, and CLOUD_EDGE_B is expected.
        EXPECT_EQ(Rules::wall_atlas(c.mask & 1, c.mask & 2, c.mask & 4, c.mask & 8), c.wall) << c.mask;
    }
    // With all four bits set there is no puddle piece, and (-1, -1) says so. The water mask counts
    // the other way from neighbor_mask: four true flags leave it at 0.
    EXPECT_EQ(Rules::water_puddle_atlas(15), Vector2i(-1, -1));
    EXPECT_EQ(Rules::neighbor_mask_for_water(true, true, true, true), 0);
}

TEST(HeavenTiles, FloorPlazaAndRoadTakeTheGeneratorsNextValueModuloTheirLists) {
    // Both generators start from one seed and must stay in step, so each picker may draw exactly
    // one value. An extra or missing draw would shift every later comparison.
    RandomNumberGenerator a(77), probe(77);
    for (int i = 0; i < 20; ++i) {
        // The probe's draw is reduced by the list's length: a draw of 16 would pick floor entry 16
        // % 7 = 2, or plaza entry 16 % 9 = 7.
        EXPECT_EQ(Rules::floor_atlas(a), Rules::FLOOR_TILES[probe.randi() % 7]) << i;
        EXPECT_EQ(Rules::plaza_atlas(a), Rules::PLAZA_TILES[probe.randi() % 9]) << i;
        // The result is kept because two checks need it, and a second call would draw again and
        // put the generators out of step.
        const Vector2i road = Rules::road_atlas(a);
        EXPECT_EQ(road, Rules::ROAD_VARIANTS[probe.randi() % 9]) << i;
        EXPECT_TRUE(road.x >= 16 && road.x <= 18 && road.y >= 1 && road.y <= 3) << i;
    }
}

TEST(HeavenTiles, PreparingTwiceAddsEachPieceOnceAndStripsTheSheets) {
    auto ts = std::make_shared<TileSet>();
    auto a5 = std::make_shared<TileSetAtlasSource>();
    a5->create_tile(Rules::VOID_CLOUD);
    a5->create_tile(Rules::FLOOR_TILES[2]);
    a5->create_tile(Rules::PLAZA_TILES[4]);
    a5->create_tile({30, 30}); // not a floor: no collision
    ts->add_source(a5, Factory::SRC_A5);
    auto props = std::make_shared<TileSetAtlasSource>();
    props->create_tile({0, 2});
    // Two polygons go on one tile, so the zero expected below holds only if stripping removes
    // both, not just the first.
    props->get_tile_data({0, 2})->add_collision_polygon(0, {{-8, -8}, {8, -8}, {8, 8}});
    props->get_tile_data({0, 2})->add_collision_polygon(0, {{-4, -4}, {4, -4}, {4, 4}});
    ts->add_source(props, Factory::SRC_B);
    // The second call meets a set that is already prepared. The counts below would grow if it
    // added layers, polygons or occluders again.
    Factory::ensure_runtime_collision(ts);
    Factory::ensure_runtime_collision(ts);
    ASSERT_EQ(ts->get_physics_layers_count(), 2);
    EXPECT_EQ(ts->get_physics_layer_collision_layer(0), Factory::WORLD_COLLISION_LAYER);
    EXPECT_EQ(ts->get_physics_layer_collision_mask(0), 0u);
    EXPECT_EQ(ts->get_physics_layer_collision_layer(1), Factory::WATER_COLLISION_LAYER);
    EXPECT_EQ(ts->get_occlusion_layers_count(), 1);
    // The tint, collision and occluder are read from the VOID_ALT alternative, not from the base
    // tile created above.
    const TileData* cloud = a5->get_tile_data(Rules::VOID_CLOUD, Rules::VOID_ALT);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->get_modulate().b, Factory::VOID_LIGHT_MODULATE.b);
    EXPECT_EQ(cloud->get_collision_polygons_count(0), 1); // hazard and ground steps: one square
    EXPECT_EQ(cloud->get_occluder(0).size(), 4u);
    EXPECT_EQ(a5->get_tile_data(Rules::FLOOR_TILES[2])->get_collision_polygons_count(0), 1);
    EXPECT_EQ(a5->get_tile_data(Rules::PLAZA_TILES[4])->get_collision_polygons_count(0), 1);
    EXPECT_EQ(a5->get_tile_data({30, 30})->get_collision_polygons_count(0), 0);
    EXPECT_EQ(props->get_tile_data({0, 2})->get_collision_polygons_count(0), 0);
    // The set had no cloud sheet: it is added under id 3.
    ASSERT_TRUE(ts->has_source(Factory::SRC_CLOUDSET));
    // This compares texture references, so the source must use the very sheet the factory hands
    // out, not a copy.
    EXPECT_EQ(ts->get_source(Factory::SRC_CLOUDSET)->get_texture(), Factory::get_cloudset_sheet());

    // A set of its own layers keeps their bits; a set without the tiles only gains layers.
    auto own = std::make_shared<TileSet>();
    // The arguments are the layer bits, then the mask bits. With two layers already present none
    // is added, and the 8 and 2 read back below show they were not overwritten.
    own->add_physics_layer(1, 2);
    own->add_physics_layer(8, 9);
    Factory::ensure_runtime_collision(own);
    EXPECT_EQ(own->get_physics_layers_count(), 2);
    EXPECT_EQ(own->get_physics_layer_collision_layer(1), 8u);
    EXPECT_EQ(own->get_physics_layer_collision_mask(0), 2u);
    EXPECT_FALSE(own->has_source(Factory::SRC_A5));
}

TEST(HeavenTiles, PackagedSetsCarryTheDrawnMapsLandVoidAndWalkableCell) {
    Ref<TileSet> ground = Factory::build_ground_tileset();
    ASSERT_TRUE(ground->has_source(0));
    for (Vector2i t : {Vector2i(0, 0), Vector2i(1, 0), Vector2i(3, 0)}) EXPECT_TRUE(ground->get_source(0)->has_tile(t));
    ASSERT_TRUE(ground->has_source(HeavenMapProvider::VOID_SOURCE));
    const TileData* void_cloud = ground->get_source(HeavenMapProvider::VOID_SOURCE)->get_tile_data({2, 0});
    ASSERT_NE(void_cloud, nullptr);
    EXPECT_EQ(void_cloud->get_collision_polygons_count(0), 0) << "the void rim is walked on, never a wall";
    // Ground and decoration share one tile set object, so a change made through either is seen by
    // both.
    EXPECT_EQ(Factory::build_deco_tileset(), ground);
    Ref<TileSet> nav = Factory::build_navigation_tileset();
    ASSERT_TRUE(nav->has_source(0));
    // The walkable cell's navigation polygon has four corners.
    EXPECT_EQ(nav->get_source(0)->get_tile_data({0, 0})->get_navigation_polygon(0).size(), 4u);
    EXPECT_TRUE(Factory::get_b_sheet());
}
} // namespace
