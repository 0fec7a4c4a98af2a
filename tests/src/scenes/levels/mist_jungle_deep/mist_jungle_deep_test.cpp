// The deep jungle: its streamer's rules (trees by distance, no rocks, the throttled sort, the chunk
// signal), the level's entry, day label, rewind and the rescue characters' cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "../other_world_scenes/endless_world_test_support.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "engine/ui/label.hpp"
#include "jungle_test_world.hpp"
#include "src/resources/quests/quest_definition.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/decorations/grassland/grassland_decoration.hpp"
#include "src/scenes/entities/npc/rescue_npc.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_camp_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/jungle_treasure_chest_spawner.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

using namespace endless_test;

namespace {

// The streamer with its queue in reach of the tests.
class OpenDeepStreamer : public InfiniteJungleDeepStreamer {
    QM_CLASS(OpenDeepStreamer, InfiniteJungleDeepStreamer)
public:
    // Each call replaces the whole waiting list but only adds to the _queued set, so coordinates
    // from an earlier batch are still marked there. The batches below each use their own y (0, 1,
    // 2), so no coordinate turns up in two of them.
    void queue(std::vector<Vector2i> chunks) {
        _load_queue = std::move(chunks);
        for (Vector2i c : _load_queue) _queued.insert(c);
    }
    // Runs one serving by hand, without stepping the tree, so a test can read the sort cooldown
    // and the signal list after each single serving.
    void serve() { _process_load_queue(); }
    // Sets the chunk from which the queue's distances are measured, without moving the player
    // node.
    void set_player_chunk(Vector2i c) { _player_chunk = c; }
};

// Records the chunks in the order their signal arrives, which is how the tests below see what was
// built and when. The base class has already made the streamer when the constructor body connects
// to it. The handler keeps this, so the object must stay where it was constructed and not be
// copied or moved.
struct DeepWorld : jungle_test::StreamedJungle<OpenDeepStreamer> {
    std::vector<Vector2i> signalled;
    DeepWorld(int64_t seed, int radius) : StreamedJungle(seed, radius) {
        streamer->chunk_loaded.connect([this](Vector2i c) { signalled.push_back(c); });
    }
};

TEST(DeepJungleStreamer, TreesThickenWithDistanceAndNothingElseStands) {
    // The four points fit a straight climb from 0.08 at the origin to 0.5 at 120 cells, flat from
    // there on: at 60 cells it is 0.08 + 0.42 * 60 / 120 = 0.29, and at 400 still 0.5.
    struct Case {
        double distance, chance;
    } cases[] = {{0, 0.08}, {60, 0.29}, {120, 0.5}, {400, 0.5}};
    for (const Case& c : cases) EXPECT_NEAR(InfiniteJungleDeepStreamer::tree_chance_at(c.distance), c.chance, 1e-9);
    DeepWorld w(4711, 3);
    // With streaming over frames off, begin builds the whole window itself. Radius 3 makes a
    // square of 7 * 7 = 49 chunks.
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    EXPECT_EQ(w.signalled.size(), 49u) << "a forced window signals every chunk before begin returns";
    int trees = 0;
    for (Vector2i c : w.streamer->get_loaded_chunk_coords())
        for (ObjectID id : *w.streamer->get_chunk_props(c)) {
            Node* n = instance_node(id);
            if (dynamic_cast<Tree*>(n) == nullptr) {
                // A prop that is not a Tree must not carry one as a descendant either, or that
                // tree would escape the distance and navigation checks below.
                EXPECT_EQ(n->find_child_of_type<Tree>(), nullptr);
                continue;
            }
            ++trees;
            // The meta holds the cell the tree occupies. The two checks on it say that no tree
            // stands nearer than 18 cells to the start, and that a tree's cell is taken out of the
            // navigation layer, so nothing can path through a trunk.
            const Vector2i cell = n->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i();
            EXPECT_GE(w.streamer->cell_distance(cell), 18.0);
            EXPECT_FALSE(w.nav->has_cell(cell));
        }
    // Guards the loop above, which would pass without checking anything if no tree had been
    // placed.
    EXPECT_GT(trees, 0);
    EXPECT_TRUE(w.tree.get_nodes_in_group(GameGroups::ROCK).empty());
    EXPECT_TRUE(w.streamer->is_in_group(GameGroups::ISLAND_NAV_STREAMER));
}

// Trees and decorations of the loaded chunks, cell by cell, as one text hash.
std::string forest_print(const DeepWorld& w) {
    // The set sorts the rows, so neither the order in which chunks were loaded nor the order of
    // props within a chunk reaches the hash. Identical rows collapse into one, so two equal props
    // on one cell count once.
    std::set<std::string> rows;
    for (Vector2i c : w.streamer->get_loaded_chunk_coords())
        for (ObjectID id : *w.streamer->get_chunk_props(c)) {
            Node* n = instance_node(id);
            if (n == nullptr || !n->has_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META)) continue;
            const Vector2i cell = n->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i();
            // A pooled prop is named by its scene and any other by its class. Instance ids stay
            // out of the row, so a tree taken from the pool and a newly made one give the same
            // text.
            const Variant* scene = n->find_meta(PropScenePool::POOLED_SCENE_META);
            rows.insert(std::to_string(cell.x) + "," + std::to_string(cell.y) + "=" +
                        (scene ? scene->as_string() : n->get_class()));
        }
    // Works in the manner of FNV-1a: xor a byte in, then multiply, with unsigned 64-bit arithmetic
    // wrapping by definition. Both constants and the row format feed the pinned value in the next
    // test, so changing any of them changes that value too.
    uint64_t h = 1469598103934665603ull;
    for (const std::string& r : rows)
        for (char ch : r) h = (h ^ uint8_t(ch)) * 1099511628211ull;
    // The row count stands in front of the hash, so a mismatch shows at once whether the number of
    // props differs or only their places and kinds.
    return std::to_string(rows.size()) + ":" + std::to_string(h);
}

