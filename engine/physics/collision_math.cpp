#include "engine/physics/collision_math.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Vector2 ConvexCore::centre() const {
    Vector2 sum;
    for (int i = 0; i < count; ++i) sum += points[i];
    return count > 0 ? sum / float(count) : sum;
}

Vector2 ConvexCore::support(Vector2 dir) const {
    int best = 0;
    float best_d = points[0].dot(dir);
    for (int i = 1; i < count; ++i) {
        float d = points[i].dot(dir);
        if (d > best_d) {
            best_d = d;
            best = i;
        }
    }
    Vector2 p = points[best];
    if (radius > 0.0f) p += dir.normalized() * radius;
    return p;
}

namespace Collision2D {
namespace {

constexpr float EPS = 1e-6f;

// Number of edges of a core: a point has one degenerate edge, a segment one, a polygon n.
inline int edge_count(const ConvexCore& c) { return c.count >= 3 ? c.count : 1; }
// The point after i round the polygon (no division: this runs for every edge of every contact test).
inline int next_point(const ConvexCore& c, int i) { return i + 1 == c.count ? 0 : i + 1; }
inline Vector2 edge_a(const ConvexCore& c, int i) { return c.points[i]; }
inline Vector2 edge_b(const ConvexCore& c, int i) {
    return c.count >= 3 ? c.points[next_point(c, i)] : c.points[c.count - 1];
}

inline void project(const ConvexCore& c, Vector2 axis, float& lo, float& hi) {
    lo = hi = c.points[0].dot(axis);
    for (int i = 1; i < c.count; ++i) {
        float d = c.points[i].dot(axis);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
}

// Candidate separating axes of a core: edge normals; a segment adds its direction so that
// the caps are covered too.
int axes_of(const ConvexCore& c, Vector2* out) {
    if (c.count == 1) return 0;
    if (c.count == 2) {
        Vector2 d = c.points[1] - c.points[0];
        float len = d.length();
        if (len < EPS) return 0;
        d = d / len;
        out[0] = Vector2(d.y, -d.x);
        out[1] = d;
        return 2;
    }
    int n = 0;
    for (int i = 0; i < c.count; ++i) {
        Vector2 e = c.points[next_point(c, i)] - c.points[i];
        float len = e.length();
        if (len < EPS) continue;
        out[n++] = Vector2(e.y / len, -e.x / len);
    }
    return n;
}

// Exact distance between cores known to be apart: the closest pair is a vertex of one core
// against an edge of the other.
float disjoint_distance(const ConvexCore& a, const ConvexCore& b, Vector2& pa, Vector2& pb) {
    float best = FLT_MAX;
    for (int i = 0; i < a.count; ++i) {
        Vector2 p = a.points[i];
        for (int e = 0; e < edge_count(b); ++e) {
            Vector2 q = closest_on_segment(edge_a(b, e), edge_b(b, e), p);
            float d = (p - q).length_squared();
            if (d < best) {
                best = d;
                pa = p;
                pb = q;
            }
        }
    }
    for (int i = 0; i < b.count; ++i) {
        Vector2 q = b.points[i];
        for (int e = 0; e < edge_count(a); ++e) {
            Vector2 p = closest_on_segment(edge_a(a, e), edge_b(a, e), q);
            float d = (p - q).length_squared();
            if (d < best) {
                best = d;
                pa = p;
                pb = q;
            }
        }
    }
    return std::sqrt(best);
}

bool point_in_polygon(const ConvexCore& c, Vector2 p) {
    for (int i = 0; i < c.count; ++i) {
        Vector2 a = c.points[i];
        Vector2 b = c.points[next_point(c, i)];
        if ((b - a).cross(p - a) < 0.0f) return false;
    }
    return true;
}

// Distance from p to the core's point set (0 inside a polygon).
float core_point_distance(const ConvexCore& c, Vector2 p, Vector2* closest = nullptr) {
    if (c.count >= 3 && point_in_polygon(c, p)) {
        if (closest) *closest = p;
        return 0.0f;
    }
    float best = FLT_MAX;
    Vector2 best_q;
    for (int e = 0; e < edge_count(c); ++e) {
        Vector2 q = closest_on_segment(edge_a(c, e), edge_b(c, e), p);
        float d = (p - q).length_squared();
        if (d < best) {
            best = d;
            best_q = q;
        }
    }
    if (closest) *closest = best_q;
    return std::sqrt(best);
}

bool ray_circle(Vector2 centre, float r, Vector2 from, Vector2 dir, float& t_out, Vector2& n_out) {
    Vector2 m = from - centre;
    float a = dir.dot(dir);
    if (a < EPS * EPS) return false;
    float b = m.dot(dir);
    float c = m.dot(m) - r * r;
    if (c > 0.0f && b > 0.0f) return false;
    float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f) return false; // started inside: handled by the caller
    t_out = t;
    n_out = (from + dir * t - centre).normalized();
    return true;
}

// Cyrus-Beck clipping of the segment against a convex CCW polygon.
bool ray_polygon(const ConvexCore& c, Vector2 from, Vector2 dir, float& t_out, Vector2& n_out) {
    float t_enter = 0.0f, t_exit = 1.0f;
    Vector2 n_enter;
    bool entered = false;
    for (int i = 0; i < c.count; ++i) {
        Vector2 a = c.points[i];
        Vector2 e = c.points[next_point(c, i)] - a;
        float len = e.length();
        if (len < EPS) continue;
        Vector2 n(e.y / len, -e.x / len);
        float denom = n.dot(dir);
        float dist = n.dot(from - a); // > 0 outside this edge
        if (std::fabs(denom) < 1e-12f) {
            if (dist > 0.0f) return false;
            continue;
        }
        float t = -dist / denom;
        if (denom < 0.0f) {
            if (t > t_enter) {
                t_enter = t;
                n_enter = n;
                entered = true;
            }
        } else if (t < t_exit) {
            t_exit = t;
        }
        if (t_enter > t_exit) return false;
    }
    if (!entered) return false; // started inside
    t_out = t_enter;
    n_out = n_enter;
    return true;
}

bool ray_segment(Vector2 a, Vector2 b, Vector2 from, Vector2 dir, float& t_out, Vector2& n_out) {
    Vector2 e = b - a;
    float denom = dir.cross(e);
    if (std::fabs(denom) < 1e-12f) return false; // parallel: a ray along a segment does not hit it
    Vector2 w = a - from;
    float t = w.cross(e) / denom;
    float u = w.cross(dir) / denom;
    if (t < 0.0f || t > 1.0f || u < 0.0f || u > 1.0f) return false;
    Vector2 n = Vector2(e.y, -e.x).normalized();
    if (n.dot(dir) > 0.0f) n = -n;
    t_out = t;
    n_out = n;
    return true;
}

} // namespace

Vector2 closest_on_segment(Vector2 a, Vector2 b, Vector2 p) {
    Vector2 ab = b - a;
    float len2 = ab.length_squared();
    if (len2 < EPS * EPS) return a;
    float t = (p - a).dot(ab) / len2;
    t = std::clamp(t, 0.0f, 1.0f);
    return a + ab * t;
}

namespace {

// What the axis tests found: either apart, or the shallowest way out along `axis` (for a).
struct AxisResult {
    bool apart = false;
    float depth = FLT_MAX;
    Vector2 axis{0.0f, -1.0f};
};

// The axis tests of any two cores: every edge normal of a, then of b.
AxisResult axes_general(const ConvexCore& a, const ConvexCore& b) {
    AxisResult r;
    // Left uninitialised: axes_of writes every axis it answers (this runs for every contact test).
    alignas(Vector2) unsigned char axes_storage[sizeof(Vector2) * (2 * ConvexCore::MAX_POINTS + 4)];
    auto* axes = reinterpret_cast<Vector2*>(axes_storage);
    int n = axes_of(a, axes);
    n += axes_of(b, axes + n);
    r.apart = (n == 0); // two points: decided by their distance
    for (int i = 0; i < n && !r.apart; ++i) {
        float alo, ahi, blo, bhi;
        project(a, axes[i], alo, ahi);
        project(b, axes[i], blo, bhi);
        if (alo > bhi || blo > ahi) {
            r.apart = true;
            break;
        }
        // Way out for a along +axis and along -axis.
        float plus = bhi - alo;
        float minus = ahi - blo;
        if (plus < r.depth) {
            r.depth = plus;
            r.axis = axes[i];
        }
        if (minus < r.depth) {
            r.depth = minus;
            r.axis = -axes[i];
        }
    }
    return r;
}

// The same tests for a single point against a polygon (a circle or a body's centre against a wall),
// each axis built and used at once. Every value comes out of the same operations in the same order as
// in axes_general, so both answer the same bits. `point_first`: the point is core a.
// The outward normal of edge e as axes_of builds it, (e.y, -e.x) / |e|, or false for an edge too short
// to have one. An edge along x or y (every edge of an unturned box) needs no root or division: in the
// range of lengths below, sqrt(x * x + 0 * 0) is |x| exactly, so the quotients are +-1 and the zero
// component itself (its sign kept, as 0 / |x| keeps it).
inline bool edge_normal(Vector2 e, Vector2& axis) {
    constexpr float EXACT_SQUARE_LIMIT = 1e18f; // x * x neither overflows nor loses bits up to here
    if (e.y == 0.0f && std::fabs(e.x) >= EPS && std::fabs(e.x) < EXACT_SQUARE_LIMIT) {
        axis = Vector2(e.y, e.x > 0.0f ? -1.0f : 1.0f);
        return true;
    }
    if (e.x == 0.0f && std::fabs(e.y) >= EPS && std::fabs(e.y) < EXACT_SQUARE_LIMIT) {
        axis = Vector2(e.y > 0.0f ? 1.0f : -1.0f, -e.x);
        return true;
    }
    const float len = e.length();
    if (len < EPS) return false;
    axis = Vector2(e.y / len, -e.x / len);
    return true;
}

template <bool point_first>
AxisResult axes_point_polygon(Vector2 p, const ConvexCore& poly) {
    AxisResult r;
    bool any = false;
    for (int i = 0; i < poly.count; ++i) {
        Vector2 axis;
        if (!edge_normal(poly.points[next_point(poly, i)] - poly.points[i], axis)) continue;
        any = true;
        const float d = p.dot(axis);
        float lo, hi;
        project(poly, axis, lo, hi);
        float alo = d, ahi = d, blo = lo, bhi = hi;
        if constexpr (!point_first) {
            alo = lo;
            ahi = hi;
            blo = d;
            bhi = d;
        }
        if (alo > bhi || blo > ahi) {
            r.apart = true;
            return r;
        }
        float plus = bhi - alo;
        float minus = ahi - blo;
        if (plus < r.depth) {
            r.depth = plus;
            r.axis = axis;
        }
        if (minus < r.depth) {
            r.depth = minus;
            r.axis = -axis;
        }
    }
    r.apart = !any;
    return r;
}

// disjoint_distance for a single point against any core: the point against each of the core's edges,
// then each of the core's points against the point (as disjoint_distance compares them, in its order).
// Ties keep the first pair found, so the order is disjoint_distance's: a's points against b's edges,
// then b's points against a's edges (a point's one edge is the point itself).
template <bool point_first>
float disjoint_point_core(Vector2 p, const ConvexCore& c, Vector2& pa, Vector2& pb) {
    float best = FLT_MAX;
    auto consider = [&](Vector2 q) {
        const float d = point_first ? (p - q).length_squared() : (q - p).length_squared();
        if (d < best) {
            best = d;
            if constexpr (point_first) {
                pa = p;
                pb = q;
            } else {
                pa = q;
                pb = p;
            }
        }
    };
    auto edges = [&]() {
        for (int e = 0; e < edge_count(c); ++e) consider(closest_on_segment(edge_a(c, e), edge_b(c, e), p));
    };
    auto vertices = [&]() {
        for (int i = 0; i < c.count; ++i) consider(c.points[i]);
    };
    if constexpr (point_first) {
        edges();
        vertices();
    } else {
        vertices();
        edges();
    }
    return std::sqrt(best);
}

[[gnu::always_inline]] inline void finish_apart(const ConvexCore& a, const ConvexCore& b, float d, Vector2 pa,
                                                Vector2 pb, Separation& out) {
    Vector2 normal;
    if (d > EPS) {
        normal = (pa - pb) / d;
    } else {
        // Touching cores (or two coinciding points): any stable direction will do.
        Vector2 c = a.centre() - b.centre();
        normal = c.length_squared() > EPS * EPS ? c.normalized() : Vector2(0.0f, -1.0f);
    }
    out.distance = d - a.radius - b.radius;
    out.normal = normal;
    out.point_a = pa - normal * a.radius;
    out.point_b = pb + normal * b.radius;
}

[[gnu::always_inline]] inline void finish_overlapping(const ConvexCore& a, const ConvexCore& b, float depth,
                                                      Vector2 axis, Separation& out) {
    out.distance = -depth - a.radius - b.radius;
    out.normal = axis;
    out.point_a = a.support(-axis);
    out.point_b = out.point_a + axis * (-out.distance);
}

// A point against a box whose four edges each run along x or y (every unturned rectangle): the answer of
// axes_point_polygon<true> and disjoint_point_core<true>, to the bit, by a shorter way. It holds when every
// coordinate of the point and the box is a number other than zero and small enough that no product below
// overflows (no zero of either sign meets a zero of the axes), and each edge is long enough for an exact
// normal: then each axis is +-1 along one coordinate and the other component a zero, each dot product is
// that coordinate exactly, signed, and a box point's projections are its coordinates.
inline bool usable_coordinate(float v) {
    // Neither zero (of either sign) nor 1e15 or more in size (nor NaN or infinite), told from the bits.
    constexpr uint32_t LIMIT_BITS = 0x58635FA9u; // 1e15f
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7FFFFFFFu) - 1u < LIMIT_BITS - 1u;
}

// The nearest point of the box to a point outside it, as disjoint_point_core<true> finds it: the point
// against each edge, then against each corner, the first of equal squared distances kept. The closest point
// of an edge is worked out as closest_on_segment does; where its projection falls off the edge's start, that
// start comes out exactly (no division needed), and a corner that came out of an edge exactly has been
// weighed already at the same distance, so it cannot win. Answers the squared distance and the point.
template <bool first_along_y>
[[gnu::noinline]] float box_nearest_general(Vector2 p, const Vector2* q, Vector2& pb) {
    float best = FLT_MAX;
    unsigned corner_seen = 0; // a bit a corner
    for (int k = 0; k < 4; ++k) {
        const int next = k == 3 ? 0 : k + 1;
        const Vector2 start = q[k];
        // The edge's other component is +0 exactly (its ends share that coordinate), so its dot product,
        // its squared length and the point along it come out of the edge's own coordinate alone, to the
        // same bits: a product with +0 added to a number other than zero leaves it (and a zero takes the
        // same branch either way), +0 added to a square leaves it, and a coordinate other than zero plus
        // +0 is itself. That coordinate of the point is the edge's, as its end's is.
        const bool along_y = (k % 2 == 0) == first_along_y;
        const float edge = along_y ? q[next].y - start.y : q[next].x - start.x;
        const float num = along_y ? (p.y - start.y) * edge : (p.x - start.x) * edge;
        Vector2 c;
        if (!(num > 0.0f)) {
            c = start;
            corner_seen |= 1u << k;
        } else {
            const float len2 = edge * edge;
            const float t = num >= len2 ? 1.0f : std::min(num / len2, 1.0f);
            if (along_y) {
                c = Vector2(start.x, start.y + edge * t);
                if (c.y == q[next].y) corner_seen |= 1u << next;
            } else {
                c = Vector2(start.x + edge * t, start.y);
                if (c.x == q[next].x) corner_seen |= 1u << next;
            }
        }
        const float dist = (p - c).length_squared();
        if (dist < best) {
            best = dist;
            pb = c;
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (corner_seen & (1u << k)) continue;
        const float dist = (p - q[k]).length_squared();
        if (dist < best) {
            best = dist;
            pb = q[k];
        }
    }
    return best;
}

// True when every difference of two of v, lo_box and hi_box (lo_box <= hi_box) comes out exactly: all three
// share a sign and the largest in size is at most twice the smallest (then a - b needs no rounding), and
// none is so small that a product of two such differences could fall below the normal range.
// Below 1e15 in size too, so that the point's coordinate is one the short way takes (usable_coordinate:
// other than zero, finite, and below that size) once this holds.
inline bool differences_exact(float v, float lo_box, float hi_box) {
    constexpr float SMALLEST = 0x1p-30f, LARGEST = 1e15f;
    const float lo = std::min(v, lo_box), hi = std::max(v, hi_box);
    return (lo >= SMALLEST && hi <= 2.0f * lo && hi < LARGEST) || (hi <= -SMALLEST && lo >= 2.0f * hi && lo > -LARGEST);
}

// A positive normal float with no bits below its leading one.
inline bool power_of_two(float e) {
    uint32_t bits;
    std::memcpy(&bits, &e, sizeof(bits));
    return (bits & 0x007FFFFFu) == 0;
}

// Whether box_nearest_general's point on edge k, for a point whose coordinate along that edge lies strictly
// between the edge's ends, comes out as that coordinate itself (`along_y`: the edge runs along y). It is
// worked out as box_nearest_general works it out.
inline bool inner_projection_exact(Vector2 p, const Vector2* q, int k, bool along_y) {
    const int next = k == 3 ? 0 : k + 1;
    const float s = along_y ? q[k].y : q[k].x, n = along_y ? q[next].y : q[next].x, v = along_y ? p.y : p.x;
    const float edge = n - s;
    const float num = (v - s) * edge;
    const float len2 = edge * edge;
    const float t = num >= len2 ? 1.0f : std::min(num / len2, 1.0f);
    return s + edge * t == v;
}

// box_nearest_general's answer in closed form, where it provably is that answer to the bit; false where it
// might not be (then nothing is written). Taken when every difference of a coordinate of the point and the
// box's on the same axis is exact (differences_exact): then each edge's closest point is the clamp of the
// point to that edge, exactly. An edge's end comes out exactly (its start where the projection is not past
// it, else start + edge, which is the end itself as the edge's length is exact). A projection strictly
// inside the edge comes out as the point's own coordinate when the edge's length is a power of two (every
// product and quotient is then a change of exponent and start + (v - start) is v), or where
// inner_projection_exact finds it does (`any_length`; else such a side must be a power of two). Each
// squared distance is then worked out from the same exact differences in the same operations. No corner
// left for the corner pass can win there: its squared distance is no less than that of the clamp onto the
// edge through it along the other axis (rounding keeps the order), and it wins only when strictly less. So
// the answer is the first least of the four edges'.
template <bool first_along_y, bool any_length>
[[gnu::always_inline]] inline bool box_nearest_exact(Vector2 p, const Vector2* q, float min_x, float max_x, float min_y,
                                                     float max_y, float& best, Vector2& pb) {
    if (!differences_exact(p.x, min_x, max_x) || !differences_exact(p.y, min_y, max_y)) return false;
    // The edges running along y (at a fixed x) and along x.
    constexpr int V0 = first_along_y ? 0 : 1, V1 = V0 + 2, H0 = first_along_y ? 1 : 0, H1 = H0 + 2;
    if (p.y > min_y && p.y < max_y && !power_of_two(max_y - min_y) &&
        !(any_length && inner_projection_exact(p, q, V0, true) && inner_projection_exact(p, q, V1, true)))
        return false;
    if (p.x > min_x && p.x < max_x && !power_of_two(max_x - min_x) &&
        !(any_length && inner_projection_exact(p, q, H0, false) && inner_projection_exact(p, q, H1, false)))
        return false;
    const float cx = std::min(std::max(p.x, min_x), max_x);
    const float cy = std::min(std::max(p.y, min_y), max_y);
    const float dy_along = p.y - cy, dx_along = p.x - cx;
    const float sy = dy_along * dy_along, sx = dx_along * dx_along;
    float dist[4];
    for (int k : {V0, V1}) {
        const float dx = p.x - q[k].x;
        dist[k] = dx * dx + sy;
    }
    for (int k : {H0, H1}) {
        const float dy = p.y - q[k].y;
        dist[k] = sx + dy * dy;
    }
    int nearest = 0;
    best = dist[0];
    for (int k = 1; k < 4; ++k) {
        if (dist[k] < best) {
            best = dist[k];
            nearest = k;
        }
    }
    // Edges V0 and V1 are the even ones when the first runs along y, else the odd ones.
    if ((nearest % 2 == 0) == first_along_y)
        pb = Vector2(q[nearest].x, cy);
    else
        pb = Vector2(cx, q[nearest].y);
    return true;
}

// The common case first: a point apart from the box where box_nearest_exact holds for sides whose length
// is a power of two (as a level's walls are) or that the point is not beside. That needs nothing of the
// point's coordinates beyond what differences_exact asks (it makes them usable ones), so the point's own
// checks are left to the other cases, out of line. False, with nothing written, where it does not hold.
template <bool first_along_y>
[[gnu::always_inline]] inline bool point_box_apart_exact(const ConvexCore& a, const ConvexCore& b, float& best,
                                                         Vector2& pb) {
    const Vector2 p = a.points[0];
    const Vector2* q = b.points;
#if defined(__SSE2__)
    // The same tests and the same squared distances, both axes (and all four edges) at once. Every lane is
    // the scalar operation on the same values: IEEE arithmetic answers each the same bits, and where min
    // and max (which pick differently between equal values) meet equal values those are the same number,
    // none of them a zero (the box's coordinates are not, by its form, nor the point's once they pass).
    const __m128 q01 = _mm_loadu_ps(&q[0].x); // q0.x q0.y q1.x q1.y
    const __m128 q23 = _mm_loadu_ps(&q[2].x); // q2.x q2.y q3.x q3.y
    const __m128 lo = _mm_min_ps(q01, q23);   // min_x min_y (twice: points 1 and 3 are opposite corners too)
    const __m128 hi = _mm_max_ps(q01, q23);   // max_x max_y (twice)
    const __m128 pp = _mm_setr_ps(p.x, p.y, p.x, p.y);
    // Apart: a coordinate below the box's least or above its greatest (lanes 0 and 1 of each test).
    const int apart = _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(pp, lo), _mm_cmpgt_ps(pp, hi))) & 3;
    if (!apart) return false;
    // differences_exact on both axes: the least and greatest of the point's and the box's coordinates.
    alignas(16) static constexpr float SMALLEST[4] = {0x1p-30f, 0x1p-30f, 0x1p-30f, 0x1p-30f};
    alignas(16) static constexpr float LARGEST[4] = {1e15f, 1e15f, 1e15f, 1e15f};
    alignas(16) static constexpr uint32_t FRACTION[4] = {0x007FFFFFu, 0x007FFFFFu, 0x007FFFFFu, 0x007FFFFFu};
    const __m128 smallest = _mm_load_ps(SMALLEST), largest = _mm_load_ps(LARGEST);
    // Operands in std::min's and std::max's order, so that a coordinate of no number comes out as itself
    // and fails every test below (minps and maxps answer their second operand where the two are unordered).
    const __m128 least = _mm_min_ps(lo, pp), greatest = _mm_max_ps(hi, pp);
    __m128 exact =
        _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(least, smallest), _mm_cmple_ps(greatest, _mm_add_ps(least, least))),
                   _mm_cmplt_ps(greatest, largest));
    // A point strictly between the box's two coordinates on an axis lies beside the edges along that axis,
    // whose length must then be a power of two.
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(pp, lo), _mm_cmplt_ps(pp, hi));
    const __m128i fraction =
        _mm_and_si128(_mm_castps_si128(_mm_sub_ps(hi, lo)), _mm_load_si128(reinterpret_cast<const __m128i*>(FRACTION)));
    const __m128 uneven = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(fraction, _mm_setzero_si128())), inside);
    if ((_mm_movemask_ps(_mm_andnot_ps(uneven, exact)) & 3) != 3) {
        // An axis below zero (rarer): all three coordinates negative instead.
        const __m128 zero = _mm_setzero_ps();
        exact = _mm_or_ps(exact, _mm_and_ps(_mm_and_ps(_mm_cmple_ps(greatest, _mm_sub_ps(zero, smallest)),
                                                       _mm_cmpge_ps(least, _mm_add_ps(greatest, greatest))),
                                            _mm_cmpgt_ps(least, _mm_sub_ps(zero, largest))));
        if ((_mm_movemask_ps(_mm_andnot_ps(uneven, exact)) & 3) != 3) return false;
    }
    // The clamp (cx, cy), the point's squared distances from it along each axis (sx, sy).
    const __m128 clamp = _mm_min_ps(_mm_max_ps(pp, lo), hi);
    const __m128 along = _mm_sub_ps(pp, clamp);
    const __m128 squares = _mm_mul_ps(along, along); // sx sy sx sy
    // Each edge's squared distance in the edges' order: an edge along y (at its x) adds sy, one along x sx.
    __m128 dist;
    if constexpr (first_along_y) {
        const __m128 at = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 0, 3, 0)); // q0.x q1.y q2.x q3.y
        const __m128 d = _mm_sub_ps(pp, at);
        dist = _mm_add_ps(_mm_mul_ps(d, d), _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(0, 1, 0, 1)));
    } else {
        const __m128 at = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 1, 2, 1)); // q0.y q1.x q2.y q3.x
        const __m128 pq = _mm_shuffle_ps(pp, pp, _MM_SHUFFLE(0, 1, 0, 1));   // p.y p.x p.y p.x
        const __m128 d = _mm_sub_ps(pq, at);
        dist = _mm_add_ps(_mm_mul_ps(d, d), squares);
    }
    // The first of the least: the lowest edge whose distance equals the least of the four.
    __m128 least_dist = _mm_min_ps(dist, _mm_shuffle_ps(dist, dist, _MM_SHUFFLE(1, 0, 3, 2)));
    least_dist = _mm_min_ps(least_dist, _mm_shuffle_ps(least_dist, least_dist, _MM_SHUFFLE(2, 3, 0, 1)));
    const int nearest = __builtin_ctz(unsigned(_mm_movemask_ps(_mm_cmpeq_ps(dist, least_dist))));
    best = _mm_cvtss_f32(least_dist);
    // Its point without a branch (which edge is nearest is anyone's guess): an edge along y gives its x and
    // the clamp's y, one along x the clamp's x and its y. The edge's coordinate is reached as the clamp's plus
    // their difference, which is exact (both lie among the box's coordinates), as the sum then is; the other
    // coordinate is the clamp's plus +0, itself (no coordinate here is a zero).
    alignas(16) static constexpr uint32_t TAKE_EDGE[2][4] = {{~0u, 0u, 0u, 0u}, {0u, ~0u, 0u, 0u}};
    const int along_x = (nearest & 1) ^ (first_along_y ? 0 : 1);
    const __m128 take = _mm_load_ps(reinterpret_cast<const float*>(TAKE_EDGE[along_x]));
    // The corner's two floats in the low lanes, through the unaligned 64-bit load: a point is aligned to
    // its floats only.
    const __m128 edge = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&q[nearest])));
    const __m128 point = _mm_add_ps(clamp, _mm_and_ps(take, _mm_sub_ps(edge, clamp)));
    pb = Vector2(_mm_cvtss_f32(point), _mm_cvtss_f32(_mm_shuffle_ps(point, point, _MM_SHUFFLE(1, 1, 1, 1))));
    return true;
