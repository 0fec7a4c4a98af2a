// A wall's box form (whether a point takes the short way against it, and which) is worked out when its
// contact line is written and kept, instead of at every test. The separation given that kept form must be
// the one worked out afresh, to the bit; and a box that turns, or moves where the short way cannot take its
// coordinates, must have its form worked out again, or a body would stop where the box no longer is.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_math.hpp"
#include "tests/engine/physics/bit_compare.hpp"
#include "tests/engine/physics/physics_test_support.hpp"

using namespace physics_test;

namespace {

ConvexCore core_of(std::initializer_list<Vector2> points, float radius) {
    ConvexCore c;
    c.count = 0;
    for (Vector2 p : points) c.points[c.count++] = p;
    c.radius = radius;
    return c;
}

TEST(KeptBoxFormTest, SeparationGivenTheKeptFormIsTheFreshOneToTheBit) {
    const float nz = -0.0f;
    struct Case {
        const char* name;
        ConvexCore b;
        Collision2D::BoxForm form;
    };
    const Case cases[] = {
        {"box, first edge along y", core_of({{10, 10}, {10, 26}, {26, 26}, {26, 10}}, 0.0f), Collision2D::BOX_ALONG_Y},
        {"box, first edge along x", core_of({{10, 10}, {26, 10}, {26, 26}, {10, 26}}, 0.0f), Collision2D::BOX_ALONG_X},
        {"rounded box", core_of({{-40, 5}, {-40, 9}, {-30, 9}, {-30, 5}}, 2.5f), Collision2D::BOX_ALONG_Y},
        {"box on an axis of the world", core_of({{nz, 2}, {nz, 18}, {16, 18}, {16, 2}}, 0.0f), Collision2D::NOT_A_BOX},
        {"box too thin for a normal", core_of({{5, 5}, {5, 21}, {5.0000005f, 21}, {5.0000005f, 5}}, 0.0f),
         Collision2D::NOT_A_BOX},
        {"turned box", core_of({{0, -8}, {8, 0}, {0, 8}, {-8, 0}}, 0.0f), Collision2D::NOT_A_BOX},
        {"triangle", core_of({{0, 0}, {16, 0}, {0, 16}}, 0.0f), Collision2D::NOT_A_BOX},
        {"circle", core_of({{12, 12}}, 6.0f), Collision2D::NOT_A_BOX},
    };
    RandomNumberGenerator rng;
    rng.set_seed(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Collision2D::box_form(c.b), c.form);
        for (int i = 0; i < 400; ++i) {
            // Round the shape, on its sides and corners, and at zero (which the short way leaves alone).
            Vector2 p(float(rng.randf_range(-60.0f, 60.0f)), float(rng.randf_range(-60.0f, 60.0f)));
            if (i % 4 == 1) p.x = c.b.points[i % c.b.count].x;
            if (i % 4 == 2) p.y = c.b.points[i % c.b.count].y;
            if (i % 8 == 3) p.x = i % 16 == 3 ? 0.0f : nz;
            const ConvexCore a = core_of({p}, i % 3 == 0 ? 0.0f : 6.0f);
            const Separation kept = Collision2D::separation(a, c.b, Collision2D::box_form(c.b));
            const Separation fresh = Collision2D::separation(a, c.b);
            ASSERT_TRUE(same_separation(kept, fresh)) << "point " << p.x << ", " << p.y;
            const Vector2 motion(float(rng.randf_range(-20.0f, 20.0f)), float(rng.randf_range(-20.0f, 20.0f)));
            CastHit kept_hit, fresh_hit;
            const bool kept_hits = Collision2D::cast_motion(a, motion, c.b, 0.08f, kept_hit, c.form);
            const bool fresh_hits = Collision2D::cast_motion(a, motion, c.b, 0.08f, fresh_hit);
            ASSERT_EQ(kept_hits, fresh_hits);
            if (kept_hits) {
                EXPECT_TRUE(same_bits(kept_hit.fraction, fresh_hit.fraction));
                EXPECT_TRUE(same_bits(kept_hit.normal.x, fresh_hit.normal.x));
                EXPECT_TRUE(same_bits(kept_hit.normal.y, fresh_hit.normal.y));
            }
        }
    }
}

// A ball meets a 16 x 16 wall after a first test against the wall as it stood (so the wall's contact line
// and its kept form are written): turned an eighth of a turn, the wall is met on its slanted lower edge, and
// a ball in the upright wall's corner, which the turned wall leaves free, stays put, and one caught inside
// is pushed out across the slanted edge; moved, 3 px later.
TEST(KeptBoxFormTest, AWallThatTurnsOrMovesIsMetWhereItNowStands) {
    struct Case {
        const char* name;
        float turn;
        Vector2 shift;
        Vector2 start, motion;
        Vector2 end; // where the ball's centre ends
    };
    const float slant = 108.0f - 11.3137f - (0.5f + 0.08f) * 1.41421f; // 0.58 px off the slanted edge
    const Case cases[] = {
        {"upright, rolled in", 0.0f, {0.0f, 0.0f}, {70.0f, 108.0f}, {40.0f, 0.0f}, {91.42f, 108.0f}},
        {"turned, rolled in", 0.785398163f, {0.0f, 0.0f}, {70.0f, 108.0f}, {40.0f, 0.0f}, {slant, 108.0f}},
        {"moved, rolled in", 0.0f, {3.0f, 0.0f}, {70.0f, 108.0f}, {40.0f, 0.0f}, {94.42f, 108.0f}},
        {"upright, in its corner", 0.0f, {0.0f, 0.0f}, {106.5f, 106.9f}, {0.0f, 0.0f}, {106.5f, 108.58f}},
        {"turned, where its corner was", 0.785398163f, {0.0f, 0.0f}, {106.5f, 106.9f}, {0.0f, 0.0f}, {106.5f, 106.9f}},
        {"upright, caught inside", 0.0f, {0.0f, 0.0f}, {101.0f, 105.0f}, {0.0f, 0.0f}, {101.0f, 108.58f}},
        {"turned, caught inside", 0.785398163f, {0.0f, 0.0f}, {101.0f, 105.0f}, {0.0f, 0.0f}, {104.07f, 108.07f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree tree;
        Node* level = tree.get_root()->make_child<Node2D>();
        auto* wall = add_with_shape<StaticBody2D>(level, {100.0f, 100.0f}, box(16, 16), 1, 0);
        auto* ball = add_with_shape<CharacterBody2D>(level, {70.0f, 40.0f}, circle(0.5f), 2, 1);
        tree.step(1);
        PhysicsWorld2D* world = PhysicsWorld2D::get(&tree);
        PhysicsMotionResult before;
        world->body_test_motion(ball, ball->get_global_transform(), {30.0f, 60.0f}, 0.08f, before);
        ASSERT_TRUE(before.collided);
        wall->set_rotation(c.turn);
        wall->set_position(Vector2(100.0f, 100.0f) + c.shift);
        ball->set_global_position(c.start);
        PhysicsMotionResult r;
        world->body_test_motion(ball, ball->get_global_transform(), c.motion, 0.08f, r);
        EXPECT_NEAR(c.start.x + r.travel.x, c.end.x, 0.25f);
        EXPECT_NEAR(c.start.y + r.travel.y, c.end.y, 0.25f);
    }
}

} // namespace
