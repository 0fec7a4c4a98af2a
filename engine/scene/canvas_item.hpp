#pragma once
// Anything drawn: visibility, tints and draw order. Drawing itself goes through engine/render.

#include "engine/core/math.hpp"
#include "engine/render/canvas_commands.hpp"
#include "engine/render/canvas_effects.hpp"
#include "engine/scene/node.hpp"

#include <cstring>
#include <memory>
#include <type_traits>

class CanvasLayer;

class CanvasItem : public Node {
    QM_CLASS(CanvasItem, Node)
public:
    CanvasItem() { _add_kind(KIND_CANVAS_ITEM); }

    void set_visible(bool v);
    bool is_visible() const { return _visible; }
    // Visible itself and every CanvasItem above it.
    bool is_visible_in_tree() const;
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    void set_modulate(Color c) { _set_and_redraw(_modulate, c); }
    Color get_modulate() const { return _modulate; }
    void set_self_modulate(Color c) { _set_and_redraw(_self_modulate, c); }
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
    void set_top_level(bool t) {
        if (_top_level == t) return;
        _top_level = t;
        _mark_draw_bounds_dirty();
        _invalidate_global_transform();
    }
    bool is_top_level() const { return _top_level; }
    void set_light_mask(uint32_t m) { _light_mask = m; }
    uint32_t get_light_mask() const { return _light_mask; }

    // Asks for _draw() to run again before the next frame is drawn.
    void queue_redraw() {
        _redraw_pending = true;
        _mark_draw_bounds_dirty();
    }
    bool is_redraw_pending() const { return _redraw_pending; }
    void clear_redraw_pending() { _redraw_pending = false; }
    // Custom drawing; subclasses draw here through the draw_* API.
    virtual void _draw() {}

    // Placement relative to the parent canvas item (Node2D and Control override it).
    virtual Transform2D get_transform() const { return Transform2D(); }
    // Relative to the item's canvas (its CanvasLayer, or the world), up to the nearest top-level item.
    // Cached until this item's transform, an ancestor's or its place in the tree changes; a cached answer
    // is read in place (bodies, agents and monsters ask for it thousands of times a frame).
    virtual Transform2D get_global_transform() const {
        if (!_global_xform_valid) _refresh_global_transform();
        return _global_xform;
    }
    // The global transform of the nearest canvas item above (Node2D or Control), identity at the top of a
    // canvas or for a top-level item.
    Transform2D get_parent_global_transform() const;
    // Canvas to view: the camera's transform for the world, the layer's own for a CanvasLayer.
    Transform2D get_canvas_transform() const;
    // Item to view (the 480x270 logical screen).
    Transform2D get_global_transform_with_canvas() const { return get_canvas_transform() * get_global_transform(); }
    // The nearest CanvasLayer above, or null for the world canvas.
    CanvasLayer* get_canvas_layer_node() const;
    // The logical view rectangle: (0, 0) to 480x270.
    Rect2 get_viewport_rect() const;

