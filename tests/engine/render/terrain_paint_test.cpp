// Terrain-connected painting: the tile picked for each cell follows its neighbours; a set without
// fitting tiles paints nothing (the caller's fallback).
#include <gtest/gtest.h>

#include "engine/scene/tile_map_layer.hpp"

namespace {

class TerrainPaintTest : public ::testing::Test {
protected:
    // Tiles of terrain 0 by their open sides (sides whose neighbour is expected empty).
    enum Open { NONE = 0, RIGHT = 1, LEFT = 2, ALL = 4 };
    void SetUp() override {
        source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(Image(64, 16, Color(1, 1, 1, 1))));
        set = std::make_shared<TileSet>();
        terrain_set = set->add_terrain_set(TerrainMode::MATCH_SIDES);
        cloud = set->add_terrain(terrain_set);
        make_tile({0, 0}, NONE);  // full
        make_tile({1, 0}, RIGHT); // right end
        make_tile({2, 0}, LEFT);  // left end
        make_tile({3, 0}, ALL);   // alone
        source_id = set->add_source(source);
        layer.set_tile_set(set);
    }
    void make_tile(Vector2i atlas, int open) {
        source->create_tile(atlas);
        TileData* d = source->get_tile_data(atlas);
        d->set_terrain_set(terrain_set);
        d->set_terrain(cloud);
        auto side = [&](CellNeighbor n, bool is_open) { d->set_terrain_peering_bit(n, is_open ? -1 : cloud); };
        side(CellNeighbor::RIGHT_SIDE, open & (RIGHT | ALL));
        side(CellNeighbor::LEFT_SIDE, open & (LEFT | ALL));
        side(CellNeighbor::TOP_SIDE, open & ALL);
        side(CellNeighbor::BOTTOM_SIDE, open & ALL);
    }
    Ref<TileSetAtlasSource> source;
    Ref<TileSet> set;
    int terrain_set = -1, cloud = -1, source_id = -1;
    TileMapLayer layer;
};

TEST_F(TerrainPaintTest, EachCellTakesTheTileThatMeetsItsNeighbours) {
    EXPECT_EQ(layer.set_cells_terrain_connect({{0, 0}, {1, 0}, {2, 0}}, terrain_set, cloud), 3);
    EXPECT_EQ(layer.get_cell_atlas_coords({0, 0}), Vector2i(2, 0)); // open to the left
    EXPECT_EQ(layer.get_cell_atlas_coords({1, 0}), Vector2i(0, 0)); // full
    EXPECT_EQ(layer.get_cell_atlas_coords({2, 0}), Vector2i(1, 0)); // open to the right
    EXPECT_EQ(layer.get_cell_source_id({1, 0}), source_id);
    // Painting beside the row makes its old end connect.
    EXPECT_EQ(layer.set_cells_terrain_connect({{3, 0}}, terrain_set, cloud), 1);
    EXPECT_EQ(layer.get_cell_atlas_coords({2, 0}), Vector2i(0, 0));
    EXPECT_EQ(layer.get_cell_atlas_coords({3, 0}), Vector2i(1, 0));
    // Counting empty sides too, a lone cell takes the tile open all round.
    EXPECT_EQ(layer.set_cells_terrain_connect({{0, 5}}, terrain_set, cloud, false), 1);
    EXPECT_EQ(layer.get_cell_atlas_coords({0, 5}), Vector2i(3, 0));
}

TEST_F(TerrainPaintTest, NothingIsPaintedWithoutFittingTiles) {
    struct Case {
        const char* name;
        int set, terrain;
    };
    const int other_terrain = set->add_terrain(terrain_set); // a terrain no tile has
    const Case cases[] = {{"unknown terrain set", 3, 0},
                          {"negative terrain set", -1, 0},
                          {"unknown terrain", terrain_set, 9},
                          {"terrain without tiles", terrain_set, other_terrain}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layer.set_cells_terrain_connect({{0, 0}, {1, 0}}, c.set, c.terrain), 0);
        EXPECT_EQ(layer.get_used_cell_count(), 0);
    }
    TileMapLayer bare; // no tile set at all
    EXPECT_EQ(bare.set_cells_terrain_connect({{0, 0}}, 0, 0), 0);
    EXPECT_EQ(set->add_terrain(7), -1);
    EXPECT_EQ(set->get_terrains_count(terrain_set), 2);
}

} // namespace
