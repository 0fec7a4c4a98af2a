// The broad phase's short ways must answer exactly what the plain ones answer: the hash walks and the motion
// test turn boxes away with a test of their own, and a box kept or dropped differently would change which
// walls a body is pushed from and in which order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/physics/spatial_hash.hpp"

namespace {

// Edges that make a closed test differ from an open one, or a NaN from a number.
std::vector<float> edge_values() {
    const float inf = std::numeric_limits<float>::infinity();
    return {0.0f,
            -0.0f,
            1.0f,
            -1.0f,
            16.0f,
            16.000002f,
            15.999999f,
            inf,
            -inf,
            std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::denorm_min(),
            3.0e38f};
}

TEST(BroadPhaseExactTest, BoxesMeetAsTheyOverlap) {
    // Every box whose four sides come from the edge values, against a handful of fixed boxes (and each
    // other's corners), then millions of random ones on a small grid where touching is common.
    const std::vector<float> v = edge_values();
    const std::vector<Aabb2D> fixed = {{0.0f, 0.0f, 16.0f, 16.0f},
                                       {-0.0f, -0.0f, 0.0f, 0.0f},
                                       {16.0f, -1.0f, 16.0f, 1.0f},
                                       {-1.0f, 16.0f, 1.0f, 16.0f},
                                       {1.0f, 1.0f, -1.0f, -1.0f}}; // inside out: meets nothing
    for (float a : v)
        for (float b : v)
            for (float c : v)
                for (float d : v) {
                    const Aabb2D box{a, b, c, d};
                    for (const Aabb2D& f : fixed) {
                        ASSERT_EQ(SpatialHash2D::boxes_meet(box, f), box.overlaps(f))
                            << a << " " << b << " " << c << " " << d;
                        ASSERT_EQ(SpatialHash2D::boxes_meet(f, box), f.overlaps(box));
                    }
                }
    RandomNumberGenerator rng;
    rng.set_seed(11);
    auto coordinate = [&]() { return float(rng.randi_range(-8, 8)) * 0.5f; };
    for (int i = 0; i < 2000000; ++i) {
        const Aabb2D p{coordinate(), coordinate(), coordinate(), coordinate()};
        const Aabb2D q{coordinate(), coordinate(), coordinate(), coordinate()};
        ASSERT_EQ(SpatialHash2D::boxes_meet(p, q), p.overlaps(q));
    }
}

} // namespace