    // Drawing. Valid inside _draw() (or a "draw" signal handler); everything is kept until the next
    // redraw. Coordinates are the item's own.
    void draw_set_transform(Vector2 position, float rotation = 0.0f, Vector2 scale = {1.0f, 1.0f}) {
        _commands.set_transform(position, rotation, scale);
    }
    void draw_set_transform_matrix(const Transform2D& xform) { _commands.set_transform(xform); }
    void draw_set_blend_mode(BlendMode mode) { _commands.set_blend_mode(mode); }
    void draw_line(Vector2 from, Vector2 to, Color color, float width = -1.0f, bool antialiased = false) {
        _commands.draw_line(from, to, color, width, antialiased);
    }
    void draw_dashed_line(Vector2 from, Vector2 to, Color color, float width = -1.0f, float dash = 2.0f) {
        _commands.draw_dashed_line(from, to, color, width, dash);
    }
    void draw_polyline(const std::vector<Vector2>& points, Color color, float width = -1.0f, bool antialiased = false) {
        _commands.draw_polyline(points, color, width, antialiased);
    }
    void draw_polyline_colors(const std::vector<Vector2>& points, const std::vector<Color>& colors, float width = -1.0f,
                              bool antialiased = false) {
        _commands.draw_polyline_colors(points, colors, width, antialiased);
    }
    void draw_multiline(const std::vector<Vector2>& points, Color color, float width = -1.0f) {
        _commands.draw_multiline(points, color, width);
    }
    void draw_rect(Rect2 rect, Color color, bool filled = true, float width = -1.0f) {
        _commands.draw_rect(rect, color, filled, width);
    }
    void draw_circle(Vector2 center, float radius, Color color, bool filled = true, float width = -1.0f) {
        _commands.draw_circle(center, radius, color, filled, width);
    }
    void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count, Color color,
                  float width = -1.0f, bool antialiased = false) {
        _commands.draw_arc(center, radius, start_angle, end_angle, point_count, color, width, antialiased);
    }
    void draw_ring(Vector2 center, float inner_radius, float outer_radius, Color color, int point_count = 32) {
        _commands.draw_ring(center, inner_radius, outer_radius, color, point_count);
    }
    void draw_colored_polygon(const std::vector<Vector2>& points, Color color, const std::vector<Vector2>& uvs = {},
                              const Ref<Texture2D>& texture = nullptr) {
        _commands.draw_colored_polygon(points, color, uvs, texture);
    }
    void draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                      const std::vector<Vector2>& uvs = {}, const Ref<Texture2D>& texture = nullptr) {
        _commands.draw_polygon(points, colors, uvs, texture);
    }
    void draw_triangles(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                        const std::vector<Vector2>& uvs, const std::vector<int>& indices,
                        const Ref<Texture2D>& texture = nullptr) {
        _commands.draw_triangles(points, colors, uvs, indices, texture);
    }
    void draw_texture(const Ref<Texture2D>& texture, Vector2 position, Color modulate = Color(1, 1, 1, 1)) {
        _commands.draw_texture(texture, position, modulate);
    }
    void draw_texture_rect(const Ref<Texture2D>& texture, Rect2 rect, bool tile = false,
                           Color modulate = Color(1, 1, 1, 1), bool transpose = false) {
        _commands.draw_texture_rect(texture, rect, tile, modulate, transpose);
    }
    void draw_texture_rect_region(const Ref<Texture2D>& texture, Rect2 rect, Rect2 src_rect,
                                  Color modulate = Color(1, 1, 1, 1), bool transpose = false) {
        _commands.draw_texture_rect_region(texture, rect, src_rect, modulate, transpose);
    }
    void draw_string(const Ref<Font>& font, Vector2 position, std::string_view text,
                     HorizontalAlignment align = HorizontalAlignment::LEFT, float width = -1.0f, int font_size = 16,
                     Color modulate = Color(1, 1, 1, 1)) {
        _commands.draw_string(font, position, text, align, width, font_size, modulate);
    }
    void draw_string_outline(const Ref<Font>& font, Vector2 position, std::string_view text, HorizontalAlignment align,
                             float width, int font_size, int outline_size, Color modulate = Color(1, 1, 1, 1)) {
        _commands.draw_string_outline(font, position, text, align, width, font_size, outline_size, modulate);
    }
    void draw_multiline_string(const Ref<Font>& font, Vector2 position, std::string_view text,
                               HorizontalAlignment align = HorizontalAlignment::LEFT, float width = -1.0f,
                               int font_size = 16, int max_lines = -1, Color modulate = Color(1, 1, 1, 1),
                               TextWrap wrap = TextWrap::WORD_SMART) {
        _commands.draw_multiline_string(font, position, text, align, width, font_size, max_lines, modulate, wrap);
    }
    Vector2 draw_text(Vector2 top_left, std::string_view text, const TextDrawOptions& options) {
        return _commands.draw_text(top_left, text, options);
    }
    void draw_text_lines(Vector2 top_left, std::string_view text, const std::vector<TextLine>& lines,
                         const TextDrawOptions& options) {
        _commands.draw_text_lines(top_left, text, lines, options);
    }

    // Direct access to the command list being recorded (wide paths with joints and caps, meshes).
    CanvasCommandBuffer& draw_path_commands() { return _commands; }

    // Draw options (flash, outline, glow, dissolve, blend). effects() creates them on first use.
    CanvasEffects& effects();
    const CanvasEffects* get_effects() const { return _effects.get(); }
    void clear_effects() { _effects.reset(); }

    // For the renderer: runs _draw() (and the draw signal) into a fresh command list.
    void update_draw_commands();
    const CanvasCommandBuffer& get_draw_commands() const { return _commands; }
    // Clipping of children (Control's clip_contents): answers true with the rect in item coordinates.
    virtual bool _get_clip_rect(Rect2& /*local_rect*/) const { return false; }
    // Items whose drawing depends on what is in view (tile maps) set this and implement the hook
    // below, which answers the command lists to draw for `visible_local` (item coordinates).
    bool is_view_dependent() const { return _view_dependent; }
    virtual void _collect_view_commands(const Rect2& /*visible_local*/,
                                        std::vector<const CanvasCommandBuffer*>& /*out*/) {}

    // What the renderer does with the item besides drawing its commands.
    enum class DrawRole : uint8_t { ITEM, LIGHT, CANVAS_MODULATE };
    DrawRole get_draw_role() const { return _draw_role; }

    Signal<> visibility_changed;
    Signal<> draw;
    Signal<> hidden;

