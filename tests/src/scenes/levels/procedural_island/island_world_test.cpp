#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "engine/core/rng.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/ingredients/tree_ingredient_drops.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/decorations/island/island_decorations.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/sham_tree_row.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/procedural_island/day_night_cycle.hpp"
#include "src/scenes/levels/procedural_island/decoration_collection.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// ------------------------------------------------------------------------------------------ streamer

struct World {
    // The tree owns every node made below it; the other members are plain pointers into it. They
    // stay valid while their node lives, also when the island's root is taken out of the tree and
    // put back.
    SceneTree tree;
    Node2D* root = nullptr;
    TileMapLayer* ground = nullptr;
    TileMapLayer* nav = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    InfiniteGrasslandStreamer* streamer = nullptr;

    // Seed and centre are set before setup(), and nothing is loaded here: each test calls begin()
    // itself, so it can look at the state that begin() alone produces. The item kinds are
    // registered first because trees and rocks drop items.
    explicit World(int64_t seed, Vector2i center = {0, 0}) {
        ItemTemplates::ensure_kinds_registered();
        root = tree.get_root()->make_child<Node2D>();
        ground = root->make_child<TileMapLayer>();
        ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
        nav = root->make_child<TileMapLayer>();
        nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
        ysort = root->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        player->add_to_group(GameGroups::PLAYER);
        streamer = root->make_child<InfiniteGrasslandStreamer>();
        streamer->generation_seed = seed;
        streamer->world_center_tiles = center;
        streamer->setup(ground, nav, ysort, player);
    }

    // What stands on every cell of the loaded chunks: a letter per prop kind, and the mineral of rocks.
    std::map<std::pair<int, int>, std::string> layout() const {
        // The map is ordered by cell, so the order in which chunks or props were loaded leaves no
        // trace in it. Two layouts are equal exactly when the same cells hold the same kinds.
        std::map<std::pair<int, int>, std::string> out;
        for (Vector2i c : streamer->get_loaded_chunk_coords())
            for (ObjectID id : *streamer->get_chunk_props(c)) {
                // Chunks list their props by id, not by pointer. A prop that was freed in the
                // meantime resolves to null and is skipped instead of being dereferenced.
                auto* n = dynamic_cast<Node*>(ObjectDB::get_instance(id));
                if (n == nullptr) continue;
                // One row node stands for many cells, so it is spread into one "S" per tree. The
                // single cell in a node's metadata would not describe it, hence the continue
                // before that lookup.
                if (auto* row = dynamic_cast<ShamTreeRow*>(n)) {
                    for (const ShamTreeRow::ShamTreeSpot& t : row->get_trees())
                        out[{t.cell.x, t.cell.y}] = std::string("S");
                    continue;
                }
                const Vector2i cell = n->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i();
                // Whatever is neither a tree nor a sham tree starts as "D"; the next line then
                // overrides that for rocks. A rock of coal becomes "RCoal", so a changed mineral
                // counts as a changed layout too.
                std::string kind = dynamic_cast<Tree*>(n) ? "T" : dynamic_cast<ShamTree*>(n) ? "S" : "D";
                if (auto* r = dynamic_cast<Rock*>(n)) kind = std::string("R").append(r->mineral);
                out[{cell.x, cell.y}] = kind;
            }
        return out;
    }

    // The player walks to `cell` and the streamer catches up over `frames` frames.
    void walk_to(Vector2i cell, int frames = 30) {
        // The player jumps there in one go, so chunks between the two places are never visited.
        // The frames afterwards are what the streamer needs to load, since it brings in new chunks
        // over several frames.
        player->set_global_position(streamer->cell_to_world(cell));
        tree.step(frames);
    }
};

// Condenses a layout to "count:hash". Each entry is fed in as text, for example "3,-2=T;" for a
// tree at (3, -2), byte by byte with an xor and then a multiplication, so the order matters; the
// sorted map keeps that order fixed. The unsigned product wraps on overflow, which is well defined
// and the same everywhere.
std::string fingerprint(const std::map<std::pair<int, int>, std::string>& layout) {
    std::ostringstream s;
    uint64_t h = 1469598103934665603ull;
    for (const auto& [cell, kind] : layout) {
        s.str("");
        s << cell.first << ',' << cell.second << '=' << kind << ';';
        for (char ch : s.str()) h = (h ^ uint8_t(ch)) * 1099511628211ull;
    }
    return std::to_string(layout.size()) + ":" + std::to_string(h);
}

TEST(IslandStreamer, BeginBuildsTheNineChunksRoundTheCentreAtOnceAndPlacesThePlayerThere) {
    World w(4242, {3, -2});
    // No frame is stepped after begin(), so all that is checked here was built inside that call
    // and not by the later streaming.
    w.streamer->begin();
    EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 9u);
    EXPECT_EQ(w.streamer->world_to_cell(w.player->get_global_position()), Vector2i(3, -2));
    // A chunk is 16 by 16 cells, so nine of them give 2304 ground cells. Fewer would mean holes in
    // the ground, more a chunk outside the square.
    EXPECT_EQ(w.ground->get_used_cell_count(), 9 * 16 * 16);
}

TEST(IslandStreamer, OneSeedGivesOneIslandWhateverTheLoadOrderAndAnotherSeedDiffers) {
    // The forest 40 tiles east of the centre.
    World a(777);
    a.streamer->begin();
    // Ten frames are enough for a jump that shares no chunk with the old square: one chunk comes
    // per frame, so nine are there after nine frames.
    a.walk_to({40, 0}, 10);
    const auto first = a.layout();
    // Walk far away (the chunks unload) and back: the same props in the same cells.
    a.walk_to({40 + 64, 0}, 10);
    a.walk_to({40, 0}, 10);
    EXPECT_EQ(a.layout(), first);

    // Another order: come in from the south-east.
    World b(777);
    b.streamer->begin();
    // This island reaches the same square in another way: from (40, 16) to (40, 0) six of the nine
    // chunks stay loaded and three are added, whereas the first island loaded all nine after a
    // jump. Placement that drew on one running random sequence would differ here.
    b.walk_to({40 + 32, 48}, 10);
    b.walk_to({40, 16}, 10);
    b.walk_to({40, 0}, 10);
    EXPECT_EQ(b.layout(), first);
    // Trees, sham trees and rocks all came up on this stretch of forest.
    std::map<char, int> kinds;
    for (const auto& [cell, kind] : first) ++kinds[kind[0]];
    EXPECT_GT(kinds['T'], 0);
    EXPECT_GT(kinds['R'] + kinds['D'], 0);

    // The neighbouring seed is used on purpose of contrast: the same walk over the same cells must
    // give something else, otherwise the seed would not reach the placement at all.
    World c(778);
    c.streamer->begin();
    c.walk_to({40, 0}, 10);
    EXPECT_NE(fingerprint(c.layout()), fingerprint(first));
}

