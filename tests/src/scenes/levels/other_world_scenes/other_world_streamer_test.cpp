// The other world: its tile rules and tile sets, the decoration node, the land and lava rules and the
// streamer's life cycle behind the world contract.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/physics/collision_object_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_deco.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_terrain_rules.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"
#include "tests/support/packaged_folder_gone.hpp"

namespace {
using Rules = OtherWorldTerrainRules;
using Factory = OtherWorldTilesetFactory;

// Builds a small scene of tile layers, a player and a streamer, and checks the endless terrain
// both through its pure rules and through the chunks that get painted. A test sets the streamer's
// fields first, then calls begin, then moves the player and steps the tree, which loads and drops
// chunks round the player. Results are read from the layers, from the recorded load signals or
// from a hash of the whole loaded window. The tile rule, tile set and decoration tests need no
// streamer and call their classes directly.
struct World {
    SceneTree tree;
    Node2D* root = nullptr;
    TileMapLayer *ground = nullptr, *lava = nullptr, *deco = nullptr, *nav = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    InfiniteOtherWorldStreamer* streamer = nullptr;
    std::vector<Vector2i> signalled;

    // Leaves begin to the test, so thresholds and radii can still be changed. The load signal is
    // connected here, ahead of begin, so that chunks loaded inside begin are recorded too. The
    // handler keeps this object's address, so the object must stay where it was built.
    explicit World(int64_t seed, bool with_lava_layer = true) {
        root = tree.get_root()->make_child<Node2D>();
        ground = root->make_child<TileMapLayer>();
        // Without the layer the pointer stays null, and the fingerprint then writes zeros in its
        // place.
        if (with_lava_layer) lava = root->make_child<TileMapLayer>();
        deco = root->make_child<TileMapLayer>();
        nav = root->make_child<TileMapLayer>();
        ysort = root->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        streamer = root->make_child<InfiniteOtherWorldStreamer>();
        streamer->generation_seed = seed;
        streamer->setup(ground, deco, nav, ysort, player, lava);
        streamer->chunk_loaded.connect([this](Vector2i c) { signalled.push_back(c); });
    }
    // The player jumps straight to the cell. At one chunk a frame, the 40 frames the tests mostly
    // use are more than the 25 a fresh window needs.
    void walk_to(Vector2i cell, int frames) {
        player->set_global_position(streamer->cell_to_global(cell));
        tree.step(frames);
    }
    // Every painted cell of the loaded chunks and every decoration, as one text hash.
    std::string fingerprint() const {
        // A sorted set, so the order in which chunks were loaded has no effect on the hash.
        std::set<std::string> rows;
        std::ostringstream s;
        for (Vector2i c : streamer->get_loaded_chunk_coords()) {
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    // Chunk coordinate times 12 plus the offset: offset (3, 4) in chunk (5, 1) is
                    // cell (63, 16).
                    const Vector2i cell{c.x * 12 + x, c.y * 12 + y};
                    s.str("");
                    s << cell.x << ',' << cell.y << ':' << ground->get_cell_source_id(cell) << '/'
                      << ground->get_cell_atlas_coords(cell).x << (lava ? lava->get_cell_source_id(cell) : 0) << '/'
                      << (lava ? lava->get_cell_atlas_coords(cell).x * 4 + lava->get_cell_atlas_coords(cell).y : 0)
                      << '/' << nav->has_cell(cell);
                    rows.insert(s.str());
                }
            // Props are kept as ids and looked up again; whatever does not turn out to be a
            // decoration is passed over.
            for (ObjectID id : streamer->get_chunk_record(c)->props)
                if (auto* d = dynamic_cast<OtherWorldDeco*>(instance_node(id))) {
                    auto* sprite = dynamic_cast<Sprite2D*>(d->get_node_or_null("Sprite"));
                    s.str("");
                    // The region's corner stands for the picture shown, as x times 1000 plus y: a
                    // corner at (96, 32) gives 96032. A decoration without a sprite gives -1.
                    s << "d" << d->get_global_position().x << ',' << d->get_global_position().y << ':'
                      << (sprite ? sprite->get_region_rect().position.x * 1000 + sprite->get_region_rect().position.y
                                 : -1);
                    rows.insert(s.str());
                }
        }
        // Xor a byte, then multiply, in the manner of FNV-1a. Unsigned overflow wraps by
        // definition, so the result is the same on each platform. A change to the start value, the
        // multiplier or the row format changes the pinned text.
        uint64_t h = 1469598103934665603ull;
        for (const std::string& r : rows)
            for (char ch : r) h = (h ^ uint8_t(ch)) * 1099511628211ull;
        // The number in front counts the distinct rows: 25 chunks of 144 cells give 3600, and the
        // pinned 3601 leaves one row for a decoration.
        return std::to_string(rows.size()) + ":" + std::to_string(h);
    }
};

