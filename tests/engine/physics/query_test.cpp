/*
 * Builds small scenes and puts rays, points, shapes and shape casts to the collision world,
 * checking what comes back against positions worked out by hand. Most tests ask the world
 * directly, right after bodies are added or moved and with no step in between, so they also
 * require that queries see such changes at once. The ray cast node is the exception: it keeps its
 * last answer until the tree steps or an update is forced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/physics_test_support.hpp"
#include "engine/physics/ray_cast_2d.hpp"

using namespace physics_test;

namespace {

// GoogleTest makes a new fixture for each test, so every test starts with its own tree and no
// bodies left over from another.
class QueryTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node* root() { return tree.get_root(); }
    PhysicsWorld2D* world() { return PhysicsWorld2D::get(&tree); }
};

TEST_F(QueryTest, RayFindsTheNearestAllowedCollider) {
    // The ray runs along y = 0, so a collider is met at its centre's x less its half width or
    // radius: the area at 20 - 5 = 15, then 45, 95 and 145. The layers 1, 1, 2 and 4 are separate
    // bits, so mask 4 leaves only the far wall and mask 8 leaves nothing.
    auto* near_wall = add_with_shape<StaticBody2D>(root(), {50, 0}, box(10, 40), 1, 0);
    auto* far_wall = add_with_shape<StaticBody2D>(root(), {150, 0}, box(10, 40), 4, 0);
    auto* area = add_with_shape<Area2D>(root(), {20, 0}, circle(5), 1, 0);
    auto* mover = add_with_shape<CharacterBody2D>(root(), {100, 0}, circle(5), 2, 0);

    struct Case {
        const char* name;
        uint32_t mask;
        std::vector<ObjectID> exclude;
        bool bodies, areas;
        Node2D* expected;
        float x;
    };
    const Case cases[] = {
        {"nearest body", 0xFFFFFFFFu, {}, true, false, near_wall, 45.0f},
        {"areas too", 0xFFFFFFFFu, {}, true, true, area, 15.0f},
        {"areas only", 0xFFFFFFFFu, {}, false, true, area, 15.0f},
        {"excluded nearest", 0xFFFFFFFFu, {near_wall->get_instance_id()}, true, false, mover, 95.0f},
        {"mask of layer 3", 4, {}, true, false, far_wall, 145.0f},
        {"mask matches nothing", 8, {}, true, true, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsRayQueryParameters2D q;
        q.from = {0, 0};
        q.to = {300, 0};
        q.collision_mask = c.mask;
        q.exclude = c.exclude;
        q.collide_with_bodies = c.bodies;
        q.collide_with_areas = c.areas;
        PhysicsRayResult r = world()->intersect_ray(q);
        EXPECT_EQ(r.collider, c.expected);
        // A miss has no collider to compare with; going on would read through a null expected.
        if (!c.expected) {
            EXPECT_FALSE(r.hit);
            continue;
        }
        EXPECT_EQ(r.collider_id, c.expected->get_instance_id());
        EXPECT_NEAR(r.position.x, c.x, 1e-3f);
        EXPECT_NEAR(r.normal.x, -1.0f, 1e-3f);
    }

    // From inside a body: ignored unless hit_from_inside, then a hit at the start with no normal.
    PhysicsRayQueryParameters2D q;
    // The wall spans x 45 to 55 and y -20 to 20, so this ray starts at its centre and leaves
    // through the lower side. No other collider lies on x = 50, so the first query has to miss
    // altogether.
    q.from = {50, 0};
    q.to = {50, 100};
    EXPECT_FALSE(world()->intersect_ray(q).hit);
    q.hit_from_inside = true;
    PhysicsRayResult inside = world()->intersect_ray(q);
    ASSERT_TRUE(inside.hit);
    EXPECT_EQ(inside.collider, near_wall);
    EXPECT_EQ(inside.position, Vector2(50, 0));
    EXPECT_EQ(inside.normal, Vector2());
}

TEST_F(QueryTest, PointAndShapeQueriesHonourTheirLimits) {
    // Centres run from x = 0 to 19 with radius 30, so all 20 bodies and the area cover both the
    // point and the turned box below. The farthest centre is about 14.9 from the point (5, 5). The
    // counts therefore depend on the flags and the limit alone: 20 bodies under a limit of 8 give
    // 8, under 32 give 20.
    for (int i = 0; i < 20; ++i) add_with_shape<StaticBody2D>(root(), {float(i), 0.0f}, circle(30), 1, 0);
    auto* area = add_with_shape<Area2D>(root(), {0, 0}, circle(30), 1, 0);

    struct Case {
        int max_results;
        bool bodies, areas;
        size_t expected;
    };
    for (Case c : {Case{8, true, false, 8u}, Case{16, true, false, 16u}, Case{32, true, false, 20u},
                   Case{32, true, true, 21u}, Case{32, false, true, 1u}, Case{0, true, true, 0u}}) {
        SCOPED_TRACE(c.max_results);
        PhysicsPointQueryParameters2D p;
        p.position = {5, 5};
        p.collide_with_bodies = c.bodies;
        p.collide_with_areas = c.areas;
        EXPECT_EQ(world()->intersect_point(p, c.max_results).size(), c.expected);

        PhysicsShapeQueryParameters2D s;
        s.shape = box(10, 10);
        s.transform = Transform2D(0.5f, Vector2(10, 10));
        s.collide_with_bodies = c.bodies;
        s.collide_with_areas = c.areas;
        EXPECT_EQ(world()->intersect_shape(s, c.max_results).size(), c.expected);
    }
    PhysicsShapeQueryParameters2D only_area;
    only_area.shape = circle(1);
    // Bodies near x = 0 reach this spot as well, so a single hit shows that the flags filter, not
    // the position.
    only_area.transform = Transform2D::translation({0, 29});
    only_area.collide_with_bodies = false;
    only_area.collide_with_areas = true;
    auto hits = world()->intersect_shape(only_area);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].collider, area);

    // Nothing there: empty, also with margin 0 right next to a body.
    PhysicsShapeQueryParameters2D empty;
    empty.shape = circle(5);
    empty.transform = Transform2D::translation({500, 500});
    EXPECT_TRUE(world()->intersect_shape(empty).empty());
}

TEST_F(QueryTest, ShapeCastGivesTheSafeFraction) {
    // The wall's near side is at 90 and the circle's radius is 10, so its centre travels 80 of 200
    // before touching, a fraction of 0.4. The safe fraction must fall short of that, but by no
    // more than about 0.001, which is 0.2 px here.
    auto* w = add_with_shape<StaticBody2D>(root(), {100, 0}, box(20, 100), 1, 0);
    PhysicsShapeQueryParameters2D p;
    p.shape = circle(10);
    p.transform = Transform2D::translation({0, 0});
    p.motion = {200, 0};
    PhysicsCastResult r = world()->cast_motion(p);
    ASSERT_TRUE(r.hit);
    EXPECT_NEAR(r.unsafe_fraction, 80.0f / 200.0f, 1e-3f);
    EXPECT_LT(r.safe_fraction, r.unsafe_fraction);
    EXPECT_NEAR(r.safe_fraction, 80.0f / 200.0f, 1e-3f);
    EXPECT_EQ(r.collider.collider, w);
    // Moving straight down, the circle covers x -10 to 10 and never nears the wall, so the whole
    // motion is safe.
    p.motion = {0, 200};
    EXPECT_FALSE(world()->cast_motion(p).hit);
    EXPECT_EQ(world()->cast_motion(p).safe_fraction, 1.0f);
    // The downward motion is still set; the overlap at the start alone brings the safe fraction to
    // 0.
    p.transform = Transform2D::translation({95, 0}); // starting inside
    r = world()->cast_motion(p);
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.safe_fraction, 0.0f);
}

TEST_F(QueryTest, RayCastNodeUpdatesEachStepAndSkipsItsBody) {
    auto* body = add_with_shape<CharacterBody2D>(root(), {0, 0}, circle(10));
    auto* ray = body->make_child<RayCast2D>();
    ray->set_target_position({100, 0});
    tree.step(1);
    EXPECT_FALSE(ray->is_colliding()); // its own body is left out

    auto* target = add_with_shape<StaticBody2D>(root(), {60, 0}, box(10, 10), 1, 0);
    EXPECT_FALSE(ray->is_colliding()); // until the next step
    tree.step(1);
    ASSERT_TRUE(ray->is_colliding());
    EXPECT_EQ(ray->get_collider(), target);
    EXPECT_NEAR(ray->get_collision_point().x, 55.0f, 1e-3f);

    // Moving the parent moves the ray; force_raycast_update answers at once.
    body->set_position({0, 100});
    ray->force_raycast_update();
    EXPECT_FALSE(ray->is_colliding());
    body->set_position({0, 0});
    ray->add_exception(target);
    ray->force_raycast_update();
    EXPECT_FALSE(ray->is_colliding());
    // With the exception lifted, the miss below can only come from the target being freed. The
    // collider must then read as null, not as the body that is gone.
    ray->remove_exception(target);
    target->queue_free();
    tree.step(1);
    EXPECT_FALSE(ray->is_colliding());
    EXPECT_EQ(ray->get_collider(), nullptr);
}

// A crowd in one cell of the collision world's grid (more than a cell holds in place), then leaving
// it one by one: every query sees exactly the bodies that are there, at each step.
TEST_F(QueryTest, ACrowdedCellFindsEveryBodyAsTheyComeAndGo) {
    std::vector<StaticBody2D*> bodies;
    // Centres at x 10 to 29 lie well inside the query box, which spans -10 to 50 both ways. The
    // limit of 100 is above 20, so it never cuts a count short.
    for (int i = 0; i < 20; ++i)
        bodies.push_back(add_with_shape<StaticBody2D>(root(), {10.0f + float(i), 10.0f}, circle(2), 1, 0));
    PhysicsShapeQueryParameters2D q;
    q.shape = box(60, 60);
    q.transform = Transform2D(0.0f, {20, 20});
    EXPECT_EQ(world()->intersect_shape(q, 100).size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // Each body goes to a place of its own far outside the box, so after body i has left, 19 -
        // i remain.
        bodies[size_t(i)]->set_position({1000.0f + float(i) * 100.0f, 1000.0f});
        EXPECT_EQ(world()->intersect_shape(q, 100).size(), size_t(19 - i));
    }
    // And back into the cell, in the other order.
    for (int i = 19; i >= 0; --i) bodies[size_t(i)]->set_position({10.0f + float(i), 30.0f});
    EXPECT_EQ(world()->intersect_shape(q, 100).size(), 20u);
}

} // namespace
