#pragma once
// An overlay canvas: its items draw in their own space (not moved by the camera unless it follows the
// viewport), in order of `layer` (lower first; the world canvas is layer 0), above or below the world.

#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"

class CanvasLayer : public Node {
    QM_CLASS(CanvasLayer, Node)
public:
    CanvasLayer() { _add_kind(KIND_CANVAS_LAYER); }
    void set_layer(int layer) { _layer = Math::clamp(layer, -128, 128); }
    int get_layer() const { return _layer; }
    void set_visible(bool v);
    bool is_visible() const { return _visible; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    void set_offset(Vector2 o) { _offset = o; }
    Vector2 get_offset() const { return _offset; }
    void set_rotation(float r) { _rotation = r; }
    float get_rotation() const { return _rotation; }
    void set_scale(Vector2 s) { _scale = s; }
    Vector2 get_scale() const { return _scale; }
    Transform2D get_transform() const { return Transform2D(_rotation, _scale, _offset); }

    // With follow on, the layer moves with the camera like the world (parallax and world overlays).
    void set_follow_viewport(bool f) { _follow_viewport = f; }
    bool is_following_viewport() const { return _follow_viewport; }
    // Layer canvas to view.
    Transform2D get_final_transform() const;

    Signal<> visibility_changed;

private:
    int _layer = 1;
    bool _visible = true;
    bool _follow_viewport = false;
    Vector2 _offset;
    float _rotation = 0.0f;
    Vector2 _scale{1.0f, 1.0f};
};
