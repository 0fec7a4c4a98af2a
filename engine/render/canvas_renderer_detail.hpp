#pragma once
// A helper the canvas renderer's two halves (building the draw list, drawing it) share.
#include "engine/core/math.hpp"

namespace canvas_detail {

// The bounding box of a rectangle after a transform.
inline Rect2 xform_rect(const Transform2D& t, const Rect2& r) {
    Rect2 out(t.xform(r.position), {0, 0});
    out = out.expand(t.xform(Vector2(r.end().x, r.position.y)));
    out = out.expand(t.xform(Vector2(r.position.x, r.end().y)));
    out = out.expand(t.xform(r.end()));
    return out;
}

} // namespace canvas_detail