TEST(DeepJungleStreamer, OneSeedOneForestWhateverTheLoadOrder) {
    DeepWorld a(8080, 2);
    a.streamer->begin();
    a.player->set_global_position(a.streamer->cell_to_world({100, 0}));
    a.tree.step(4);
    const std::string first = forest_print(a);
    DeepWorld b(8080, 2);
    b.streamer->begin();
    // World b first loads a window 160 cells away and only then comes to the place world a went to
    // directly. Equal prints therefore mean that a chunk's content follows from the seed and its
    // coordinates, not from how many chunks were built before it.
    b.player->set_global_position(b.streamer->cell_to_world({100, 160}));
    b.tree.step(4);
    b.player->set_global_position(b.streamer->cell_to_world({100, 0}));
    b.tree.step(4);
    EXPECT_EQ(forest_print(b), first);
    // The comparison above would still hold if a rule changed for both worlds alike; the literal
    // catches that. Its first part says that 154 distinct rows are expected.
    EXPECT_EQ(first, "154:8124983513497832826") << "pinned: a change of the forest rules shows here";
}

TEST(DeepJungleStreamer, TheQueueIsSortedOnlyAboveEightAndThenRestsThreeServings) {
    // The radius of 22 covers every coordinate queued below, the farthest being (20, 2).
    DeepWorld w(1, 22);
    // One chunk a serving, so the last signalled chunk names the one that serving picked.
    w.streamer->chunks_per_frame = 1;
    w.streamer->set_player_chunk({0, 0});
    // Eight waiting: served in their own order.
    std::vector<Vector2i> eight;
    // Queued farthest first, from (8, 0) to (1, 0). A sort would bring (1, 0) to the front, so
    // getting (8, 0) shows that none took place.
    for (int i = 8; i >= 1; --i) eight.push_back({i, 0});
    w.streamer->queue(eight);
    w.streamer->serve();
    ASSERT_EQ(w.signalled.size(), 1u);
    EXPECT_EQ(w.signalled[0], Vector2i(8, 0));
    EXPECT_EQ(w.streamer->get_load_sort_cooldown(), 0);
    // Nine waiting with the cooldown at 0: sorted now, then not for three servings.
    std::vector<Vector2i> nine;
    // Also farthest first, but nine long, which is over the limit: the serving now has to pick (1,
    // 1), the last one queued.
    for (int i = 9; i >= 1; --i) nine.push_back({i, 1});
    w.streamer->queue(nine);
    w.streamer->serve();
    EXPECT_EQ(w.signalled.back(), Vector2i(1, 1));
    EXPECT_EQ(w.streamer->get_load_sort_cooldown(), InfiniteJungleDeepStreamer::SORT_COOLDOWN);
    std::vector<Vector2i> again;
    // Eleven chunks wait here, again more than eight, so only the cooldown can explain that the
    // front one, (20, 2), is served although (10, 2) is nearer.
    for (int i = 20; i >= 10; --i) again.push_back({i, 2});
    w.streamer->queue(again);
    w.streamer->serve();
    EXPECT_EQ(w.signalled.back(), Vector2i(20, 2)) << "the cooldown holds the sort off";
    EXPECT_EQ(w.streamer->get_load_sort_cooldown(), 3);
}

