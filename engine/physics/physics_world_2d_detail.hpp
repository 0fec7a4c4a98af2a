#pragma once
// What the physics world's two source files share: small segment and exclusion tests and the query over
// both hashes (a template, so it stays inline in the hot loops of each).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/physics_world_2d.hpp"

namespace physics_detail {

inline bool excluded(const std::vector<ObjectID>& exclude, ObjectID id) {
    for (const ObjectID& e : exclude)
        if (e == id) return true;
    return false;
}

// Slab test: does the segment a -> a + d touch the box?
inline bool segment_hits_box(Vector2 a, Vector2 d, const Aabb2D& box) {
    float t0 = 0.0f, t1 = 1.0f;
    const float lo[2] = {box.min_x, box.min_y}, hi[2] = {box.max_x, box.max_y};
    const float o[2] = {a.x, a.y}, v[2] = {d.x, d.y};
    for (int i = 0; i < 2; ++i) {
        if (std::fabs(v[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.0f / v[i];
        float ta = (lo[i] - o[i]) * inv, tb = (hi[i] - o[i]) * inv;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

inline Aabb2D segment_box(Vector2 a, Vector2 b) {
    Aabb2D box = Aabb2D::from_point(a);
    box.expand_to(b);
    return box;
}

} // namespace physics_detail

template <class Fn>
void PhysicsWorld2D::_query_all(const Aabb2D& box, uint32_t layer, uint32_t mask, Fn&& fn) {
    // Every caller wants records whose boxes overlap: the hashes filter on their own copies. A hash
    // none of whose records could be on `mask` (or look at `layer`) is not asked at all.
    if ((mask & _static_bits.layers) != 0 || (layer & _static_bits.masks) != 0) _static_hash.query_overlapping(box, fn);
    if ((mask & _dynamic_bits.layers) != 0 || (layer & _dynamic_bits.masks) != 0)
        _dynamic_hash.query_overlapping(box, fn);
}

template <class Fn>
__attribute__((always_inline)) inline void
PhysicsWorld2D::_query_all_remembered(const Aabb2D& box, uint32_t mask, SpatialHash2D::QueryMemo& statics,
                                      SpatialHash2D::CellMemo& dynamics, Fn&& fn) {
    // The walls round a moving body stay where they are: the static hash answers from the body's memo
    // while it can (the same entries in the same order as a walk of its cells). The dynamic hash's cells
    // round it mostly keep their lists while the bodies in them move within them: it answers from the
    // body's other memo while they do.
    constexpr float STATIC_SLACK = 8.0f;
    if ((mask & _static_bits.layers) != 0) _static_hash.query_overlapping_remembered(box, STATIC_SLACK, statics, fn);
    if ((mask & _dynamic_body_bits.layers) != 0) _dynamic_hash.query_overlapping_cells_remembered(box, dynamics, fn);
}
