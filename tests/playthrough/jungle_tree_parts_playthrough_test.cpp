// The deep jungle's far trees wait without their hurt area, health and obstacle (see Tree): one that got
// them only as the player arrived stops the player walked into it by the movement keys, frame by frame,
// and falls to the player's axe swung by the mouse, dropping its wood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/keys.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"

using namespace island_script;

namespace {

constexpr const char* AXE = "res://resources/tools/axe";

// How close a segment passes by a point.
float distance_to_segment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float len2 = ab.dot(ab);
    const float t = len2 > 0.0f ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return p.distance_to(a + ab * t);
}

// A standing tree 24-120 px from `from` that the player can walk straight up to: no other tree within
// 14 px of the way (a trunk's and the player's radius and a margin), none near `from` itself; the nearest,
// one that falls to a few chops first.
Tree* clear_tree_near(const std::vector<Tree*>& trees, Vector2 from) {
    for (Tree* t : trees)
        if (!t->is_dead && t->get_global_position().distance_to(from) < 14.0f) return nullptr;
    Tree* best = nullptr;
    float best_d = 0.0f;
    for (Tree* t : trees) {
        if (t->is_dead || !t->is_visible()) continue;
        const Vector2 at = t->get_global_position();
        const float d = at.distance_to(from);
        if (d < 24.0f || d > 120.0f) continue;
        const float rank = d + (t->get_rolled_max_health() > 20 ? 1000.0f : 0.0f);
        if (best != nullptr && rank >= best_d) continue;
        bool clear = true;
        for (Tree* o : trees)
            if (o != t && !o->is_dead && distance_to_segment(o->get_global_position(), from, at) < 14.0f) clear = false;
        if (!clear) continue;
        best = t;
        best_d = rank;
    }
    return best;
}

TEST(JungleTreePartsPlaythrough, ATreeGivenItsTrunkAsThePlayerArrivesStopsThePlayerWalkedIntoIt) {
    write_holding_profile(Json::array({stack(PlayerManager::STARTER_LONG_SWORD), stack(AXE)}));
    GameDriver d;
    ASSERT_EQ(d.boot("res://scenes/dev/deep_jungle"), "");
    MistJungleDeepLevel* level = nullptr;
    ASSERT_TRUE(d.run_until(
        [&] {
            level = d.find_node<MistJungleDeepLevel>();
            return d.player() != nullptr && level != nullptr && level->get_streamer() != nullptr &&
                   level->get_streamer()->get_load_queue().empty() &&
                   level->get_streamer()->get_loaded_chunk_coords().size() > 100;
        },
        30.0))
        << "the deep jungle's window did not stream in";

    // `M` takes the player 100 tiles east, six chunks: the trees there have no trunk until it lands.
    const Vector2 jump{float(100 * 16), 0.0f};
    Tree* target = nullptr;
    for (int tries = 0; tries < 4 && target == nullptr; ++tries) {
        const std::vector<Tree*> trees = d.find_nodes<Tree>();
        target = clear_tree_near(trees, d.player_position() + jump);
        if (target == nullptr) {
            d.tap_key(Key::M); // no clear tree there: farther on
            d.frames(30);
        }
    }
    ASSERT_NE(target, nullptr) << "no tree in the open beside four landing spots";
    const ObjectID target_id = target->get_instance_id();
    ASSERT_FALSE(target->has_parts()) << "a tree six chunks from the player has its hurt area";
    d.tap_key(Key::M);
    d.tap_key(Key::K); // the monsters near the landing go: nothing else pushes the player
    d.frames(2);
    ASSERT_EQ(object_from_id<Tree>(target_id), target);
    EXPECT_TRUE(target->has_parts()) << "the tree got no hurt area as the player arrived";

    // Held straight at the trunk: the player stops against it and never reaches its foot.
    EXPECT_FALSE(d.walk_beside(target, 2.0f, 4.0)) << "the player walked through the tree";
    const float left = d.player_position().distance_to(target->get_global_position());
    EXPECT_GE(left, 4.0f) << "the player stands in the trunk";
    EXPECT_LE(left, 14.0f) << "the player never came up to the tree";

    // The axe from the hot bar's second cell, swung at the trunk until the tree falls.
    ASSERT_GT(count_in_backpack(AXE), 0) << "the profile's axe is not in the backpack";
    const int64_t wood = count_in_backpack(Tree::WOOD_ITEM);
    d.tap_key(Key::KEY_2);
    d.frames(10);
    const Vector2 at = target->get_global_position();
    auto fallen = [&] {
        auto* t = object_from_id<Tree>(target_id);
        return t == nullptr || t->is_dead;
    };
    for (int i = 0; i < 60 && !fallen(); ++i) d.attack_at(at, 1, 30);
    ASSERT_TRUE(fallen()) << "60 axe swings did not fell the tree whose hurt area came late";
    collect_pickups_near(d, at, 60.0, 10.0);
    EXPECT_GT(count_in_backpack(Tree::WOOD_ITEM), wood) << "the felled tree's wood was not picked up";
}

} // namespace
