#pragma once
// Narrow-phase geometry of the collision world. Every shape, once placed in the world, is a
// "rounded convex core": a convex set of 1 to MAX_POINTS points (a point, a segment or a
// counter-clockwise polygon) grown by a radius. A circle is a point with a radius, a capsule a
// segment with a radius, a rectangle or convex polygon a polygon with radius 0, a segment
// shape a segment with radius 0. Every test below works on that one form.

#include <cstdint>
#include <cstring>

#include "engine/core/math.hpp"

struct Aabb2D {
    float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;

    static Aabb2D from_point(Vector2 p) { return {p.x, p.y, p.x, p.y}; }
    void expand_to(Vector2 p) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    Aabb2D merged(const Aabb2D& o) const {
        return {std::min(min_x, o.min_x), std::min(min_y, o.min_y), std::max(max_x, o.max_x), std::max(max_y, o.max_y)};
    }
    Aabb2D grown(float by) const { return {min_x - by, min_y - by, max_x + by, max_y + by}; }
    Aabb2D translated(Vector2 d) const { return {min_x + d.x, min_y + d.y, max_x + d.x, max_y + d.y}; }
    // Closed test: boxes that touch overlap.
    bool overlaps(const Aabb2D& o) const {
        return min_x <= o.max_x && o.min_x <= max_x && min_y <= o.max_y && o.min_y <= max_y;
    }
    bool contains_point(Vector2 p) const { return p.x >= min_x && p.x <= max_x && p.y >= min_y && p.y <= max_y; }
    Rect2 to_rect() const { return Rect2(min_x, min_y, max_x - min_x, max_y - min_y); }
};

struct ConvexCore {
    static constexpr int MAX_POINTS = 16;
    // The count and radius come first, so a small core (a circle, a box) fits one cache line.
    int count = 0;
    float radius = 0.0f;
    Vector2 points[MAX_POINTS];

    // Takes what `o` holds: its count, radius and the points in use (most cores are a point or four, and
    // a copy of all sixteen would touch three cache lines for one).
    void assign(const ConvexCore& o) {
        count = o.count;
        radius = o.radius;
        if (o.count <= 4) {
            // A circle's or a box's: the first four in two wide moves, not a copy as long as the count (no
            // test reads a point past the count).
            std::memcpy(static_cast<void*>(points), o.points, 4 * sizeof(Vector2));
            return;
        }
        for (int i = 0; i < o.count; ++i) points[i] = o.points[i];
    }
    // Inline: every motion test and every sync of a moved body asks for a few.
    Aabb2D aabb() const {
        Aabb2D box = Aabb2D::from_point(points[0]);
        for (int i = 1; i < count; ++i) box.expand_to(points[i]);
        return box.grown(radius);
    }
    Vector2 centre() const;
    void translate(Vector2 by) {
        for (int i = 0; i < count; ++i) points[i] += by;
    }
    // The point of the rounded shape farthest along `dir` (dir need not be unit length).
    Vector2 support(Vector2 dir) const;
};

// Signed distance between two rounded cores: positive when apart, negative when overlapping
// (then its size is the depth of the shortest way out).
struct Separation {
    float distance = 0.0f;
    Vector2 normal;  // unit, pointing from b towards a: moving a along it separates them
    Vector2 point_a; // the point of a nearest to b (deepest into b when overlapping)
    Vector2 point_b; // the point of b nearest to a
};

struct RayHit {
    float fraction = 0.0f; // along from -> to, 0..1
    Vector2 normal;        // zero when the ray started inside
    bool inside = false;
};

struct CastHit {
    float fraction = 0.0f; // safe fraction of the motion: moving that far keeps `target` distance
    Vector2 normal;        // from b towards a at the contact
    Vector2 point;         // contact point on b
    bool started_inside = false;
};

namespace Collision2D {

// Closest point to p on the segment a-b.
Vector2 closest_on_segment(Vector2 a, Vector2 b, Vector2 p);

Separation separation(const ConvexCore& a, const ConvexCore& b);
// Which short way a point can take against `b` when `b` is an unturned box: BOX_ALONG_Y or BOX_ALONG_X (its
// first edge runs along y or x), else NOT_A_BOX (not such a box, or coordinates the short way cannot take).
// It depends on b's points alone, so a wall's is worked out once and kept.
enum BoxForm : int { UNKNOWN_FORM = -1, NOT_A_BOX = 0, BOX_ALONG_Y = 1, BOX_ALONG_X = 2 };
BoxForm box_form(const ConvexCore& b);
// separation(a, b), given box_form(b) (UNKNOWN_FORM: work it out): the same answer to the bit.
Separation separation(const ConvexCore& a, const ConvexCore& b, BoxForm b_form);
// The same answer by the one way that serves every pair of cores (separation takes shorter ways for
// a point against a point or a polygon, and must agree with this to the last bit).
Separation separation_general(const ConvexCore& a, const ConvexCore& b);

// True when the rounded shapes overlap (strictly: touching does not count).
bool overlaps(const ConvexCore& a, const ConvexCore& b);

bool contains_point(const ConvexCore& core, Vector2 point);

// The segment from -> to against a rounded core. A ray starting inside reports fraction 0 and
// `inside` only when hit_from_inside is set; otherwise it ignores that shape.
bool ray_cast(const ConvexCore& core, Vector2 from, Vector2 to, bool hit_from_inside, RayHit& out);

// Moves a along `motion` (b stays) and finds the first fraction at which the two come within
// `target` of each other. Starting closer than `target` reports fraction 0 with started_inside,
// unless the motion leads away (then no hit).
bool cast_motion(const ConvexCore& a, Vector2 motion, const ConvexCore& b, float target, CastHit& out,
                 BoxForm b_form = UNKNOWN_FORM);
// The same, given separation(a, b) already found (a body's recovery has just measured it).
bool cast_motion_from(const ConvexCore& a, Vector2 motion, const ConvexCore& b, float target, const Separation& start,
                      CastHit& out, BoxForm b_form = UNKNOWN_FORM);

// Builds a counter-clockwise convex hull of `points` (at most MAX_POINTS output points; collinear
// and repeated points dropped). Answers the number of points written to `out`, 0 when fewer
// than one distinct point was given.
int convex_hull(const Vector2* points, int count, Vector2* out, int out_capacity);

} // namespace Collision2D
