// The prop pool as the streamers use it: what a chunk that goes hands back, where the parked props wait,
// how many of each scene are kept, and what is never pooled.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/scene/scene_registry.hpp"
#include "src/scenes/decorations/grassland/grassland_decoration.hpp"
#include "src/scenes/entities/rock/rock.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"
#include "tests/src/scenes/levels/mist_jungle_deep/jungle_test_world.hpp"

namespace {

using Jungle = jungle_test::StreamedJungle<InfiniteJungleDeepStreamer>;

// Every prop of the loaded chunks, by id.
std::set<uint64_t> loaded_props(InfiniteGrasslandStreamer& s) {
    std::set<uint64_t> ids;
    for (Vector2i c : s.get_loaded_chunk_coords())
        for (ObjectID id : *s.get_chunk_props(c)) ids.insert(id.value);
    return ids;
}

// The jungle's thick forest far out built whole, then the player taken back to the thin centre in one
// frame: every chunk goes at once and the new place needs few of its trees.
void build_far_then_jump_home(Jungle& w) {
    w.streamer->begin();
    w.player->set_global_position(w.streamer->cell_to_world({4000, 0}));
    w.tree.step(40);
    w.player->set_global_position(w.streamer->cell_to_world({0, 0}));
    w.tree.step(1);
}

// A burst of unloads hands the pool far more trees of one scene than it keeps: it keeps 512 of each scene
// and frees the rest at once, whatever the streamer's window holds.
TEST(PropPoolStreaming, ABurstOfUnloadsKeepsAtMost512OfEachSceneAndFreesTheRestAtOnce) {
    Jungle w(8080, 8);
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    std::set<uint64_t> before;
    size_t trees_of_first_scene = 0;
    for (uint64_t id : loaded_props(*w.streamer)) {
        before.insert(id);
        const Node* n = instance_node(ObjectID(id));
        const Variant* scene = n != nullptr ? n->find_meta(PropScenePool::POOLED_SCENE_META) : nullptr;
        if (scene != nullptr && scene->as_string() == InfiniteGrasslandStreamer::TREE_SCENE) ++trees_of_first_scene;
    }
    ASSERT_GT(trees_of_first_scene, PropScenePool::MAX_PER_SCENE + 100) << "the burst is too small to tell";

    w.player->set_global_position(w.streamer->cell_to_world({4000, 0}));
    w.tree.step(1);
    PropScenePool& pool = w.streamer->get_pool();
    for (const char* scene : {InfiniteGrasslandStreamer::TREE_SCENE, InfiniteGrasslandStreamer::TREE2_SCENE})
        EXPECT_LE(pool.parked_count(scene), PropScenePool::MAX_PER_SCENE) << scene;
    // What the new place took from the pool, what the pool holds, and nothing else of the old window lives.
    const std::set<uint64_t> now_loaded = loaded_props(*w.streamer);
    size_t alive = 0;
    for (uint64_t id : before)
        if (instance_node(ObjectID(id)) != nullptr) ++alive;
    size_t reused = 0;
    for (uint64_t id : before) reused += now_loaded.count(id);
    EXPECT_EQ(alive, reused + pool.parked_count(InfiniteGrasslandStreamer::TREE_SCENE) +
                         pool.parked_count(InfiniteGrasslandStreamer::TREE2_SCENE))
        << "props beyond the pool's 512 of a scene were kept instead of freed";
}

// A prop that goes back to the pool waits under the pool's root, at its origin, hidden and not processing;
// the y-sorted layer keeps only what stands in the world.
TEST(PropPoolStreaming, ReleasedPropsWaitUnderThePoolRootAtItsOriginHiddenAndStill) {
    Jungle w(8080, 3);
    build_far_then_jump_home(w);
    PropScenePool& pool = w.streamer->get_pool();
    Node* pool_root = pool.get_root();
    ASSERT_NE(pool_root, nullptr);
    ASSERT_GT(pool_root->get_child_count(), 0) << "the jump parked nothing";
    for (Node* parked : pool_root->get_children()) {
        SCOPED_TRACE(parked->get_name());
        EXPECT_TRUE(PropScenePool::can_pool(parked));
        auto* n2d = dynamic_cast<Node2D*>(parked);
        ASSERT_NE(n2d, nullptr);
        EXPECT_EQ(n2d->get_position(), Vector2(0.0f, 0.0f));
        EXPECT_FALSE(n2d->is_visible());
        EXPECT_EQ(parked->get_process_mode(), Node::PROCESS_MODE_DISABLED);
        EXPECT_FALSE(parked->is_in_group(GameGroups::island_generated_prop_group()));
    }
    const std::set<uint64_t> standing = loaded_props(*w.streamer);
    for (Node* child : w.ysort->get_children()) {
        if (!PropScenePool::can_pool(child)) continue;
        EXPECT_TRUE(standing.count(child->get_instance_id().value) != 0)
            << child->get_name() << " waits parked among the standing props";
    }
    // Taken again, a parked prop leaves the root only when the caller attaches it elsewhere.
    std::unique_ptr<Node> made;
    Node* again = pool.acquire(InfiniteGrasslandStreamer::TREE_SCENE, &made);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(made) << "a parked tree was there to take";
    EXPECT_EQ(again->get_parent(), pool_root);
    EXPECT_TRUE(dynamic_cast<Node2D*>(again)->is_visible());
    EXPECT_EQ(again->get_process_mode(), Node::PROCESS_MODE_INHERIT);
}

// Rocks and decorations fail the pool's test, with or without its mark: the streamer makes them with their
// chunk and frees them with it, and none of them ever waits in the pool.
TEST(PropPoolStreaming, RocksAndDecorationsAreNeverPooled) {
    for (const char* scene : {"res://scenes/decorations/grassland/grass_tuft",
                              "res://scenes/decorations/jungle_deep/fern", Rock::SCENE_PATH}) {
        SCOPED_TRACE(scene);
        std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
        ASSERT_TRUE(made);
        EXPECT_FALSE(PropScenePool::can_pool(made.get()));
        made->set_meta(PropScenePool::POOLED_SCENE_META, Variant(std::string(scene)));
        EXPECT_FALSE(PropScenePool::can_pool(made.get())) << "marked, it still cannot be made inert";
    }
    std::unique_ptr<Node> tree = SceneRegistry::instantiate(Tree::SCENE_PATH);
    EXPECT_FALSE(PropScenePool::can_pool(tree.get())) << "a tree placed by hand carries no mark";
    tree->set_meta(PropScenePool::POOLED_SCENE_META, Variant(std::string(Tree::SCENE_PATH)));
    EXPECT_TRUE(PropScenePool::can_pool(tree.get()));

    Jungle w(8080, 3);
    w.streamer->stream_chunks_over_frames = false;
    w.streamer->begin();
    std::vector<ObjectID> decorations;
    for (uint64_t id : loaded_props(*w.streamer))
        if (dynamic_cast<GrasslandDecoration*>(instance_node(ObjectID(id))) != nullptr)
            decorations.push_back(ObjectID(id));
    ASSERT_GT(decorations.size(), 10u);
    w.player->set_global_position(w.streamer->cell_to_world({4000, 0}));
    w.tree.step(2);
    for (ObjectID id : decorations) EXPECT_EQ(instance_node(id), nullptr) << "a decoration outlived its chunk";
    for (Node* parked : w.streamer->get_pool().get_root()->get_children())
        EXPECT_EQ(dynamic_cast<GrasslandDecoration*>(parked), nullptr) << "a decoration waits in the pool";
}

} // namespace