// The blob rows fit column = mask % 4 and row = mask / 4, after the mask is cut to four bits: 10
// gives (2, 2), and 21 is cut to 5, which gives (1, 1).
TEST(OtherWorldRules, MasksAtlasPositionsAndPuddles) {
    struct Case {
        int mask;
        Vector2i blob;
    } blobs[] = {{0, {0, 0}}, {5, {1, 1}}, {15, {3, 3}}, {21, {1, 1}}, {10, {2, 2}}};
    for (const Case& c : blobs) EXPECT_EQ(Rules::lava_blob_atlas(c.mask), c.blob) << c.mask;
    // The four flags weigh 1, 2, 4 and 8 in argument order, so the second and the fourth make 2 +
    // 8 = 10.
    EXPECT_EQ(Rules::neighbor_mask(false, true, false, true), 10);
    EXPECT_EQ(Rules::neighbor_mask(true, true, true, true), 15);
    EXPECT_EQ(Rules::lava_puddle_atlas(6, 1), Vector2i(2, 7));
    // The second argument wraps round at three: 5 and 2 name the same picture.
    EXPECT_EQ(Rules::lava_puddle_atlas(0, 5), Rules::lava_puddle_atlas(0, 2));
    EXPECT_EQ(Rules::lava_puddle_atlas(9, 0), Vector2i(1, 8));
    EXPECT_EQ(Rules::lava_puddle_atlas(7, 0), Vector2i(0, 6));
    // A negative coordinate must still give a usable frame, not a negative remainder.
    EXPECT_EQ(Rules::lava_frame_for_cell({1, -1}), 2);
    EXPECT_EQ(Rules::land_atlas(3), Rules::LAND_ASH);
    EXPECT_EQ(Rules::wall_atlas(true, false, true, false), Rules::VOID_ROCK);
}