#else
    const float min_x = std::min(q[0].x, q[2].x), max_x = std::max(q[0].x, q[2].x);
    const float min_y = std::min(q[0].y, q[2].y), max_y = std::max(q[0].y, q[2].y);
    if (!(p.x < min_x || p.x > max_x || p.y < min_y || p.y > max_y)) return false;
    return box_nearest_exact<first_along_y, false>(p, q, min_x, max_x, min_y, max_y, best, pb);
#endif
}

[[gnu::always_inline]] inline Separation apart_answer(const ConvexCore& a, const ConvexCore& b, float best,
                                                      Vector2 pb) {
    Separation out;
    finish_apart(a, b, std::sqrt(best), a.points[0], pb, out);
    return out;
}

// `first_along_y`: the box's first edge (points 0 to 1) runs along y, else along x; the edges alternate.
template <bool first_along_y>
[[gnu::always_inline]] inline Separation point_box_separation(const ConvexCore& a, const ConvexCore& b) {
    const Vector2 p = a.points[0];
    const Vector2* q = b.points;
    // Points 0 and 2 are opposite corners: their coordinates are every coordinate of the box.
    const float min_x = std::min(q[0].x, q[2].x), max_x = std::max(q[0].x, q[2].x);
    const float min_y = std::min(q[0].y, q[2].y), max_y = std::max(q[0].y, q[2].y);
    Separation out;
    // Apart exactly when the point is outside the closed box: each edge's axis test compares one coordinate
    // of the point (signed) with the box's two along that axis (signed the same way), and the edges test
    // each axis both ways round.
    if (p.x < min_x || p.x > max_x || p.y < min_y || p.y > max_y) {
        Vector2 pb;
        float best;
        if (!box_nearest_exact<first_along_y, true>(p, q, min_x, max_x, min_y, max_y, best, pb))
            best = box_nearest_general<first_along_y>(p, q, pb);
        finish_apart(a, b, std::sqrt(best), p, pb, out);
        return out;
    }
    // Overlapping: the axis tests, edge by edge as axes_point_polygon<true> runs them (none finds a gap).
    float depth = FLT_MAX;
    Vector2 best_axis{0.0f, -1.0f};
    for (int i = 0; i < 4; ++i) {
        const Vector2 e = q[i == 3 ? 0 : i + 1] - q[i];
        const bool along_y = (i % 2 == 0) == first_along_y;
        Vector2 axis;
        float d, lo, hi;
        if (!along_y) {
            axis = Vector2(e.y, e.x > 0.0f ? -1.0f : 1.0f);
            d = axis.y > 0.0f ? p.y : -p.y;
            lo = axis.y > 0.0f ? min_y : -max_y;
            hi = axis.y > 0.0f ? max_y : -min_y;
        } else {
            axis = Vector2(e.y > 0.0f ? 1.0f : -1.0f, -e.x);
            d = axis.x > 0.0f ? p.x : -p.x;
            lo = axis.x > 0.0f ? min_x : -max_x;
            hi = axis.x > 0.0f ? max_x : -min_x;
        }
        const float plus = hi - d;
        const float minus = d - lo;
        if (plus < depth) {
            depth = plus;
            best_axis = axis;
        }
        if (minus < depth) {
            depth = minus;
            best_axis = -axis;
        }
    }
    finish_overlapping(a, b, depth, best_axis, out);
    return out;
}

