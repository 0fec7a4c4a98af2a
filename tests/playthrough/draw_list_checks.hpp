#pragma once
// What a drawn frame shows where: helpers of the playthroughs that look at the renderer's draw list to tell
// what is drawn over what.

#include "engine/core/math.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_renderer.hpp"
#include "engine/scene/node.hpp"

namespace draw_list_checks {

// Whether `n` is `top` or lies below it.
inline bool under(const Node* n, const Node* top) {
    for (; n != nullptr; n = n->get_parent())
        if (n == top) return true;
    return false;
}

// Where a drawn item shows on the screen: its commands' bounds through its canvas, in view pixels.
inline Rect2 on_screen(const CanvasDraw& canvas, const DrawItem& d) {
    const Rect2 local = d.commands->get_bounds();
    const Transform2D to_screen = canvas.transform * d.xform;
    Rect2 seen(to_screen.xform(local.position), Vector2());
    for (Vector2 corner :
         {local.position + Vector2(local.size.x, 0), local.position + Vector2(0, local.size.y), local.end()})
        seen = seen.expand(to_screen.xform(corner));
    return seen;
}

} // namespace draw_list_checks
