#pragma once
// A canvas item placed in 2D: position, rotation and scale relative to the parent.

#include "engine/scene/canvas_item.hpp"

#include <bit>
#include <cstdint>

class Node2D : public CanvasItem {
    QM_CLASS(Node2D, CanvasItem)
public:
    Node2D() { _add_kind(KIND_NODE_2D); }
    void set_position(Vector2 p) {
        if (_same_bits(p, _position)) return;
        _position = p;
        _local.origin = p; // the rest of the cached local matrix stays as it is
        _transform_changed();
    }
    Vector2 get_position() const { return _position; }
    void set_rotation(float r) {
        if (_same_bits(r, _rotation) && !_local_untouched) return;
        _rotation = r;
        _drop_local();
        _transform_changed();
    }
    float get_rotation() const { return _rotation; }
    void set_rotation_degrees(float d) { set_rotation(float(Math::deg_to_rad(d))); }
    float get_rotation_degrees() const { return float(Math::rad_to_deg(_rotation)); }
    void set_scale(Vector2 s) {
        if (_same_bits(s, _scale) && !_local_untouched) return;
        _scale = s;
        _drop_local();
        _transform_changed();
    }
    Vector2 get_scale() const { return _scale; }
    void translate(Vector2 by) { set_position(_position + by); }
    void rotate(float by) { set_rotation(_rotation + by); }

    // Final, as the global transform below: calls on a 2D node read the cache in place.
    Transform2D get_transform() const final {
        if (!_local_valid) {
            _local = Transform2D(_rotation, _scale, _position);
            _local_valid = true;
        }
        return _local;
    }
    void set_transform(const Transform2D& t);
    // Up to the nearest top-level item or the root.
    Transform2D get_global_transform() const final { return CanvasItem::get_global_transform(); }
    void set_global_transform(const Transform2D& t);
    Vector2 get_global_position() const { return get_global_transform().origin; }
    void set_global_position(Vector2 p);
    float get_global_rotation() const { return get_global_transform().get_rotation(); }
    void set_global_rotation(float r);
    Vector2 get_global_scale() const { return get_global_transform().get_scale(); }
    Vector2 to_local(Vector2 global_point) const { return get_global_transform().affine_inverse().xform(global_point); }
    Vector2 to_global(Vector2 local_point) const { return get_global_transform().xform(local_point); }
    void look_at(Vector2 global_point);

    // The parent's global transform (identity at the top).
    static Transform2D parent_global_transform(const Node* node);

    // Fires when this node's own transform changes (not its parents').
    Signal<> transform_changed;

protected:
    void _reparent_keep_transform(Node* new_parent) override;
    virtual void _on_transform_changed() {}

private:
    // The very same value, a -0 told from a 0 (a NaN never matches itself by value, but the same NaN
    // does): a setter given exactly what the node holds leaves the node, its parent's draw list and
    // everyone listening alone.
    static bool _same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    static bool _same_bits(Vector2 a, Vector2 b) { return _same_bits(a.x, b.x) && _same_bits(a.y, b.y); }
    void _drop_local() {
        _local_valid = false;
        _local_untouched = false;
    }
    void _transform_changed() {
        if (!_placement_draws_nothing()) _mark_parent_draw_bounds_dirty();
        _invalidate_global_transform();
        _on_transform_changed();
        transform_changed.emit();
    }
    mutable Transform2D _local;
    mutable bool _local_valid = true; // identity matches the defaults
    // No rotation, scale or transform was set since the node was made: the cached matrix is still the
    // plain identity, not one worked out from the fields (that has a negative zero), so a first set of
    // the default rotation or scale goes the whole way and the matrix is worked out as it always was.
    bool _local_untouched = true;
    Vector2 _position;
    float _rotation = 0.0f;
    Vector2 _scale{1.0f, 1.0f};
};

// The node as a 2D node, or null; a kind check rather than a cast.
inline Node2D* as_node_2d(Node* n) { return n && n->is_kind(Node::KIND_NODE_2D) ? static_cast<Node2D*>(n) : nullptr; }