// Which of the two shorter ways point_box_separation takes for the core `b` against the point `p`: 1 when
// its first edge runs along y, 2 along x, 0 when it holds for neither (not such a box, or a coordinate it
// cannot take).
// The box's part (its points alone) is box_form; the point's own coordinates must be usable too.
inline int box_part_of_form(const ConvexCore& b) {
    if (b.count != 4) return 0;
    const Vector2* q = b.points;
    int form;
    if (q[0].x == q[1].x && q[2].x == q[3].x && q[1].y == q[2].y && q[3].y == q[0].y)
        form = 1;
    else if (q[0].y == q[1].y && q[2].y == q[3].y && q[1].x == q[2].x && q[3].x == q[0].x)
        form = 2;
    else
        return 0;
    if (!usable_coordinate(q[0].x) || !usable_coordinate(q[0].y) || !usable_coordinate(q[2].x) ||
        !usable_coordinate(q[2].y))
        return 0;
    // Edges long enough for edge_normal's exact normals (the coordinates' limit keeps them short enough).
    if (!(std::fabs(q[2].x - q[0].x) >= EPS) || !(std::fabs(q[2].y - q[0].y) >= EPS)) return 0;
    return form;
}

inline int point_box_form(Vector2 p, int box_part) {
    if (box_part == 0 || !usable_coordinate(p.x) || !usable_coordinate(p.y)) return 0;
    return box_part;
}

} // namespace