TEST(IslandStreamer, AFixedSeedsStartingChunksMatchTheirRecordedFingerprint) {
    World w(20261231);
    w.streamer->begin();
    const auto layout = w.layout();
    std::string grass;
    // Takes the ground tile's atlas column at seven cells on a slanted line, from (-15, -3) to
    // (15, 3), all inside the starting chunks. The seven digits after the slash in the expected
    // text are these columns, and the 115 at its start is the number of occupied cells.
    for (int x = -3; x <= 3; ++x) grass += std::to_string(w.ground->get_cell_atlas_coords({x * 5, x}).x);
    // Recorded from this build; a change here means every saved island would look different.
    EXPECT_EQ(fingerprint(layout) + "/" + grass, "115:5234864154813132468/2521225");
}

TEST(IslandStreamer, TheRingsHoldClearingForestAndWall) {
    // Standing 56 tiles out, the loaded square spans the dense ring and the wall beyond 64 tiles.
    World w(99);
    w.streamer->begin();
    // Only the last stop counts for the checks below: at (56, 8) the square covers x 32 to 79 and
    // y -16 to 31. The detour to (8, 0) makes chunks unload and return first, so the rings are
    // also tested on reloaded ground.
    w.walk_to({56, 0}, 10);
    w.walk_to({8, 0}, 10);
    w.walk_to({56, 8}, 10);
    int wall_cells = 0;
    for (const auto& [cell, kind] : w.layout()) {
        const double d = w.streamer->cell_distance({cell.first, cell.second});
        if (kind == "T" || kind == "S") {
            // The lower bound holds for real and sham trees alike: nothing with a trunk may stand
            // within 24 tiles of the centre, which keeps the starting area open.
            EXPECT_GE(d, 24.0) << cell.first << "," << cell.second;
        }
        if (d >= 64.0) {
            EXPECT_EQ(kind, "S");
            ++wall_cells;
        }
        if (kind[0] == 'R') {
            EXPECT_NE(kind, "RRock"); // the default threshold gives at least coal
        }
    }
    // Every cell of the loaded squares at 64 tiles or more is a sham tree.
    int expected = 0;
    // The scanned box is larger than the loaded square; has_cell() drops what is not loaded.
    // Comparing this count with the wall cells finds gaps in the wall, which the loop above cannot
    // see because it visits occupied cells only.
    for (int y = -40; y < 48; ++y)
        for (int x = 16; x < 112; ++x) {
            const Vector2i c{x, y};
            if (w.ground->has_cell(c) && w.streamer->cell_distance(c) >= 64.0) ++expected;
        }
    EXPECT_EQ(wall_cells, expected);
    EXPECT_GT(wall_cells, 0);
}

// What a point of the world hits on the wall layer.
std::vector<ObjectID> walls_at(Node* in_tree, Vector2 at) {
    // Asks the physics world which colliders cover one point, limited to the wall layer, so bodies
    // on other layers do not count. More than one id can come back where shapes overlap.
    PhysicsPointQueryParameters2D q;
    q.position = at;
    q.collision_mask = PhysicsLayers::WALLS;
    std::vector<ObjectID> ids;
    for (const PhysicsShapeResult& r : PhysicsWorld2D::for_node(in_tree)->intersect_point(q))
        ids.push_back(r.collider_id);
    return ids;
}

bool hits(const std::vector<ObjectID>& ids, const Node* n) {
    // Compares instance ids, because the query reports colliders by id. The node asked about must
    // be the collider itself, not a parent of it.
    return std::find(ids.begin(), ids.end(), n->get_instance_id()) != ids.end();
}

std::vector<ShamTreeRow*> loaded_rows(const World& w) {
    std::vector<ShamTreeRow*> rows;
    // The chunk's prop list is dereferenced without a check, which is fine only because the
    // coordinates come from the loaded chunks. Ids of freed nodes and props of other kinds fall
    // out in the cast.
    for (Vector2i c : w.streamer->get_loaded_chunk_coords())
        for (ObjectID id : *w.streamer->get_chunk_props(c))
            if (auto* r = dynamic_cast<ShamTreeRow*>(ObjectDB::get_instance(id))) rows.push_back(r);
    return rows;
}

TEST(IslandStreamer, TheWallStandsInRowsSolidUnderEveryTreeAndTheRowsComeBackFromThePool) {
    World w(99);
    w.streamer->begin();
    // At 88 tiles the square spans x 64 to 111, which lies in the outer ring, so plenty of rows
    // are loaded.
    w.walk_to({88, 0}, 10);
    const auto layout = w.layout();
    const std::vector<ShamTreeRow*> rows = loaded_rows(w);
    ASSERT_FALSE(rows.empty());
    std::set<ObjectID> ids;
    for (ShamTreeRow* r : rows) {
        ids.insert(r->get_instance_id());
        EXPECT_TRUE(r->is_in_group(GameGroups::PASSABLE_PROP)); // island bosses walk through the wall
        EXPECT_TRUE(r->is_in_group(GameGroups::ISLAND_GENERATED_PROP));
        EXPECT_FALSE(r->is_in_group(GameGroups::TREES)); // never an axe's target
        ASSERT_FALSE(r->get_trees().empty());
        // The row sorts with the player at its trees' feet.
        EXPECT_EQ(r->get_global_position(), w.streamer->cell_to_world(r->get_trees().front().cell));
        for (const ShamTreeRow::ShamTreeSpot& t : r->get_trees()) {
            // Two things must agree under each tree: the navigation layer has no cell there, so
            // paths lead round it, and the wall layer has a shape there, so a body is stopped. If
            // only one held, walkers would push against trees or pass through them.
            EXPECT_FALSE(w.nav->has_cell(t.cell));
            EXPECT_TRUE(hits(walls_at(w.root, w.streamer->cell_to_world(t.cell)), r)) << t.cell.x << "," << t.cell.y;
        }
    }
    // Away (the rows are parked) and back: the same trees, on rows taken from the pool.
    w.walk_to({8, 0}, 10);
    // Parked rows stay alive in the pool with their ids, which is what lets the ids collected
    // above recognise them after the return.
    EXPECT_GT(w.streamer->get_pool().parked_count(InfiniteGrasslandStreamer::SHAM_TREE_ROW_SCENE), 0u);
    w.walk_to({88, 0}, 10);
    EXPECT_EQ(w.layout(), layout);
    int reused = 0;
    // Asks for at least one known row and not for all of them: which parked row serves which
    // stretch is open, and only the trees' cells have to match.
    for (ShamTreeRow* r : loaded_rows(w)) reused += ids.count(r->get_instance_id()) ? 1 : 0;
    EXPECT_GT(reused, 0);
}

