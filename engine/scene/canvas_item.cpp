/*
 * Answers an item's visibility, tint, z order and placement by walking up its parents, and records
 * its drawing commands. Each walk stops by its own rule, so a plain Node between two items cuts z
 * but not tint or placement. Placement builds on the nearest item above, whose global transform is
 * cached.
 */
#include "engine/scene/canvas_item.hpp"

#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"

void CanvasItem::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    queue_redraw();
    visibility_changed.emit();
    if (!v) hidden.emit();
}

bool CanvasItem::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->get_parent()) {
        if (const auto* ci = as_canvas_item(n)) {
            if (!ci->_visible) return false;
            // A top-level ancestor ends the walk once its own flag is checked; a top-level item
            // itself still hides with its parents.
            if (ci->_top_level && ci != this) break;
        }
    }
    return is_inside_tree();
}

Color CanvasItem::get_global_modulate() const {
    Color c = _modulate;
    for (const Node* n = get_parent(); n; n = n->get_parent())
        if (const auto* ci = as_canvas_item(n)) c = c * ci->_modulate;
    return c;
}

int CanvasItem::get_effective_z_index() const {
    int z = _z_index;
    if (!_z_as_relative) return z;
    for (const Node* n = get_parent(); n; n = n->get_parent()) {
        const auto* ci = as_canvas_item(n);
        if (!ci) break;
        // An absolute ancestor's index still counts: relative 5 under absolute 10 gives 15,
        // whatever lies above.
        z += ci->_z_index;
        if (!ci->_z_as_relative) break;
    }
    return Math::clamp(z, -4096, 4096);
}

Transform2D CanvasItem::get_parent_global_transform() const {
    if (_top_level) return Transform2D();
    for (const Node* n = get_parent(); n; n = n->get_parent()) {
        // Items under a layer start from identity, whatever holds the layer.
        if (n->is_kind(KIND_CANVAS_LAYER)) break;
        if (const auto* ci = as_canvas_item(n)) return ci->get_global_transform();
    }
    return Transform2D();
}

Transform2D CanvasItem::_compute_global_transform() const { return get_parent_global_transform() * get_transform(); }

CanvasLayer* CanvasItem::get_canvas_layer_node() const {
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (n->is_kind(KIND_CANVAS_LAYER)) return static_cast<CanvasLayer*>(n);
    return nullptr;
}

Transform2D CanvasItem::get_canvas_transform() const {
    if (CanvasLayer* layer = get_canvas_layer_node()) return layer->get_final_transform();
    return Viewport::main().get_canvas_transform();
}

Rect2 CanvasItem::get_viewport_rect() const { return Viewport::main().get_visible_rect(); }

CanvasEffects& CanvasItem::effects() {
    if (!_effects) _effects = std::make_unique<CanvasEffects>();
    return *_effects;
}

void CanvasItem::update_draw_commands() {
    // Cleared before drawing so that a queue_redraw() made while drawing survives to ask for
    // another pass.
    _redraw_pending = false;
    _commands.clear();
    _draw();
    draw.emit();
    _commands.set_transform(Transform2D());
    _commands.set_blend_mode(BlendMode::MIX);
}