BoxForm box_form(const ConvexCore& b) { return BoxForm(box_part_of_form(b)); }

Separation separation(const ConvexCore& a, const ConvexCore& b) { return separation(a, b, UNKNOWN_FORM); }

namespace {
// Every pair that the short way of a circle against an upright box does not take, kept out of line so that
// the short way, by far the most common, does not pay for this one's registers.
[[gnu::noinline]] Separation separation_other(const ConvexCore& a, const ConvexCore& b) {
    const bool point_a = a.count == 1, point_b = b.count == 1;
    Separation out;
    AxisResult axes;
    if (point_a && point_b)
        axes.apart = true;
    else if (point_a && b.count >= 3)
        axes = axes_point_polygon<true>(a.points[0], b);
    else if (point_b && a.count >= 3)
        axes = axes_point_polygon<false>(b.points[0], a);
    else
        axes = axes_general(a, b);
    if (axes.apart) {
        Vector2 pa, pb;
        float d;
        if (point_a)
            d = disjoint_point_core<true>(a.points[0], b, pa, pb);
        else if (point_b)
            d = disjoint_point_core<false>(b.points[0], a, pa, pb);
        else
            d = disjoint_distance(a, b, pa, pb);
        finish_apart(a, b, d, pa, pb, out);
        return out;
    }
    finish_overlapping(a, b, axes.depth, axes.axis, out);
    return out;
}
} // namespace