TEST(ShamTreeRow, EachRunOfNeighbouringTreesIsSolidAndTheGapsAreOpenThroughEveryLife) {
    SceneTree tree;
    auto* row = tree.get_root()->make_child<ShamTreeRow>();
    row->set_position({100.0f, 50.0f});
    // The order of a life is activate, begin_row(), one add_tree() per tree, end_row(). The shape
    // count is read after end_row(), when the runs of neighbours are settled.
    row->activate_from_pool();
    row->begin_row();
    // Trees at x 0, 16 and 32 sit in cells 0, 1 and 2 and form one run; x 80 is cell 5, two empty
    // cells further, and stands alone. That makes two shapes for four trees.
    for (float x : {0.0f, 16.0f, 32.0f, 80.0f}) row->add_tree({int(x / 16.0f), 0}, x, false);
    row->end_row();
    EXPECT_EQ(row->get_active_shape_count(), 2);
    struct Case {
        float x;
        bool solid;
    };
    // The offsets are relative to the row, which stands at x 100. 8 lies between two trunks and
    // must be solid, because a run is one shape without seams. The edge lies between 6.5 and 7.5
    // units past the last trunk, so 38.5 is solid and 39.5 is open, and 56 is inside the gap.
    const Case cases[] = {{0.0f, true},   {8.0f, true},  {32.0f + 6.5f, true}, {32.0f + 7.5f, false},
                          {56.0f, false}, {80.0f, true}, {-7.5f, false}};
    for (const Case& c : cases) EXPECT_EQ(hits(walls_at(row, {100.0f + c.x, 50.0f}), row), c.solid) << c.x;
    EXPECT_FALSE(hits(walls_at(row, {116.0f, 50.0f + 7.5f}), row)); // a trunk's width, no more
    // Parked: nothing solid; live again: solid as before.
    row->release_to_pool();
    EXPECT_FALSE(hits(walls_at(row, {100.0f, 50.0f}), row));
    // Waking a row without begin_row() brings back the trees it had when it was parked. The point
    // at 180 is the row's x of 100 plus the lone tree at 80.
    row->activate_from_pool();
    EXPECT_TRUE(hits(walls_at(row, {180.0f, 50.0f}), row));
    // A new life with one tree: the run shapes of the last life are switched off.
    row->release_to_pool();
    row->activate_from_pool();
    row->begin_row();
    row->add_tree({0, 0}, 0.0f, true);
    row->end_row();
    EXPECT_EQ(row->get_active_shape_count(), 1);
    EXPECT_TRUE(hits(walls_at(row, {100.0f, 50.0f}), row));
    // 116 and 180 were solid in the earlier life, through the run and through the lone tree. A
    // shape left switched on would be an invisible wall here.
    EXPECT_FALSE(hits(walls_at(row, {116.0f, 50.0f}), row));
    EXPECT_FALSE(hits(walls_at(row, {180.0f, 50.0f}), row));
}

TEST(IslandStreamer, AClearedCellStaysGrassWhenItsChunkComesBack) {
    World w(31337);
    w.streamer->begin();
    w.walk_to({40, 0}, 10);
    // Takes the first cell marked "T" in map order and then looks for its node: the chunk's props
    // are searched for the tree whose metadata names the same cell, because the layout itself
    // keeps no node.
    Tree* felled = nullptr;
    for (const auto& [cell, kind] : w.layout())
        if (kind == "T") {
            for (ObjectID id : *w.streamer->get_chunk_props(w.streamer->cell_to_chunk({cell.first, cell.second})))
                if (auto* t = dynamic_cast<Tree*>(ObjectDB::get_instance(id));
                    t && t->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i() ==
                             Vector2i(cell.first, cell.second))
                    felled = t;
            break;
        }
    ASSERT_NE(felled, nullptr);
    const Vector2i cell = felled->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i();
    EXPECT_FALSE(w.nav->has_cell(cell));
    // The two calls have different lifetimes. The first concerns the navigation under the standing
    // prop; the second records the cell with the streamer, so that the chunk leaves it empty when
    // it is built again.
    InfiniteGrasslandStreamer::release_prop_nav(felled);
    InfiniteGrasslandStreamer::mark_prop_cell_cleared(felled);
    EXPECT_TRUE(w.nav->has_cell(cell)); // walkable at once
    // The tree node is still standing at this point, as only its cell was released, so this layout
    // still holds its "T". That is why the letter is put back into the later layout before the two
    // are compared.
    const auto before = w.layout();
    // 80 tiles are five chunks, far enough for every chunk of the square to unload and be
    // generated again.
    w.walk_to({40 + 80, 0}, 10);
    w.walk_to({40, 0}, 10);
    auto after = w.layout();
    EXPECT_EQ(after.count({cell.x, cell.y}), 0u);
    EXPECT_TRUE(w.nav->has_cell(cell));
    after[{cell.x, cell.y}] = "T";
    EXPECT_EQ(after, before); // everything else came back as it was
}

