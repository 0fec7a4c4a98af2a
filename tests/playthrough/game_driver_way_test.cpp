// The way the driver plans round what stands between the player and a goal: a dungeon doorway with two
// rocks before it, as the rooms' random props leave one now and then. Walking straight at the next room
// (and sidestepping square to the way when stuck) stalls against the first rock; the planned way goes
// between the rocks and through the door.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/physics_test_support.hpp"
#include "game_driver.hpp"

using namespace physics_test;

namespace {

constexpr uint32_t WALLS = 1;
// The player's body: a circle of 4 px, 3 px above its position; the plan keeps 2 px more.
constexpr float BODY = 4.0f;
const Vector2 BODY_OFFSET(0.0f, -3.0f);
constexpr float CLEARANCE = BODY + 2.0f;

class DriverWay : public ::testing::Test {
protected:
    SceneTree tree;
    PhysicsWorld2D* world() { return PhysicsWorld2D::get(&tree); }
    void wall(Vector2 centre, Vector2 size) {
        add_with_shape<StaticBody2D>(tree.get_root(), centre, box(size.x, size.y), WALLS, 0);
    }
    void rock(Vector2 at) { add_with_shape<StaticBody2D>(tree.get_root(), at, circle(7.0f), WALLS, 0); }

    // A room's east wall (x 416 to 432) with a doorway from y 112 to 160, and the next room's open floor.
    void room_wall_with_doorway() {
        wall({424.0f, 56.0f}, {16.0f, 112.0f});
        wall({424.0f, 216.0f}, {16.0f, 112.0f});
    }

    // Whether the body moved straight from `a` to `b` touches anything.
    bool blocked(Vector2 a, Vector2 b) {
        PhysicsShapeQueryParameters2D q;
        q.shape = circle(BODY);
        q.collision_mask = WALLS;
        q.transform = Transform2D::translation(a + BODY_OFFSET);
        q.motion = b - a;
        return world()->cast_motion(q).hit;
    }

    std::vector<Vector2> plan(Vector2 from, Vector2 to) {
        return GameDriver::plan_way(*world(), ObjectID(), WALLS, from, to, 24.0f, CLEARANCE, BODY_OFFSET, 96.0f);
    }
};

const Vector2 START(412.0f, 80.0f); // beside the doorway, where the straight walk stalled
const Vector2 NEXT_ROOM(648.0f, 136.0f);

TEST_F(DriverWay, GoesBetweenTheRocksBeforeADoorwayAndThroughIt) {
    room_wall_with_doorway();
    rock({411.0f, 128.0f});
    rock({402.0f, 168.0f});
    // The fixture shows the fault: the straight way runs into the wall's end or the rock.
    ASSERT_TRUE(blocked(START, NEXT_ROOM));

    const std::vector<Vector2> way = plan(START, NEXT_ROOM);
    ASSERT_FALSE(way.empty()) << "no way found through an open doorway";
    EXPECT_LE((way.back() - NEXT_ROOM).length(), 24.0f) << "the way ends away from the goal";
    Vector2 at = START;
    for (const Vector2& corner : way) {
        EXPECT_FALSE(blocked(at, corner)) << "the leg from " << at.x << ", " << at.y << " to " << corner.x << ", "
                                          << corner.y << " runs into something";
        at = corner;
    }
    EXPECT_GT(at.x, 432.0f) << "the way does not pass the doorway";
}

TEST_F(DriverWay, FindsNoWayWhereTheBodyCannotPass) {
    struct Case {
        const char* what;
        std::vector<Vector2> rocks;
        bool door_shut;
    };
    const Case cases[] = {
        {"the door shut", {}, true},
        // Rocks 14 px apart across the doorway's mouth leave gaps far narrower than the body.
        {"rocks across the doorway",
         {{409.0f, 106.0f}, {409.0f, 120.0f}, {409.0f, 134.0f}, {409.0f, 148.0f}, {409.0f, 162.0f}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTree fresh;
        PhysicsWorld2D* w = PhysicsWorld2D::get(&fresh);
        add_with_shape<StaticBody2D>(fresh.get_root(), {424.0f, 56.0f}, box(16.0f, 112.0f), WALLS, 0);
        add_with_shape<StaticBody2D>(fresh.get_root(), {424.0f, 216.0f}, box(16.0f, 112.0f), WALLS, 0);
        if (c.door_shut) add_with_shape<StaticBody2D>(fresh.get_root(), {424.0f, 136.0f}, box(16.0f, 48.0f), WALLS, 0);
        for (Vector2 r : c.rocks) add_with_shape<StaticBody2D>(fresh.get_root(), r, circle(7.0f), WALLS, 0);
        // The box round the ends stays inside the wall's height, so the only way east is the doorway.
        EXPECT_TRUE(GameDriver::plan_way(*w, ObjectID(), WALLS, START, NEXT_ROOM, 24.0f, CLEARANCE, BODY_OFFSET, 40.0f)
                        .empty());
    }
}

TEST_F(DriverWay, IgnoresWhatTheMaskLeavesOutAndItsOwnBody) {
    room_wall_with_doorway();
    // A monster's body (another layer) and the walker's own body stand in the doorway: neither stops it.
    add_with_shape<StaticBody2D>(tree.get_root(), {424.0f, 136.0f}, box(16.0f, 48.0f), 2, 0);
    auto* self = add_with_shape<StaticBody2D>(tree.get_root(), {440.0f, 136.0f}, circle(10.0f), WALLS, 0);
    const std::vector<Vector2> way = GameDriver::plan_way(*world(), self->get_instance_id(), WALLS, START, NEXT_ROOM,
                                                          24.0f, CLEARANCE, BODY_OFFSET, 96.0f);
    ASSERT_FALSE(way.empty());
    EXPECT_LE((way.back() - NEXT_ROOM).length(), 24.0f);
}

} // namespace