protected:
    // Asks for _draw() to run again when the item promises that what it records covers exactly what it
    // covers now (a sprite's next frame of the same size, from the same kind of texture): the bounds the
    // renderer keeps above it hold, so nothing above is marked. Drawing outside the view is not recorded
    // until the item comes into view again. The renderer still compares the bounds of the fresh commands
    // with the old ones and marks them after all when they differ; a promise it cannot check (an item
    // out of view) must hold.
    void _queue_redraw_in_place() {
        if (_draw_bounds_dirty) {
            queue_redraw(); // already marked up the tree: nothing to spare
            return;
        }
        _redraw_pending = true;
    }
    // A setter's assignment: redraws only when the value changes. Plain values count as the same only
    // bit for bit (a -0 offset is a change, the same NaN again is not).
    template <class T>
    void _set_and_redraw(T& field, const T& value) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
        } else {
            if (field == value) return;
        }
        field = value;
        queue_redraw();
    }
    // Whether this item's placement is nothing to what the renderer keeps above it: the item is hidden,
    // or its subtree is clean and draws nothing (a hit box turning with its monster). Its parent's bounds
    // and its entry in the parent's list of children hold wherever it moves; a move of it can leave them
    // clean.
    bool _placement_draws_nothing() const {
        return !_visible || (!_draw_bounds_dirty && !_redraw_pending && _cullable && !_draws_anything && !_top_level);
    }
    // Works the global transform out afresh; get_global_transform() caches the answer.
    virtual Transform2D _compute_global_transform() const;
    void _refresh_global_transform() const {
        _global_xform = _compute_global_transform();
        _global_xform_valid = true;
        _note_global_transform_cached();
    }
    void set_view_dependent(bool v) { _view_dependent = v; }
    void set_draw_role(DrawRole r) { _draw_role = r; }

private:
    friend class CanvasRenderer;
    // The renderer's last y-sorted order of the children (indices), mended each frame.
    std::vector<uint32_t> _y_sort_order;
    mutable Transform2D _global_xform;
    CanvasCommandBuffer _commands;
    std::unique_ptr<CanvasEffects> _effects;
    bool _view_dependent = false;
    DrawRole _draw_role = DrawRole::ITEM;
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
    // The renderer's cache of what this item and its subtree draw, in the item's own coordinates;
    // valid while the node's _draw_bounds_dirty stays clear.
    Rect2 _draw_bounds;
    bool _draws_anything = false; // the bounds hold something
    bool _cullable = false;       // the subtree may be skipped whole when its bounds are out of view
    bool _holds_light = false;    // a light that shines lies in the subtree (the bounds hold its reach)
};

// The node as a canvas item, or null; a kind check rather than a cast.
inline CanvasItem* as_canvas_item(Node* n) {
    return n && n->is_kind(Node::KIND_CANVAS_ITEM) ? static_cast<CanvasItem*>(n) : nullptr;
}
inline const CanvasItem* as_canvas_item(const Node* n) {
    return n && n->is_kind(Node::KIND_CANVAS_ITEM) ? static_cast<const CanvasItem*>(n) : nullptr;
}
