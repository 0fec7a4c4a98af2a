#pragma once
// A textured quad: the whole texture, a region of it, or one cell of an h x v frame grid.

#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class Sprite2D : public Node2D {
    QM_CLASS(Sprite2D, Node2D)
public:
    void set_texture(Ref<Texture2D> t);
    Ref<Texture2D> get_texture() const { return _texture; }
    void set_centered(bool c) { _set_and_redraw(_centered, c); }
    bool is_centered() const { return _centered; }
    void set_offset(Vector2 o) { _set_and_redraw(_offset, o); }
    Vector2 get_offset() const { return _offset; }
    void set_flip_h(bool f) { _set_and_redraw(_flip_h, f); }
    bool is_flipped_h() const { return _flip_h; }
    void set_flip_v(bool f) { _set_and_redraw(_flip_v, f); }
    bool is_flipped_v() const { return _flip_v; }

    void set_hframes(int n);
    int get_hframes() const { return _hframes; }
    void set_vframes(int n);
    int get_vframes() const { return _vframes; }
    // Frames count left to right, then top to bottom; out-of-range values are clamped.
    void set_frame(int f);
    int get_frame() const { return _frame; }
    void set_frame_coords(Vector2i c) { set_frame(c.y * _hframes + c.x); }
    Vector2i get_frame_coords() const { return {_frame % _hframes, _frame / _hframes}; }

    void set_region_enabled(bool e) { _set_and_redraw(_region_enabled, e); }
    bool is_region_enabled() const { return _region_enabled; }
    void set_region_rect(Rect2 r) { _set_and_redraw(_region_rect, r); }
    Rect2 get_region_rect() const { return _region_rect; }

    // The drawn rectangle in the sprite's own coordinates.
    Rect2 get_rect() const;
    // Whether the texture is opaque at `local_point` (alpha above 0.5 there).
    bool is_pixel_opaque(Vector2 local_point) const;

    void _draw() override;

    Signal<> frame_changed;
    Signal<> texture_changed;

private:
    Rect2 _source_rect() const; // in texture pixels, before flips

    Ref<Texture2D> _texture;
    bool _centered = true;
    Vector2 _offset;
    bool _flip_h = false;
    bool _flip_v = false;
    int _hframes = 1;
    int _vframes = 1;
    int _frame = 0;
    bool _region_enabled = false;
    Rect2 _region_rect;
};
