/*
 * Turns each 2D shape into a ConvexCore: transformed points plus a radius around them, where
 * circles and capsules have a radius and the other shapes use zero. Setters store the cleaned
 * value first and then call _changed(). Degenerate shapes shrink to a single point, so a core is
 * not left without points. decompose_polygon stands apart from the shape classes and cuts an
 * outline into convex pieces that each fit the corner limit of one core.
 */
#include "engine/physics/shape_2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace {

// A core has one radius, so uneven scale is averaged: axis lengths 2 and 4 give a factor of 3, not
// an ellipse.
float mean_scale(const Transform2D& xform) { return (xform.x.length() + xform.y.length()) * 0.5f; }

// Keeps a transformed polygon counter-clockwise (a mirrored transform flips the winding).
void fix_winding(ConvexCore& out) {
    // Points and segments have no winding. The sum below is twice the signed area, which is enough
    // since only its sign is used.
    if (out.count < 3) return;
    float area = 0.0f;
    for (int i = 0; i < out.count; ++i) area += out.points[i].cross(out.points[(i + 1) % out.count]);
    if (area < 0.0f) std::reverse(out.points, out.points + out.count);
}

} // namespace

void CircleShape2D::set_radius(float r) {
    _radius = std::max(0.0f, r);
    _changed();
}

void CircleShape2D::build_core(const Transform2D& xform, ConvexCore& out) const {
    out.count = 1;
    out.points[0] = xform.origin;
    out.radius = _radius * mean_scale(xform);
}

void RectangleShape2D::set_size(Vector2 s) {
    _size = s.abs();
    _changed();
}

void RectangleShape2D::build_core(const Transform2D& xform, ConvexCore& out) const {
    Vector2 h = _size * 0.5f;
    out.count = 4;
    // With the identity transform and h = (1, 1) these corners sum to -8 in fix_winding, which
    // reverses them; under a mirrored transform they stay in this order.
    out.points[0] = xform.xform(Vector2(-h.x, -h.y));
    out.points[1] = xform.xform(Vector2(-h.x, h.y));
    out.points[2] = xform.xform(Vector2(h.x, h.y));
    out.points[3] = xform.xform(Vector2(h.x, -h.y));
    out.radius = 0.0f;
    fix_winding(out);
}

CapsuleShape2D::CapsuleShape2D(float radius, float height)
    : _radius(std::max(0.0f, radius)), _height(std::max(0.0f, height)) {}

void CapsuleShape2D::set_radius(float r) {
    _radius = std::max(0.0f, r);
    _changed();
}

void CapsuleShape2D::set_height(float h) {
    _height = std::max(0.0f, h);
    _changed();
}

void CapsuleShape2D::build_core(const Transform2D& xform, ConvexCore& out) const {
    // Distance from the centre to each cap's centre, as the height includes both caps: radius 10
    // and height 50 give 15. A height of at most twice the radius gives 0, and the capsule becomes
    // a circle.
    float half = std::max(0.0f, get_height() * 0.5f - _radius);
    out.radius = _radius * mean_scale(xform);
    if (half <= 0.0f) {
        out.count = 1;
        out.points[0] = xform.origin;
        return;
    }
    out.count = 2;
    out.points[0] = xform.xform(Vector2(0.0f, -half));
    out.points[1] = xform.xform(Vector2(0.0f, half));
}

Rect2 CapsuleShape2D::get_rect() const {
    float h = get_height();
    return Rect2(-_radius, -h * 0.5f, _radius * 2.0f, h);
}

void SegmentShape2D::set_a(Vector2 a) {
    _a = a;
    _changed();
}

void SegmentShape2D::set_b(Vector2 b) {
    _b = b;
    _changed();
}

void SegmentShape2D::build_core(const Transform2D& xform, ConvexCore& out) const {
    out.radius = 0.0f;
    Vector2 a = xform.xform(_a), b = xform.xform(_b);
    // Compared after the transform, so a scale that collapses the segment also yields one point
    // instead of an edge of no length.
    if (a == b) {
        out.count = 1;
        out.points[0] = a;
        return;
    }
    out.count = 2;
    out.points[0] = a;
    out.points[1] = b;
}

Rect2 SegmentShape2D::get_rect() const {
    Vector2 lo(std::min(_a.x, _b.x), std::min(_a.y, _b.y));
    Vector2 hi(std::max(_a.x, _b.x), std::max(_a.y, _b.y));
    return Rect2(lo, hi - lo);
}

bool ConvexPolygonShape2D::set_points(const std::vector<Vector2>& points) {
    Vector2 hull[ConvexCore::MAX_POINTS];
    int n =
        points.empty() ? 0 : Collision2D::convex_hull(points.data(), int(points.size()), hull, ConvexCore::MAX_POINTS);
    // A negative count means the hull has too many corners. Returning here keeps the previous
    // points and skips _changed(), while an empty list gives 0 and clears the polygon.
    if (n < 0) {
        push_error("ConvexPolygonShape2D: a polygon may have at most " + std::to_string(ConvexCore::MAX_POINTS) +
                   " corners; split it with decompose_polygon");
        return false;
    }
    _points.assign(hull, hull + n);
    _changed();
    return true;
}