// A new world (an entry, a rewind) builds at its first serving every chunk the first screen can show,
// whatever the budget, then the rest of the window CHUNKS_PER_FRAME a serving, nearest first, each chunk
// once; a world being left builds nothing more until a new one begins.
TEST(DeepJungleStreamer, ANewWorldBuildsTheFirstScreenAtOnceAndTheRestAFewAFrameNearestFirst) {
    // first_radius is the half-width of the square built at once: 2 gives 5 * 5 = 25 chunks, while
    // 0 leaves only the player's own chunk.
    struct Case {
        const char* what;
        bool rewind;
        int first_radius;
    };
    const Case cases[] = {{"an entry", false, 2}, {"a rewind", true, 2}, {"no first screen", false, 0}};
    constexpr int RADIUS = 5;
    constexpr size_t WINDOW = (2 * RADIUS + 1) * (2 * RADIUS + 1);
    constexpr size_t PER_FRAME = size_t(InfiniteJungleDeepStreamer::CHUNKS_PER_FRAME);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeepWorld w(5150, RADIUS);
        w.streamer->first_screen_radius_chunks = c.first_radius;
        w.streamer->begin();
        // The rewind case lets the first world finish its window of 121 chunks and empties the
        // record, so what is counted afterwards belongs to the reseeded world alone.
        if (c.rewind) {
            w.tree.step(40);
            ASSERT_EQ(w.signalled.size(), WINDOW);
            w.signalled.clear();
            w.streamer->reseed_world();
        }
        EXPECT_TRUE(w.signalled.empty()) << "nothing is built before the first serving";
        w.tree.step(1);
        const size_t first = size_t((2 * c.first_radius + 1) * (2 * c.first_radius + 1));
        // The first screen does not use up the budget: the same serving also builds PER_FRAME
        // chunks of the rest. With a radius of 2 that is 25 + PER_FRAME.
        ASSERT_EQ(w.signalled.size(), first + PER_FRAME);
        for (size_t i = 0; i < first; ++i)
            EXPECT_LE(std::max(std::abs(w.signalled[i].x), std::abs(w.signalled[i].y)), c.first_radius);
        // The rest a few a frame: one serving more for every CHUNKS_PER_FRAME chunks.
        w.tree.step(1);
        EXPECT_EQ(w.signalled.size(), first + 2 * PER_FRAME);
        // The division rounds down, but two servings of the rest have already run, so the
        // remainder is covered as well and the whole window must be complete after these steps.
        w.tree.step(int((WINDOW - first) / PER_FRAME));
        ASSERT_EQ(w.signalled.size(), WINDOW);
        std::set<std::pair<int, int>> distinct;
        // Distance is counted in square rings around the start, the larger of |x| and |y|. A chunk
        // may never lie in a lower ring than one already seen; the order within a ring is left
        // open. The check starts after the first screen, whose own order is not tested.
        int ring = 0;
        for (size_t i = first; i < w.signalled.size(); ++i) {
            const Vector2i ch = w.signalled[i];
            const int d = std::max(std::abs(ch.x), std::abs(ch.y));
            EXPECT_GE(d, ring) << "a far chunk before a near one";
            ring = std::max(ring, d);
        }
        for (Vector2i ch : w.signalled) distinct.insert({ch.x, ch.y});
        // The list has exactly WINDOW entries, so as many distinct coordinates leave no room for a
        // repeat.
        EXPECT_EQ(distinct.size(), WINDOW) << "a chunk built twice";
        EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), WINDOW);
    }
    // Held: the walk queues what comes into the window, nothing of it is built; a new world builds again.
    DeepWorld w(5150, RADIUS);
    w.streamer->begin();
    w.tree.step(2);
    const size_t built = w.signalled.size();
    // Part of the window must still be waiting here, otherwise the hold below would have nothing
    // to hold back and the test would prove nothing.
    ASSERT_LT(built, WINDOW);
    w.streamer->hold_loading();
    w.player->set_global_position(w.streamer->cell_to_world({64, 0}));
    w.tree.step(10);
    EXPECT_EQ(w.signalled.size(), built);
    // Holding stops the building, not the queueing: chunks go on waiting in the queue.
    EXPECT_FALSE(w.streamer->get_load_queue().empty());
    w.streamer->reseed_world();
    w.tree.step(1);
    EXPECT_GT(w.signalled.size(), built);
    // Reseeding lifts the hold by itself; no separate call releases it.
    EXPECT_FALSE(w.streamer->is_loading_held());
}

