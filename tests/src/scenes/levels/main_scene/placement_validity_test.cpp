// Where placement puts an object round the player and whether it may stand there: the ring, the
// direction snapping, the pull-in by walls, the grid corners, the building spacing, the navigation
// tolerance in heaven and the boxes of entities under the footprint.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/levels/main_scene/placement_validity.hpp"
#include "tests/src/resources/placement/placement_test_support.hpp"
#include "tests/support/wall_floor_tile_set.hpp"

namespace {
Vector2 polar(double degrees, double length) {
    const double r = degrees * M_PI / 180.0;
    return Vector2(float(std::cos(r) * length), float(std::sin(r) * length));
}

void expect_near(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 0.01) << what;
    EXPECT_NEAR(a.y, b.y, 0.01) << what;
}

class PlacementPosition : public ::testing::Test {
protected:
    PlacementServices s;
    Node2D* level = nullptr;
    Node2D* player = nullptr;
    PlacementValidity v;
    PlacementValidity::Context c;

    void SetUp() override {
        level = s.tree->get_root()->make_child<Node2D>();
        if (NavigationServer2D* server = NavigationServer2D::get(s.tree.get())) server->map_for_world(level);
        player = level->make_child<Node2D>();
        player->set_name("Player");
        c.player = player;
        c.level = level;
        c.placeable_id = "light_defense_tower";
        c.footprint = std::make_shared<RectangleShape2D>(Vector2(16, 16));
    }
    // A navigation floor of cells (x0..x1, y0..y1).
    void floor(int x0, int x1, int y0, int y1) {
        auto* nav = level->make_child<TileMapLayer>();
        nav->set_name("NavigationLayer");
        nav->set_tile_set(make_wall_floor_tile_set());
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) nav->set_cell({x, y}, 0, {1, 0});
        s.tree->step(1);
    }
};

TEST_F(PlacementPosition, TheAimIsClampedToTheRingAndSnappedToDirections) {
    struct {
        const char* what;
        Vector2 aim;
        Vector2 raw;
    } cases[] = {
        {"the pointer on the player falls back to the right at full reach", {0, 0}, {39, 0}},
        {"a far pointer at 30 degrees snaps to 45 degrees at 39 px", polar(30, 100), polar(45, 39)},
        {"inside the ring the direction stays", polar(30, 20), polar(30, 20)},
        {"too close goes out to 11 px, in 2 px steps to 12", polar(90, 4), polar(90, 12)},
    };
    for (const auto& k : cases) expect_near(v.resolve_raw_position(c, k.aim), k.raw, k.what);
    // Phones: 16 directions first, then 8 at full reach.
    expect_near(PlacementValidity::snap_direction(polar(20, 1), 16), polar(22.5, 1), "16 directions");
    expect_near(PlacementValidity::snap_direction(polar(22.5, 1), 8), polar(45, 1), "then 8");
    expect_near(PlacementValidity::snap_direction({0, 0}, 16), {1, 0}, "no direction is right");
}

TEST_F(PlacementPosition, AWallInTheWayPullsTheObjectInAndTheGridKeepsItOnTheRing) {
    auto* wall = level->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_position({30, 0});
    wall->make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(4, 40)));
    s.tree->step(1);
    // The hit at 28 px (under 35) pulls the object in; at full reach otherwise.
    expect_near(v.resolve_raw_position(c, {100, 0}), {28, 0}, "pulled in");
    // Without ground layers the grid is 16 px; a corner 40 px away (over 39.5) is never taken.
    const Vector2 snapped = v.resolve_position(c, {0, 100});
    EXPECT_EQ(snapped, Vector2(0, 32));
}

TEST_F(PlacementPosition, HeavenNeedsNavigationWithinEightPixelsAndSpacedBuildings) {
    floor(-6, 6, -6, 6); // cells -6..6: the mesh ends at x = 112
    c.heaven = true;
    // A 16 px footprint centred 12 px left of its origin: its far corner 9 or 8 px past the mesh.
    c.footprint_offset = Vector2(0, 0);
    EXPECT_TRUE(v.is_position_valid(c, {32, 0}));
    player->set_position({90, 0});
    EXPECT_TRUE(v.is_position_valid(c, {112, 0}));  // corner at 120: 8 px out
    EXPECT_FALSE(v.is_position_valid(c, {113, 0})); // corner at 121: 9 px out
    player->set_position({0, 0});
    s.placed->add_object("light_stone_wall", {0, 0}, -1, "heaven");
    EXPECT_FALSE(v.is_position_valid(c, {31, 0}));
    EXPECT_TRUE(v.is_position_valid(c, {32, 0}));
    // Another kind is not spaced from buildings.
    c.placeable_id = "storage_chest";
    EXPECT_TRUE(v.is_position_valid(c, {20, 0}));
}

TEST_F(PlacementPosition, PropsBlockByTheirPictureAndPlacedObjectsByTheirBodies) {
    floor(-6, 6, -6, 6);
    c.heaven = true;
    auto make = [&](const char* group, Vector2 at) {
        auto* node = level->make_child<StaticBody2D>();
        node->set_collision_layer(0);
        node->add_to_group(group);
        node->set_position(at);
        node->make_child<CollisionShape2D>()->set_shape(std::make_shared<RectangleShape2D>(Vector2(4, 4)));
        auto* sprite = node->make_child<Sprite2D>();
        sprite->set_name("Sprite2D");
        sprite->set_texture(TextureLoader::make_placeholder({32, 32}));
        return node;
    };
    // Both stand 14 px right of the spot: the 32 px picture reaches it, the 4 px body does not.
    auto* prop = make("heaven_prop", {46, 0});
    EXPECT_FALSE(v.is_position_valid(c, {32, 0}));
    prop->queue_free();
    s.tree->step(1);
    make(GameGroups::PLACED_OBJECT, {46, 0});
    EXPECT_TRUE(v.is_position_valid(c, {32, 0}));
}

TEST_F(PlacementPosition, TheCacheRunsTheTestOncePerPosition) {
    floor(-6, 6, -6, 6);
    c.heaven = true;
    EXPECT_TRUE(v.query_valid_cached(c, {32, 0}));
    EXPECT_TRUE(v.query_valid_cached(c, {32.5f, 0.5f}));
    EXPECT_EQ(v.get_uncached_test_count(), 1);
    EXPECT_TRUE(v.query_valid_cached(c, {34, 0}));
    EXPECT_EQ(v.get_uncached_test_count(), 2);
    v.reset_cache();
    v.query_valid_cached(c, {34, 0});
    EXPECT_EQ(v.get_uncached_test_count(), 3);
}
} // namespace