TEST(OtherWorldTiles, PreparingTwiceAddsEachPieceOnceAndKeepsExistingLayers) {
    auto ts = std::make_shared<TileSet>();
    auto rock = std::make_shared<TileSetAtlasSource>();
    // Only the base tile is made here. The alternative checked further down has to come from the
    // call under test.
    rock->create_tile(Rules::VOID_ROCK);
    ts->add_source(rock, Factory::SRC_A5);
    auto props = std::make_shared<TileSetAtlasSource>();
    props->create_tile({0, 2});
    // Gives the prop tile a collision shape of its own, so that its removal can be seen at the
    // end.
    props->get_tile_data({0, 2})->add_collision_polygon(0, {{-8, -8}, {8, -8}, {8, 8}});
    ts->add_source(props, Factory::SRC_B);
    Factory::ensure_runtime_collision(ts);
    // The second call is the point of the test: layers, sources or polygons added without a check
    // would now be there twice.
    Factory::ensure_runtime_collision(ts);
    ASSERT_EQ(ts->get_physics_layers_count(), 2);
    EXPECT_EQ(ts->get_physics_layer_collision_layer(0), Factory::WORLD_COLLISION_LAYER);
    EXPECT_EQ(ts->get_physics_layer_collision_layer(1), Factory::LAVA_COLLISION_LAYER);
    EXPECT_EQ(ts->get_occlusion_layers_count(), 1);
    auto blob = ts->get_source(Factory::SRC_LAVA_BLOB);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->get_tiles_count(), 16);
    // One tile for each of the 16 masks, with its shape on physics layer 1, the lava layer, so
    // lava can be told apart from solid rock on layer 0.
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(blob->get_tile_data(Rules::lava_blob_atlas(m))->get_collision_polygons_count(1), 1) << m;
    for (int alt : {0, Rules::VOID_ALT}) {
        const TileData* d = rock->get_tile_data(Rules::VOID_ROCK, alt);
        ASSERT_NE(d, nullptr) << alt;
        EXPECT_EQ(d->get_collision_polygons_count(0), 1) << alt;
        EXPECT_EQ(d->get_occluder(0).size(), 4u) << alt;
    }
    EXPECT_EQ(rock->get_tile_data(Rules::VOID_ROCK, Rules::VOID_ALT)->get_modulate().r, Factory::VOID_DARK_MODULATE.r);
    // The prop's polygon is gone: decorations must not block movement through the tile set.
    EXPECT_EQ(props->get_tile_data({0, 2})->get_collision_polygons_count(0), 0);

    // A set that already has its two physics layers keeps their bits.
    auto own = std::make_shared<TileSet>();
    // Layer bits first, then mask. The values differ from the factory's own, so an overwrite would
    // show.
    own->add_physics_layer(1, 2);
    own->add_physics_layer(8, 9);
    Factory::ensure_runtime_collision(own);
    EXPECT_EQ(own->get_physics_layers_count(), 2);
    EXPECT_EQ(own->get_physics_layer_collision_layer(1), 8u);
    EXPECT_EQ(own->get_physics_layer_collision_mask(0), 2u);
}

TEST(OtherWorldTiles, PackagedSetsHoldTheSixSourcesAndAWalkableCell) {
    Ref<TileSet> ground = Factory::build_ground_tileset();
    for (int id = 0; id <= 5; ++id) EXPECT_TRUE(ground->has_source(id)) << id;
    EXPECT_TRUE(ground->get_source(Factory::SRC_A2)->has_tile(Rules::LAND_ASH));
    // Both builders hand out the same object, so a change made through one is seen through the
    // other.
    EXPECT_EQ(Factory::build_deco_tileset(), ground);
    Ref<TileSet> nav = Factory::build_navigation_tileset();
    ASSERT_TRUE(nav->has_source(0));
    // A four-cornered navigation polygon on the tile is what makes a painted cell walkable.
    EXPECT_EQ(nav->get_source(0)->get_tile_data({0, 0})->get_navigation_polygon(0).size(), 4u);
}

TEST(OtherWorldTiles, ASetThatFailedToReadIsReadAgainWholeOnTheNextAsk) {
    LogCapture quiet;
    PackagedFolderGone gone;
    // This reference is held to the end of the test, so the later comparison is with a living
    // object and not with an address that was used again.
    Ref<TileSet> failed = Factory::build_ground_tileset();
    // A failed read still gives a set that can be asked questions, just without its sources.
    EXPECT_FALSE(failed->has_source(Factory::SRC_A2)) << "nothing to read from an empty folder";
    EXPECT_TRUE(quiet.contains(LogLevel::WARNING, Factory::GROUND_TILESET));
    gone.back();
    // The data is back: the same ask gets the whole set, and from then on the one kept set.
    Ref<TileSet> ground = Factory::build_ground_tileset();
    // The failed set must not have been kept, or the world would stay empty after the data
    // returned.
    ASSERT_NE(ground, failed);
    for (int id = 0; id <= 5; ++id) EXPECT_TRUE(ground->has_source(id)) << id;
    EXPECT_TRUE(ground->get_source(Factory::SRC_A2)->has_tile(Rules::LAND_ASH));
    EXPECT_FALSE(ground->has_missing_texture());
    EXPECT_EQ(Factory::build_ground_tileset(), ground);
    EXPECT_EQ(Factory::build_deco_tileset(), ground);
    Ref<TileSet> nav = Factory::build_navigation_tileset();
    ASSERT_TRUE(nav->has_source(0));
    EXPECT_EQ(Factory::build_navigation_tileset(), nav);
}

