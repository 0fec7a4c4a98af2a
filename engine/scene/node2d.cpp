/*
 * Turns transforms given in global coordinates into the local position, rotation and scale a
 * Node2D stores. The global setters take the parent's global transform out, then go through the
 * local setters, which notify listeners only on a change.
 */
#include "engine/scene/node2d.hpp"

#include <cmath>

Transform2D Node2D::parent_global_transform(const Node* node) {
    if (const auto* ci = as_canvas_item(node)) return ci->get_parent_global_transform();
    // A plain node has no transform, so the nearest canvas item above it counts as the parent.
    for (const Node* n = node ? node->get_parent() : nullptr; n; n = n->get_parent())
        if (const auto* ci = as_canvas_item(n)) return ci->get_global_transform();
    return Transform2D();
}

void Node2D::set_transform(const Transform2D& t) {
    const float rotation = t.get_rotation();
    const Vector2 scale = t.get_scale();
    // The same parts again: the matrix worked out from them is the one cached already.
    if (_same_bits(t.origin, _position) && _same_bits(rotation, _rotation) && _same_bits(scale, _scale) &&
        !_local_untouched)
        return;
    _position = t.origin;
    _rotation = rotation;
    _scale = scale;
    // Must precede the notification: a listener calling get_transform() would otherwise read the
    // old matrix.
    _drop_local();
    _transform_changed();
}

void Node2D::set_global_transform(const Transform2D& t) {
    Transform2D parent = get_parent_global_transform();
    set_transform(parent.affine_inverse() * t);
}

void Node2D::set_global_position(Vector2 p) {
    Transform2D parent = get_parent_global_transform();
    set_position(parent.affine_inverse().xform(p));
}

void Node2D::set_global_rotation(float r) {
    Transform2D parent = get_parent_global_transform();
    // In radians: under a parent at 0.5, asking for 2.0 stores 1.5.
    set_rotation(r - parent.get_rotation());
}

void Node2D::look_at(Vector2 global_point) {
    Vector2 from = get_global_position();
    set_global_rotation(std::atan2(global_point.y - from.y, global_point.x - from.x));
}

void Node2D::_reparent_keep_transform(Node* new_parent) {
    Transform2D global = get_global_transform();
    // Under the new parent this node sits beneath the new parent itself, or the nearest canvas item above it.
    Transform2D target_parent;
    // The new parent's own transform is needed here; parent_global_transform() would answer the
    // one above it.
    if (const auto* ci = as_canvas_item(new_parent))
        target_parent = ci->get_global_transform();
    else
        target_parent = parent_global_transform(new_parent);
    // Target parent at (100, 0), unrotated and unscaled, and global origin (130, 20): the local
    // position becomes (30, 20).
    set_transform(target_parent.affine_inverse() * global);
}
