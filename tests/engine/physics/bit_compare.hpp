#pragma once

// Bit-for-bit comparisons for the physics tests that hold a short way of working something out to the
// general one: equal floats are not enough there (+0 and -0, the last rounding).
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

} // namespace physics_test