TEST(OtherWorldDeco, ShowsItsRegionFromTheBottomCentreAndNeverCollides) {
    SceneTree tree;
    auto* deco = tree.get_root()->make_child<OtherWorldDeco>();
    deco->setup(Factory::get_b_sheet(), Rect2(Vector2(96, 32), Vector2(32, 32)), {4, 5}, true, false);
    auto* sprite = dynamic_cast<Sprite2D*>(deco->get_node_or_null("Sprite"));
    ASSERT_NE(sprite, nullptr);
    // The region is 32 x 32. Half the width to the left and the full height up puts the node's
    // position at the middle of the picture's bottom edge.
    EXPECT_EQ(sprite->get_offset(), Vector2(-16, -32));
    EXPECT_FALSE(sprite->is_centered());
    auto* body = dynamic_cast<CollisionObject2D*>(deco->get_node_or_null("Body"));
    ASSERT_NE(body, nullptr);
    // The body node exists, but on no collision layer, so nothing can run into it.
    EXPECT_EQ(body->get_collision_layer(), 0u);
    EXPECT_TRUE(deco->is_in_group(OtherWorldDeco::PROP_GROUP));
    EXPECT_EQ(deco->get_meta(OtherWorldDeco::NAV_CELL_META).as_vector2i(), Vector2i(4, 5));
}

TEST(OtherWorldLand, SafeCentreAndTheNeighbourVote) {
    World w(9001);
    // No frame is stepped, so no chunk is loaded. The land rules answer from the seed and the
    // settings alone.
    w.streamer->begin();
    int flipped_to_void = 0, flipped_to_land = 0;
    for (int y = -60; y <= 60; ++y)
        for (int x = -60; x <= 60; ++x) {
            const Vector2i c{x, y};
            // Inside 14 tiles the centre is land whatever the noise says, so the vote is not
            // looked at there.
            if (w.streamer->distance_from_center(c) < 14.0) {
                ASSERT_TRUE(w.streamer->_is_land(c)) << x << "," << y;
                continue;
            }
            // Counts raw land among the four side neighbours. Reading the raw values, not the
            // voted ones, keeps the result free of the order in which cells are asked.
            const int around = int(w.streamer->_is_raw_land({x, y - 1})) + int(w.streamer->_is_raw_land({x + 1, y})) +
                               int(w.streamer->_is_raw_land({x, y + 1})) + int(w.streamer->_is_raw_land({x - 1, y}));
            const bool raw = w.streamer->_is_raw_land(c);
            // Land with at most one land neighbour turns to void; void with at least three turns
            // to land. Two neighbours flip neither kind.
            if (raw && around <= 1) {
                EXPECT_FALSE(w.streamer->_is_land(c)) << x << "," << y;
                ++flipped_to_void;
            }
            if (!raw && around >= 3) {
                EXPECT_TRUE(w.streamer->_is_land(c)) << x << "," << y;
                ++flipped_to_land;
            }
        }
    // Guards against an empty test: at least one cell must have been changed by the vote.
    EXPECT_GT(flipped_to_void + flipped_to_land, 0);
}

