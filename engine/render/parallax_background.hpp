#pragma once
// Background layers that scroll slower (or faster) than the world. A ParallaxBackground is a canvas
// layer (layer -100 unless changed) whose ParallaxLayer children are placed each frame from the world's
// canvas transform (the current camera): a layer with motion scale (1, 1) moves with the world, (0, 0)
// stays on the screen, (0.5, 0.5) moves at half speed. A layer with a mirroring size repeats its
// content every that many pixels along the axis, so a picture of that size tiles the view endlessly.
//
// Layer positions and scales are the background's to set; place the content inside the layer.

#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"

#include <vector>

class ParallaxLayer : public Node2D {
    QM_CLASS(ParallaxLayer, Node2D)
public:
    ParallaxLayer() { _add_kind(KIND_PARALLAX_LAYER); }
    void set_motion_scale(Vector2 s) { _motion_scale = s; }
    Vector2 get_motion_scale() const { return _motion_scale; }
    // Added to the layer's place (world pixels, scaled with the zoom).
    void set_motion_offset(Vector2 o) { _motion_offset = o; }
    Vector2 get_motion_offset() const { return _motion_offset; }
    // Repeat period in the layer's pixels per axis; 0 = no repetition on that axis.
    void set_mirroring(Vector2 m) { _mirroring = {std::max(0.0f, m.x), std::max(0.0f, m.y)}; }
    Vector2 get_mirroring() const { return _mirroring; }

    // Places the layer for a scroll of `scroll` view pixels at `zoom` (the background calls it).
    void apply_scroll(Vector2 scroll, Vector2 zoom);
    // View-pixel offsets at which the layer's content is drawn again to fill a view of `view_size`
    // ({0, 0} alone without mirroring).
    std::vector<Vector2> get_repeat_offsets(Vector2 view_size) const;

private:
    Vector2 _motion_scale{1.0f, 1.0f};
    Vector2 _motion_offset;
    Vector2 _mirroring;
    Vector2 _zoom{1.0f, 1.0f};
};

class ParallaxBackground : public CanvasLayer {
    QM_CLASS(ParallaxBackground, CanvasLayer)
public:
    ParallaxBackground() {
        set_layer(-100);
        _add_kind(KIND_PARALLAX_BACKGROUND);
    }

    // Extra scroll in view pixels (what moves the background when there is no camera).
    void set_scroll_offset(Vector2 o) { _scroll_offset = o; }
    Vector2 get_scroll_offset() const { return _scroll_offset; }
    void set_scroll_base_offset(Vector2 o) { _base_offset = o; }
    Vector2 get_scroll_base_offset() const { return _base_offset; }
    void set_scroll_base_scale(Vector2 s) { _base_scale = s; }
    Vector2 get_scroll_base_scale() const { return _base_scale; }
    void set_scroll_ignore_camera_zoom(bool i) { _ignore_zoom = i; }
    bool is_ignore_camera_zoom() const { return _ignore_zoom; }

    // Places every ParallaxLayer child for the world's canvas transform (world to view). The renderer
    // calls it each frame before drawing; game code may call it to read the layers' places at once.
    void update_scroll(const Transform2D& world_to_view);
    void update_scroll();

private:
    Vector2 _scroll_offset;
    Vector2 _base_offset;
    Vector2 _base_scale{1.0f, 1.0f};
    bool _ignore_zoom = false;
};
