#pragma once
// A shape given to its parent collision object. Only direct children of a CollisionObject2D
// count. Switching `disabled` on takes the shape out of the world at the next physics sync,
// and areas that overlapped only through it report their exits in the next overlap pass.

#include <memory>
#include <vector>

#include "engine/physics/shape_2d.hpp"
#include "engine/scene/node2d.hpp"

class CollisionObject2D;

class CollisionShape2D : public Node2D, public ShapeListener {
    QM_CLASS(CollisionShape2D, Node2D)
public:
    CollisionShape2D();
    explicit CollisionShape2D(Ref<Shape2D> shape);
    ~CollisionShape2D() override;

    void set_shape(Ref<Shape2D> shape);
    const Ref<Shape2D>& get_shape() const { return _shape; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    // Colour used when the world's shapes are drawn for debugging.
    void set_debug_color(Color c) { _debug_color = c; }
    Color get_debug_color() const { return _debug_color; }

    void _on_shape_changed() override { _notify_owner(); }

protected:
    void _on_transform_changed() override;

private:
    void _notify_owner();
    Ref<Shape2D> _shape;
    bool _disabled = false;
    Color _debug_color{0.0f, 0.6f, 0.7f, 0.42f};
};

// A polygon outline given to its parent collision object; concave outlines are split into
// convex pieces.
class CollisionPolygon2D : public Node2D {
    QM_CLASS(CollisionPolygon2D, Node2D)
public:
    CollisionPolygon2D();
    explicit CollisionPolygon2D(std::vector<Vector2> polygon);
    ~CollisionPolygon2D() override;

    void set_polygon(std::vector<Vector2> polygon);
    const std::vector<Vector2>& get_polygon() const { return _polygon; }
    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    // The convex pieces the world uses.
    const std::vector<Ref<Shape2D>>& get_pieces() const { return _pieces; }

protected:
    void _on_transform_changed() override;

private:
    void _notify_owner();
    std::vector<Vector2> _polygon;
    std::vector<Ref<Shape2D>> _pieces;
    bool _disabled = false;
};
