#pragma once
// A helper the canvas renderer's two halves (building the draw list, drawing it) share.
#include "engine/core/math.hpp"

#include <algorithm>

namespace canvas_detail {

// The bounding box of a rectangle after a transform.
inline Rect2 xform_rect(const Transform2D& t, const Rect2& r) {
    Rect2 out(t.xform(r.position), {0, 0});
    out = out.expand(t.xform(Vector2(r.end().x, r.position.y)));
    out = out.expand(t.xform(Vector2(r.position.x, r.end().y)));
    out = out.expand(t.xform(r.end()));
    return out;
}

// The same box for a finite rectangle, in fewer steps when the transform neither turns nor skews (the
// common case of sprites, shadows and bars under a camera that only zooms and pans): the corners' x and
// y then come from the rectangle's own x and y alone.
inline Rect2 xform_bounds(const Transform2D& t, const Rect2& r) {
    if (t.x.y != 0.0f || t.y.x != 0.0f) return xform_rect(t, r);
    const Vector2 e = r.end();
    const float x0 = t.x.x * r.position.x + t.origin.x, x1 = t.x.x * e.x + t.origin.x;
    const float y0 = t.y.y * r.position.y + t.origin.y, y1 = t.y.y * e.y + t.origin.y;
    const Vector2 lo{std::min(x0, x1), std::min(y0, y1)};
    return Rect2(lo, Vector2{std::max(x0, x1), std::max(y0, y1)} - lo);
}

} // namespace canvas_detail
