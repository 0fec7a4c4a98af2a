/*
 * Checks the narrow collision maths in two ways: against answers that can be worked out from the
 * shapes' sizes, and, for separation's short ways, against separation_general bit for bit. The
 * tests with real shapes place them through core_of, which bakes position, turn and scale into a
 * ConvexCore, so Collision2D sees world coordinates. The test on the axes fills cores by hand, to
 * choose the sign of each zero. Separation, containment, rays, cast motion, the hull and polygon
 * splitting each have their own test. No state is shared between tests, and the random one seeds
 * its own generator, so they can run in any order.
 */
#include "engine/physics/collision_math.hpp"
#include "engine/physics/shape_2d.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/rng.hpp"

namespace {
// Two separations agree to the bit (distance, normal and both points).
bool same_separation(const Separation& l, const Separation& r) {
    // Compares the stored bytes, not the values: == would take 0.0f and -0.0f as equal and a NaN
    // as unequal to itself. Here zeros of different sign are a mismatch, and two NaNs match if
    // their bits do.
    auto same_bits = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
    return same_bits(l.distance, r.distance) && same_bits(l.normal.x, r.normal.x) &&
           same_bits(l.normal.y, r.normal.y) && same_bits(l.point_a.x, r.point_a.x) &&
           same_bits(l.point_a.y, r.point_a.y) && same_bits(l.point_b.x, r.point_b.x) &&
           same_bits(l.point_b.y, r.point_b.y);
}

// The turn is in radians. The core is returned by value, so a caller may pass a temporary shape
// and keep the result.
ConvexCore core_of(const Shape2D& shape, Vector2 at, float rotation = 0.0f, Vector2 scale = Vector2(1.0f, 1.0f)) {
    ConvexCore c;
    shape.build_core(Transform2D(rotation, scale, at), c);
    return c;
}

TEST(CollisionMathTest, SeparationOfEveryShapePair) {
    CircleShape2D circle(10.0f);
    RectangleShape2D box(Vector2(20.0f, 20.0f));
    CapsuleShape2D capsule(5.0f, 30.0f); // segment from y -10 to 10, radius 5
    SegmentShape2D segment(Vector2(-50.0f, 0.0f), Vector2(50.0f, 0.0f));
    ConvexPolygonShape2D triangle({{0.0f, -10.0f}, {10.0f, 10.0f}, {-10.0f, 10.0f}});

    struct Case {
        const char* name;
        ConvexCore a, b;
        float distance;
        Vector2 normal; // from b to a
    };
    // The distance is the gap between the outlines, negative by the depth when they overlap. Off
    // the box corner, the centre (20, 20) is sqrt(200) from the corner (10, 10), less the radius
    // 10, about 4.14. For the capsule through the segment, its inner segment runs from y -8 to 12,
    // so it must rise 8 to clear y 0 and 5 more for its radius: -13. The overlapping boxes share 2
    // along x but 15 along y, so the shallower axis gives the normal.
    const Case cases[] = {
        {"circles apart", core_of(circle, {25, 0}), core_of(circle, {0, 0}), 5.0f, {1, 0}},
        {"circles overlapping", core_of(circle, {0, 15}), core_of(circle, {0, 0}), -5.0f, {0, 1}},
        {"circle beside box", core_of(circle, {0, -23}), core_of(box, {0, 0}), 3.0f, {0, -1}},
        {"circle off a box corner", core_of(circle, {20, 20}), core_of(box, {0, 0}), std::sqrt(200.0f) - 10.0f,
         Vector2(1, 1).normalized()},
        {"circle sunk into box", core_of(circle, {0, 15}), core_of(box, {0, 0}), -5.0f, {0, 1}},
        {"boxes overlapping", core_of(box, {18, 5}), core_of(box, {0, 0}), -2.0f, {1, 0}},
        {"rotated box on its corner",
         core_of(box, {0.0f, -24.142136f}, float(Math::PI / 4)),
         core_of(box, {0, 0}),
         0.0f,
         {0, -1}},
        {"capsule over a segment", core_of(capsule, {10, -20}), core_of(segment, {0, 0}), 5.0f, {0, -1}},
        {"capsule through a segment", core_of(capsule, {0, 2}), core_of(segment, {0, 0}), -13.0f, {0, 1}},
        {"triangle tip into box", core_of(triangle, {0, 19}), core_of(box, {0, 0}), -1.0f, {0, 1}},
        {"scaled circle", core_of(circle, {45, 0}, 0.0f, {2, 2}), core_of(circle, {0, 0}), 15.0f, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Separation s = Collision2D::separation(c.a, c.b);
        EXPECT_NEAR(s.distance, c.distance, 1e-3f);
        EXPECT_NEAR(s.normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(s.normal.y, c.normal.y, 1e-3f);
        // Judged from the expected distance, not the computed one. The rotated box that just
        // touches expects 0 and must count as not overlapping, while the shallowest real overlap
        // in the table is 1 deep.
        EXPECT_EQ(Collision2D::overlaps(c.a, c.b), c.distance < -1e-3f);
        // Symmetric: swapping the two flips the normal, keeps the distance.
        Separation r = Collision2D::separation(c.b, c.a);
        EXPECT_NEAR(r.distance, c.distance, 1e-3f);
        EXPECT_NEAR(r.normal.x, -c.normal.x, 1e-3f);
        EXPECT_NEAR(r.normal.y, -c.normal.y, 1e-3f);
    }
}

// The short ways separation takes for points (circles) against points and polygons must give the
// general answer to the last bit: bodies would otherwise slide differently depending on their shapes'
// kinds. Each pair is placed at many spots round each other, touching, apart, sunk and coinciding,
// at coordinates far from the origin (where rounding differs most), both ways round.
TEST(CollisionMathTest, ShortWaysOfSeparationAgreeWithTheGeneralOneToTheBit) {
    CircleShape2D circle(6.0f);
    CircleShape2D dot(0.0f);
    RectangleShape2D box(Vector2(16.0f, 16.0f));
    RectangleShape2D sliver(Vector2(40.0f, 0.5f));
    CapsuleShape2D capsule(5.0f, 30.0f);
    SegmentShape2D segment(Vector2(-20.0f, 3.0f), Vector2(20.0f, -3.0f));
    ConvexPolygonShape2D triangle({{0.0f, -10.0f}, {10.0f, 10.0f}, {-10.0f, 10.0f}});
    // Holds references, so the shapes above must outlive the table. The first of each pair is a
    // circle or a dot, since one side has to be a single point for the short way to be taken.
    struct Pair {
        const char* name;
        const Shape2D& a;
        const Shape2D& b;
    };
    const Pair pairs[] = {
        {"circle and circle", circle, circle},
        {"circle and box", circle, box},
        {"dot and box", dot, box},
        {"circle and sliver", circle, sliver},
        {"circle and capsule", circle, capsule},
        {"circle and segment", circle, segment},
        {"circle and triangle", circle, triangle},
        {"dot and dot", dot, dot},
    };
    RandomNumberGenerator rng;
    rng.set_seed(11);
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        int mismatches = 0;
        for (int i = 0; i < 400; ++i) {
            const Vector2 base(float(rng.randf_range(-6000.0, 6000.0)), float(rng.randf_range(-6000.0, 6000.0)));
            // Mostly within reach of each other; every twentieth exactly on top.
            const Vector2 offset =
                i % 20 == 0 ? Vector2()
                            : Vector2(float(rng.randf_range(-30.0, 30.0)), float(rng.randf_range(-30.0, 30.0)));
            // Two thirds of the rounds leave b unturned, which keeps a box's edges along the axes;
            // the rest turn it anywhere in a full circle so that slanted edges are covered too.
            // The first shape is round and needs no turn.
            const float turn = i % 3 == 0 ? float(rng.randf_range(0.0, 6.283)) : 0.0f;
            const ConvexCore a = core_of(pair.a, base + offset);
            const ConvexCore b = core_of(pair.b, base, turn);
            // Mismatches are counted and checked once per pair, so a broken short way gives one
            // failure with a number instead of up to 800.
            if (!same_separation(Collision2D::separation(a, b), Collision2D::separation_general(a, b))) ++mismatches;
            if (!same_separation(Collision2D::separation(b, a), Collision2D::separation_general(b, a))) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Edges along x or y take a shorter way to their normals, which must keep every bit of the general one:
// zeros of either sign in the points and edges (whose normals carry that sign on), edges too short to
// have a normal, and edges too long for the shorter way.
TEST(CollisionMathTest, ShortWaysOfSeparationAgreeOnTheAxesToTheBit) {
    // Equal to 0.0f under ==, but with the sign bit set, which same_separation sees.
    const float nz = -0.0f;
    // Stores the corners just as given, without going through a shape or a hull, so that their
    // order and the signs of their zeros reach separation unchanged.
    auto box = [](Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
        ConvexCore core;
        core.count = 4;
        core.points[0] = a;
        core.points[1] = b;
        core.points[2] = c;
        core.points[3] = d;
        return core;
    };
    struct Box {
        const char* name;
        ConvexCore core;
    };
    // An edge's sign comes from subtracting its ends: from (16, 0) to (0, -0) the y difference is
    // -0 - 0 = -0, where 0 - 0 would give +0. The thin box's short sides are 1e-7 long, 1e-14 when
    // squared. The long box's sides are 4e18, whose square, 1.6e37, still fits in a float.
    const Box boxes[] = {
        {"round the origin", box({-8, -8}, {-8, 8}, {8, 8}, {8, -8})},
        {"corners on zeros", box({0, 0}, {0, 16}, {16, 16}, {16, 0})},
        {"corners on negative zeros", box({nz, nz}, {nz, 16}, {16, 16}, {16, nz})},
        {"mixed zeros", box({nz, 0}, {0, 16}, {16, 16}, {16, nz})},
        {"an edge along x from a zero to a negative zero", box({16, 0}, {0, nz}, {0, 16}, {16, 16})},
        {"an edge along y from a zero to a negative zero", box({0, 0}, {nz, 16}, {16, 16}, {16, 0})},
        {"thinner than an edge with a normal", box({-20, 0}, {-20, 1e-7f}, {20, 1e-7f}, {20, 0})},
        {"too long for the short way", box({-2e18f, -8}, {-2e18f, 8}, {2e18f, 8}, {2e18f, -8})},
    };
    // Spots on sides, on corners, inside and outside, with zeros of both signs. Some are meant for
    // one box: (0, 1e-7) lies on the thin box's far side, (1e18, 9) is 1 beyond a long side of the
    // long box, and (-3e18, 0) is past its end.
    const Vector2 spots[] = {{0, 0},     {nz, 0},     {0, nz}, {nz, nz}, {0, 8},  {nz, 8},    {8, 0},
                             {8, nz},    {4, 0},      {0, 4},  {20, 0},  {0, 20}, {-4, -4},   {16, nz},
                             {16, 16},   {nz, -30},   {3, 8},  {8, 8.5}, {-8, 3}, {0, 1e-7f}, {5e-8f, 0},
                             {1e18f, 9}, {-3e18f, 0}, {7, -9}, {4, 1},   {1, 4},  {4, -1},    {-1, 4}};
    const float radii[] = {0.0f, 6.0f};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        for (float radius : radii)
            for (Vector2 spot : spots) {
                ConvexCore point;
                point.count = 1;
                point.radius = radius;
                point.points[0] = spot;
                // Streams print a negative zero as -0, so the trace tells apart spots that differ
                // only in a zero's sign.
                SCOPED_TRACE(testing::Message() << "point (" << spot.x << ", " << spot.y << ") radius " << radius);
                EXPECT_TRUE(same_separation(Collision2D::separation(point, b.core),
                                            Collision2D::separation_general(point, b.core)));
                EXPECT_TRUE(same_separation(Collision2D::separation(b.core, point),
                                            Collision2D::separation_general(b.core, point)));
            }
    }
}

TEST(CollisionMathTest, PointContainment) {
    RectangleShape2D box(Vector2(20.0f, 10.0f));
    CapsuleShape2D capsule(5.0f, 30.0f);
    // After the quarter turn the box reaches 5 along x and 10 along y from its centre, so a point
    // 9 away is inside along y and outside along x.
    ConvexCore rotated = core_of(box, {100, 100}, float(Math::PI / 2)); // now 10 wide, 20 tall
    EXPECT_TRUE(Collision2D::contains_point(rotated, {100, 109}));
    EXPECT_FALSE(Collision2D::contains_point(rotated, {109, 100}));
    ConvexCore cap = core_of(capsule, {0, 0});
    EXPECT_TRUE(Collision2D::contains_point(cap, {0.0f, 14.9f}));
    EXPECT_TRUE(Collision2D::contains_point(cap, {4.9f, 0.0f}));
    // The cap's centre is (0, 10), so this point is (4, 4) from it, about 5.66 and beyond the
    // radius 5, although it is within the capsule's width and height.
    EXPECT_FALSE(Collision2D::contains_point(cap, {4.0f, 14.0f})); // outside the rounded cap
}

TEST(CollisionMathTest, RaysAgainstEveryShapeKind) {
    CircleShape2D circle(10.0f);
    RectangleShape2D box(Vector2(20.0f, 20.0f));
    CapsuleShape2D capsule(5.0f, 30.0f);
    SegmentShape2D segment(Vector2(0.0f, -20.0f), Vector2(0.0f, 20.0f));
    struct Case {
        const char* name;
        ConvexCore core;
        Vector2 from, to;
        bool hit;
        float fraction;
        Vector2 normal;
    };
    // The fraction is the part of the way from start to end at which the outline is met: the
    // circle at 50 with radius 10 is met at 40 of 100, 0.4. The turned box is a diamond reaching
    // sqrt(200) from its centre; at y 2 its left edge is 2 further in, at x 52 - sqrt(200), about
    // 37.86. A segment is hit from both sides with the normal facing the ray's start, but a ray
    // running along it does not hit.
    const Case cases[] = {
        {"circle head on", core_of(circle, {50, 0}), {0, 0}, {100, 0}, true, 0.4f, {-1, 0}},
        {"circle missed", core_of(circle, {50, 20}), {0, 0}, {100, 0}, false, 0, {}},
        {"circle out of reach", core_of(circle, {50, 0}), {0, 0}, {30, 0}, false, 0, {}},
        {"box from above", core_of(box, {0, 50}), {0, 0}, {0, 100}, true, 0.4f, {0, -1}},
        {"rotated box edge",
         core_of(box, {50, 0}, float(Math::PI / 4)),
         {0.0f, 2.0f},
         {100.0f, 2.0f},
         true,
         (52.0f - std::sqrt(200.0f)) / 100.0f,
         Vector2(-1, 1).normalized()},
        {"capsule cap", core_of(capsule, {0, 50}), {0, 0}, {0, 100}, true, 0.35f, {0, -1}},
        {"capsule side", core_of(capsule, {50, 0}), {0, 0}, {100, 0}, true, 0.45f, {-1, 0}},
        {"segment crossing", core_of(segment, {50, 0}), {0, 0}, {100, 0}, true, 0.5f, {-1, 0}},
        {"segment from behind", core_of(segment, {50, 0}), {100, 0}, {0, 0}, true, 0.5f, {1, 0}},
        {"segment parallel", core_of(segment, {50, 0}), {50, -50}, {50, 50}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        ASSERT_EQ(Collision2D::ray_cast(c.core, c.from, c.to, false, hit), c.hit);
        // For a miss the fraction and normal in the table are only fillers, so they are not
        // compared.
        if (!c.hit) continue;
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-4f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f);
    }
    // From inside: ignored unless asked for, then a hit at the start with no normal.
    ConvexCore inside = core_of(box, {0, 0});
    RayHit hit;
    // The ray does leave through the face at x 10, but a way out does not count as a hit.
    EXPECT_FALSE(Collision2D::ray_cast(inside, {0, 0}, {100, 0}, false, hit));
    ASSERT_TRUE(Collision2D::ray_cast(inside, {0, 0}, {100, 0}, true, hit));
    EXPECT_TRUE(hit.inside);
    EXPECT_EQ(hit.fraction, 0.0f);
    EXPECT_EQ(hit.normal, Vector2());
}

TEST(CollisionMathTest, CastMotionStopsAtTheMargin) {
    CircleShape2D circle(10.0f);
    RectangleShape2D wall(Vector2(20.0f, 200.0f));
    ConvexCore ball = core_of(circle, {0, 0});
    ConvexCore w = core_of(wall, {100, 0}); // faces x = 90

    CastHit hit;
    ASSERT_TRUE(Collision2D::cast_motion(ball, {200, 0}, w, 0.5f, hit));
    // The ball's edge starts at x 10 and the face is at 90, so 80 are free; the margin takes 0.5
    // off, giving 79.5 / 200 = 0.3975.
    EXPECT_NEAR(hit.fraction, (80.0f - 0.5f) / 200.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    EXPECT_FALSE(hit.started_inside);

    // At an angle onto the wall, and past a corner it only grazes.
    ASSERT_TRUE(Collision2D::cast_motion(ball, {160, 160}, w, 0.0f, hit));
    // Only the movement along x closes the gap: 80 of 160 is half the way. The ball is then at y
    // 80, still beside the wall, which reaches to y 100.
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-3f);
    EXPECT_FALSE(Collision2D::cast_motion(core_of(circle, {0, -200}), {200, 0}, w, 0.0f, hit));

    // Moving away or along a wall it already touches is free; moving in is blocked at once.
    ConvexCore touching = core_of(circle, {80, 0});
    EXPECT_FALSE(Collision2D::cast_motion(touching, {-10, 0}, w, 0.5f, hit));
    EXPECT_FALSE(Collision2D::cast_motion(touching, {0, 50}, w, 0.5f, hit));
    // The gap is 0, less than the margin of 0.5, so a motion with any part into the wall stops at
    // fraction 0 and reports started_inside, even though the two only touch.
    ASSERT_TRUE(Collision2D::cast_motion(touching, {5, 5}, w, 0.5f, hit));
    EXPECT_TRUE(hit.started_inside);
    EXPECT_EQ(hit.fraction, 0.0f);

    // A fast small body does not pass through a thin segment.
    SegmentShape2D thin(Vector2(0, -50), Vector2(0, 50));
    ConvexCore bullet = core_of(CircleShape2D(1.0f), {-500, 0});
    // The bullet is 2 wide and ends 500 beyond the segment, so looking at its end position alone
    // would find nothing. It touches when its centre is at x -1, after 499 of 1000.
    ASSERT_TRUE(Collision2D::cast_motion(bullet, {1000, 0}, core_of(thin, {0, 0}), 0.0f, hit));
    EXPECT_NEAR(hit.fraction, 0.499f, 1e-3f);
}

TEST(CollisionMathTest, HullAndDecomposition) {
    Vector2 out[ConvexCore::MAX_POINTS];
    const Vector2 cloud[] = {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 0}, {10, 10}};
    int n = Collision2D::convex_hull(cloud, 7, out, ConvexCore::MAX_POINTS);
    ASSERT_EQ(n, 4); // inner, collinear and repeated points dropped
    float area = 0.0f;
    // Each cross product is twice the signed area of a triangle with the origin, so the sum is 200
    // for this 10 by 10 square, and positive only if the corners go round the expected way. The
    // modulo closes the loop from the last corner to the first.
    for (int i = 0; i < n; ++i) area += out[i].cross(out[(i + 1) % n]);
    EXPECT_NEAR(area * 0.5f, 100.0f, 1e-3f); // counter-clockwise

    ConvexPolygonShape2D clockwise({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
    EXPECT_EQ(clockwise.get_points().size(), 4u);
    std::vector<Vector2> too_many;
    // Forty steps of 0.157 stay just short of a full turn, so these are 40 different corners on a
    // circle. None is inner or collinear, so a hull cannot bring the number down, and set_points
    // must refuse them.
    for (int i = 0; i < 40; ++i) too_many.push_back(Vector2::from_angle(float(i) * 0.157f) * 50.0f);
    ConvexPolygonShape2D big;
    EXPECT_FALSE(big.set_points(too_many));

    // An L shape splits into convex pieces that cover the same area.
    std::vector<Vector2> l_shape = {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}};
    auto pieces = decompose_polygon(l_shape);
    ASSERT_GE(pieces.size(), 2u);
    float total = 0.0f;
    for (const auto& p : pieces) {
        // A piece with more points than this would not fit into a core's point array.
        ASSERT_LE(p.size(), size_t(ConvexCore::MAX_POINTS));
        float a = 0.0f;
        for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
        // Each piece must go the same way round as the hull above. Checked piece by piece, because
        // a reversed one would take its area away from the total.
        EXPECT_GT(a, 0.0f);
        total += a * 0.5f;
    }
    // The L is a 30 by 10 bar and a 10 by 20 one, 300 + 200. Overlapping pieces would raise the
    // sum and a gap would lower it.
    EXPECT_NEAR(total, 500.0f, 1e-2f);
    // Two points enclose no area, so the answer is no pieces at all.
    EXPECT_TRUE(decompose_polygon({{0, 0}, {10, 0}}).empty());
}

} // namespace
