// A circle (or a body's centre) against an unturned box takes a shorter way to its separation than any
// other pair. Every bit of its answer must be the general way's: a crowd's end positions are built from
// these separations step after step, so one bit off moves a body somewhere else seconds later.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/rng.hpp"
#include "engine/physics/collision_math.hpp"
#include "tests/engine/physics/bit_compare.hpp"

using physics_test::box_core;
using physics_test::point_core;
using physics_test::same_bits;
using physics_test::same_separation;

namespace {

// Points where rounding decides: on a side or a corner exactly, one float off it, a hair off it.
float near(RandomNumberGenerator& rng, float v) {
    switch (rng.randi() % 4) {
    case 0: return v;
    case 1: return std::nextafter(v, rng.randi() % 2 ? FLT_MAX : -FLT_MAX);
    case 2: return v + float(rng.randf_range(-1e-3f, 1e-3f));
    default: return v + float(rng.randf_range(-20.0f, 20.0f));
    }
}

TEST(PointBoxSeparationTest, AgreesWithTheGeneralWayToTheBitWhereRoundingDecides) {
    RandomNumberGenerator rng;
    rng.set_seed(5);
    // Boxes near the origin (where a side's length does not come out exactly), in a world's usual range,
    // far out, and near the largest coordinates the short way takes.
    const float spreads[] = {4.0f, 40.0f, 5000.0f, 2e5f, 1e9f, 2e15f};
    int mismatches = 0, apart = 0, overlapping = 0;
    for (int i = 0; i < 60000; ++i) {
        const float spread = spreads[i % 6];
        const float cx = float(rng.randf_range(-spread, spread)), cy = float(rng.randf_range(-spread, spread));
        const float hx = i % 5 == 0 ? float(rng.randf_range(0.0f, spread)) : float(rng.randf_range(0.5f, 16.0f));
        const float hy = i % 7 == 0 ? float(rng.randf_range(0.0f, spread)) : float(rng.randf_range(0.5f, 16.0f));
        const float x0 = cx - hx, x1 = cx + hx, y0 = cy - hy, y1 = cy + hy;
        const ConvexCore b = box_core(x0, y0, x1, y1, i % 4, i % 3 == 0 ? 0.0f : float(rng.randf_range(0.0f, 3.0f)));
        Vector2 p;
        switch (i % 5) {
        case 0: p = {near(rng, i % 2 ? x0 : x1), near(rng, i % 3 ? y0 : y1)}; break;
        case 1: p = {near(rng, i % 2 ? x0 : x1), float(rng.randf_range(y0, y1))}; break;
        case 2: p = {float(rng.randf_range(x0, x1)), near(rng, i % 2 ? y0 : y1)}; break;
        case 3: p = {near(rng, cx), near(rng, cy)}; break;
        default: p = {float(rng.randf_range(-spread, spread)), float(rng.randf_range(-spread, spread))}; break;
        }
        const ConvexCore a = point_core(p, i % 4 == 0 ? 0.0f : float(rng.randf_range(0.0f, 10.0f)));
        const Separation fast = Collision2D::separation(a, b);
        const Separation general = Collision2D::separation_general(a, b);
        if (!same_separation(fast, general)) {
            ++mismatches;
            ADD_FAILURE() << "point (" << p.x << ", " << p.y << ") box (" << x0 << ", " << y0 << ")-(" << x1 << ", "
                          << y1 << ") order " << i % 4 << ": distance " << fast.distance << " vs " << general.distance;
            if (mismatches > 5) return;
        }
        (fast.distance + a.radius + b.radius < 0.0f ? overlapping : apart)++;
    }
    // Both halves of the short way were walked.
    EXPECT_GT(apart, 10000);
    EXPECT_GT(overlapping, 10000);
}

// Zeros of either sign (a box or a point on an axis of the world), tiny and huge coordinates and boxes too
// thin for an exact edge normal are left to the general way: the answer is the same either way.
TEST(PointBoxSeparationTest, ZerosThinBoxesAndFarCoordinatesAgreeToo) {
    const float nz = -0.0f;
    const float tiny = 1e-40f; // below the smallest normal float
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        Vector2 p;
    };
    const Case cases[] = {
        {"box on the x axis, point above", -8.0f, 0.0f, 8.0f, 16.0f, {3.0f, -5.0f}},
        {"box round the origin, point on an axis", -8.0f, -8.0f, 8.0f, 8.0f, {0.0f, 12.0f}},
        {"point at negative zero", -8.0f, -8.0f, 8.0f, 8.0f, {nz, nz}},
        {"box edge at negative zero", nz, 2.0f, 16.0f, 18.0f, {-3.0f, 1.0f}},
        {"box too thin for a normal", 5.0f, 5.0f, 5.0000005f, 21.0f, {2.0f, 9.0f}},
        {"coordinates below the normal range", tiny, tiny, 1.0f, 1.0f, {-1.0f, tiny}},
        {"coordinates past the short way's limit", 3e15f, 3e15f, 3.0000002e15f, 3.0000002e15f, {2.9e15f, 3e15f}},
        {"infinite point", -8.0f, -8.0f, 8.0f, 8.0f, {INFINITY, 1.0f}},
    };
    for (const Case& c : cases) {
        for (int order = 0; order < 4; ++order) {
            SCOPED_TRACE(c.name);
            const ConvexCore b = box_core(c.x0, c.y0, c.x1, c.y1, order, 0.0f);
            const ConvexCore a = point_core(c.p, 6.0f);
            const Separation fast = Collision2D::separation(a, b), general = Collision2D::separation_general(a, b);
            const bool agree = same_separation(fast, general) ||
                               // NaN in both answers (an infinite point) is the same answer.
                               (std::isnan(fast.distance) && std::isnan(general.distance));
            EXPECT_TRUE(agree) << "order " << order << ": " << fast.distance << " vs " << general.distance;
        }
    }
}

} // namespace