// Taking the world away hands over every prop the streamer placed and every parked one, out of the tree
// and unfreed; none is left in the tree, the streamer forgets its chunks, and freeing what was handed over
// frees the whole forest. A new world begins as from scratch afterwards.
TEST(DeepJungleStreamer, TakingTheWorldAwayHandsOverEveryPropOutOfTheTree) {
    // Slice 0 stands for the single call that takes everything. 7 forces many partial calls, and
    // 500 allows large ones.
    for (const size_t slice : {size_t(0), size_t(7), size_t(500)}) {
        SCOPED_TRACE(slice == 0 ? "at once" : "a slice at a time");
        DeepWorld w(8080, 3);
        w.streamer->begin();
        w.tree.step(12);
        // A walk away and back parks trees in the pool, under its root.
        w.player->set_global_position(w.streamer->cell_to_world({300, 0}));
        w.tree.step(12);
        w.player->set_global_position(w.streamer->cell_to_world({0, 0}));
        w.tree.step(12);
        std::vector<ObjectID> props;
        // Walks the tree with its own stack from the world's root, so trees parked under the
        // pool's root are found too. A node that counts as a prop is not descended into, since its
        // children travel with it and are not handed over on their own.
        std::vector<Node*> stack{w.root};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (PropScenePool::can_pool(n) || n->is_in_group(GameGroups::island_generated_prop_group()))
                props.push_back(n->get_instance_id());
            else
                for (Node* c : n->get_children()) stack.push_back(c);
        }
        ASSERT_GT(props.size(), 100u);
        // Counted beforehand, because taking the props away must leave the tile layers as they
        // are.
        const int ground_cells = int(w.ground->get_used_cells().size());
        std::vector<std::unique_ptr<Node>> taken;
        if (slice == 0) {
            taken = w.streamer->take_world_away();
        } else {
            int slices = 0;
            // The cap of 100000 turns a hand-over that never reports its end into a failed check
            // instead of a hang.
            for (bool done = false; !done && slices < 100000; ++slices) {
                const size_t had = taken.size();
                // The call appends to taken and keeps what is already there, so the slice limit is
                // checked on the growth since had.
                done = w.streamer->take_world_away_some(slice, taken);
                EXPECT_LE(taken.size() - had, slice);
                if (!done) {
                    // Until the last slice the streamer does not count as shut down, yet a frame
                    // in between must not build a chunk, or the world would refill while it is
                    // being emptied.
                    EXPECT_FALSE(w.streamer->is_shut_down());
                    const size_t built = w.signalled.size();
                    w.tree.step(1);
                    EXPECT_EQ(w.signalled.size(), built) << "a chunk was built between slices";
                }
            }
            // With 140 props and a slice of 7 this asks for more than 19 calls. When the slice
            // exceeds the number of props the quotient is 0 and the bound -1; the cast to int
            // before the subtraction keeps that from wrapping to a huge unsigned number.
            EXPECT_GT(slices, int(props.size() / slice) - 1);
        }
        EXPECT_EQ(taken.size(), props.size() + 1) << "every prop, and the pool's root (empty by then)";
        EXPECT_TRUE(w.streamer->get_loaded_chunk_coords().empty());
        EXPECT_TRUE(w.streamer->is_shut_down());
        EXPECT_TRUE(w.tree.get_nodes_in_group(GameGroups::island_generated_prop_group()).empty());
        EXPECT_EQ(w.tree.get_nodes_in_group(GameGroups::ISLAND_NAV_STREAMER).size(), 0u);
        // Looks the props up by id and not by pointer, because the same ids are asked for again
        // after the nodes have been freed.
        for (ObjectID id : props) {
            Node* n = object_from_id<Node>(id);
            ASSERT_NE(n, nullptr) << "a prop was freed at once";
            EXPECT_FALSE(n->is_inside_tree()) << n->get_name() << " stayed in the tree";
        }
        // Each node is owned by its unique_ptr in taken; a parent left in place would be a second
        // owner.
        for (const auto& t : taken) EXPECT_EQ(t->get_parent(), nullptr);
        EXPECT_EQ(int(w.ground->get_used_cells().size()), ground_cells) << "the layers keep their cells";
        EXPECT_TRUE(w.streamer->take_world_away().empty()) << "a second call hands over nothing";
        // Destroys the handed-over nodes. The lookups after it then show that each prop was in
        // taken or below something in it.
        taken.clear();
        for (ObjectID id : props)
            EXPECT_EQ(object_from_id<Node>(id), nullptr) << "a prop outlived what was handed over";
        w.signalled.clear();
        // The same streamer object starts again after its shutdown and fills its 7 * 7 window
        // anew.
        w.streamer->begin();
        w.tree.step(12);
        EXPECT_EQ(w.streamer->get_loaded_chunk_coords().size(), 49u);
        EXPECT_FALSE(w.tree.get_nodes_in_group(GameGroups::island_generated_prop_group()).empty());
    }
}