TEST(OtherWorldLand, CampLandTestsByClearanceCornersAndUnloadedChunks) {
    World w(4242);
    // Loads the whole window inside begin, so the navigation cells the camp test relies on are
    // already painted.
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    // Round the centre all is land and loaded.
    EXPECT_TRUE(w.streamer->is_land_for_camp({0, 0}, 0));
    EXPECT_TRUE(w.streamer->is_land_for_camp({0, 0}, 2));
    EXPECT_FALSE(w.streamer->is_land_for_camp({200, 200}, 0)) << "a chunk that is not loaded";
    // Table over the loaded window: clearance 0 needs the cell alone; 2 the 5 x 5 square of land.
    int checked = 0, corners = 0, opposite = 0;
    // The loaded chunks -2 to 2 cover cells -24 to 35. Rows and columns -30 to -25 lie outside,
    // have no navigation cell, and so must be refused by both clearances.
    for (int y = -30; y < 30; ++y)
        for (int x = -30; x < 30; ++x) {
            const Vector2i c{x, y};
            const bool land = w.streamer->_is_land(c);
            const bool lava = w.streamer->is_lava_cell(c);
            EXPECT_EQ(w.streamer->is_land_for_camp(c, 0), land && !lava && w.nav->has_cell(c));
            EXPECT_EQ(w.streamer->is_land_for_camp(c, 2),
                      land && !lava && w.nav->has_cell(c) && w.streamer->_is_away_from_void(c, 2));
            // These four are true where the neighbour is void, not where it is land.
            const bool n = !w.streamer->_is_land({x, y - 1}), e = !w.streamer->_is_land({x + 1, y});
            const bool s = !w.streamer->_is_land({x, y + 1}), wv = !w.streamer->_is_land({x - 1, y});
            // A corner needs void on two sides that touch, here north and east.
            if (land && !lava && n && e) {
                EXPECT_TRUE(w.streamer->is_land_void_corner(c));
                ++corners;
            }
            if (land && !lava && n && s && !e && !wv) {
                EXPECT_FALSE(w.streamer->is_land_void_corner(c)) << "opposite voids are no corner";
                ++opposite;
            }
            ++checked;
        }
    EXPECT_EQ(checked, 3600);
    EXPECT_GT(corners, 0);
}

TEST(OtherWorldStreamer, AForcedBeginLoadsTheWindowAndSignalsBeforeItReturns) {
    World w(77);
    w.streamer->stream_chunks_over_frames = false;
    // Starts the player far off, to show that begin brings it back to cell (0, 0).
    w.player->set_global_position({5000, 5000});
    w.streamer->begin();
    // No frame has been stepped yet, so these signals were sent during begin itself.
    EXPECT_EQ(w.signalled.size(), 25u);
    EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 25u);
    EXPECT_EQ(w.streamer->global_to_cell(w.player->get_global_position()), Vector2i(0, 0));
    // 25 chunks of 144 cells: void cells are painted on the ground layer as well as land.
    EXPECT_EQ(w.ground->get_used_cell_count(), 25 * 12 * 12);
    EXPECT_TRUE(w.streamer->is_in_group(InfiniteOtherWorldStreamer::NAV_STREAMER_GROUP));
}

TEST(OtherWorldStreamer, StreamsOneChunkAFrameNearestFirst) {
    World w(77);
    w.streamer->begin();
    EXPECT_TRUE(w.signalled.empty());
    w.tree.step(1);
    ASSERT_EQ(w.signalled.size(), 1u);
    EXPECT_EQ(w.signalled[0], Vector2i(0, 0));
    w.tree.step(8);
    ASSERT_EQ(w.signalled.size(), 9u);
    // After the centre chunk come the eight that touch it, in any order: none may lie more than
    // one chunk away on either axis.
    for (size_t i = 1; i < 9; ++i) EXPECT_LE(std::max(std::abs(w.signalled[i].x), std::abs(w.signalled[i].y)), 1) << i;
    // 1 + 8 + 20 = 29 frames, more than the 25 chunks need.
    w.tree.step(20);
    EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 25u);
}

TEST(OtherWorldStreamer, OneSeedOneWorldWhateverTheLoadOrder) {
    World a(31337);
    a.streamer->begin();
    a.walk_to({60, 20}, 40);
    const std::string first = a.fingerprint();
    // Out of reach and back: the same tiles and decorations.
    a.walk_to({200, 20}, 40);
    // Cell x = 200 is in chunk 16, whose window covers 14 to 18, while x = 60 is in chunk 5 with 3
    // to 7. Nothing stays loaded between the two, so the whole window is built anew.
    a.walk_to({60, 20}, 40);
    EXPECT_EQ(a.fingerprint(), first);
    // Coming in from the other side.
    World b(31337);
    b.streamer->begin();
    // Chunk row -8 has the window -10 to -6, which does not touch rows -1 to 3 of the final place.
    b.walk_to({60, -90}, 40);
    b.walk_to({60, 20}, 40);
    EXPECT_EQ(b.fingerprint(), first);
    // Pinned: a change of any rule behind the world shows here.
    EXPECT_EQ(first, "3601:7325456520551173528");
    World c(31338);
    c.streamer->begin();
    // A seed one higher, at the same place, must already give another world.
    c.walk_to({60, 20}, 40);
    EXPECT_NE(c.fingerprint(), first);
}