namespace {
// A point against an upright box (`box`: its form, 1 or 2) where the common case does not hold: the short
// ways where the point's coordinates allow them, else the general one. Out of line, so that the common
// case keeps no registers for these.
[[gnu::noinline]] Separation separation_point_box(const ConvexCore& a, const ConvexCore& b, int box) {
    const int form = point_box_form(a.points[0], box);
    if (form == 1) return point_box_separation<true>(a, b);
    if (form == 2) return point_box_separation<false>(a, b);
    return separation_other(a, b);
}
} // namespace

// Kept whole (GCC would split its first test into a wrapper of its own, which every caller elsewhere pays a
// call for).
#if defined(__GNUC__) && !defined(__clang__)
#define QUELMOR_KEPT_WHOLE [[gnu::optimize("no-partial-inlining")]]
#else
#define QUELMOR_KEPT_WHOLE
#endif
QUELMOR_KEPT_WHOLE Separation separation(const ConvexCore& a, const ConvexCore& b, BoxForm b_form) {
    // Most pairs are a circle against a circle or a box: those take short ways to the same answer.
    if (a.count == 1 && b.count == 4) {
        const int box = b_form == UNKNOWN_FORM ? box_part_of_form(b) : int(b_form);
        if (box == 0) return separation_other(a, b);
        float best;
        Vector2 pb;
        if (box == 1 ? point_box_apart_exact<true>(a, b, best, pb) : point_box_apart_exact<false>(a, b, best, pb))
            return apart_answer(a, b, best, pb);
        return separation_point_box(a, b, box);
    }
    if (a.count == 1 && b.count == 1) {
        // Two circles: disjoint_point_core<true> weighs b's one edge, whose closest point to p is b's point
        // itself (a segment of no length answers its start) where that point is a number, then the same
        // point again (no nearer). Taken where the squared distance is below FLT_MAX, which it then starts
        // from; elsewhere (a point not a number, or too far for a float) the general way answers.
        const Vector2 p = a.points[0], q = b.points[0];
        const float d2 = (p - q).length_squared();
        if (d2 < FLT_MAX) {
            Separation out;
            finish_apart(a, b, std::sqrt(d2), p, q, out);
            return out;
        }
    }
    return separation_other(a, b);
}

