/*
 * Signals visibility changes and gives the layer's transform, preceded by the main viewport's
 * canvas transform when following.
 */
#include "engine/scene/canvas_layer.hpp"

#include "engine/render/viewport.hpp"

void CanvasLayer::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    visibility_changed.emit();
}

Transform2D CanvasLayer::get_final_transform() const {
    if (_follow_viewport) return Viewport::main().get_canvas_transform() * get_transform();
    return get_transform();
}