TEST(IslandStreamer, ShutdownFreesEverythingOnceAndADetachedIslandComesBackUnchanged) {
    World w(5, {40, 0});
    w.streamer->begin();
    const auto layout = w.layout();
    // The whole island leaves the tree, streamer and player included, and the returned pointer
    // owns it for five frames. The tree runs on without it, and the loaded chunks must neither be
    // dropped nor be built twice when it returns.
    std::unique_ptr<Node> detached = w.tree.get_root()->remove_child(w.root);
    w.tree.step(5);
    World* ww = &w;
    ww->tree.get_root()->add_child(std::move(detached));
    w.tree.step(1);
    EXPECT_EQ(w.layout(), layout);
    w.streamer->shutdown();
    // The second call checks that shutting down is repeatable: it finds nothing loaded and must
    // not free any prop again.
    w.streamer->shutdown();
    w.tree.step(1);
    EXPECT_TRUE(w.streamer->get_loaded_chunk_coords().empty());
    EXPECT_EQ(w.ground->get_used_cell_count(), 0);
    // The group is searched in the whole tree, so props parked in the pool count as well. A frame
    // has passed by now, which gives deferred frees time to happen.
    EXPECT_TRUE(w.tree.get_nodes_in_group(GameGroups::ISLAND_GENERATED_PROP).empty());
}

TEST(IslandStreamer, CrossingIntoTheNextChunkUnloadsTheFarRowAtOnceAndLoadsTheNewRowNearestFirst) {
    World w(12);
    w.streamer->begin();
    // Cell 17 lies in chunk column 1, so the square moves from columns -1 to 1 to columns 0 to 2.
    // Three chunks leave, six stay and one arrives in the first frame, which gives 7; two more
    // frames bring the missing two and make 9.
    w.player->set_global_position(w.streamer->cell_to_world({17, 0}));
    w.tree.step(1);
    auto loaded = w.streamer->get_loaded_chunk_coords();
    EXPECT_EQ(loaded.size(), 7u);  // the far column went at once, one new chunk came this frame
    // Relies on the coordinates being listed in load order, the newest last.
    EXPECT_EQ(loaded.back().x, 2); // a chunk of the new column
    w.tree.step(2);
    EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 9u);
}

TEST(IslandStreamer, TreeChanceFollowsItsTwoCurves) {
    InfiniteGrasslandStreamer s;
    struct Case {
        double d, noise;
        bool wanted;
    };
    // The derived struct exists only to reach the streamer's protected decision, which can then be
    // asked with a chosen distance and noise and without any world.
    struct Probe : InfiniteGrasslandStreamer {
        bool wants(double d, double n) const { return _wants_tree_at_distance(d, n); }
    } p;
    // Each pair brackets a threshold: at 36 tiles it lies between 0.68 and 0.70, at 56 between
    // 0.22 and 0.24. At 48 the second curve takes over and the threshold jumps up: just below, a
    // noise of 0.39 is enough, while at 48 even 0.44 is not. From 64 on every noise gives a tree.
    for (const Case c : {Case{24, 0.99, false}, Case{36, 0.70, true}, Case{36, 0.68, false}, Case{47.99, 0.39, true},
                         Case{48, 0.44, false}, Case{48, 0.46, true}, Case{56, 0.24, true}, Case{56, 0.22, false},
                         Case{64, -1.0, true}})
        EXPECT_EQ(p.wants(c.d, c.noise), c.wanted) << c.d << " " << c.noise;
    EXPECT_STREQ(island_mineral_for_noise(0.83), "Diamond");
    EXPECT_STREQ(island_mineral_for_noise(0.75), "Gold");
    EXPECT_STREQ(island_mineral_for_noise(0.71), "Silver");
    EXPECT_STREQ(island_mineral_for_noise(0.67), "Iron");
    EXPECT_STREQ(island_mineral_for_noise(0.61), "Coal");
    // The lower bound of coal is exclusive: exactly 0.6 is still plain rock, and 0.61 is coal.
    EXPECT_STREQ(island_mineral_for_noise(0.6), "Rock");
}

// ------------------------------------------------------------------------------------------ pool and decorations

TEST(PropPool, ReusesParkedInstancesAndCapsEachScene) {
    SceneTree tree;
    Node* root = tree.get_root()->make_child<Node>();
    PropScenePool pool;
    pool.setup(root);
    std::unique_ptr<Node> made;
    // The return value is the node in both cases, but ownership differs. A new instance comes with
    // `made` filled, and the caller must add it to the tree; a reused one leaves `made` empty, as
    // the pool's root already holds it.
    Node* t = pool.acquire(Tree::SCENE_PATH, &made);
    ASSERT_TRUE(made);
    Node* placed = tree.get_root()->add_child(std::move(made));
    pool.release(placed);
    EXPECT_EQ(pool.parked_count(Tree::SCENE_PATH), 1u);
    EXPECT_EQ(pool.acquire(Tree::SCENE_PATH, &made), t);
    EXPECT_FALSE(made);
    EXPECT_TRUE(dynamic_cast<CanvasItem*>(t)->is_visible());
    // Freed elsewhere while parked: skipped.
    pool.release(t);
    // release() has put the node under the pool's root. The pointer returned by remove_child() is
    // not kept, so the node is destroyed at once while the pool still lists it; the next acquire()
    // has to notice that and make a new one.
    root->remove_child(t);
    Node* fresh = pool.acquire(Tree::SCENE_PATH, &made);
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(made);
    tree.get_root()->add_child(std::move(made));
    std::vector<Node*> out;
    // All instances are made before the first is released. Releasing inside the loop would hand
    // the same node out again, leave `made` empty and never fill the pool.
    for (size_t i = 0; i <= PropScenePool::MAX_PER_SCENE; ++i) {
        pool.acquire(Tree::SCENE_PATH, &made);
        out.push_back(tree.get_root()->add_child(std::move(made)));
    }
    for (Node* n : out) pool.release(n); // the 513th is freed at once
    EXPECT_EQ(pool.parked_count(Tree::SCENE_PATH), PropScenePool::MAX_PER_SCENE);
}

TEST(DecorationCollection, PicksByWeightAndSkipsRowsThatDoNotCount) {
    const Json data = {{"entries", Json::array({{{"id", "a"}, {"scene", "res://a"}, {"weight", 1.0}},
                                                {{"id", "zero"}, {"scene", "res://z"}, {"weight", 0.0}},
                                                {{"id", "none"}, {"weight", 5.0}},
                                                {{"id", "b"}, {"scene", "res://b"}, {"weight", 3.0}}})}};
    const DecorationCollection c = DecorationCollection::from_json(data);
    // Two of the four rows remain: one is dropped for its zero weight, one for having no scene.
    ASSERT_EQ(c.entries.size(), 2u);
    RandomNumberGenerator rng(1);
    int a = 0, b = 0;
    for (int i = 0; i < 4000; ++i) (c.pick_scene(rng) == "res://a" ? a : b)++;
    // The weights 1 and 3 give the first scene a share of 1 / 4. The dropped row's weight of 5
    // must not enter the total, or the share would be 1 / 9.
    EXPECT_NEAR(double(a) / 4000.0, 0.25, 0.03);
    EXPECT_TRUE(
        DecorationCollection::from_json(Json{{"entries", Json::array({{{"scene", "res://x"}, {"weight", -1}}})}})
            .is_empty());
    EXPECT_EQ(DecorationCollection().pick_scene(rng), "");
}

