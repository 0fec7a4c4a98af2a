// A tile map's cells are kept in 16 bits a field: every value up to the limit reads back as written, in
// every corner of a chunk and on both sides of the origin; a write beyond it changes nothing and says
// nothing to the layer's listeners.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/tile_map_layer.hpp"

namespace {

struct CellCase {
    Vector2i coords;
    int source;
    Vector2i atlas;
    int alternative;
    int alternative_read; // what the cell answers (a negative alternative is the tile itself)
};

TEST(TileMapCells, ValuesUpToTheLimitReadBackAsWritten) {
    constexpr int M = TileMapLayer::MAX_CELL_VALUE;
    const std::vector<CellCase> cases = {
        {{0, 0}, 0, {0, 0}, 0, 0},      {{15, 15}, M, {M, M}, M, M},          {{-1, -1}, 7, {255, 256}, 300, 300},
        {{-16, 31}, 12, {1, M}, -5, 0}, {{-100000, 100000}, 3, {M, 0}, 1, 1},
    };
    TileMapLayer layer;
    for (const CellCase& c : cases) layer.set_cell(c.coords, c.source, c.atlas, c.alternative);
    EXPECT_EQ(layer.get_used_cell_count(), int(cases.size()));
    for (const CellCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.coords.x << "," << c.coords.y);
        EXPECT_EQ(layer.get_cell_source_id(c.coords), c.source);
        EXPECT_EQ(layer.get_cell_atlas_coords(c.coords), c.atlas);
        EXPECT_EQ(layer.get_cell_alternative_tile(c.coords), c.alternative_read);
    }
    // Written again with the same values, a cell is unchanged: no notice.
    int notices = 0;
    layer.changed.connect([&] { ++notices; });
    for (const CellCase& c : cases) layer.set_cell(c.coords, c.source, c.atlas, c.alternative);
    EXPECT_EQ(notices, 0);
    // One field different is a change.
    layer.set_cell({15, 15}, M, {M, M - 1}, M);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(layer.get_cell_atlas_coords({15, 15}), Vector2i(M, M - 1));
}

TEST(TileMapCells, AWriteBeyondTheLimitChangesNothing) {
    constexpr int M = TileMapLayer::MAX_CELL_VALUE;
    struct Beyond {
        int source;
        Vector2i atlas;
        int alternative;
    };
    const std::vector<Beyond> beyond = {
        {M + 1, {0, 0}, 0}, {0, {M + 1, 0}, 0}, {0, {0, M + 1}, 0}, {0, {0, 0}, M + 1}, {70000, {70000, 70000}, 70000}};
    TileMapLayer layer;
    layer.set_cell({2, 3}, 1, {4, 5}, 6);
    int notices = 0;
    layer.changed.connect([&] { ++notices; });
    for (const Beyond& b : beyond) {
        layer.set_cell({2, 3}, b.source, b.atlas, b.alternative); // over a used cell
        layer.set_cell({9, 9}, b.source, b.atlas, b.alternative); // on an empty one
        layer.set_cells({{{40, -40}, b.source, b.atlas, b.alternative}});
    }
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(layer.get_used_cell_count(), 1);
    EXPECT_EQ(layer.get_cell_source_id({2, 3}), 1);
    EXPECT_EQ(layer.get_cell_atlas_coords({2, 3}), Vector2i(4, 5));
    EXPECT_EQ(layer.get_cell_alternative_tile({2, 3}), 6);
    EXPECT_FALSE(layer.has_cell({9, 9}));
    EXPECT_FALSE(layer.has_cell({40, -40}));
}

} // namespace
