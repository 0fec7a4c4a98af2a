// The forest east of the island's start, walked by keys: from the clearing the player pushes into the
// forest edge along several lanes, weaving between the trunks with the diagonal keys, and then heads back
// west with the keys a player would press (west, and a step north or south round a trunk in the way). Every
// time the player comes out into the clearing within a few seconds: no body is wedged between trunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game_driver.hpp"
#include "island_script.hpp"

using namespace island_script;

namespace {

// The forest's first trees stand 24 tiles (384 px) from the centre; the clearing is well inside that.
constexpr float CLEARING_X = 320.0f;

// Holds `keys` for `sec`; answers the farthest east the player came meanwhile.
float hold(GameDriver& d, const std::vector<Key>& keys, double sec) {
    for (Key k : keys) d.key_down(k);
    float east = d.player_position().x;
    for (int f = 0; f < int(sec * 60.0); ++f) {
        d.frames(1);
        east = std::max(east, d.player_position().x);
    }
    d.release_all_keys();
    return east;
}

} // namespace

TEST(ForestEdgePlaythrough, APlayerWalkedIntoTheForestEdgeAlwaysWalksOutAgain) {
    write_returning_player_profile(1, false);
    GameDriver d;
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(enter_island(d));
    int reached_trees = 0;
    for (const float lane : {-160.0f, -80.0f, 0.0f, 80.0f, 160.0f}) {
        SCOPED_TRACE(lane);
        ASSERT_TRUE(walk_on_island(d, Vector2(CLEARING_X - 40.0f, lane), 12.0, 20.0)) << "the lane's start";
        // Into the edge: east, then weaving north-east and south-east between the trunks.
        float east = hold(d, {Key::D}, 3.0);
        for (int i = 0; i < 3; ++i) {
            east = std::max(east, hold(d, {Key::D, Key::W}, 1.0));
            east = std::max(east, hold(d, {Key::D, Key::S}, 1.0));
        }
        if (east > 600.0f) ++reached_trees;
        // Out again: west, and a step round whatever stands in the way when the player stops.
        bool out = false;
        for (int attempt = 0; attempt < 16 && !out; ++attempt) {
            const float before = d.player_position().x;
            hold(d, {Key::A}, 0.5);
            if (d.player_position().x < before - 4.0f) {
                out = d.player_position().x < CLEARING_X;
                continue;
            }
            hold(d, {Key::A, attempt % 2 == 0 ? Key::W : Key::S}, 0.5);
            out = d.player_position().x < CLEARING_X;
        }
        EXPECT_TRUE(out) << "the player came " << east << " px east and stayed wedged at " << d.player_position().x
                         << ", " << d.player_position().y;
    }
    EXPECT_GE(reached_trees, 3) << "the walks hardly reached the trees: the test saw no forest edge";
}