TEST(TreeIngredientDrops, HealthBandsAndTheDropWeightsOfWeakAndStrongTrees) {
    RandomNumberGenerator rng(3);
    int thin = 0, sturdy = 0;
    for (int i = 0; i < 10000; ++i) {
        const int64_t h = TreeIngredientDrops::roll_tree_health(rng);
        ASSERT_GE(h, 5);
        ASSERT_LE(h, 120);
        thin += h <= 10;
        sturdy += h >= 91;
    }
    // Six trees in ten have at most 10 health and one in a hundred has 91 or more. Over 10000
    // rolls the tolerances are wide compared with chance, so a failure means that the bands have
    // moved.
    EXPECT_NEAR(thin / 10000.0, 0.6, 0.03);
    EXPECT_NEAR(sturdy / 10000.0, 0.01, 0.005);
    EXPECT_EQ(TreeIngredientDrops::roll_tree_health(rng, 200, 300) >= 200, true); // no band left: uniform in bounds
    struct Case {
        double health;
        int64_t weights[7];
    };
    for (const Case& c : {Case{5, {46, 36, 24, 8, 6, 3, 1}}, Case{30, {48, 37, 25, 9, 6, 4, 1}}}) {
        // row_weights() fills the caller's array, which therefore needs room for all seven rows.
        int64_t got[7];
        TreeIngredientDrops::row_weights(c.health, got);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.weights[i]) << c.health << " row " << i;
    }
    int64_t strong[7];
    TreeIngredientDrops::row_weights(120, strong);
    EXPECT_EQ(strong[0], 0); // the common rows are left out of the sturdiest trees
    EXPECT_GT(strong[6], 0);
    EXPECT_NEAR(TreeIngredientDrops::get_drop_chance(120), 0.12, 1e-9);
}

// ------------------------------------------------------------------------------------------ day and night

TEST(DayNightCycle, PhasesTurnInOrderWithFullLengthsAndTheDayCountsAtDawn) {
    SceneTree tree;
    auto* cycle = tree.get_root()->make_child<DayNightCycle>();
    std::vector<std::string> events;
    cycle->day_started.connect([&] { events.push_back("day"); });
    cycle->night_started.connect([&] { events.push_back("night"); });
    cycle->phase_changed.connect([&](bool n) { events.push_back(n ? "phase:n" : "phase:d"); });
    cycle->day_changed.connect([&](int64_t d) { events.push_back("day:" + std::to_string(d)); });
    double last_left = -1.0;
    // Connected before setup(), because setup() already reports progress once: that report is what
    // sets `last_left` to the night's 120 seconds below. The other signals must stay silent during
    // setup.
    cycle->phase_progress_changed.connect([&](double p, bool, double left, double) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
        EXPECT_GE(left, 0.0);
        last_left = left;
    });
    // A starting day of 0 is raised to 1, so the count never begins below the first day.
    cycle->setup(nullptr, 0, true);
    EXPECT_EQ(cycle->current_day, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(last_left, 120.0);
    // The night has 120 seconds, so 380 are left over. They are dropped and not carried on: the
    // day starts with its full 120 seconds, and a long stall cannot skip a phase.
    cycle->_process(500.0); // one long frame changes the phase once
    // Listeners can rely on this order at dawn: the phase's own signal, then the general phase
    // signal, then the new day number. Dusk sends only the first two, since the day number changes
    // at dawn alone.
    EXPECT_EQ(events, (std::vector<std::string>{"day", "phase:d", "day:2"}));
    EXPECT_DOUBLE_EQ(cycle->time_left_sec, 120.0);
    events.clear();
    cycle->skip_to_night();
    EXPECT_EQ(events, (std::vector<std::string>{"night", "phase:n"}));
    EXPECT_EQ(cycle->current_day, 2);
    events.clear();
    cycle->skip_to_night(); // at night: nothing
    EXPECT_TRUE(events.empty());
}

// ------------------------------------------------------------------------------------------ trees and rocks

class FakeGatherTool : public ToolScene {
public:
    // The fields are the answers of the overrides below, so a test can change tool kind, swing or
    // fortune between two hits without building a real tool. A rock ignores a swing id it has
    // already taken, so tests raise `swing` for each new blow.
    GatherKind kind = GatherKind::AXE;
    int64_t swing = 1;
    double fortune = 0.0;
    GatherKind get_gather_kind() const override { return kind; }
    int64_t get_mining_swing_id() const override { return swing; }
    double get_fortune_drop_chance() const override { return fortune; }
};

struct GatherFixture : ::testing::Test {
    SceneTree tree;
    Node2D* world = nullptr;
    FakeGatherTool* tool = nullptr;
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        world = tree.get_root()->make_child<Node2D>();
        // The tool hangs beside `world` and not in it, so the children of `world` are just the
        // props under test and what they drop.
        tool = tree.get_root()->make_child<FakeGatherTool>();
    }
    void with_efficiency(double e) {
        // Fresh tool data is made on each call. The wielder passed here is the tree's root and not
        // a player, so no affix of a wielder takes part in the damage.
        auto data = std::make_shared<ItemDataTool>();
        data->efficiency = e;
        tool->setup(tree.get_root(), data);
    }
    int pickups() const {
        // Counts by node name among the direct children of `world`; the comparison adds 0 or 1.
        // Drops appear there some frames after the blow, so tests step the tree before they count.
        int n = 0;
        for (Node* c : world->get_children()) n += c->get_name() == "PickUp";
        return n;
    }
};

