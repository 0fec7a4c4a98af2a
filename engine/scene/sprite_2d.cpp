/*
 * Picks one cell of a texture, or of a region of it, and draws it as a quad that can be offset,
 * centred and flipped. The setters clamp their input and queue a redraw, and _source_rect() turns
 * the frame number into texture coordinates. Drawing, bounds and the opacity test all start from
 * that rectangle, so they agree on size and place.
 */
#include "engine/scene/sprite_2d.hpp"

#include <cmath>

void Sprite2D::set_texture(Ref<Texture2D> t) {
    if (t == _texture) return;
    _texture = std::move(t);
    queue_redraw();
    texture_changed.emit();
}

void Sprite2D::set_hframes(int n) {
    _hframes = std::max(1, n);
    // Clamps the frame to the new grid: going from 4x2 to 2x2 turns frame 7 into 3.
    set_frame(_frame);
    queue_redraw();
}

void Sprite2D::set_vframes(int n) {
    _vframes = std::max(1, n);
    set_frame(_frame);
    queue_redraw();
}

void Sprite2D::set_frame(int f) {
    f = Math::clamp(f, 0, _hframes * _vframes - 1);
    if (f == _frame) return;
    _frame = f;
    queue_redraw();
    frame_changed.emit();
}

Rect2 Sprite2D::_source_rect() const {
    if (!_texture) return {};
    Rect2 base = _region_enabled ? _region_rect : Rect2({0, 0}, _texture->get_size());
    Vector2 cell{base.size.x / float(_hframes), base.size.y / float(_vframes)};
    Vector2i fc = get_frame_coords();
    // For example, a 128x64 texture in a 4x2 grid has 32x32 cells, and frame 5 starts at (32, 32).
    return Rect2(base.position + Vector2(cell.x * float(fc.x), cell.y * float(fc.y)), cell);
}

Rect2 Sprite2D::get_rect() const {
    Rect2 src = _source_rect();
    Vector2 pos = _offset;
    if (_centered) pos -= src.size * 0.5f;
    return Rect2(pos, src.size);
}

bool Sprite2D::is_pixel_opaque(Vector2 p) const {
    if (!_texture) return false;
    Rect2 r = get_rect();
    if (!r.has_point(p)) return false;
    Rect2 src = _source_rect();
    Vector2 q = p - r.position;
    if (_flip_h) q.x = r.size.x - q.x;
    if (_flip_v) q.y = r.size.y - q.y;
    Vector2 ps = _texture->get_pixel_scale();
    int x = int(std::floor((src.position.x + q.x) * ps.x)), y = int(std::floor((src.position.y + q.y) * ps.y));
    return _texture->get_stored_pixel(x, y).a > 0.5f;
}

void Sprite2D::_draw() {
    if (!_texture) return;
    Rect2 src = _source_rect();
    if (src.size.x <= 0 || src.size.y <= 0) return;
    if (_flip_h) {
        src.position.x += src.size.x;
        src.size.x = -src.size.x;
    }
    if (_flip_v) {
        src.position.y += src.size.y;
        src.size.y = -src.size.y;
    }
    draw_texture_rect_region(_texture, get_rect(), src);
}
