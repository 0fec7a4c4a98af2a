#include "engine/scene/canvas_item.hpp"

void CanvasItem::set_visible(bool v) {
    if (_visible == v) return;
    _visible = v;
    queue_redraw();
    visibility_changed.emit();
    if (!v) hidden.emit();
}

bool CanvasItem::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->get_parent()) {
        if (const auto* ci = dynamic_cast<const CanvasItem*>(n)) {
            if (!ci->_visible) return false;
            if (ci->_top_level && ci != this) break;
        }
    }
    return is_inside_tree();
}

Color CanvasItem::get_global_modulate() const {
    Color c = _modulate;
    for (const Node* n = get_parent(); n; n = n->get_parent())
        if (const auto* ci = dynamic_cast<const CanvasItem*>(n)) c = c * ci->_modulate;
    return c;
}

int CanvasItem::get_effective_z_index() const {
    int z = _z_index;
    if (!_z_as_relative) return z;
    for (const Node* n = get_parent(); n; n = n->get_parent()) {
        const auto* ci = dynamic_cast<const CanvasItem*>(n);
        if (!ci) break;
        z += ci->_z_index;
        if (!ci->_z_as_relative) break;
    }
    return Math::clamp(z, -4096, 4096);
}