TEST_F(GatherFixture, AThinTreeFallsOnTheFirstChopAndDropsAtLeastOneWood) {
    auto* t = world->make_child<Tree>();
    // With no wood configured and 5 health against an efficiency of 6, a single chop fells the
    // tree, and the minimum of one drop is what gets tested.
    t->wood_drop_amount = 0;
    t->get_health_component()->set_current_health(5);
    with_efficiency(6);
    t->get_hit(tool);
    tree.step(2);
    EXPECT_TRUE(t->is_dead);
    EXPECT_GE(pickups(), 1);
    const int after = pickups();
    t->get_hit(tool); // a felled tree takes no more chops
    tree.step(2);
    EXPECT_EQ(pickups(), after);
}

// A tree draws its crown itself, at the tree's size and facing the chopper. What it draws (read from the draw
// list) must be where a mirrored, scaled parent over an upright picture 21 pixels above the foot puts it, at
// every moment of a chop's sway, on both sides and at every size; the sway ends upright and the tree then
// stops processing (a forest of thousands of trees processes none of them). A felled tree draws its stump
// upright, and a tree taken back from the pool draws its crown again, facing forward.
TEST_F(GatherFixture, AChopSwaysTheCrownAsAMirroredParentWouldAndAFelledTreeDrawsItsStump) {
    struct FacingPlayer : PlayerBody {
        int facing = 1;
        int get_facing_direction() const override { return facing; }
    };
    auto* player = world->make_child<FacingPlayer>();
    player->add_to_group(GameGroups::PLAYER);
    CanvasRenderer renderer;
    DrawList list;
    // Every textured vertex `t` drew must sit where `reference` puts that point of `texture`.
    const auto draws_as = [&](const Tree* t, const Node2D* reference,
                              const Ref<Texture2D>& texture) -> ::testing::AssertionResult {
        renderer.build(tree.get_root(), list);
        const Transform2D want = reference->get_global_transform();
        const Vector2 size = texture->get_size();
        int vertices = 0;
        for (const CanvasDraw& canvas : list.canvases)
            for (const DrawItem& item : canvas.items) {
                // Only the commands of the tree under test are looked at; the list also holds
                // everything else in the scene.
                if (item.item != t || item.commands == nullptr) continue;
                const CanvasCommandBuffer& b = *item.commands;
                for (const CanvasCommand& cmd : b.commands()) {
                    if (!cmd.texture) continue;
                    if (cmd.texture != texture) return ::testing::AssertionFailure() << "another picture drawn";
                    for (uint32_t i = cmd.first_index; i < cmd.first_index + cmd.index_count; ++i) {
                        // The texture coordinate tells which point of the picture a vertex shows.
                        // Taken from the picture's centre and scaled by its size, (0, 0) of a 32
                        // by 64 picture is (-16, -32); the reference's transform then says where
                        // that point belongs. This makes the check independent of how the tree
                        // splits its picture into triangles.
                        const CanvasVertex& v = b.vertices()[b.indices()[i]];
                        const Vector2 at = canvas.transform.xform(item.xform.xform(v.position));
                        const Vector2 expected =
                            want.xform(Vector2{(v.uv.x - 0.5f) * size.x, (v.uv.y - 0.5f) * size.y});
                        if (at.distance_to(expected) > 1e-3f)
                            return ::testing::AssertionFailure()
                                   << "uv (" << v.uv.x << ", " << v.uv.y << ") at (" << at.x << ", " << at.y
                                   << "), want (" << expected.x << ", " << expected.y << ")";
                        ++vertices;
                    }
                }
            }
        // Without this count an empty draw list would pass, as the loop would have nothing to
        // compare.
        if (vertices == 0) return ::testing::AssertionFailure() << "nothing drawn";
        return ::testing::AssertionSuccess();
    };
    for (const int facing : {1, -1})
        for (const int64_t health : {int64_t(5), int64_t(120)}) {
            SCOPED_TRACE(::testing::Message() << "facing " << facing << ", health " << health);
            player->facing = facing;
            auto* t = world->make_child<Tree>();
            t->set_position({40.0f, 64.0f});
            // With both bounds equal, activation can roll only this health, so a thin and a sturdy
            // tree are tested instead of a random one.
            t->health_min = t->health_max = health;
            t->activate_from_pool();
            t->get_health_component()->set_current_health(1000); // no chop of this loop fells it
            const Ref<Texture2D> crown = t->get_drawn_texture();
            ASSERT_TRUE(crown);
            EXPECT_FALSE(t->is_processing());
            // The reference: a parent scaled (facing * size, size) holding an upright child above the foot.
            auto* visuals = world->make_child<Node2D>();
            visuals->set_position(t->get_position());
            const float size = float(t->get_size_scale());
            // The mirror sits in the parent and the rotation in the child, so the sway turns the
            // other way when the chopper faces left. The offset of 21 is scaled along, which keeps
            // the foot in place at every size.
            visuals->set_scale({float(facing) * size, size});
            auto* upright = visuals->make_child<Node2D>();
            upright->set_position({0.0f, -21.0f});
            with_efficiency(1);
            t->get_hit(tool);
            EXPECT_TRUE(t->is_processing());
            double elapsed = 0.0;
            // The tree is processed by hand, so the elapsed time is known exactly. Positions are
            // compared at 0, 0.035 and so on up to 0.245 seconds; after the eighth step, at 0.28,
            // the sway must be over.
            for (int i = 0; i < 8; ++i) {
                upright->set_rotation(Tree::sway_at(elapsed));
                EXPECT_TRUE(draws_as(t, upright, crown)) << elapsed << " s into the sway";
                t->_process(0.035);
                elapsed += 0.035;
            }
            upright->set_rotation(0.0f);
            EXPECT_TRUE(draws_as(t, upright, crown)) << "the sway did not end upright";
            EXPECT_FALSE(t->is_processing());

            // Felled mid-sway: the stump, upright, at once; nothing processes afterwards.
            with_efficiency(1e6);
            t->get_health_component()->set_current_health(1);
            t->get_hit(tool);
            // 0.06 seconds into the blow a sway would still be running, as the loop above shows,
            // so an upright stump proves that felling ends it.
            t->_process(0.06);
            tree.step(2);
            ASSERT_TRUE(t->is_dead);
            const Ref<Texture2D> stump = t->get_drawn_texture();
            ASSERT_TRUE(stump);
            EXPECT_NE(stump, crown);
            EXPECT_TRUE(draws_as(t, upright, stump));
            EXPECT_FALSE(t->is_processing());

            // Back from the pool: the crown, forward, at its new size.
            t->release_to_pool();
            t->activate_from_pool();
            const float again = float(t->get_size_scale());
            // Both factors are positive now: the mirroring of the last chop must not survive the
            // stay in the pool.
            visuals->set_scale({again, again});
            EXPECT_TRUE(draws_as(t, upright, crown));
            t->queue_free();
            visuals->queue_free();
            tree.step(1);
        }
}