// Plain decorations are made with their chunk and freed with it (the pool keeps trees only): a walk away
// shows none of the same nodes again elsewhere, and a walk back leaves the world as a fresh load has it
// (the same forest, as many live nodes).
TEST(DeepJungleStreamer, DecorationsAreMadeWithTheirChunkAndFreedWithIt) {
    DeepWorld w(8080, 2);
    w.streamer->begin();
    w.tree.step(4);
    // Collects the ids of visible decorations placed directly under the sorted layer. Ids are
    // compared instead of addresses, since memory freed with one node can be given to the next.
    auto live_decorations = [&w] {
        std::set<uint64_t> ids;
        for (Node* n : w.ysort->get_children())
            if (auto* d = dynamic_cast<GrasslandDecoration*>(n); d != nullptr && d->is_visible())
                ids.insert(d->get_instance_id().value);
        return ids;
    };
    // Counts the sorted layer itself and everything below it, so a stray child inside a prop would
    // show as well as a stray prop.
    auto live_nodes = [&w] {
        int count = 0;
        std::vector<Node*> stack{w.ysort};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            ++count;
            for (Node* c : n->get_children()) stack.push_back(c);
        }
        return count;
    };
    const std::string fresh_print = forest_print(w);
    const std::set<uint64_t> fresh = live_decorations();
    const int fresh_nodes = live_nodes();
    // Ensures there are enough decorations for the comparisons after the walk to mean something.
    ASSERT_GT(fresh.size(), 4u);

    // At 400 cells the new window shares no chunk with the old one, so each decoration recorded in
    // fresh has to be gone.
    w.player->set_global_position(w.streamer->cell_to_world({400, 0}));
    w.tree.step(4);
    const std::set<uint64_t> far = live_decorations();
    ASSERT_FALSE(far.empty());
    for (uint64_t id : far) EXPECT_EQ(fresh.count(id), 0u) << "a far chunk took a decoration of a chunk that went";
    for (uint64_t id : fresh) EXPECT_EQ(instance_node(ObjectID(id)), nullptr) << "a decoration outlived its chunk";

    w.player->set_global_position(w.streamer->cell_to_world({0, 0}));
    w.tree.step(4);
    // The print compares places and kinds while the node count finds leftovers the print does not
    // list, so both are needed to call the return equal to a fresh load.
    EXPECT_EQ(forest_print(w), fresh_print);
    EXPECT_EQ(live_nodes(), fresh_nodes) << "the walk leaves nothing behind among the standing props";
}

TEST(DeepJungleStreamer, SettingsAreHeldToTheirRanges) {
    // Each setting starts outside its range: the radius too large, the budget zero, the threshold
    // not a number.
    DeepWorld w(3, 99);
    w.streamer->chunks_per_frame = 0;
    // NaN compares false with everything, so a plain clamp would let it through. The expected
    // result is the fixed value 0.58 and not one of the range's ends.
    w.streamer->deco_noise_threshold = std::nan("");
    w.streamer->begin();
    // begin writes the corrected values back into the public fields, which is where they are read
    // here.
    EXPECT_EQ(w.streamer->load_radius_chunks, InfiniteJungleDeepStreamer::MAX_LOAD_RADIUS);
    EXPECT_EQ(w.streamer->chunks_per_frame, 1);
    EXPECT_EQ(w.streamer->deco_noise_threshold, 0.58);
    w.streamer->shutdown();
}

