/*
 * Nodes that keep the description of a path or a filled polygon and draw it later. Setters store
 * their value and queue a redraw, even when nothing changed; since drawing reads the fields
 * afresh, they can be called in any order. Lists whose lengths should match are compared at draw
 * time, not when they are set.
 */
#pragma once
// Wide paths and filled polygons as nodes.

#include "engine/scene/node2d.hpp"

class Line2D : public Node2D {
    QM_CLASS(Line2D, Node2D)
public:
    enum TextureMode { LINE_TEXTURE_NONE, LINE_TEXTURE_TILE, LINE_TEXTURE_STRETCH };

    void set_points(std::vector<Vector2> p) {
        _points = std::move(p);
        queue_redraw();
    }
    // Read access only: edits go through the methods here, which queue the redraw that a direct
    // change would miss.
    const std::vector<Vector2>& get_points() const { return _points; }
    void add_point(Vector2 p, int at = -1);
    void remove_point(int index);
    void set_point_position(int index, Vector2 p);
    void clear_points() {
        _points.clear();
        queue_redraw();
    }
    int get_point_count() const { return int(_points.size()); }
    void set_width(float w) {
        _width = std::max(0.0f, w);
        queue_redraw();
    }
    float get_width() const { return _width; }
    void set_default_color(Color c) {
        _color = c;
        queue_redraw();
    }
    Color get_default_color() const { return _color; }
    // Colours along the line at offsets 0..1 (sorted); empty uses the default colour.
    void set_gradient(std::vector<std::pair<float, Color>> stops) {
        // Stops may come in any order, since drawing sorts a copy; the resulting colour is
        // multiplied by the default colour.
        _gradient = std::move(stops);
        queue_redraw();
    }
    void set_closed(bool c) {
        _closed = c;
        queue_redraw();
    }
    bool is_closed() const { return _closed; }
    void set_joint_mode(LineJoint j) {
        _joint = j;
        queue_redraw();
    }
    void set_begin_cap_mode(LineCap c) {
        _begin_cap = c;
        queue_redraw();
    }
    void set_end_cap_mode(LineCap c) {
        _end_cap = c;
        queue_redraw();
    }
    void set_antialiased(bool a) {
        _antialiased = a;
        queue_redraw();
    }
    void set_texture(Ref<Texture2D> t) {
        _texture = std::move(t);
        queue_redraw();
    }
    // The mode starts as LINE_TEXTURE_NONE, which leaves a set texture out, so a textured line
    // needs this call as well.
    void set_texture_mode(TextureMode m) {
        _texture_mode = m;
        queue_redraw();
    }

    void _draw() override;

private:
    std::vector<Vector2> _points;
    float _width = 10.0f;
    Color _color{1, 1, 1, 1};
    std::vector<std::pair<float, Color>> _gradient;
    bool _closed = false;
    LineJoint _joint = LineJoint::SHARP;
    LineCap _begin_cap = LineCap::NONE, _end_cap = LineCap::NONE;
    bool _antialiased = false;
    Ref<Texture2D> _texture;
    TextureMode _texture_mode = LINE_TEXTURE_NONE;
};

class Polygon2D : public Node2D {
    QM_CLASS(Polygon2D, Node2D)
public:
    // Vertex colours and texture coordinates are left as they were: going from 4 points to 5 puts
    // 4 vertex colours out of use until a matching list is set.
    void set_polygon(std::vector<Vector2> p) {
        _polygon = std::move(p);
        queue_redraw();
    }
    const std::vector<Vector2>& get_polygon() const { return _polygon; }
    void set_color(Color c) {
        _color = c;
        queue_redraw();
    }
    Color get_color() const { return _color; }
    // Used when there is one per point, and then multiplied by the node's colour; with another
    // count the polygon takes that colour alone.
    void set_vertex_colors(std::vector<Color> c) {
        _vertex_colors = std::move(c);
        queue_redraw();
    }
    // Texture coordinates in texture pixels, one per point; empty maps the polygon's own coordinates.
    void set_uv(std::vector<Vector2> uv) {
        _uv = std::move(uv);
        queue_redraw();
    }
    void set_texture(Ref<Texture2D> t) {
        _texture = std::move(t);
        queue_redraw();
    }
    Ref<Texture2D> get_texture() const { return _texture; }
    // Added to the points at draw time; get_polygon still answers the unshifted ones.
    void set_offset(Vector2 o) {
        _offset = o;
        queue_redraw();
    }
    Vector2 get_offset() const { return _offset; }

    void _draw() override;

private:
    std::vector<Vector2> _polygon;
    Color _color{1, 1, 1, 1};
    std::vector<Color> _vertex_colors;
    std::vector<Vector2> _uv;
    Ref<Texture2D> _texture;
    Vector2 _offset;
};