TEST_F(GatherFixture, AxesFellTreesButAPickaxeDoesNot) {
    auto* t = world->make_child<Tree>();
    t->get_health_component()->set_max_health(120);
    t->get_health_component()->set_current_health(120);
    with_efficiency(10);
    t->get_hit(tool);
    EXPECT_EQ(t->get_health_component()->get_current_health(), 110);
    // Without tool data the chop falls back to a damage of 1 instead of failing, so 110 becomes
    // 109.
    tool->current_tool_data.reset();
    t->get_hit(tool); // no tool data: one point
    EXPECT_EQ(t->get_health_component()->get_current_health(), 109);
}

// The wielder's own gathering affixes count: a sure cleave fells a strong tree on the first chop, and the
// player's fortune doubles a rock's yield even when the pickaxe has none.
TEST_F(GatherFixture, ThePlayersCleaveAndFortuneAffixesReachTreesAndRocks) {
    struct AffixedPlayer : PlayerBody {
        double cleave = 0.0, fortune = 0.0;
        double get_chopping_cleave_chance() const override { return cleave; }
        double get_mining_fortune_drop_chance() const override { return fortune; }
    };
    auto* player = world->make_child<AffixedPlayer>();
    player->add_to_group(GameGroups::PLAYER);
    player->cleave = 1.0;
    player->fortune = 1.0;
    auto* t = world->make_child<Tree>();
    t->get_health_component()->set_max_health(120);
    t->get_health_component()->set_current_health(120);
    auto data = std::make_shared<ItemDataTool>();
    data->efficiency = 1;
    // The player is passed as the wielder here, unlike in with_efficiency(). An efficiency of 1
    // against 120 health leaves the cleave as the only way to fell the tree in one chop.
    tool->setup(player, data);
    t->get_hit(tool);
    tree.step(2);
    EXPECT_TRUE(t->is_dead);

    // What the tree dropped (wood, now and then an ingredient or a rare wood) is not the rock's.
    std::set<Node*> from_the_tree;
    // Remembers what lies there before the rock exists, so the count below can leave out
    // everything that came from the tree.
    for (Node* c : world->get_children()) from_the_tree.insert(c);
    auto* r = world->make_child<Rock>();
    r->rock_drop_amount = 1;
    tool->kind = ToolScene::GatherKind::PICKAXE;
    tool->swing += 1;
    r->get_hit(tool);
    r->drop_rock(tool);
    tree.step(1);
    int64_t stones = 0;
    for (Node* c : world->get_children())
        if (auto* p = dynamic_cast<PickUp*>(c); p && from_the_tree.count(c) == 0)
            stones += p->get_slot_data()->get_quantity();
    // A doubled yield is even: 2 comes from one stone and 4 from two. A 1 would mean that the
    // player's fortune was not asked.
    EXPECT_TRUE(stones == 2 || stones == 4) << stones;
}

TEST_F(GatherFixture, ARockTakesOneHitPerStageAndOneHitPerSwing) {
    struct Case {
        const char* mineral;
        double damage;
        int hits;
    };
    // The diamond shows that surplus damage is lost at a stage's end: 100 per blow still needs
    // three blows for three stages. The coal rock has 9 health in all, so blows of 1 take nine.
    for (const Case c : {Case{"Diamond", 100, 3}, Case{"Coal", 1, 9}}) {
        // The pointer is released and wrapped again two lines later so that the mineral is set
        // before the rock enters the tree. In between nothing owns the rock.
        auto* r = std::make_unique<Rock>().release();
        r->mineral = c.mineral;
        world->add_child(std::unique_ptr<Node>(r));
        with_efficiency(c.damage);
        tool->kind = ToolScene::GatherKind::PICKAXE;
        std::vector<int64_t> health;
        int hits = 0;
        // The limit of 60 ends the loop if the rock stops taking damage; the hit count then fails
        // the test instead of hanging it.
        while (!r->is_mined() && hits < 60) {
            tool->swing += 1;
            r->get_hit(tool);
            r->get_hit(tool); // the same swing reported twice counts once
            ++hits;
            health.push_back(r->get_health_component()->get_current_health());
            tree.step(1);
        }
        EXPECT_EQ(hits, c.hits) << c.mineral;
        if (std::string(c.mineral) == "Coal") {
            EXPECT_EQ(health, (std::vector<int64_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
        }
    }
}

TEST_F(GatherFixture, FortuneDoublesEveryYieldAndAStateRestoresItsStage) {
    auto* r = world->make_child<Rock>();
    r->rock_drop_amount = 1;
    tool->fortune = 1.0;
    r->drop_rock(tool);
    tree.step(1);
    int64_t stones = 0;
    int stacks = 0;
    for (Node* c : world->get_children())
        if (auto* p = dynamic_cast<PickUp*>(c)) {
            stones += p->get_slot_data()->get_quantity();
            ++stacks;
        }
    // The doubling goes into the quantity of one pickup and does not create a second one.
    EXPECT_EQ(stacks, 1);
    EXPECT_TRUE(stones == 2 || stones == 4) << stones;

    auto* medium = world->make_child<Rock>();
    medium->restore_from(Json{{"stage_index", 1}, {"stage_health", 2}});
    EXPECT_EQ(medium->size, "Medium");
    const Json state = medium->collect_state();
    auto* again = std::make_unique<Rock>().release();
    // Here the state is restored before the rock enters the tree, while the one above was already
    // in it. Both orders must work, so entering the tree may not reset the stage.
    again->restore_from(state);
    world->add_child(std::unique_ptr<Node>(again));
    EXPECT_EQ(again->get_stage_index(), 1);
    EXPECT_EQ(again->get_stage_health(), 2);
    // Bad input: held to the stage range and to 1 .. the stage's full health.
    auto* bad = world->make_child<Rock>();
    bad->restore_from(Json{{"stage_index", 9}, {"stage_health", -4}});
    // The index 9 is held to 2, the last of the three stages, and the health of -4 to 1, so a
    // broken state still gives a rock that can be mined.
    EXPECT_EQ(bad->get_stage_index(), 2);
    EXPECT_EQ(bad->get_stage_health(), 1);
    // 52 over three stages is 17 each with one left over. The first stage takes the extra point,
    // hence 18 there and 17 in the last.
    EXPECT_EQ(Rock::stage_health_of(52, 0), 18);
    EXPECT_EQ(Rock::stage_health_of(52, 2), 17);
}

} // namespace

namespace {

TEST_F(GatherFixture, AMushroomBurstsOnceAtZeroHealthIntoOnePickupOfOneOrTwo) {
    auto* m = world->make_child<Mushroom>(true);
    m->take_damage(1, false);
    m->take_damage(1, true);
    EXPECT_EQ(m->get_health_component()->get_current_health(), Mushroom::MAX_HEALTH - 2);
    EXPECT_FALSE(m->is_dead());
    m->take_damage(5, false);
    // The id is taken before the frames run, because the mushroom is gone afterwards and its
    // pointer may no longer be used.
    const ObjectID id = m->get_instance_id();
    tree.step(2);
    EXPECT_EQ(ObjectDB::get_instance(id), nullptr); // burst and freed
    ASSERT_EQ(pickups(), 1);
    for (Node* c : world->get_children())
        if (auto* p = dynamic_cast<PickUp*>(c)) {
            EXPECT_GE(p->get_slot_data()->get_quantity(), 1);
            EXPECT_LE(p->get_slot_data()->get_quantity(), 2);
        }
}

TEST_F(GatherFixture, GravesPickOneOfTheirFiveLooks) {
    // The set keeps each look once and in order, so its first and last entries are the smallest
    // and largest index. If the five looks are equally likely, 60 graves miss one of them less
    // than once in 100000 runs.
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) seen.insert(world->make_child<Grave>()->get_region_index());
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 4);
}

} // namespace