class DeepLevel : public EndlessWorld {
protected:
    MistJungleDeepLevel* level = nullptr;
    TestPlayer* player = nullptr;
    // Sets the day, the window radius and the player before add_child, because the level starts
    // its work when it enters the tree. The tree owns the level afterwards, and level and player
    // are plain pointers into it. A second call overwrites both, so the caller has to take the
    // earlier level out first.
    void make(int64_t day) {
        auto made = std::make_unique<MistJungleDeepLevel>();
        made->create_player_when_missing = false;
        made->configure_for_entry(day);
        made->get_streamer()->load_radius_chunks = 2;
        player = made->get_y_sort()->make_child<TestPlayer>();
        level = tree->get_root()->add_child(std::move(made));
        tree->step(2);
    }
};

TEST_F(DeepLevel, EntryDrawsASeedAndShowsTheDay) {
    make(0);
    // Entry was asked for day 0 and the level starts on day 1: days below 1 are raised.
    EXPECT_EQ(level->survival_day, 1);
    EXPECT_NE(level->generation_seed, 0);
    // Streamer and camp spawner must carry the level's own seed, or the camps would be laid out
    // for a different world than the forest.
    EXPECT_EQ(level->get_streamer()->get_world_seed(), level->generation_seed);
    EXPECT_EQ(level->get_camp_spawner()->get_world_seed(), level->generation_seed);
    EXPECT_EQ(level->get_day_label()->get_text(), "深处 · 第1天");
    EXPECT_TRUE(level->is_in_group(MistJungleDeepLevel::GROUP));
    EXPECT_GE(player->light_on, 1);
    EXPECT_EQ(level->get_name(), MistJungleDeepLevel::ROOT_NAME);
    // The first level is shut down and removed before the second is made, so the root holds one
    // level under ROOT_NAME at a time.
    level->shutdown_streamers();
    tree->get_root()->remove_child(level);
    make(7);
    EXPECT_EQ(level->get_current_survival_day(), 7);
    EXPECT_EQ(level->get_day_label()->get_text(), "深处 · 第7天");
    EXPECT_EQ(level->get_camp_spawner()->get_survival_day(), 7);
}

TEST_F(DeepLevel, RewindGoesBackToDayOneWithANewWorldAndForgetsTheVisit) {
    make(9);
    tree->step(10);
    // Leaves marks of a visit in the player manager, which outlives the world, so the rewind has
    // something to forget.
    manager->mark_region_camp_cleared(PlayerManager::Region::DEEP_JUNGLE, "16,16");
    manager->mark_region_chest_looted(PlayerManager::Region::DEEP_JUNGLE, "48,0");
    const int64_t seed = level->generation_seed;
    // Moves the player off the place where it started; a rewind that put it back there would then
    // be noticed.
    const Vector2 where = player->get_global_position() + Vector2(40, 0);
    player->set_global_position(where);
    ASSERT_TRUE(level->rewind());
    EXPECT_EQ(level->survival_day, 1);
    EXPECT_EQ(level->get_day_label()->get_text(), "深处 · 第1天");
    EXPECT_NE(level->generation_seed, seed);
    EXPECT_EQ(level->get_streamer()->get_world_seed(), level->generation_seed);
    EXPECT_EQ(level->get_camp_spawner()->get_world_seed(), level->generation_seed);
    EXPECT_EQ(level->get_camp_spawner()->get_survival_day(), 1);
    EXPECT_TRUE(manager->get_region_cleared_camps(PlayerManager::Region::DEEP_JUNGLE).empty());
    EXPECT_TRUE(manager->get_region_looted_chests(PlayerManager::Region::DEEP_JUNGLE).empty());
    EXPECT_EQ(player->get_global_position(), where) << "the player is not moved";
    tree->step(5);
    EXPECT_FALSE(level->get_streamer()->get_loaded_chunk_coords().empty());
}