Separation separation_general(const ConvexCore& a, const ConvexCore& b) {
    const AxisResult axes = axes_general(a, b);
    Separation out;
    if (axes.apart) {
        Vector2 pa, pb;
        const float d = disjoint_distance(a, b, pa, pb);
        finish_apart(a, b, d, pa, pb, out);
        return out;
    }
    finish_overlapping(a, b, axes.depth, axes.axis, out);
    return out;
}

bool overlaps(const ConvexCore& a, const ConvexCore& b) { return separation(a, b).distance < 0.0f; }

bool contains_point(const ConvexCore& core, Vector2 point) { return core_point_distance(core, point) <= core.radius; }

bool ray_cast(const ConvexCore& core, Vector2 from, Vector2 to, bool hit_from_inside, RayHit& out) {
    if (contains_point(core, from)) {
        if (!hit_from_inside) return false;
        out.fraction = 0.0f;
        out.normal = Vector2();
        out.inside = true;
        return true;
    }
    Vector2 dir = to - from;
    float best = FLT_MAX;
    Vector2 best_n;
    float t;
    Vector2 n;
    if (core.count == 1) {
        if (ray_circle(core.points[0], core.radius, from, dir, t, n) && t <= 1.0f) {
            best = t;
            best_n = n;
        }
    } else if (core.count == 2) {
        Vector2 a = core.points[0], b = core.points[1];
        if (core.radius > 0.0f) {
            // Capsule: the two end circles and the body rectangle between them.
            for (Vector2 c : {a, b}) {
                if (ray_circle(c, core.radius, from, dir, t, n) && t <= 1.0f && t < best) {
                    best = t;
                    best_n = n;
                }
            }
            Vector2 side = (b - a).normalized();
            Vector2 off = Vector2(side.y, -side.x) * core.radius;
            if (side.length_squared() > 0.0f) {
                ConvexCore body;
                body.count = 4;
                body.points[0] = a + off;
                body.points[1] = b + off;
                body.points[2] = b - off;
                body.points[3] = a - off;
                if ((body.points[1] - body.points[0]).cross(body.points[2] - body.points[1]) < 0.0f) {
                    std::swap(body.points[0], body.points[3]);
                    std::swap(body.points[1], body.points[2]);
                }
                if (ray_polygon(body, from, dir, t, n) && t < best) {
                    best = t;
                    best_n = n;
                }
            }
        } else if (ray_segment(a, b, from, dir, t, n)) {
            best = t;
            best_n = n;
        }
    } else if (ray_polygon(core, from, dir, t, n)) {
        best = t;
        best_n = n;
    }
    if (best > 1.0f) return false;
    out.fraction = best;
    out.normal = best_n;
    out.inside = false;
    return true;
}