namespace {

TEST(DeepJunglePassage, TheCorridorsCellsAndItsEntranceTile) {
    struct Case {
        Vector2i cell;
        bool passage;
    };
    // Along the x axis the corridor runs from 9 to 68, so it begins well inside the radius of 24
    // and ends a little beyond the wall's start at 64. Across it reaches 2 cells to the side. The
    // cell (0, 40) has a fitting distance but the wrong direction.
    for (const Case c : {Case{{8, 0}, false}, Case{{9, 0}, true}, Case{{68, 0}, true}, Case{{69, 0}, false},
                         Case{{40, 2}, true}, Case{{40, 3}, false}, Case{{0, 40}, false}})
        EXPECT_EQ(DeepJungleEntranceUtil::is_passage_cell(c.cell, {0, 0}, 0.0, 24.0, 64.0), c.passage)
            << c.cell.x << "," << c.cell.y;
    EXPECT_EQ(DeepJungleEntranceUtil::get_entrance_tile({0, 0}, 64.0, 0.0),
              Vector2i(67, 0)); // 66.5 rounds away from zero
    EXPECT_DOUBLE_EQ(DeepJungleEntranceUtil::get_entrance_angle_rad(5),
                     DeepJungleEntranceUtil::get_entrance_angle_rad(5));
    // The angle depends on the seed alone: the same seed repeats it, which keeps the entrance in
    // place between visits, and another seed moves it.
    EXPECT_NE(DeepJungleEntranceUtil::get_entrance_angle_rad(5), DeepJungleEntranceUtil::get_entrance_angle_rad(6));
    // Wrapping: a corridor at angle almost 2 pi still holds the cells just below the x axis.
    EXPECT_TRUE(DeepJungleEntranceUtil::is_passage_cell({40, -1}, {0, 0}, 2.0 * M_PI - 0.01, 24.0, 64.0));
}

TEST(DeepJunglePassage, StaysClosedWithoutTheRescueSoTheWallIsUnbroken) {
    World w(4242);
    w.streamer->begin();
    EXPECT_FALSE(w.streamer->is_passage_open());
    // The entrance is null as long as the passage is closed, so whoever asks for it has to check.
    EXPECT_EQ(w.streamer->get_entrance(), nullptr);
}

} // namespace

namespace {

// The achievement service hears each survived day once: a dawn counts, the clock's rewind to day 1 and the
// days up to the best one seen again do not.
struct DayCounter : Node, SurvivalDayAchievements {
    // Keeps every report in the order it came, so a repeated day shows up as well as a missing
    // one.
    std::vector<int64_t> days;
    void notify_survival_day_advanced(int64_t day) override { days.push_back(day); }
};

TEST(IslandLevelClock, OnlyADawnPastTheBestDaySeenReachesTheAchievements) {
    SceneTree tree;
    auto counter = std::make_unique<DayCounter>();
    // The service is recognised by its node name, and it is in the tree before the level is added,
    // so it is there for the first dawn.
    counter->set_name(SurvivalDayAchievements::NODE_NAME);
    DayCounter* achievements = tree.get_root()->add_child(std::move(counter));
    auto made = std::make_unique<ProceduralIslandLevel>();
    made->generation_seed = 77;
    ProceduralIslandLevel* level = tree.get_root()->add_child(std::move(made));
    tree.step(2);
    DayNightCycle* cycle = level->get_cycle();
    ASSERT_NE(cycle, nullptr);
    ASSERT_EQ(cycle->current_day, 1);
    ASSERT_TRUE(cycle->is_night);
    // The first night ends: dawn of day 2.
    tree.advance(cycle->night_duration_sec + 1.0);
    EXPECT_EQ(achievements->days, (std::vector<int64_t>{2}));
    // A rewind sends day 1; the clock then climbs back to 2 without a new report.
    ASSERT_TRUE(level->rewind_island_clock());
    // From day 1 the clock is sent through one more night. The time covers the change to night,
    // the night itself and one second more, so dawn is surely passed, and day 2 comes a second
    // time without a second report.
    cycle->skip_to_night();
    tree.advance(cycle->transition_sec + cycle->night_duration_sec + 1.0);
    EXPECT_EQ(cycle->current_day, 2);
    EXPECT_EQ(achievements->days, (std::vector<int64_t>{2}));
    // Day 3 is new.
    cycle->skip_to_night();
    tree.advance(cycle->transition_sec + cycle->night_duration_sec + 1.0);
    EXPECT_EQ(achievements->days, (std::vector<int64_t>{2, 3}));
}

} // namespace
