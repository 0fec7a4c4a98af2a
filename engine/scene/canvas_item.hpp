#pragma once
// Anything drawn: visibility, tints and draw order. Drawing itself goes through engine/render.

#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"

class CanvasItem : public Node {
    QM_CLASS(CanvasItem, Node)
public:
    void set_visible(bool v);
    bool is_visible() const { return _visible; }
    // Visible itself and every CanvasItem above it.
    bool is_visible_in_tree() const;
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    void set_modulate(Color c) { _modulate = c; queue_redraw(); }
    Color get_modulate() const { return _modulate; }
    void set_self_modulate(Color c) { _self_modulate = c; queue_redraw(); }
    Color get_self_modulate() const { return _self_modulate; }
    // The product of every modulate from the root down to this item (self_modulate not included).
    Color get_global_modulate() const;

    void set_z_index(int z) { _z_index = Math::clamp(z, -4096, 4096); }
    int get_z_index() const { return _z_index; }
    void set_z_as_relative(bool r) { _z_as_relative = r; }
    bool is_z_relative() const { return _z_as_relative; }
    int get_effective_z_index() const;
    void set_y_sort_enabled(bool e) { _y_sort = e; }
    bool is_y_sort_enabled() const { return _y_sort; }
    void set_show_behind_parent(bool b) { _show_behind_parent = b; }
    bool is_show_behind_parent() const { return _show_behind_parent; }
    void set_top_level(bool t) { _top_level = t; }
    bool is_top_level() const { return _top_level; }
    void set_light_mask(uint32_t m) { _light_mask = m; }
    uint32_t get_light_mask() const { return _light_mask; }

    // Asks for _draw() to run again before the next frame is drawn.
    void queue_redraw() { _redraw_pending = true; }
    bool is_redraw_pending() const { return _redraw_pending; }
    void clear_redraw_pending() { _redraw_pending = false; }
    // Custom drawing; subclasses draw here through the draw_* API.
    virtual void _draw() {}

    Signal<> visibility_changed;
    Signal<> draw;
    Signal<> hidden;

private:
    Color _modulate{1, 1, 1, 1};
    Color _self_modulate{1, 1, 1, 1};
    int _z_index = 0;
    uint32_t _light_mask = 1;
    bool _visible = true;
    bool _z_as_relative = true;
    bool _y_sort = false;
    bool _show_behind_parent = false;
    bool _top_level = false;
    bool _redraw_pending = true;
};
