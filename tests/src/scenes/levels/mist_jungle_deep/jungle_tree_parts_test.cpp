// The deep jungle's far trees wait without their parts (health, hurt area, obstacle): every standing tree
// within the parts radius of the player's chunk has them, none beyond does, all of them stand solid on
// their trunks, the ring follows the player, a chopped tree keeps its health through a trip away and back,
// and a felled one never gets them back.
#include <gtest/gtest.h>

#include <map>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/physics/physics_world_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "jungle_test_world.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

namespace {

struct PartsWorld : jungle_test::StreamedJungle<InfiniteJungleDeepStreamer> {
    PartsWorld(int64_t seed, int radius)
        : StreamedJungle(seed, radius, [](InfiniteJungleDeepStreamer& s) { s.stream_chunks_over_frames = false; }) {}
    // Every tree of the loaded chunks with its chunk.
    std::map<Tree*, Vector2i> trees() const {
        std::map<Tree*, Vector2i> out;
        for (Vector2i c : streamer->get_loaded_chunk_coords())
            for (ObjectID id : *streamer->get_chunk_props(c))
                if (auto* t = dynamic_cast<Tree*>(instance_node(id))) out[t] = c;
        return out;
    }
    Vector2i player_chunk() const {
        return streamer->cell_to_chunk(streamer->world_to_cell(player->get_global_position()));
    }
    // Moves the player and lets the streamer and the physics see it.
    void move_to_cell(Vector2i cell) {
        player->set_global_position(streamer->cell_to_world(cell));
        tree.step(2);
    }
    bool solid_at(const Tree* t) {
        PhysicsPointQueryParameters2D q;
        q.position = t->get_global_position();
        q.collision_mask = PhysicsLayers::WALLS;
        for (const PhysicsShapeResult& r : PhysicsWorld2D::for_node(root)->intersect_point(q))
            if (r.collider_id == t->get_instance_id()) return true;
        return false;
    }
};

int chebyshev(Vector2i a, Vector2i b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Whether every standing tree has its parts exactly within the radius, and every one stands solid.
::testing::AssertionResult parts_follow_the_player(PartsWorld& w, int* near_count) {
    const Vector2i at = w.player_chunk();
    int near = 0, far = 0;
    for (const auto& [t, chunk] : w.trees()) {
        if (t->is_dead) continue;
        const bool wanted = chebyshev(chunk, at) <= InfiniteJungleDeepStreamer::PARTS_RADIUS;
        (wanted ? near : far) += 1;
        if (t->has_parts() != wanted)
            return ::testing::AssertionFailure()
                   << "a tree " << chebyshev(chunk, at) << " chunks out " << (wanted ? "lacks" : "has") << " its parts";
        if (!w.solid_at(t))
            return ::testing::AssertionFailure() << "a tree " << chebyshev(chunk, at) << " chunks out is not solid";
        if (wanted && t->find_child_of_type<NavigationObstacle2D>(false) == nullptr)
            return ::testing::AssertionFailure() << "a near tree has no obstacle";
    }
    if (near == 0 || far == 0) return ::testing::AssertionFailure() << near << " near and " << far << " far trees";
    if (near_count != nullptr) *near_count = near;
    return ::testing::AssertionSuccess();
}

TEST(JungleTreeParts, OnlyTheTreesNearThePlayerHaveTheirPartsAndTheRingFollowsIt) {
    PartsWorld w(2024, 6);
    w.streamer->begin();
    w.move_to_cell({120, 0});
    int near = 0;
    EXPECT_TRUE(parts_follow_the_player(w, &near)) << "after the start";
    // A chunk along, two across, a jump beyond the old ring and back where it started.
    for (Vector2i cell : {Vector2i{136, 0}, Vector2i{136, 32}, Vector2i{232, -40}, Vector2i{120, 0}}) {
        w.move_to_cell(cell);
        EXPECT_TRUE(parts_follow_the_player(w, nullptr)) << "at " << cell.x << "," << cell.y;
    }
    // The trees made for chunks that load later follow the ring too.
    w.move_to_cell({120 + 16 * 8, 0});
    EXPECT_TRUE(parts_follow_the_player(w, nullptr)) << "after new chunks loaded";
}

TEST(JungleTreeParts, AChoppedTreeKeepsItsHealthAwayAndAFelledOneStaysWithoutParts) {
    PartsWorld w(77, 6);
    w.streamer->begin();
    w.move_to_cell({120, 0});
    Tree* chopped = nullptr;
    Tree* felled = nullptr;
    // In the player's chunk or the next one east: loaded still, but out of the ring, five chunks east.
    const Vector2i at = w.player_chunk();
    for (const auto& [t, chunk] : w.trees()) {
        if (t->is_dead || !t->has_parts() || t->get_rolled_max_health() < 3) continue;
        if (chunk.x < at.x || chunk.x > at.x + 1 || std::abs(chunk.y - at.y) > 3) continue;
        if (chopped == nullptr)
            chopped = t;
        else if (felled == nullptr)
            felled = t;
    }
    ASSERT_NE(chopped, nullptr);
    ASSERT_NE(felled, nullptr);
    const ObjectID chopped_id = chopped->get_instance_id(), felled_id = felled->get_instance_id();
    chopped->get_hit(nullptr); // one point
    const int64_t left = chopped->get_health_component()->get_current_health();
    ASSERT_EQ(left, chopped->get_rolled_max_health() - 1);
    felled->get_health_component()->set_current_health(1);
    felled->get_hit(nullptr);
    w.tree.step(2);
    ASSERT_TRUE(felled->is_dead);
    EXPECT_FALSE(w.solid_at(felled));

    // Away (the two chunks stay loaded, beyond the ring) and back.
    w.move_to_cell({120 + 16 * 5, 0});
    ASSERT_EQ(object_from_id<Tree>(chopped_id), chopped);
    ASSERT_EQ(object_from_id<Tree>(felled_id), felled);
    EXPECT_FALSE(chopped->has_parts());
    EXPECT_FALSE(felled->has_parts());
    w.move_to_cell({120, 0});
    ASSERT_TRUE(chopped->has_parts());
    EXPECT_EQ(chopped->get_health_component()->get_current_health(), left) << "the chop was forgotten";
    EXPECT_EQ(chopped->get_health_component()->get_max_health(), chopped->get_rolled_max_health());
    EXPECT_TRUE(w.solid_at(chopped));
    EXPECT_FALSE(felled->has_parts()) << "a stump got its parts back";
    EXPECT_FALSE(w.solid_at(felled));
    EXPECT_TRUE(felled->is_dead);
}

} // namespace
