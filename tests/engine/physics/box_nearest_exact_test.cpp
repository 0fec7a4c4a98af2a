// A circle apart from an upright box finds the box's nearest point by clamping its centre to the box
// where every difference of its coordinates and the box's comes out exactly, instead of weighing each edge
// and corner. Every bit of the answer must still be the general way's (distance, normal, both points): the
// recovery skips a far separation but the sweep starts from it, so a last bit off there moves a body too.
// The cases are where the clamp and the edge-by-edge way could part: points on a side or a corner or one
// float off, far out along a corner's line (where a corner and a side tie once rounded), sides whose length
// is not a power of two, boxes one float wide, huge and tiny boxes, and boxes near a world axis, where the
// differences round and the general way must be taken.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_math.hpp"
#include "tests/engine/physics/bit_compare.hpp"

using physics_test::box_core;
using physics_test::point_core;
using physics_test::same_separation;

namespace {

float step_off(float v, int floats) {
    for (int i = 0; i < floats; ++i) v = std::nextafter(v, FLT_MAX);
    for (int i = 0; i > floats; --i) v = std::nextafter(v, -FLT_MAX);
    return v;
}

struct Tally {
    long cases = 0, apart = 0, mismatches = 0;
};

// The short way (given the kept form and worked out afresh) against the general way, bit for bit.
void check(const ConvexCore& a, const ConvexCore& b, Tally& tally) {
    ++tally.cases;
    const Separation general = Collision2D::separation_general(a, b);
    const Separation fresh = Collision2D::separation(a, b);
    const Separation kept = Collision2D::separation(a, b, Collision2D::box_form(b));
    if (general.distance + a.radius + b.radius > 0.0f) ++tally.apart;
    if (same_separation(fresh, general) && same_separation(kept, general)) return;
    // A point that is not a number has no separation: any answer of no number is the same answer.
    if (std::isnan(general.distance) && std::isnan(fresh.distance) && std::isnan(kept.distance)) return;
    if (++tally.mismatches > 5) return;
    const Vector2 p = a.points[0];
    ADD_FAILURE() << std::hexfloat << "point (" << p.x << ", " << p.y << ") box (" << b.points[0].x << ", "
                  << b.points[0].y << ")-(" << b.points[2].x << ", " << b.points[2].y << ") first edge along "
                  << (b.points[0].x == b.points[1].x ? "y" : "x") << ": distance " << fresh.distance << " vs "
                  << general.distance << ", normal (" << fresh.normal.x << ", " << fresh.normal.y << ") vs ("
                  << general.normal.x << ", " << general.normal.y << "), nearest (" << fresh.point_b.x << ", "
                  << fresh.point_b.y << ") vs (" << general.point_b.x << ", " << general.point_b.y << ")";
}

// A coordinate where rounding decides, round one of the box's two along that axis (lo <= hi): on it, a float
// or two off either way, a hair off, a little off, inside, far out (so a corner and a side tie once squared).
float coordinate_near(RandomNumberGenerator& rng, float lo, float hi) {
    const float edge = rng.randi() % 2 ? lo : hi;
    const float out = edge == lo ? -1.0f : 1.0f;
    switch (rng.randi() % 9) {
    case 0: return edge;
    case 1: return step_off(edge, int(rng.randi() % 5) - 2);
    case 2: return edge + out * float(rng.randf_range(0.0, 1e-3));
    case 3: return edge - out * float(rng.randf_range(0.0, 1e-3));
    case 4: return edge + out * float(rng.randf_range(0.0, 12.0));
    case 5: return float(rng.randf_range(lo, hi));
    case 6: return edge + out * std::fabs(edge) * float(rng.randf_range(0.0, 0.9));
    case 7: return edge + out * float(rng.randf_range(0.0, 400.0));
    default: return (lo + hi) * 0.5f;
    }
}

// A side: a power of two (as the level's walls are), any length, one float, a few floats, or long.
float side_length(RandomNumberGenerator& rng, float at) {
    switch (rng.randi() % 6) {
    case 0: return std::ldexp(1.0f, int(rng.randi() % 12) - 4);
    case 1: return float(rng.randf_range(0.5, 40.0));
    case 2: return step_off(at, 1) - at;
    case 3: return step_off(at, int(rng.randi() % 40) + 2) - at;
    case 4: return float(rng.randi() % 64 + 1);
    default: return std::fabs(at) * float(rng.randf_range(0.0, 1.5));
    }
}

TEST(BoxNearestExactTest, ManyMillionPointsApartAndOverlappingAgreeWithTheGeneralWayToTheBit) {
    RandomNumberGenerator rng;
    rng.set_seed(80);
    // Boxes near a world axis (their differences round), in a level's range, far out, and near the largest
    // coordinates the short way takes, either side of zero.
    const float spreads[] = {3.0f, 40.0f, 2400.0f, 8000.0f, 3e5f, 1e9f, 9e14f};
    Tally tally;
    for (int i = 0; i < 3000000; ++i) {
        const float spread = spreads[i % 7];
        const float cx = float(rng.randf_range(-spread, spread)), cy = float(rng.randf_range(-spread, spread));
        const float x0 = cx, y0 = cy;
        const float x1 = x0 + side_length(rng, x0), y1 = y0 + side_length(rng, y0);
        if (!(x1 > x0) || !(y1 > y0)) continue;
        const ConvexCore b = box_core(x0, y0, x1, y1, i % 4, i % 5 == 0 ? float(rng.randf_range(0.0, 3.0)) : 0.0f);
        Vector2 p;
        switch (i % 4) {
        case 0: p = {coordinate_near(rng, x0, x1), coordinate_near(rng, y0, y1)}; break;
        case 1: p = {coordinate_near(rng, x0, x1), float(rng.randf_range(y0, y1))}; break;
        case 2: p = {float(rng.randf_range(x0, x1)), coordinate_near(rng, y0, y1)}; break;
        default: p = {float(rng.randf_range(-spread, spread)), float(rng.randf_range(-spread, spread))}; break;
        }
        check(point_core(p, i % 3 == 0 ? 0.0f : 6.0f), b, tally);
        if (tally.mismatches > 5) return;
    }
    // Most of the cases are apart (the clamp's own case), many are not.
    EXPECT_GT(tally.apart, tally.cases / 2);
    EXPECT_LT(tally.apart, tally.cases * 9 / 10);
}

// Every pairing of a set of coordinates that decide: for a few boxes, each coordinate of the point on a box
// coordinate, a float or two off, a hair off, a side's length out, far out, at its middle, at zero of either
// sign, infinite or no number; with all four orders of the box's points.
TEST(BoxNearestExactTest, EveryEdgeCoordinatePairingAgreesWithTheGeneralWay) {
    struct Box {
        float x0, y0, x1, y1;
    };
    const Box boxes[] = {
        {1234.567f, 871.25f, 1250.567f, 887.25f},  // a level's wall, sides of 16
        {2040.0f, 2044.5f, 2056.0f, 2060.5f},      // a wall across a power of two (its sides round)
        {300.1f, 500.3f, 314.1f, 506.3f},          // sides of 14 by 6
        {7.0f, 9.0f, 23.0f, 25.0f},                // near the world's axes: differences round
        {-812.75f, -40.5f, -796.75f, -24.5f},      // below and left of the origin
        {100.0f, 100.0f, 100.00001f, 164.0f},      // one float wide
        {5e8f, 5e8f, 5.00000064e8f, 5.0000128e8f}, // far out
        {1e-3f, 1e-3f, 1.5e-3f, 1.75e-3f},         // tiny
        {-8.0f, -8.0f, 8.0f, 8.0f},                // round the origin
    };
    Tally tally;
    for (const Box& bx : boxes) {
        std::vector<float> xs, ys;
        for (auto [lo, hi, out] : {std::tuple{bx.x0, bx.x1, &xs}, std::tuple{bx.y0, bx.y1, &ys}}) {
            const float side = hi - lo;
            for (float v : {lo, hi}) {
                for (int f = -2; f <= 2; ++f) out->push_back(step_off(v, f));
                for (float by : {1e-4f, 0.37f, side, 3.0f * side, 1e3f, 1e6f}) {
                    out->push_back(v + by);
                    out->push_back(v - by);
                }
            }
            out->push_back((lo + hi) * 0.5f);
            out->push_back(0.0f);
            out->push_back(-0.0f);
            out->push_back(INFINITY);
            out->push_back(-INFINITY);
            out->push_back(NAN);
        }
        for (int order = 0; order < 4; ++order) {
            const ConvexCore b = box_core(bx.x0, bx.y0, bx.x1, bx.y1, order, 0.0f);
            for (float x : xs)
                for (float y : ys) {
                    check(point_core({x, y}, 6.0f), b, tally);
                    check(point_core({x, y}, 0.0f), b, tally);
                }
        }
    }
    EXPECT_EQ(tally.mismatches, 0);
    EXPECT_GT(tally.apart, tally.cases / 2);
}

// Two circles take a short way too (the nearest points are the centres): the same bits as the general way,
// down to centres that coincide, are one float apart, lie on zeros of either sign, or so far apart that the
// squared distance is no float (left to the general way).
TEST(BoxNearestExactTest, TwoCirclesAgreeWithTheGeneralWay) {
    RandomNumberGenerator rng;
    rng.set_seed(81);
    const float values[] = {0.0f, -0.0f, 1e-40f, 3.5f, -3.5f, 1234.567f, 2e19f, -2e19f, 3e38f, INFINITY, NAN};
    long mismatches = 0;
    auto check_pair = [&](Vector2 p, Vector2 q, float ra, float rb) {
        const ConvexCore a = point_core(p, ra), b = point_core(q, rb);
        const Separation fast = Collision2D::separation(a, b), general = Collision2D::separation_general(a, b);
        const bool both_nan = std::isnan(fast.distance) && std::isnan(general.distance);
        if (same_separation(fast, general) || both_nan) return;
        if (++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << "(" << p.x << ", " << p.y << ") and (" << q.x << ", " << q.y
                          << "): distance " << fast.distance << " vs " << general.distance;
    };
    for (float px : values)
        for (float py : values)
            for (float qx : values)
                for (float qy : values) check_pair({px, py}, {qx, qy}, 6.0f, 8.0f);
    for (int i = 0; i < 200000; ++i) {
        const float spread = i % 3 == 0 ? 10.0f : i % 3 == 1 ? 3000.0f : 1e7f;
        const Vector2 p(float(rng.randf_range(-spread, spread)), float(rng.randf_range(-spread, spread)));
        Vector2 q;
        switch (i % 4) {
        case 0: q = p; break;
        case 1: q = {step_off(p.x, int(rng.randi() % 5) - 2), step_off(p.y, int(rng.randi() % 5) - 2)}; break;
        case 2: q = p + Vector2(float(rng.randf_range(-1e-3, 1e-3)), float(rng.randf_range(-1e-3, 1e-3))); break;
        default: q = {float(rng.randf_range(-spread, spread)), float(rng.randf_range(-spread, spread))}; break;
        }
        check_pair(p, q, i % 5 == 0 ? 0.0f : 6.0f, i % 7 == 0 ? 0.0f : 8.0f);
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