void ConvexPolygonShape2D::build_core(const Transform2D& xform, ConvexCore& out) const {
    out.radius = 0.0f;
    // An empty polygon still yields a valid core, a point at the transform's origin.
    if (_points.empty()) {
        out.count = 1;
        out.points[0] = xform.origin;
        return;
    }
    out.count = int(_points.size());
    for (int i = 0; i < out.count; ++i) out.points[i] = xform.xform(_points[size_t(i)]);
    fix_winding(out);
}

Rect2 ConvexPolygonShape2D::get_rect() const {
    if (_points.empty()) return Rect2();
    Aabb2D box = Aabb2D::from_point(_points[0]);
    for (const Vector2& p : _points) box.expand_to(p);
    return box.to_rect();
}

namespace {

// Positive for counter-clockwise rings, negative for clockwise ones, and 0 for an empty ring since
// the loop does not run.
float signed_area(const std::vector<Vector2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) a += p[i].cross(p[(i + 1) % p.size()]);
    return a * 0.5f;
}

bool is_convex_ccw(const std::vector<Vector2>& p) {
    if (p.size() < 3) return false;
    for (size_t i = 0; i < p.size(); ++i) {
        Vector2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        // The small negative limit lets straight corners and rounding noise pass as convex.
        if ((b - a).cross(c - b) < -1e-6f) return false;
    }
    return true;
}

// Needs a, b, c counter-clockwise. A point on an edge counts as inside, so a corner that merely
// touches a candidate ear blocks it.
bool point_in_triangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    return (b - a).cross(p - a) >= 0.0f && (c - b).cross(p - b) >= 0.0f && (a - c).cross(p - c) >= 0.0f;
}

} // namespace

// Drops repeated neighbouring points, makes the ring counter-clockwise, clips it into triangles
// and then joins those into larger convex pieces. The result is empty when fewer than three points
// remain or the area is nearly zero.
std::vector<std::vector<Vector2>> decompose_polygon(const std::vector<Vector2>& polygon) {
    std::vector<Vector2> pts;
    for (const Vector2& p : polygon)
        if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
    while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    std::vector<std::vector<Vector2>> out;
    if (pts.size() < 3 || std::fabs(signed_area(pts)) < 1e-6f) return out;
    // The corner and triangle tests below both read a positive cross product as a left turn, so a
    // clockwise ring would offer no ears.
    if (signed_area(pts) < 0.0f) std::reverse(pts.begin(), pts.end());
    if (is_convex_ccw(pts) && pts.size() <= size_t(ConvexCore::MAX_POINTS)) {
        out.push_back(pts);
        return out;
    }

    // Ear clipping.
    std::vector<std::vector<Vector2>> triangles;
    std::vector<Vector2> ring = pts;
    int guard = int(ring.size()) * int(ring.size()) + 8;
    while (ring.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            size_t ip = (i + ring.size() - 1) % ring.size(), in = (i + 1) % ring.size();
            Vector2 a = ring[ip], b = ring[i], c = ring[in];
            if ((b - a).cross(c - b) <= 0.0f) continue; // reflex or flat corner
            bool empty = true;
            for (size_t j = 0; j < ring.size() && empty; ++j) {
                if (j == ip || j == i || j == in) continue;
                if (point_in_triangle(ring[j], a, b, c)) empty = false;
            }
            if (!empty) continue;
            triangles.push_back({a, b, c});
            // Removing the tip b leaves a to c as a new ring edge. The triangle holds the same
            // edge as c to a, and the merge below relies on such opposite pairs. The scan then
            // starts afresh because the indices have shifted.
            ring.erase(ring.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break; // self-intersecting input: keep what was found
    }
    if (ring.size() == 3 && std::fabs(signed_area(ring)) > 1e-6f) triangles.push_back(ring);

    // Greedy merge of neighbouring pieces that share an edge and stay convex.
    std::vector<std::vector<Vector2>> pieces = triangles;
    bool merged = true;
    while (merged) {
        // Each merge removes one piece and restarts the scan, so the loop ends. Taking the first
        // pair that fits does not promise the fewest pieces.
        merged = false;
        for (size_t i = 0; i < pieces.size() && !merged; ++i) {
            for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
                const auto& p = pieces[i];
                const auto& q = pieces[j];
                for (size_t e = 0; e < p.size() && !merged; ++e) {
                    Vector2 a = p[e], b = p[(e + 1) % p.size()];
                    for (size_t f = 0; f < q.size(); ++f) {
                        // Both pieces are counter-clockwise, so a shared edge runs a to b in p and
                        // b to a in q. The points must match exactly, which holds because they are
                        // copies from the same ring.
                        if (!(q[f] == b && q[(f + 1) % q.size()] == a)) continue;
                        // Walk p from b round to a, then q from a round to b.
                        std::vector<Vector2> joined;
                        for (size_t k = 0; k < p.size(); ++k) joined.push_back(p[(e + 1 + k) % p.size()]);
                        // Starts at 2 because q[f] and q[f + 1] are b and a, already taken from p.
                        // Two triangles thus give 3 + 1 = 4 corners.
                        for (size_t k = 2; k < q.size(); ++k) joined.push_back(q[(f + k) % q.size()]);
                        if (joined.size() <= size_t(ConvexCore::MAX_POINTS) && is_convex_ccw(joined)) {
                            pieces[i] = joined;
                            // Since j is greater than i, erasing here does not move pieces[i], so
                            // p stays valid for the loop condition checked next.
                            pieces.erase(pieces.begin() + long(j));
                            merged = true;
                        }
                        break;
                    }
                }
            }
        }
    }
    return pieces;
}
