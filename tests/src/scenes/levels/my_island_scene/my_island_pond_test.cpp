// The home island's pond as a player meets it with a rod: standing on its east shore and throwing west,
// the hook lands on the water whatever length the throw takes, and the shore stays clear of the stations.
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

TEST_F(MyIslandPond, EveryThrowWestFromTheEastShoreLandsOnTheWater) {
    const Pond p = pond_of(island);
    ASSERT_LT(p.west, p.east) << "the home island has no pond";
    const float stand_x = p.east + SHORE_GAP;
    for (float y : {p.north + 12.0f, (p.north + p.south) * 0.5f, p.south - 12.0f})
        for (float tip = 0.0f; tip <= TIP_REACH; tip += 6.0f)
            for (float length = THROW_MIN; length <= THROW_MAX; length += 5.0f) {
                const Vector2 hook{stand_x - tip - length, y};
                EXPECT_TRUE(FishingUtil::is_water_at(hook, island))
                    << "a throw of " << length << " px from a tip " << tip << " px out, row " << y << ", lands at "
                    << hook.x << " (pond " << p.west << ".." << p.east << ")";
            }
}

TEST_F(MyIslandPond, TheShoreAndThePondKeepClearOfTheStationsAndTheStairs) {
    const Pond p = pond_of(island);
    ASSERT_LT(p.west, p.east);
    // The island's fence and the stations round the pond: the water stays inside the one and off the others.
    EXPECT_GE(p.west, -float(MyIslandScene::HALF_WIDTH_TILES) * CELL);
    EXPECT_GE(p.north, -float(MyIslandScene::HALF_HEIGHT_TILES) * CELL);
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
