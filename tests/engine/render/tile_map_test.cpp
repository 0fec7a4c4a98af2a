// Tile map layers: cells, conversions, used cells, run-time tile set edits and visible-only drawing.
#include "engine/render/render_test_support.hpp"

#include <algorithm>

#include "engine/scene/camera_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {

class TileMapTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        Image atlas(32, 16, Color(1, 0, 0, 1));
        atlas.fill_rect(Rect2i(16, 0, 16, 16), Color(0, 0, 1, 1));
        source = std::make_shared<TileSetAtlasSource>();
        source->set_texture(Texture2D::create_from_image(atlas));
        source->create_tile({0, 0});
        source->create_tile({1, 0});
        set = std::make_shared<TileSet>();
        source_id = set->add_source(source);
        layer = add<TileMapLayer>(root());
        layer->set_tile_set(set);
    }
    Ref<TileSetAtlasSource> source;
    Ref<TileSet> set;
    int source_id = -1;
    TileMapLayer* layer = nullptr;
};

TEST_F(TileMapTest, CellsConversionsAndUsedCells) {
    layer->set_cell({0, 0}, source_id, {0, 0});
    layer->set_cell({-1, 2}, source_id, {1, 0});
    layer->set_cell({3, 1}, source_id, {1, 0});
    EXPECT_EQ(layer->get_cell_source_id({0, 0}), source_id);
    EXPECT_EQ(layer->get_cell_atlas_coords({-1, 2}), Vector2i(1, 0));
    EXPECT_EQ(layer->get_cell_source_id({5, 5}), -1);
    EXPECT_EQ(layer->get_used_cells(), (std::vector<Vector2i>{{0, 0}, {3, 1}, {-1, 2}}));
    EXPECT_EQ(layer->get_used_cells_by_id(-1, {1, 0}), (std::vector<Vector2i>{{3, 1}, {-1, 2}}));
    EXPECT_EQ(layer->get_used_rect(), Rect2i(-1, 0, 5, 3));
    EXPECT_EQ(layer->local_to_map({-0.5f, 31.9f}), Vector2i(-1, 1));
    EXPECT_EQ(layer->map_to_local({-1, 1}), Vector2(-8, 24));
    layer->erase_cell({0, 0});
    EXPECT_FALSE(layer->has_cell({0, 0}));
    layer->set_cell({3, 1}, -1); // source -1 erases too
    EXPECT_EQ(layer->get_used_cell_count(), 1);
}

// Batch writes: every changed cell is reported once, after the whole write, then one `changed`; writes
// that change nothing are not reported; a rectangle erase over chunk edges (negative cells included)
// takes exactly its cells and drops the chunks it empties.
TEST_F(TileMapTest, BatchWritesAndRectangleErasesReportEachChangedCellAndOneChange) {
    std::vector<Vector2i> reported;
    int changes = 0;
    int cells_at_first_report = -1;
    layer->cell_changed.connect([&](Vector2i c) {
        if (cells_at_first_report < 0) cells_at_first_report = layer->get_used_cell_count();
        reported.push_back(c);
    });
    layer->changed.connect([&] { ++changes; });
    // The batch notice comes first and holds exactly the cells reported one by one after it.
    std::vector<std::vector<Vector2i>> batches;
    size_t reported_at_batch = 0;
    layer->cells_changed.connect([&](std::span<const Vector2i> cells) {
        reported_at_batch = reported.size();
        batches.emplace_back(cells.begin(), cells.end());
    });
    auto one_batch_matches = [&] {
        const bool ok = batches.size() == 1 && batches[0].size() == reported.size() &&
                        std::equal(reported.begin(), reported.end(), batches[0].begin()) && reported_at_batch == 0;
        batches.clear();
        return ok;
    };
    layer->set_cell({0, 0}, source_id, {0, 0});
    EXPECT_TRUE(one_batch_matches());
    reported.clear();
    changes = 0;
    cells_at_first_report = -1;
    std::vector<TileMapLayer::CellWrite> writes;
    for (int y = -17; y < 17; ++y)
        for (int x = -17; x < 17; ++x) writes.push_back({{x, y}, source_id, {(x + y) & 1, 0}, 0});
    writes.push_back({{0, 0}, source_id, {0, 0}, 0}); // the same tile again: no change
    writes.push_back({{40, 40}, -1, {-1, -1}, 0});    // erasing an empty cell: no change
    layer->set_cells(writes);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reported.size(), size_t(34 * 34 - 1)); // (0, 0) already held the first write's tile
    EXPECT_EQ(cells_at_first_report, 34 * 34);       // listeners meet the layer whole
    EXPECT_TRUE(one_batch_matches());
    EXPECT_EQ(layer->get_cell_atlas_coords({-17, -16}), Vector2i(1, 0));
    EXPECT_EQ(layer->get_used_rect(), Rect2i(-17, -17, 34, 34));

    reported.clear();
    changes = 0;
    layer->set_cells({});
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(batches.empty());
    layer->erase_cells_rect(Rect2i(-17, -17, 17, 34)); // the left half, across two chunk columns
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reported.size(), size_t(17 * 34));
    EXPECT_TRUE(one_batch_matches());
    EXPECT_EQ(layer->get_used_cell_count(), 17 * 34);
    EXPECT_FALSE(layer->has_cell({-1, 5}));
    EXPECT_TRUE(layer->has_cell({0, 5}));
    EXPECT_EQ(layer->get_used_rect(), Rect2i(0, -17, 17, 34));
    layer->erase_cells_rect(Rect2i(0, -17, 17, 34));
    EXPECT_EQ(layer->get_used_cell_count(), 0);
    EXPECT_TRUE(layer->get_used_cells().empty());
    changes = 0;
    layer->erase_cells_rect(Rect2i(0, 0, 5, 5)); // nothing left to erase
    EXPECT_EQ(changes, 0);
}

TEST_F(TileMapTest, DrawsTilesAndFollowsTileSetEdits) {
    layer->set_cell({0, 0}, source_id, {0, 0});
    layer->set_cell({1, 0}, source_id, {1, 0});
    Image out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(8, 8), Color(1, 0, 0, 1)));
    EXPECT_TRUE(ColorNear(out.get_pixel(24, 8), Color(0, 0, 1, 1)));
    // An alternative with a tint, made at run time.
    int alt = source->create_alternative_tile({0, 0});
    ASSERT_GT(alt, 0);
    source->get_tile_data({0, 0}, alt)->set_modulate(Color(0.5f, 1, 1, 1));
    layer->set_cell({0, 0}, source_id, {0, 0}, alt);
    out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(8, 8), Color(0.5f, 0, 0, 1)));
    // Editing the tile data of a placed tile redraws it.
    source->get_tile_data({1, 0})->set_modulate(Color(0, 0, 0.5f, 1));
    out = render();
    EXPECT_TRUE(ColorNear(out.get_pixel(24, 8), Color(0, 0, 0.5f, 1)));
}

TEST_F(TileMapTest, OnlyChunksInViewAreDrawn) {
    // A 200x200 cell map (3200 px square) with the camera in one corner.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) layer->set_cell({x, y}, source_id, {(x + y) % 2, 0});
    auto* cam = add<Camera2D>(root());
    cam->set_position({240, 135});
    CanvasRenderer r;
    DrawList list;
    r.build(root(), list);
    EXPECT_GT(layer->get_drawn_cell_count(), 30 * 17);
    EXPECT_LT(layer->get_drawn_cell_count(), 4 * 16 * 16 * 4);
    cam->set_position({100000, 100000});
    r.build(root(), list);
    EXPECT_EQ(layer->get_drawn_cell_count(), 0);
}

} // namespace