bool cast_motion(const ConvexCore& a, Vector2 motion, const ConvexCore& b, float target, CastHit& out, BoxForm b_form) {
    return cast_motion_from(a, motion, b, target, separation(a, b, b_form), out, b_form);
}

namespace {
constexpr float CAST_TOLERANCE = 0.005f;
constexpr int CAST_MAX_ITERATIONS = 24;

// Conservative advancement from its first step on (to `t`, the step taken with `approach`), out of line:
// most casts end before it (moving away, or out of reach within the motion).
[[gnu::noinline]] bool advance_from(const ConvexCore& a, Vector2 motion, const ConvexCore& b, float target, float t,
                                    float approach, float parallel, CastHit& out, BoxForm b_form) {
    // a moved by motion * at: only its own points are written.
    ConvexCore moving;
    moving.count = a.count;
    moving.radius = a.radius;
    auto place = [&](float at) {
        const Vector2 by = motion * at;
        for (int k = 0; k < a.count; ++k) moving.points[k] = a.points[k] + by;
    };
    // Each round from the rest of the first on: the step to `t` (taken with `approach`) is measured, then the
    // next one worked out.
    Separation s;
    for (int round = 1;; ++round) {
        place(t);
        s = separation(moving, b, b_form);
        if (s.distance < target) {
            // Rounding brought it a hair too close: back off to the last safe spot on this line.
            float back = (target - s.distance) / std::max(approach, 1e-6f);
            t = std::max(0.0f, t - back);
            place(t);
            s = separation(moving, b, b_form);
            break;
        }
        if (round == CAST_MAX_ITERATIONS) break;
        approach = -motion.dot(s.normal);
        if (approach <= parallel) return false;
        if (s.distance - target <= CAST_TOLERANCE) break;
        float step = (s.distance - target) / approach;
        t += step;
        if (t > 1.0f) return false;
    }
    out.fraction = t;
    out.normal = s.normal;
    out.point = s.point_b;
    out.started_inside = false;
    return true;
}
} // namespace