TEST_F(DeepLevel, ActiveRescueQuestsPlaceTheirCharactersOnceAndTheLordWaitsForHisDaughter) {
    // The two rescue quests as the catalog has them, without the quests before them.
    std::vector<QuestDefinitionRef> defs;
    for (const char* id : {"rescue_butcher", "rescue_island_lord"}) {
        auto def = std::make_shared<QuestDefinition>();
        def->id = id;
        def->title = id;
        def->giver_npc_id = "blacksmith";
        def->reward = std::make_shared<QuestReward>();
        defs.push_back(def);
    }
    auto quests = std::make_unique<QuestManager>();
    quests->set_name(QuestManager::NODE_NAME);
    quests->set_definitions(defs);
    // The quest manager is in the tree with both quests accepted before the level exists, so the
    // level's very first check already finds them active.
    QuestManager* q = tree->get_root()->add_child(std::move(quests));
    ASSERT_TRUE(q->accept_quest("rescue_butcher"));
    ASSERT_TRUE(q->accept_quest("rescue_island_lord"));
    make(1);
    // At the first check nothing is loaded yet: the search fails and is tried again every 0.25 s.
    EXPECT_EQ(level->get_placed_rescue_npc("butcher"), nullptr);
    EXPECT_GE(level->get_failed_searches("rescue_butcher"), 1);
    // Gives the streamer time to load chunks and the search time to be repeated.
    tree->step(40);
    Node* butcher = level->get_placed_rescue_npc("butcher");
    ASSERT_NE(butcher, nullptr);
    auto* npc = dynamic_cast<RescueNpc*>(butcher);
    ASSERT_NE(npc, nullptr);
    EXPECT_TRUE(npc->is_rescue_instance);
    const Vector2i cell = level->get_ground()->local_to_map(as_node_2d(butcher)->get_global_position());
    // The search may settle on a walkable cell near the preferred one, so the distance has a
    // margin: (28, 20), at about 34.4 cells, would pass, while anything under 24 or over 40 fails.
    EXPECT_NEAR(std::sqrt(double(cell.x * cell.x + cell.y * cell.y)), 32.0, 8.0);
    EXPECT_EQ(level->get_placed_rescue_npc("island_lord"), nullptr) << "his daughter is not rescued";
    // One more check by hand, with the butcher already standing, must find him and not place
    // another; the loop counts by npc_id to prove it.
    level->run_rescue_check();
    int butchers = 0;
    for (Node* n : level->get_y_sort()->get_children())
        if (auto* r = dynamic_cast<RescueNpc*>(n); r != nullptr && r->npc_id == "butcher") ++butchers;
    EXPECT_EQ(butchers, 1);
}

TEST_F(DeepLevel, RescueCellsLieAtTheirDistanceInTheSeedsDirection) {
    make(1);
    // The test rewrites the level's own navigation layer. The tree is not stepped from here on, so
    // no chunk load changes those cells between the writes and the searches.
    TileMapLayer* nav = level->get_navigation_layer();
    const int64_t seed = level->get_streamer()->get_world_seed();
    struct Case {
        double distance;
        int64_t salt;
    } cases[] = {{24, 137}, {28, 251}, {32, 317}};
    for (const Case& c : cases) {
        // The salt turns the one world seed into a separate direction for each search. An angle of
        // 0 with distance 24 would give the cell (24, 0), and a quarter turn (0, 24).
        const double angle = DeepJungleEntranceUtil::get_entrance_angle_rad(seed + c.salt);
        const Vector2i preferred{int(std::round(std::cos(angle) * c.distance)),
                                 int(std::round(std::sin(angle) * c.distance))};
        // Only the preferred cell is walkable: it is the answer.
        nav->clear();
        nav->set_cell(preferred, 0, {0, 0}, 0);
        EXPECT_EQ(level->find_rescue_cell(c.distance, c.salt), preferred) << c.salt;
        // A cell two rings away is found by the ring search.
        nav->clear();
        // The offset (2, -1) lies in the second square ring, as the larger of 2 and 1 is 2. It is
        // the only walkable cell, so the search has to go past the empty first ring to reach it.
        nav->set_cell({preferred.x + 2, preferred.y - 1}, 0, {0, 0}, 0);
        EXPECT_EQ(level->find_rescue_cell(c.distance, c.salt), Vector2i(preferred.x + 2, preferred.y - 1));
    }
    nav->clear();
    // A failed search is reported by the largest 32-bit int in x, so a caller must test for it
    // before using the cell.
    EXPECT_EQ(level->find_rescue_cell(24, 137).x, 2147483647) << "nowhere walkable: no cell";
}

} // namespace