TEST(OtherWorldStreamer, RadiusSettingsAreHeldToTheirRange) {
    struct Case {
        int radius;
        size_t chunks;
    } cases[] = {{0, 1}, {1, 9}, {-3, 1}, {99, 289}};
    // A radius r loads (2r + 1) x (2r + 1) chunks. A radius of -3 is raised to 0, and 99 is cut to
    // 8, which gives 17 x 17 = 289.
    for (const Case& c : cases) {
        World w(5);
        w.streamer->load_radius_chunks = c.radius;
        w.streamer->stream_chunks_over_frames = false;
        w.streamer->begin();
        EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), c.chunks) << c.radius;
    }
    World w(5);
    // Values that are not finite would spoil each comparison they enter, so the defaults are used
    // instead.
    w.streamer->land_threshold = std::nan("");
    w.streamer->safe_radius_tiles = INFINITY;
    EXPECT_EQ(w.streamer->used_land_threshold(), -0.25);
    EXPECT_EQ(w.streamer->used_safe_radius(), 14.0);
    // The sum has to wrap: one step past the largest value is the smallest, and ten more remain.
    // Plain signed overflow would be undefined in C++.
    EXPECT_EQ(WorldSettings::seed_plus_salt(INT64_MAX, 11), INT64_MIN + 10);
}

TEST(OtherWorldStreamer, ShutdownOnceResetEmptiesAndBeginWorksAgain) {
    World w(12);
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    ASSERT_FALSE(w.streamer->get_loaded_chunk_coords().empty());
    w.streamer->shutdown();
    EXPECT_TRUE(w.streamer->get_loaded_chunk_coords().empty());
    EXPECT_EQ(w.ground->get_used_cell_count(), 0);
    EXPECT_TRUE(w.tree.get_nodes_in_group(OtherWorldDeco::PROP_GROUP).empty());
    EXPECT_FALSE(w.streamer->is_in_group(InfiniteOtherWorldStreamer::NAV_STREAMER_GROUP));
    // A second shutdown has to be harmless, and begin must still work after it.
    w.streamer->shutdown();
    EXPECT_TRUE(w.streamer->is_shut_down());
    w.streamer->begin();
    EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 25u);
    // Walking three chunks east drops the west columns at once and loads the player's own chunk first,
    // last in the load order.
    w.walk_to({12 * 3, 0}, 1);
    // Columns -2 to 0 are gone, 1 and 2 stay, and the single frame adds the chunk under the
    // player.
    const std::vector<Vector2i> order = w.streamer->get_loaded_chunk_coords();
    EXPECT_EQ(order.back(), Vector2i(3, 0));
    for (Vector2i c : order) EXPECT_GE(c.x, 1);
}

// Zero asks for a fresh seed, and a second begin without a shutdown between must pick again.
TEST(OtherWorldStreamer, SeedZeroPicksANewWorldAtEveryBegin) {
    World w(0);
    w.streamer->begin();
    const int64_t first = w.streamer->get_world_seed();
    w.streamer->begin();
    EXPECT_NE(w.streamer->get_world_seed(), first);
    World missing(3);
    // Replaces the constructor's setup with one that has no layers. Begin then does not start, so
    // the world seed stays 0 and the seed 3 is not taken.
    missing.streamer->setup(nullptr, nullptr, nullptr, missing.ysort, missing.player);
    missing.streamer->begin();
    EXPECT_EQ(missing.streamer->get_world_seed(), 0);
}

