// The home island's pond as a player meets it with a rod: standing on any of its shores and throwing
// across, the hook lands on the water whatever length the throw takes, and the shores stay clear of the
// stations and of the island's fence.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/fishing/fishing_util.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/my_island_scene/my_island_scene.hpp"

namespace {

constexpr float CELL = 16.0f;
// The player stands this far off the water's edge (its body), and the rod's tip reaches up to this far
// beyond the player in the throw's direction.
constexpr float SHORE_GAP = 10.0f;
constexpr float TIP_REACH = 24.0f;
// A free throw's length range, from the rod's tip.
constexpr float THROW_MIN = 100.0f, THROW_MAX = 200.0f;

struct Pond {
    float west = 0, east = 0, north = 0, south = 0;
};

Pond pond_of(MyIslandScene* island) {
    auto* water = dynamic_cast<TileMapLayer*>(island->get_node_or_null("Water"));
    Pond p;
    if (water == nullptr) return p;
    int x0 = INT_MAX, x1 = INT_MIN, y0 = INT_MAX, y1 = INT_MIN;
    for (Vector2i c : water->get_used_cells()) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    p.west = float(x0) * CELL, p.east = float(x1 + 1) * CELL;
    p.north = float(y0) * CELL, p.south = float(y1 + 1) * CELL;
    return p;
}

class MyIslandPond : public ::testing::Test {
protected:
    SceneTree tree;
    MyIslandScene* island = nullptr;
    void SetUp() override {
        ASSERT_TRUE(SceneRegistry::has(Game::MY_ISLAND_SCENE));
        island =
            dynamic_cast<MyIslandScene*>(tree.get_root()->add_child(SceneRegistry::instantiate(Game::MY_ISLAND_SCENE)));
        ASSERT_NE(island, nullptr);
        tree.step(1);
    }
};

// From each shore the player throws straight across: every length a throw can take, from anywhere the
// rod's tip can be, along the whole shore, lands on the water.
TEST_F(MyIslandPond, EveryThrowAcrossFromAnyShoreLandsOnTheWater) {
    const Pond p = pond_of(island);
    ASSERT_LT(p.west, p.east) << "the home island has no pond";
    struct Shore {
        const char* name;
        Vector2 across; // the throw's direction, from the shore over the water
    };
    for (const Shore& shore :
         {Shore{"east", {-1, 0}}, Shore{"west", {1, 0}}, Shore{"north", {0, 1}}, Shore{"south", {0, -1}}}) {
        for (float along : {12.0f, 0.5f, -12.0f}) {
            // Where the player stands: off the edge it throws from, at the start, middle or end of that shore.
            Vector2 stand;
            if (shore.across.x != 0) {
                const float y = along > 1.0f   ? p.north + along
                                : along < 0.0f ? p.south + along
                                               : (p.north + p.south) / 2;
                stand = {shore.across.x < 0 ? p.east + SHORE_GAP : p.west - SHORE_GAP, y};
            } else {
                const float x = along > 1.0f ? p.west + along : along < 0.0f ? p.east + along : (p.west + p.east) / 2;
                stand = {x, shore.across.y > 0 ? p.north - SHORE_GAP : p.south + SHORE_GAP};
            }
            for (float tip = 0.0f; tip <= TIP_REACH; tip += 6.0f)
                for (float length = THROW_MIN; length <= THROW_MAX; length += 5.0f) {
                    const Vector2 hook = stand + shore.across * (tip + length);
                    EXPECT_TRUE(FishingUtil::is_water_at(hook, island))
                        << "a throw of " << length << " px from the " << shore.name << " shore (" << stand.x << ", "
                        << stand.y << "), the tip " << tip << " px out, lands at (" << hook.x << ", " << hook.y
                        << "), off the pond " << p.west << ".." << p.east << " by " << p.north << ".." << p.south;
                }
        }
    }
}

TEST_F(MyIslandPond, TheShoreAndThePondKeepClearOfTheStationsAndTheStairs) {
    const Pond p = pond_of(island);
    ASSERT_LT(p.west, p.east);
    // The island's fence and the stations round the pond: every shore leaves the player room to stand
    // between the water and the fence, and the water keeps off the stations.
    const float half_w = float(MyIslandScene::HALF_WIDTH_TILES) * CELL;
    const float half_h = float(MyIslandScene::HALF_HEIGHT_TILES) * CELL;
    EXPECT_GE(p.west - 24.0f, -half_w) << "no room on the west shore";
    EXPECT_LE(p.east + 24.0f, half_w) << "no room on the east shore";
    EXPECT_GE(p.north - 24.0f, -half_h) << "no room on the north shore";
    EXPECT_LE(p.south + 24.0f, half_h) << "no room on the south shore";
    for (const char* name : {"YSort/Workbench", "YSort/FarmBuilding", "YSort/Pot", "YSort/Fridge", "YSort/Butchery",
                             "YSort/PlantingBox", "YSort/DungeonEntrance"}) {
        auto* node = dynamic_cast<Node2D*>(island->get_node_or_null(name));
        ASSERT_NE(node, nullptr) << name;
        const Vector2 at = node->get_position();
        const bool inside =
            at.x > p.west - 24.0f && at.x < p.east + 24.0f && at.y > p.north - 24.0f && at.y < p.south + 24.0f;
        EXPECT_FALSE(inside) << name << " stands in or against the pond";
    }
    // The stairs down take whoever steps on them into the dungeon: a player on the east shore is well off them.
    auto* stairs = dynamic_cast<Node2D*>(island->get_node_or_null("YSort/DungeonEntrance"));
    ASSERT_NE(stairs, nullptr);
    EXPECT_GT(std::abs(stairs->get_position().x - (p.east + SHORE_GAP)), 48.0f);
}

} // namespace
