#pragma once
// Night tint and point lights. A CanvasModulate tints everything on its canvas; each enabled
// PointLight2D adds its colour times its energy through its texture (a soft round gradient unless one
// is given) on top of that tint, and the sum multiplies what its canvas drew (other canvases are not
// touched). A light with shadows on is blocked by the tile occluders of the occlusion layers whose light
// mask shares a bit with its shadow mask; inside a shadow it keeps only `shadow_color`'s share of itself
// (black, the default, blocks it whole; alpha is not used).

#include "engine/render/texture.hpp"
#include "engine/scene/node2d.hpp"

class CanvasModulate : public Node2D {
    QM_CLASS(CanvasModulate, Node2D)
public:
    CanvasModulate() { set_draw_role(DrawRole::CANVAS_MODULATE); }
    void set_color(Color c) { _color = c; }
    Color get_color() const { return _color; }

private:
    Color _color{1, 1, 1, 1};
};

class PointLight2D : public Node2D {
    QM_CLASS(PointLight2D, Node2D)
public:
    PointLight2D() { set_draw_role(DrawRole::LIGHT); }

    // What changes the light's reach (whether it shines, its texture's size) marks the renderer's
    // bounds: a light whose reach lies outside the view is not walked.
    void set_enabled(bool e) {
        if (_enabled == e) return;
        _enabled = e;
        _mark_draw_bounds_dirty();
    }
    bool is_enabled() const { return _enabled; }
    void set_color(Color c) { _color = c; }
    Color get_color() const { return _color; }
    void set_energy(float e) {
        e = std::max(0.0f, e);
        const bool shone = _energy > 0.0f;
        _energy = e;
        if (shone != (e > 0.0f)) _mark_draw_bounds_dirty();
    }
    float get_energy() const { return _energy; }
    // The light's shape, centred on the light; null uses a soft round gradient of 128 px.
    void set_texture(Ref<Texture2D> t) {
        _texture = std::move(t);
        _mark_draw_bounds_dirty();
    }
    Ref<Texture2D> get_texture() const { return _texture; }
    void set_texture_scale(float s) {
        s = std::max(0.0f, s);
        if (s == _texture_scale) return;
        _texture_scale = s;
        _mark_draw_bounds_dirty();
    }
    float get_texture_scale() const { return _texture_scale; }
    void set_shadow_enabled(bool e) { _shadow_enabled = e; }
    bool is_shadow_enabled() const { return _shadow_enabled; }
    void set_shadow_color(Color c) { _shadow_color = c; }
    Color get_shadow_color() const { return _shadow_color; }
    void set_shadow_item_cull_mask(uint32_t m) { _shadow_mask = m; }
    uint32_t get_shadow_item_cull_mask() const { return _shadow_mask; }

    // The default soft round gradient (white, alpha falling to 0 at the rim).
    static Ref<Texture2D> get_default_texture();
    // A round gradient texture of `size` px whose alpha falls from 1 to 0 (`falloff` > 1 = tighter).
    static Ref<Texture2D> make_radial_texture(int size, float falloff = 1.0f);

private:
    bool _enabled = true;
    Color _color{1, 1, 1, 1};
    float _energy = 1.0f;
    Ref<Texture2D> _texture;
    float _texture_scale = 1.0f;
    bool _shadow_enabled = false;
    Color _shadow_color{0, 0, 0, 0};
    uint32_t _shadow_mask = 1;
};
