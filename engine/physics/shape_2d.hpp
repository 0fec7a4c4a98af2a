#pragma once
// Collision shapes. A shape is a shared record (Ref<Shape2D>) that several CollisionShape2D
// nodes may use; editing it moves every object that uses it at the next physics sync.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/physics/collision_math.hpp"

// Told when a shape it uses is edited (CollisionShape2D).
class ShapeListener {
public:
    virtual ~ShapeListener() = default;
    virtual void _on_shape_changed() = 0;
};

class Shape2D {
public:
    virtual ~Shape2D() = default;
    virtual std::string get_class() const = 0;

    // The shape placed by `xform` as a rounded convex core. A scaled circle or capsule keeps a
    // round outline: its radius follows the mean of the two scale factors.
    virtual void build_core(const Transform2D& xform, ConvexCore& out) const = 0;
    // Bounds in the shape's own coordinates.
    virtual Rect2 get_rect() const = 0;

    // Raised on every edit; objects compare it to notice changes.
    uint64_t get_version() const { return _version; }
    // Emitted on every edit.
    Signal<> changed;
    // Listeners are kept in a set, so thousands of nodes can share one shape cheaply.
    void add_listener(ShapeListener* l) { _listeners.insert(l); }
    void remove_listener(ShapeListener* l) { _listeners.erase(l); }

    // Extra distance at which bodies using this shape already count as touching. Kept for
    // callers that tune it; the world uses its own safe margin.
    void set_custom_solver_bias(float b) { _bias = b; }
    float get_custom_solver_bias() const { return _bias; }

protected:
    void _changed() {
        ++_version;
        for (ShapeListener* l : _listeners) l->_on_shape_changed();
        changed.emit();
    }

private:
    std::unordered_set<ShapeListener*> _listeners;
    uint64_t _version = 1;
    float _bias = 0.0f;
};

class CircleShape2D : public Shape2D {
public:
    explicit CircleShape2D(float radius = 10.0f) : _radius(std::max(0.0f, radius)) {}
    std::string get_class() const override { return "CircleShape2D"; }
    void set_radius(float r);
    float get_radius() const { return _radius; }
    void build_core(const Transform2D& xform, ConvexCore& out) const override;
    Rect2 get_rect() const override { return Rect2(-_radius, -_radius, _radius * 2, _radius * 2); }

private:
    float _radius;
};

class RectangleShape2D : public Shape2D {
public:
    explicit RectangleShape2D(Vector2 size = Vector2(20.0f, 20.0f)) : _size(size.abs()) {}
    std::string get_class() const override { return "RectangleShape2D"; }
    void set_size(Vector2 s);
    Vector2 get_size() const { return _size; }
    void build_core(const Transform2D& xform, ConvexCore& out) const override;
    Rect2 get_rect() const override { return Rect2(_size * -0.5f, _size); }

private:
    Vector2 _size;
};

// Upright capsule: `height` is the full height, caps included (never less than 2 * radius).
class CapsuleShape2D : public Shape2D {
public:
    explicit CapsuleShape2D(float radius = 10.0f, float height = 30.0f);
    std::string get_class() const override { return "CapsuleShape2D"; }
    void set_radius(float r);
    float get_radius() const { return _radius; }
    void set_height(float h);
    float get_height() const { return std::max(_height, _radius * 2.0f); }
    void build_core(const Transform2D& xform, ConvexCore& out) const override;
    Rect2 get_rect() const override;

private:
    float _radius;
    float _height;
};

class SegmentShape2D : public Shape2D {
public:
    explicit SegmentShape2D(Vector2 a = Vector2(), Vector2 b = Vector2(0.0f, 10.0f)) : _a(a), _b(b) {}
    std::string get_class() const override { return "SegmentShape2D"; }
    void set_a(Vector2 a);
    Vector2 get_a() const { return _a; }
    void set_b(Vector2 b);
    Vector2 get_b() const { return _b; }
    void build_core(const Transform2D& xform, ConvexCore& out) const override;
    Rect2 get_rect() const override;

private:
    Vector2 _a, _b;
};

// A convex polygon. set_points keeps the convex hull of what it is given (so winding and
// stray inner points do not matter) and refuses more than ConvexCore::MAX_POINTS hull points.
class ConvexPolygonShape2D : public Shape2D {
public:
    ConvexPolygonShape2D() = default;
    explicit ConvexPolygonShape2D(const std::vector<Vector2>& points) { set_points(points); }
    std::string get_class() const override { return "ConvexPolygonShape2D"; }
    bool set_points(const std::vector<Vector2>& points);
    const std::vector<Vector2>& get_points() const { return _points; }
    void build_core(const Transform2D& xform, ConvexCore& out) const override;
    Rect2 get_rect() const override;

private:
    std::vector<Vector2> _points;
};

// Splits a simple polygon (any winding, concave allowed) into convex pieces of at most
// ConvexCore::MAX_POINTS points: ear-clipped triangles merged greedily while they stay convex.
// Answers an empty list for fewer than three usable points.
std::vector<std::vector<Vector2>> decompose_polygon(const std::vector<Vector2>& polygon);
