#include "engine/scene/node2d.hpp"

#include <cmath>

Transform2D Node2D::parent_global_transform(const Node* node) {
    for (const Node* n = node ? node->get_parent() : nullptr; n; n = n->get_parent()) {
        if (const auto* n2 = dynamic_cast<const Node2D*>(n)) return n2->get_global_transform();
        if (const auto* ci = dynamic_cast<const CanvasItem*>(n)) {
            if (ci->is_top_level()) break;
        }
    }
    return Transform2D();
}

Transform2D Node2D::get_global_transform() const {
    Transform2D local = get_transform();
    if (is_top_level()) return local;
    return parent_global_transform(this) * local;
}

void Node2D::set_transform(const Transform2D& t) {
    _position = t.origin;
    _rotation = t.get_rotation();
    _scale = t.get_scale();
    _transform_changed();
}

void Node2D::set_global_transform(const Transform2D& t) {
    Transform2D parent = is_top_level() ? Transform2D() : parent_global_transform(this);
    set_transform(parent.affine_inverse() * t);
}

void Node2D::set_global_position(Vector2 p) {
    Transform2D parent = is_top_level() ? Transform2D() : parent_global_transform(this);
    set_position(parent.affine_inverse().xform(p));
}

void Node2D::set_global_rotation(float r) {
    Transform2D parent = is_top_level() ? Transform2D() : parent_global_transform(this);
    set_rotation(r - parent.get_rotation());
}

void Node2D::look_at(Vector2 global_point) {
    Vector2 from = get_global_position();
    set_global_rotation(std::atan2(global_point.y - from.y, global_point.x - from.x));
}

void Node2D::_reparent_keep_transform(Node* new_parent) {
    Transform2D global = get_global_transform();
    // The nearest Node2D at or above the new parent carries the transform this node will sit under.
    Transform2D target_parent;
    for (const Node* n = new_parent; n; n = n->get_parent())
        if (const auto* n2 = dynamic_cast<const Node2D*>(n)) {
            target_parent = n2->get_global_transform();
            break;
        }
    set_transform(target_parent.affine_inverse() * global);
}