TEST(OtherWorldLava, PoolsKeepAwayFromCentreAndVoidAndLeaveNoSmallFragments) {
    // All land beyond the centre: pools are pure ellipses, so every lava cell may host lava.
    World w(2024);
    w.streamer->land_threshold = -1.0;
    w.streamer->lava_threshold = -0.2;
    // Radius 4 gives 81 chunks, a wide area in which to find pools.
    w.streamer->load_radius_chunks = 4;
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    int lava = 0;
    for (Vector2i c : w.streamer->get_loaded_chunk_coords())
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const Vector2i cell{c.x * 12 + x, c.y * 12 + y};
                if (!w.streamer->is_lava_cell(cell)) continue;
                ++lava;
                // 1.15 times the safe radius of 14 is 16.1 tiles, a margin outside the safe
                // centre.
                EXPECT_GE(w.streamer->distance_from_center(cell), 1.15 * 14.0) << cell.x << "," << cell.y;
                // Lava is cut out of the navigation, so paths cannot lead through it.
                EXPECT_FALSE(w.nav->has_cell(cell));
            }
    EXPECT_GT(lava, 0);
    // Each chunk's own map: no group of fewer than six cells.
    for (Vector2i c : w.streamer->get_loaded_chunk_coords()) {
        std::vector<Vector2i> land;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) land.push_back({c.x * 12 + x, c.y * 12 + y});
        // Passes all 144 cells of the chunk as land, so the map is not limited by missing ground.
        const auto& map = w.streamer->_build_lava_map_for_chunk({c.x * 12, c.y * 12}, land);
        std::set<std::pair<int, int>> seen;
        for (int y = 0; y < map.side; ++y)
            for (int x = 0; x < map.side; ++x) {
                const Vector2i s{map.origin.x + x, map.origin.y + y};
                if (!map.has(s) || seen.count({s.x, s.y})) continue;
                // Flood fill over the four side neighbours. A cell is marked as seen when it is
                // pushed, so it is counted once even if several neighbours reach it.
                std::vector<Vector2i> stack{s};
                int size = 0;
                seen.insert({s.x, s.y});
                while (!stack.empty()) {
                    Vector2i p = stack.back();
                    stack.pop_back();
                    ++size;
                    for (Vector2i n : {Vector2i{p.x + 1, p.y}, Vector2i{p.x - 1, p.y}, Vector2i{p.x, p.y + 1},
                                       Vector2i{p.x, p.y - 1}})
                        if (map.has(n) && seen.insert({n.x, n.y}).second) stack.push_back(n);
                }
                EXPECT_GE(size, InfiniteOtherWorldStreamer::MIN_POOL_CELLS) << c.x << "," << c.y;
            }
    }
}

TEST(OtherWorldLava, AChunkWithoutLandHasNoLavaAndTheRadiusTableHolds) {
    World w(8);
    w.streamer->land_threshold = 1.0; // nothing beyond the centre is land
    w.streamer->begin();
    // An empty land list must give an empty map.
    const auto& map = w.streamer->_build_lava_map_for_chunk({240, 240}, {});
    EXPECT_EQ(map.count(), 0);
    // Radius and shape of a pool centre by its clearance: all land gives the widest pools.
    World open(8);
    open.streamer->land_threshold = -1.0;
    open.streamer->begin();
    for (Vector2i p : {Vector2i{44, 44}, Vector2i{55, -22}, Vector2i{-66, 33}}) {
        const int r = open.streamer->_lava_radius_for_seed(p);
        EXPECT_GE(r, 5) << p.x;
        EXPECT_LE(r, 7) << p.x;
        double rx = 0, ry = 0;
        ASSERT_TRUE(open.streamer->_lava_ellipse_radii(p, r, rx, ry));
        // One half-axis keeps the full radius, so a pool can be squeezed in one direction but not
        // in both.
        EXPECT_TRUE(rx == r || ry == r);
    }
    double rx = 0, ry = 0;
    // Some requests have no ellipse. The result has to be checked before the two radii are used.
    EXPECT_FALSE(open.streamer->_lava_ellipse_radii({0, 0}, 2, rx, ry));
}

} // namespace