bool cast_motion_from(const ConvexCore& a, Vector2 motion, const ConvexCore& b, float target, const Separation& start,
                      CastHit& out, BoxForm b_form) {
    // Conservative advancement. Under pure translation the distance between two convex sets is
    // a convex function of time, so each step to the root of its tangent never overshoots.
    const Separation& s = start;
    if (s.distance < target) {
        // Already close. Leaving, or moving along the surface (allowing for rounding in the
        // direction of a slide), is free; only a real step inwards is blocked.
        float inwards = -motion.dot(s.normal);
        if (inwards <= 0.0f || inwards <= 1e-3f * motion.length() + 1e-7f) return false;
        out.fraction = 0.0f;
        out.normal = s.normal;
        out.point = s.point_b;
        out.started_inside = true;
        return true;
    }
    // The first round here: the distance never shrinks once the motion stops closing in (convexity), so a
    // body gliding along a surface it nearly touches is not stopped. A motion that does not close in at all
    // is let go before its length is taken: the allowance below is above zero for any length (or infinite,
    // letting it go too), and a motion of no number fails both tests alike.
    const float approach = -motion.dot(s.normal);
    if (approach <= 0.0f) return false;
    const float parallel = 1e-3f * motion.length() + 1e-7f;
    if (approach <= parallel) return false;
    float t = 0.0f;
    if (s.distance - target <= CAST_TOLERANCE) {
        out.fraction = t;
        out.normal = s.normal;
        out.point = s.point_b;
        out.started_inside = false;
        return true;
    }
    float step = (s.distance - target) / approach;
    t += step;
    if (t > 1.0f) return false;
    return advance_from(a, motion, b, target, t, approach, parallel, out, b_form);
}

int convex_hull(const Vector2* points, int count, Vector2* out, int out_capacity) {
    if (count <= 0) return 0;
    std::vector<Vector2> pts(points, points + count);
    std::sort(pts.begin(), pts.end(),
              [](const Vector2& l, const Vector2& r) { return l.x != r.x ? l.x < r.x : l.y < r.y; });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() == 1) {
        out[0] = pts[0];
        return 1;
    }
    // Andrew's monotone chain; keeps strictly convex turns only.
    std::vector<Vector2> hull(pts.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && (hull[k - 1] - hull[k - 2]).cross(pts[i] - hull[k - 2]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    for (size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && (hull[k - 1] - hull[k - 2]).cross(pts[i] - hull[k - 2]) <= 0.0f) --k;
        hull[k++] = pts[i];
    }
    size_t n = k - 1; // the last point repeats the first
    if (n < 2) n = 2; // all collinear: the two extremes
    if (int(n) > out_capacity) return -1;
    for (size_t i = 0; i < n; ++i) out[i] = hull[i];
    return int(n);
}

} // namespace Collision2D
