/*
 * Passes changes of shape, local transform, disabled flag and tree presence on to the parent
 * collision object, which marks its shapes as changed. Both node types do so through
 * _notify_owner, which does nothing unless the direct parent is a collision object.
 * CollisionShape2D also listens to its shape for edits, while CollisionPolygon2D rebuilds its
 * convex pieces for each new outline.
 */
#include "engine/physics/collision_shape_2d.hpp"

#include "engine/physics/collision_object_2d.hpp"

CollisionShape2D::CollisionShape2D() {
    _add_kind(KIND_COLLISION_SHAPE);
    tree_entered.connect([this]() { _notify_owner(); }, this);
    tree_exiting.connect([this]() { _notify_owner(); }, this);
}

CollisionShape2D::CollisionShape2D(Ref<Shape2D> shape) : CollisionShape2D() { set_shape(std::move(shape)); }

CollisionShape2D::~CollisionShape2D() {
    // The shape is reference-counted and may outlive this node, so it must not keep a listener
    // that is gone.
    if (_shape) _shape->remove_listener(this);
}

void CollisionShape2D::_notify_owner() {
    if (Node* p = get_parent(); p && p->is_kind(KIND_COLLISION_OBJECT))
        static_cast<CollisionObject2D*>(p)->_shapes_changed();
}

void CollisionShape2D::set_shape(Ref<Shape2D> shape) {
    // Has to happen while _shape still points to the old shape; afterwards there is no way to
    // reach it and stop its calls.
    if (_shape) _shape->remove_listener(this);
    _shape = std::move(shape);
    if (_shape) _shape->add_listener(this);
    _notify_owner();
}

void CollisionShape2D::set_disabled(bool disabled) {
    if (_disabled == disabled) return;
    _disabled = disabled;
    _notify_owner();
}

void CollisionShape2D::_on_transform_changed() { _notify_owner(); }

CollisionPolygon2D::CollisionPolygon2D() {
    _add_kind(KIND_COLLISION_POLYGON);
    tree_entered.connect([this]() { _notify_owner(); }, this);
    tree_exiting.connect([this]() { _notify_owner(); }, this);
}

CollisionPolygon2D::CollisionPolygon2D(std::vector<Vector2> polygon) : CollisionPolygon2D() {
    set_polygon(std::move(polygon));
}

CollisionPolygon2D::~CollisionPolygon2D() = default;

void CollisionPolygon2D::_notify_owner() {
    if (Node* p = get_parent(); p && p->is_kind(KIND_COLLISION_OBJECT))
        static_cast<CollisionObject2D*>(p)->_shapes_changed();
}

void CollisionPolygon2D::set_polygon(std::vector<Vector2> polygon) {
    _polygon = std::move(polygon);
    // The loop below appends, so the pieces of the old outline have to go first.
    _pieces.clear();
    for (auto& piece : decompose_polygon(_polygon)) _pieces.push_back(std::make_shared<ConvexPolygonShape2D>(piece));
    _notify_owner();
}

void CollisionPolygon2D::set_disabled(bool disabled) {
    if (_disabled == disabled) return;
    _disabled = disabled;
    _notify_owner();
}

void CollisionPolygon2D::_on_transform_changed() { _notify_owner(); }
