#pragma once

// Bit-for-bit comparisons for the physics tests that hold a short way of working something out to the
// general one: equal floats are not enough there (+0 and -0, the last rounding); and the upright boxes and
// circles they compare on.
#include <cstring>

#include "engine/physics/collision_math.hpp"

namespace physics_test {

inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

inline bool same_separation(const Separation& l, const Separation& r) {
    return same_bits(l.distance, r.distance) && same_bits(l.normal.x, r.normal.x) &&
           same_bits(l.normal.y, r.normal.y) && same_bits(l.point_a.x, r.point_a.x) &&
           same_bits(l.point_a.y, r.point_a.y) && same_bits(l.point_b.x, r.point_b.x) &&
           same_bits(l.point_b.y, r.point_b.y);
}

// The box x0..x1 by y0..y1 with its points in one of the four orders a box can come in (first edge along y
// or along x, either way round).
inline ConvexCore box_core(float x0, float y0, float x1, float y1, int order, float radius) {
    ConvexCore b;
    b.count = 4;
    b.radius = radius;
    const Vector2 orders[4][4] = {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}},
                                  {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}},
                                  {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
                                  {{x1, y1}, {x0, y1}, {x0, y0}, {x1, y0}}};
    for (int i = 0; i < 4; ++i) b.points[i] = orders[order][i];
    return b;
}

// A circle of `radius` at `p` (a point core).
inline ConvexCore point_core(Vector2 p, float radius) {
    ConvexCore a;
    a.count = 1;
    a.points[0] = p;
    a.radius = radius;
    return a;
}

} // namespace physics_test
