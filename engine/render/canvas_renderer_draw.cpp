// Drawing a built draw list: canvases, clips, lights and shadows, glow, render targets.
#include "engine/render/canvas_renderer.hpp"
#include "engine/render/canvas_renderer_detail.hpp"

#include "engine/core/time.hpp"
#include "engine/render/font.hpp"
#include "engine/render/parallax_background.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/sub_viewport.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/render/world_environment.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

using canvas_detail::xform_rect;

namespace {

Color clamp01(Color c) {
    return {Math::clamp(c.r, 0.0f, 1.0f), Math::clamp(c.g, 0.0f, 1.0f), Math::clamp(c.b, 0.0f, 1.0f),
            Math::clamp(c.a, 0.0f, 1.0f)};
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Drawing

namespace {

// The glyph size a text run takes under `m` (item to output pixels): its pixel size and outline in glyph
// pixels, and the scale from text units to glyph pixels. False when the run is drawn too small to see.
bool text_pixel_size(const CanvasTextRun& run, const Transform2D& m, int& pixel_size, int& outline_px, float& k) {
    const Vector2 bx = m.basis_xform(run.basis_x), by = m.basis_xform(run.basis_y);
    const float s = std::sqrt(std::fabs(bx.cross(by)));
    if (s <= 1e-4f) return false;
    pixel_size = Math::clamp(int(std::lround(float(run.size) * s)), 1, 400);
    k = float(pixel_size) / float(run.size); // glyph pixels per text unit
    outline_px = run.outline > 0 ? std::max(1, int(std::lround(float(run.outline) * k))) : 0;
    return true;
}

// Meshes with at least this many indices are culled triangle by triangle against the clip.
constexpr uint32_t CULL_MIN_INDICES = 96;

// Render target slots of the device.
enum : int {
    SLOT_LIGHT_MAP = 0,
    SLOT_LIT_ITEMS = 1,
    SLOT_LIT_RESULT = 2,
    SLOT_SHADOW = 3,
    SLOT_SCENE = 4,
    SLOT_WORLD = 5,
    SLOT_GLOW = 6, // and up
};

const uint32_t QUAD[6] = {0, 1, 2, 0, 2, 3};

// The pixels of a sparse sheet that vertices lo..hi sample, and their coordinates moved into that region
// (`region_uv`); empty for a picture drawn whole.
Rect2i sampled_region(const Texture2D& tex, const std::vector<CanvasVertex>& verts, uint32_t lo, uint32_t hi,
                      std::vector<Vector2>& region_uv) {
    if (!tex.is_sparse()) return Rect2i();
    const Vector2i px = tex.get_pixel_size();
    const size_t n = size_t(hi - lo) + 1;
    thread_local std::vector<float> axis, moved;
    axis.resize(n);
    moved.resize(n);
    region_uv.resize(n);
    Rect2i region;
    for (int a = 0; a < 2; ++a) {
        for (size_t i = 0; i < n; ++i)
            axis[i] = Math::clamp(a == 0 ? verts[lo + i].uv.x : verts[lo + i].uv.y, 0.0f, 1.0f);
        int start = 0, size = 0;
        if (!RenderDevice::fit_region(axis.data(), n, a == 0 ? px.x : px.y, start, size, moved.data()))
            return Rect2i(); // drawn from the whole picture instead
        for (size_t i = 0; i < n; ++i) (a == 0 ? region_uv[i].x : region_uv[i].y) = moved[i];
        (a == 0 ? region.position.x : region.position.y) = start;
        (a == 0 ? region.size.x : region.size.y) = size;
    }
    return region;
}

void fill_rect(RenderDevice& device, Rect2i r, Color c, BlendMode blend = BlendMode::MIX) {
    const float x0 = float(r.position.x), y0 = float(r.position.y), x1 = float(r.end().x), y1 = float(r.end().y);
    RenderDevice::Vertex v[4] = {{x0, y0, c, 0, 0}, {x1, y0, c, 0, 0}, {x1, y1, c, 0, 0}, {x0, y1, c, 0, 0}};
    device.push_triangles(nullptr, blend, v, 4, QUAD, 6);
}

Rect2i pixel_bounds(const Vector2* pts, int n) {
    float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, pts[i].x);
        y0 = std::min(y0, pts[i].y);
        x1 = std::max(x1, pts[i].x);
        y1 = std::max(y1, pts[i].y);
    }
    Rect2i r(int(std::floor(x0)), int(std::floor(y0)), 0, 0);
    r.size = {int(std::ceil(x1)) - r.position.x, int(std::ceil(y1)) - r.position.y};
    return r;
}

Rect2i intersect(Rect2i a, Rect2i b) {
    int x0 = std::max(a.position.x, b.position.x), y0 = std::max(a.position.y, b.position.y);
    int x1 = std::min(a.end().x, b.end().x), y1 = std::min(a.end().y, b.end().y);
    return Rect2i(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

// The light's textured quad in output pixels.
void light_corners(const LightDraw& l, const Transform2D& canvas_to_pixels, Vector2 out[4]) {
    Vector2 half = l.texture->get_size() * (l.texture_scale * 0.5f);
    Transform2D m = canvas_to_pixels * l.xform;
    out[0] = m.xform(Vector2(-half.x, -half.y));
    out[1] = m.xform(Vector2(half.x, -half.y));
    out[2] = m.xform(Vector2(half.x, half.y));
    out[3] = m.xform(Vector2(-half.x, half.y));
}

// Adds the light's texture in its colour times energy (times `scale`), as many passes as the energy needs.
void push_light(RenderDevice& device, SDL_Texture* tex, const LightDraw& l, const Vector2 corners[4], Color scale) {
    float energy = l.energy;
    for (int rep = 0; rep < 4 && energy > 0.0f; ++rep) {
        float e = std::min(1.0f, energy);
        energy -= 1.0f;
        Color c(l.color.r * e * scale.r, l.color.g * e * scale.g, l.color.b * e * scale.b, l.color.a);
        RenderDevice::Vertex v[4] = {{corners[0].x, corners[0].y, c, 0, 0},
                                     {corners[1].x, corners[1].y, c, 1, 0},
                                     {corners[2].x, corners[2].y, c, 1, 1},
                                     {corners[3].x, corners[3].y, c, 0, 1}};
        device.push_triangles(tex, BlendMode::ADD, v, 4, QUAD, 6);
    }
}

// Adds `amount` (may exceed 1) of a target over `dst`.
void add_target(RenderDevice& device, SDL_Texture* t, Rect2i dst, float amount) {
    for (int rep = 0; rep < 8 && amount > 0.001f; ++rep) {
        float a = std::min(1.0f, amount);
        amount -= a;
        device.draw_target(t, BlendMode::ADD, dst, Color(a, a, a, 1));
    }
}

} // namespace

void CanvasRenderer::render(const DrawList& list, RenderDevice& device, double time) {
    Viewport& vp = Viewport::main();
    vp.set_window_size(device.get_output_size());
    ViewSetup view;
    view.stretch = vp.get_stretch_transform();
    Rect2 r = vp.get_view_rect_in_window();
    view.view_px = Rect2i(int(std::lround(r.position.x)), int(std::lround(r.position.y)), int(std::lround(r.size.x)),
                          int(std::lround(r.size.y)));
    view.clear = vp.get_clear_color();
    view.world_size = vp.get_size_i();
    _render(list, device, time, view);
}

void CanvasRenderer::render_view(const DrawList& list, RenderDevice& device, double time, Color clear) {
    ViewSetup view;
    Vector2i size = device.get_output_size();
    view.view_px = Rect2i(0, 0, size.x, size.y);
    view.clear = clear;
    view.letterbox = false;
    _render(list, device, time, view);
}

void CanvasRenderer::_bind_base(RenderDevice& device) {
    device.set_clip(nullptr);
    device.set_target(_base);
}

namespace {
// A canvas drawn at the view's size sits on whole view pixels: its tiles' edges then fall between pixels
// and every pixel samples the middle of a texel, on either backend, wherever the camera stands.
Transform2D on_whole_pixels(Transform2D t) {
    if (t.x.y == 0.0f && t.y.x == 0.0f) t.origin = Vector2(std::round(t.origin.x), std::round(t.origin.y));
    return t;
}
} // namespace

void CanvasRenderer::_render(const DrawList& list, RenderDevice& device, double time, const ViewSetup& view) {
    const Vector2i out_size = device.get_output_size();
    const Rect2i full(0, 0, out_size.x, out_size.y);
    _base = nullptr;
    _base_size = out_size;
    device.set_target(nullptr);
    device.set_clip(nullptr);
    // An opaque background: what is drawn over it stays opaque.
    const bool opaque = view.clear.a >= 1.0f;
    // The world's canvases (the world and what lies below it) are drawn into a picture of the view's size
    // and stretched into the window once, the interface above them at the window's size: the world's
    // lights, blends and glow then fill the view's pixels, not the window's. Only over an opaque
    // background (the stretched picture replaces what lies below it) and when the world draws anything.
    bool world_items = false;
    for (const CanvasDraw& canvas : list.canvases) {
        if (canvas.layer > 0) break;
        world_items |= !canvas.items.empty();
    }
    const Vector2i world_size = view.world_size;
    SDL_Texture* world = nullptr;
    if (_world_at_view_size && view.letterbox && opaque && world_items && world_size.x > 0 && world_size.y > 0 &&
        view.view_px.size != world_size && view.view_px.size.x > 0 && view.view_px.size.y > 0)
        world = device.get_target(SLOT_WORLD, world_size, false);
    const bool at_view_size = world || (view.stretch.x.x == 1.0f && view.stretch.y.y == 1.0f);
    // Each canvas to the pixels it is drawn in.
    _canvas_px.resize(list.canvases.size());
    for (size_t i = 0; i < list.canvases.size(); ++i) {
        const CanvasDraw& canvas = list.canvases[i];
        const bool in_world = world && canvas.layer <= 0;
        _canvas_px[i] = in_world                            ? on_whole_pixels(canvas.transform)
                        : at_view_size && canvas.layer <= 0 ? on_whole_pixels(view.stretch * canvas.transform)
                                                            : view.stretch * canvas.transform;
    }
    _add_new_glyphs(list, device);
    auto clear_view = [&]() {
        if (!view.letterbox) {
            device.clear(view.clear);
        } else if (opaque) {
            // The view's own background, and black bars outside it (thin strips, not a second screen).
            device.clear(view.clear);
            const Rect2i v = intersect(view.view_px, full);
            if (v.size.x <= 0 || v.size.y <= 0) {
                fill_rect(device, full, Color(0, 0, 0, 1));
                return;
            }
            const Color black(0, 0, 0, 1);
            fill_rect(device, Rect2i(0, 0, full.size.x, v.position.y), black);
            fill_rect(device, Rect2i(0, v.end().y, full.size.x, full.size.y - v.end().y), black);
            fill_rect(device, Rect2i(0, v.position.y, v.position.x, v.size.y), black);
            fill_rect(device, Rect2i(v.end().x, v.position.y, full.size.x - v.end().x, v.size.y), black);
        } else {
            device.clear(Color(0, 0, 0, 1));
            fill_rect(device, view.view_px, view.clear);
        }
    };
    const GlowDraw& glow = list.glow;
    const bool glowing = glow.enabled && (glow.intensity > 0.0f || glow.bloom > 0.0f);
    SDL_Texture* scene = nullptr;
    if (world) {
        // The window only shows black around the view: the view itself is covered by the world's picture.
        device.clear(Color(0, 0, 0, 1));
        _base = world;
        _base_size = world_size;
        _bind_base(device);
        device.clear(view.clear);
    } else {
        clear_view();
        // With glow the world and what lies below it are drawn into a picture first, to take the glow from.
        if (glowing) {
            scene = device.get_target(SLOT_SCENE, out_size, true);
            if (scene) {
                _base = scene;
                _bind_base(device);
                clear_view();
            }
        }
    }
    auto finish_world = [&]() {
        if (world) {
            // The glow is taken from the world's picture and added to it, then the picture is stretched.
            // (sampled smoothly as the glow halves it, as the window-size picture is; stretched sharp).
            if (glowing) _apply_glow(glow, device.get_target(SLOT_WORLD, world_size, true), device);
            device.get_target(SLOT_WORLD, world_size, false);
            _base = nullptr;
            _base_size = out_size;
            _bind_base(device);
            device.copy_target(world, view.view_px);
            world = nullptr;
            return;
        }
        if (!scene) return;
        _base = nullptr;
        _bind_base(device);
        // Over an opaque background the picture is opaque throughout: copied, not blended.
        if (opaque)
            device.copy_target(scene, full);
        else
            device.draw_target(scene, BlendMode::MIX, full, Color(1, 1, 1, 1));
        _apply_glow(glow, scene, device);
        scene = nullptr;
    };
    const Rect2i world_px(0, 0, world_size.x, world_size.y);
    for (size_t i = 0; i < list.canvases.size(); ++i) {
        const CanvasDraw& canvas = list.canvases[i];
        if ((scene || world) && canvas.layer > 0) finish_world();
        const bool in_world = world != nullptr;
        const Transform2D& canvas_to_pixels = _canvas_px[i];
        const Rect2i& px = in_world ? world_px : view.view_px;
        const bool lit = canvas.tinted || !canvas.lights.empty() || canvas.unseen_lights;
        if (lit && !canvas.items.empty()) {
            _draw_lit_canvas(canvas, canvas_to_pixels, device, time, px);
        } else {
            _draw_canvas_items(canvas, canvas_to_pixels, device, time, px, -1);
        }
    }
    finish_world();
    device.set_clip(nullptr);
    device.flush();
    device.collect_garbage();
}

void CanvasRenderer::_add_new_glyphs(const DrawList& list, RenderDevice& device) {
    // Every glyph the frame draws is put in the atlas now, before the first triangle is batched: a glyph
    // added while drawing would cut the batch and change the atlas under triangles still waiting to be
    // drawn (on GL the driver then finishes everything queued before it writes the texture).
    for (size_t i = 0; i < list.canvases.size(); ++i) {
        const CanvasDraw& canvas = list.canvases[i];
        for (const DrawItem& item : canvas.items) {
            const CanvasCommandBuffer& buf = *item.commands;
            if (buf.text_runs().empty()) continue;
            const Transform2D m = _canvas_px[i] * item.xform;
            for (const CanvasTextRun& run : buf.text_runs()) {
                if (!run.font || run.glyph_count == 0) continue;
                int pixel_size = 0, outline_px = 0;
                float k = 1.0f;
                if (!text_pixel_size(run, m, pixel_size, outline_px, k)) continue;
                for (uint32_t gi = 0; gi < run.glyph_count; ++gi)
                    device.get_glyph(*run.font, pixel_size, outline_px, buf.glyphs()[run.first_glyph + gi].cp);
            }
        }
    }
}

void CanvasRenderer::_draw_canvas_items(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels,
                                        RenderDevice& device, double time, const Rect2i& view_px, int only_unshaded) {
    for (const DrawItem& item : canvas.items) {
        if (only_unshaded >= 0) {
            bool unshaded = item.effects && item.effects->unshaded;
            if (unshaded != (only_unshaded == 1)) continue;
        }
        if (item.clip >= 0) {
            Rect2 r = xform_rect(canvas_to_pixels, canvas.clips[size_t(item.clip)]);
            Rect2i ri(int(std::floor(r.position.x)), int(std::floor(r.position.y)), 0, 0);
            ri.size = {int(std::ceil(r.end().x)) - ri.position.x, int(std::ceil(r.end().y)) - ri.position.y};
            ri = intersect(ri, view_px);
            device.set_clip(&ri);
            _cull = ri;
        } else {
            device.set_clip(&view_px);
            _cull = view_px;
        }
        _draw_item(item, canvas_to_pixels * item.xform, canvas_to_pixels, device, time);
    }
    device.set_clip(nullptr);
}

// A lit canvas: its shaded items are drawn into a clear picture W (colour premultiplied by coverage a),
// which is multiplied by the light map L and laid over what lies below (S) as S * (1 - a) + W * L.
// Without lights L is the tint alone, one colour, and multiplies as a modulate instead of a picture.
// Where the backend blends premultiplied colour, W takes L in place and is laid over in one pass;
// otherwise W * L is made in a second picture (cleared white, W and L multiplied in), and laid over in
// two: W in black by its alpha, then W * L added. Unshaded items follow on top.
void CanvasRenderer::_draw_lit_canvas(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels,
                                      RenderDevice& device, double time, const Rect2i& view_px) {
    const Vector2i size = _base_size;
    const Rect2i full(0, 0, size.x, size.y);
    const bool premultiplied = device.can_blend_premultiplied();
    SDL_Texture* items = device.get_target(SLOT_LIT_ITEMS, size, false);
    SDL_Texture* lit = premultiplied ? nullptr : device.get_target(SLOT_LIT_RESULT, size, false);
    if (!items || (!premultiplied && !lit)) {
        // No render targets: draw unlit rather than nothing.
        _draw_canvas_items(canvas, canvas_to_pixels, device, time, view_px, -1);
        return;
    }
    // The light map first: the items then take it without another change of target.
    SDL_Texture* light_map = canvas.lights.empty() ? nullptr : _draw_light_map(canvas, canvas_to_pixels, device);
    const Color tint = canvas.tinted ? clamp01(canvas.tint) : Color(1, 1, 1, 1);
    const Color scale = light_map ? Color(1, 1, 1, 1) : Color(tint.r, tint.g, tint.b, 1);
    device.set_clip(nullptr);
    device.set_target(items);
    device.clear(Color(0, 0, 0, 0));
    _draw_canvas_items(canvas, canvas_to_pixels, device, time, view_px, 0);
    device.set_clip(nullptr);
    if (premultiplied) {
        if (light_map) device.draw_target(light_map, BlendMode::MUL, full, Color(1, 1, 1, 1));
        _bind_base(device);
        device.draw_target_premultiplied(items, full, scale);
    } else {
        device.set_target(lit);
        device.clear(Color(1, 1, 1, 1));
        device.draw_target(items, BlendMode::MUL, full, scale);
        if (light_map) device.draw_target(light_map, BlendMode::MUL, full, Color(1, 1, 1, 1));
        _bind_base(device);
        device.draw_target(items, BlendMode::MIX, full, Color(0, 0, 0, 1));
        device.draw_target(lit, BlendMode::ADD, full, Color(1, 1, 1, 1));
    }
    _draw_canvas_items(canvas, canvas_to_pixels, device, time, view_px, 1);
}

SDL_Texture* CanvasRenderer::_draw_light_map(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels,
                                             RenderDevice& device) {
    const Vector2i size = _base_size;
    SDL_Texture* target = device.get_target(SLOT_LIGHT_MAP, size, false);
    if (!target) return nullptr;
    device.set_clip(nullptr);
    device.set_target(target);
    device.clear(canvas.tinted ? canvas.tint : Color(1, 1, 1, 1));
    for (const LightDraw& l : canvas.lights) {
        SDL_Texture* tex = device.get_texture(l.texture);
        if (!tex) continue;
        if (l.shadow && !canvas.occluders.empty()) {
            _add_shadowed_light(canvas, l, canvas_to_pixels, device, target, tex);
            continue;
        }
        Vector2 corners[4];
        light_corners(l, canvas_to_pixels, corners);
        push_light(device, tex, l, corners, Color(1, 1, 1, 1));
    }
    device.flush();
    return target;
}

// The light drawn apart in a scratch picture, its shadows painted black there, then added to the light
// map; a shadow colour other than black adds back that share of the unshadowed light.
void CanvasRenderer::_add_shadowed_light(const CanvasDraw& canvas, const LightDraw& l,
                                         const Transform2D& canvas_to_pixels, RenderDevice& device,
                                         SDL_Texture* light_map, SDL_Texture* tex) {
    const Vector2i size = _base_size;
    Vector2 corners[4];
    light_corners(l, canvas_to_pixels, corners);
    Rect2i box = intersect(pixel_bounds(corners, 4), Rect2i(0, 0, size.x, size.y));
    if (box.size.x <= 0 || box.size.y <= 0) return;

    // The light's reach on the canvas, and the occluder edges inside it.
    Vector2 half = l.texture->get_size() * (l.texture_scale * 0.5f);
    Vector2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    Rect2 reach(l.xform.xform(local[0]), {0, 0});
    for (int i = 1; i < 4; ++i) reach = reach.expand(l.xform.xform(local[i]));
    _edges.clear();
    collect_occluder_edges(canvas, l.shadow_mask, reach, _edges);
    if (_edges.empty()) {
        push_light(device, tex, l, corners, Color(1, 1, 1, 1));
        return;
    }
    SDL_Texture* scratch = device.get_target(SLOT_SHADOW, size, false);
    if (!scratch) {
        push_light(device, tex, l, corners, Color(1, 1, 1, 1));
        return;
    }
    device.set_target(scratch);
    device.set_clip(&box);
    fill_rect(device, box, Color(0, 0, 0, 1));
    push_light(device, tex, l, corners, Color(1, 1, 1, 1));
    // Each edge throws a quad away from the light, long enough to leave the light's box.
    const Vector2 p = (canvas_to_pixels * l.xform).origin;
    const float far = (box.size.to_vector2().length() + 4.0f) * 2.0f;
    const Color black(0, 0, 0, 1);
    thread_local std::vector<RenderDevice::Vertex> verts;
    thread_local std::vector<uint32_t> idx;
    verts.clear();
    idx.clear();
    for (size_t i = 0; i + 1 < _edges.size(); i += 2) {
        Vector2 a = canvas_to_pixels.xform(_edges[i]), b = canvas_to_pixels.xform(_edges[i + 1]);
        Vector2 da = a - p, db = b - p;
        if (da.length_squared() < 1e-6f || db.length_squared() < 1e-6f) continue;
        Vector2 a2 = a + da.normalized() * far, b2 = b + db.normalized() * far;
        uint32_t base = uint32_t(verts.size());
        verts.push_back({a.x, a.y, black, 0, 0});
        verts.push_back({b.x, b.y, black, 0, 0});
        verts.push_back({b2.x, b2.y, black, 0, 0});
        verts.push_back({a2.x, a2.y, black, 0, 0});
        for (uint32_t k : QUAD) idx.push_back(base + k);
        if (verts.size() > 16000) {
            device.push_triangles(nullptr, BlendMode::MIX, verts.data(), int(verts.size()), idx.data(),
                                  int(idx.size()));
            verts.clear();
            idx.clear();
        }
    }
    if (!idx.empty())
        device.push_triangles(nullptr, BlendMode::MIX, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
    device.set_target(light_map);
    const Color s(Math::clamp(l.shadow_color.r, 0.0f, 1.0f), Math::clamp(l.shadow_color.g, 0.0f, 1.0f),
                  Math::clamp(l.shadow_color.b, 0.0f, 1.0f), 1.0f);
    device.draw_target(scratch, BlendMode::ADD, box, Color(1 - s.r, 1 - s.g, 1 - s.b, 1), &box);
    if (s.r > 0.0f || s.g > 0.0f || s.b > 0.0f) push_light(device, tex, l, corners, s);
    device.flush();
    device.set_clip(nullptr);
}

namespace {

struct EdgeKey {
    int64_t ax, ay, bx, by;
    bool operator<(const EdgeKey& o) const {
        if (ax != o.ax) return ax < o.ax;
        if (ay != o.ay) return ay < o.ay;
        if (bx != o.bx) return bx < o.bx;
        return by < o.by;
    }
    bool operator==(const EdgeKey& o) const { return ax == o.ax && ay == o.ay && bx == o.bx && by == o.by; }
};

} // namespace

void CanvasRenderer::collect_occluder_edges(const CanvasDraw& canvas, uint32_t shadow_mask, const Rect2& light_rect,
                                            std::vector<Vector2>& out) {
    struct Edge {
        EdgeKey key; // undirected, quantised to 1/8 px in layer coordinates
        bool forward;
        Vector2 a, b;
    };
    thread_local std::vector<Edge> edges;
    for (const OccluderSource& src : canvas.occluders) {
        const TileMapLayer* layer = src.layer;
        Ref<TileSet> ts = layer->get_tile_set();
        if (!ts) continue;
        const int layers = ts->get_occlusion_layers_count();
        uint32_t used_layers = 0;
        for (int i = 0; i < layers && i < 32; ++i)
            if (ts->get_occlusion_layer_light_mask(i) & shadow_mask) used_layers |= 1u << i;
        if (!used_layers) continue;
        // The light's reach in the layer's cells, one cell of slack for polygons past their cell.
        Rect2 local = xform_rect(src.xform.affine_inverse(), light_rect);
        Vector2i c0 = layer->local_to_map(local.position) - Vector2i(1, 1);
        Vector2i c1 = layer->local_to_map(local.end()) + Vector2i(1, 1);
        if (int64_t(c1.x - c0.x + 1) * int64_t(c1.y - c0.y + 1) > 512 * 512) continue; // a light far too big
        edges.clear();
        for (int y = c0.y; y <= c1.y; ++y) {
            for (int x = c0.x; x <= c1.x; ++x) {
                const TileData* data = layer->get_cell_tile_data({x, y});
                if (!data) continue;
                const Vector2 centre = layer->map_to_local({x, y});
                for (int li = 0; li < layers && li < 32; ++li) {
                    if (!(used_layers & (1u << li))) continue;
                    const Polygon& poly = data->get_occluder(li);
                    if (poly.size() < 2) continue;
                    auto place = [&](Vector2 q) {
                        if (data->get_transpose()) q = {q.y, q.x};
                        if (data->get_flip_h()) q.x = -q.x;
                        if (data->get_flip_v()) q.y = -q.y;
                        return centre + q;
                    };
                    for (size_t k = 0; k < poly.size(); ++k) {
                        Vector2 a = place(poly[k]), b = place(poly[(k + 1) % poly.size()]);
                        EdgeKey ka{std::llround(a.x * 8.0f), std::llround(a.y * 8.0f), std::llround(b.x * 8.0f),
                                   std::llround(b.y * 8.0f)};
                        bool forward = true;
                        if (EdgeKey{ka.bx, ka.by, ka.ax, ka.ay} < ka) {
                            ka = EdgeKey{ka.bx, ka.by, ka.ax, ka.ay};
                            forward = false;
                        }
                        if (ka.ax == ka.bx && ka.ay == ka.by) continue;
                        edges.push_back({ka, forward, a, b});
                    }
                }
            }
        }
        // An edge that two neighbouring occluders share (once each way) lies inside their union.
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.key < b.key; });
        for (size_t i = 0; i < edges.size();) {
            size_t j = i;
            int balance = 0;
            while (j < edges.size() && edges[j].key == edges[i].key) {
                balance += edges[j].forward ? 1 : -1;
                ++j;
            }
            if (balance != 0 || j - i == 1) {
                out.push_back(src.xform.xform(edges[i].a));
                out.push_back(src.xform.xform(edges[i].b));
            }
            i = j;
        }
    }
}

// Glow: the scene at a quarter size, raised to the 4th power so that only bright parts stay, blurred
// by halving twice more and added back stretched; bloom adds the blurred scene itself.
void CanvasRenderer::_apply_glow(const GlowDraw& glow, SDL_Texture* scene, RenderDevice& device) {
    const Vector2i size = _base_size;
    const Rect2i full(0, 0, size.x, size.y);
    auto sz = [&](int div) { return Vector2i(std::max(1, size.x / div), std::max(1, size.y / div)); };
    auto whole = [](Vector2i s) { return Rect2i(0, 0, s.x, s.y); };
    device.set_clip(nullptr);
    SDL_Texture* half = device.get_target(SLOT_GLOW + 0, sz(2), true);
    SDL_Texture* quarter = device.get_target(SLOT_GLOW + 1, sz(4), true);
    SDL_Texture* sq = device.get_target(SLOT_GLOW + 2, sz(4), true);
    SDL_Texture* bright = device.get_target(SLOT_GLOW + 3, sz(4), true);
    SDL_Texture* b8 = device.get_target(SLOT_GLOW + 4, sz(8), true);
    SDL_Texture* b16 = device.get_target(SLOT_GLOW + 5, sz(16), true);
    if (!half || !quarter || !sq || !bright || !b8 || !b16) return;
    auto copy = [&](SDL_Texture* from, SDL_Texture* to, Vector2i to_size) {
        device.set_target(to);
        device.clear(Color(0, 0, 0, 1));
        device.draw_target(from, BlendMode::MIX, whole(to_size), Color(1, 1, 1, 1));
    };
    copy(scene, half, sz(2));
    copy(half, quarter, sz(4));
    auto blur_and_add = [&](SDL_Texture* src, float amount) {
        copy(src, b8, sz(8));
        copy(b8, b16, sz(16));
        device.set_target(_base);
        add_target(device, b8, full, amount * 0.5f);
        add_target(device, b16, full, amount * 0.5f);
    };
    if (glow.intensity > 0.0f) {
        device.set_target(sq);
        device.clear(Color(1, 1, 1, 1));
        device.draw_target(quarter, BlendMode::MUL, whole(sz(4)), Color(1, 1, 1, 1));
        device.draw_target(quarter, BlendMode::MUL, whole(sz(4)), Color(1, 1, 1, 1));
        device.set_target(bright);
        device.clear(Color(1, 1, 1, 1));
        device.draw_target(sq, BlendMode::MUL, whole(sz(4)), Color(1, 1, 1, 1));
        device.draw_target(sq, BlendMode::MUL, whole(sz(4)), Color(1, 1, 1, 1));
        blur_and_add(bright, glow.intensity);
    }
    if (glow.bloom > 0.0f) blur_and_add(quarter, glow.bloom);
    device.set_target(_base);
}

void CanvasRenderer::_draw_item(const DrawItem& item, const Transform2D& m, const Transform2D& canvas_to_pixels,
                                RenderDevice& device, double time) {
    const CanvasEffects* fx = item.effects;
    bool needs_over = false;
    if (!fx) {
        _draw_commands(item, m, device, Pass::BASE, Color(), {0, 0}, BlendMode::MIX, false, 0.0f, needs_over);
        if (needs_over)
            _draw_commands(item, m, device, Pass::OVER, Color(), {0, 0}, BlendMode::ADD, true, 0.0f, needs_over);
        return;
    }
    const float dissolve = fx->dissolve_amount;
    if (dissolve >= 1.0f) return;
    const float alpha = Math::clamp(item.modulate.a, 0.0f, 1.0f);
    static const Vector2 dirs[8] = {{1, 0},
                                    {-1, 0},
                                    {0, 1},
                                    {0, -1},
                                    {0.7071f, 0.7071f},
                                    {-0.7071f, 0.7071f},
                                    {0.7071f, -0.7071f},
                                    {-0.7071f, -0.7071f}};
    if (fx->silhouette) {
        Color s = fx->silhouette_color;
        if (fx->silhouette_flow_speed > 0.0f) {
            // The wave's phase follows where the item lies, so copies a pixel apart shimmer in turn.
            const Vector2 at = m.get_origin();
            const float phase = (at.x + at.y) * 0.35f;
            const float t = 0.5f + 0.5f * std::sin(float(time * Math::TAU) * fx->silhouette_flow_speed + phase);
            s = fx->silhouette_color.lerp(fx->silhouette_color_2, t);
        }
        s.a *= alpha;
        _draw_commands(item, m, device, Pass::FLAT, s, {0, 0}, BlendMode::MIX, false, dissolve, needs_over);
        return;
    }
    if (fx->glow_amount > 0.0f) {
        Color g = fx->glow_color;
        if (fx->glow_speed > 0.0f) {
            float t = 0.5f + 0.5f * std::sin(float(time * Math::TAU) * fx->glow_speed);
            g = fx->glow_color.lerp(fx->glow_color_2, t);
        }
        g.a *= Math::clamp(fx->glow_amount, 0.0f, 1.0f) * alpha * 0.5f;
        for (int ring = 1; ring <= 2; ++ring) {
            float w = fx->glow_width * float(ring) * 0.5f;
            for (const Vector2& d : dirs)
                _draw_commands(item, m, device, Pass::FLAT, g, canvas_to_pixels.basis_xform(d * w), BlendMode::ADD,
                               true, dissolve, needs_over);
        }
    }
    if (fx->outline_width > 0.0f) {
        Color o = fx->outline_color;
        o.a *= alpha;
        for (const Vector2& d : dirs)
            _draw_commands(item, m, device, Pass::FLAT, o, canvas_to_pixels.basis_xform(d * fx->outline_width),
                           BlendMode::MIX, false, dissolve, needs_over);
    }
    needs_over = false;
    _draw_commands(item, m, device, Pass::BASE, Color(), {0, 0}, fx->blend, fx->blend != BlendMode::MIX, dissolve,
                   needs_over);
    if (needs_over)
        _draw_commands(item, m, device, Pass::OVER, Color(), {0, 0}, BlendMode::ADD, true, dissolve, needs_over);
    if (fx->flash_amount > 0.0f) {
        Color f = fx->flash_color;
        f.a *= Math::clamp(fx->flash_amount, 0.0f, 1.0f) * alpha;
        _draw_commands(item, m, device, Pass::FLAT, f, {0, 0}, BlendMode::MIX, false, dissolve, needs_over);
    }
}

void CanvasRenderer::_draw_commands(const DrawItem& item, const Transform2D& m, RenderDevice& device, Pass pass,
                                    Color flat, Vector2 offset, BlendMode blend_override, bool override_blend,
                                    float dissolve, bool& needs_over) {
    const CanvasCommandBuffer& buf = *item.commands;
    const auto& verts = buf.vertices();
    const auto& idx = buf.indices();
    const Color mod = item.modulate;
    const CanvasEffects* fx = item.effects;
    thread_local std::vector<RenderDevice::Vertex> out;
    thread_local std::vector<uint32_t> out_idx;

    auto vertex_color = [&](Color c) -> Color {
        Color v = c * mod;
        switch (pass) {
        case Pass::BASE:
            if (v.r > 1.0f || v.g > 1.0f || v.b > 1.0f) needs_over = true;
            return clamp01(v);
        case Pass::OVER:
            return Color(std::max(0.0f, v.r - 1.0f), std::max(0.0f, v.g - 1.0f), std::max(0.0f, v.b - 1.0f),
                         Math::clamp(v.a, 0.0f, 1.0f));
        case Pass::FLAT:
        default:
            return Color(flat.r, flat.g, flat.b, Math::clamp(flat.a * c.a * (mod.a > 0 ? 1.0f : 0.0f), 0.0f, 1.0f));
        }
    };

    for (const CanvasCommand& cmd : buf.commands()) {
        BlendMode blend = override_blend ? blend_override : cmd.blend;
        if (cmd.kind == CanvasCommand::Kind::MESH) {
            if (cmd.index_count == 0) continue;
            // Collect the used vertex range.
            uint32_t lo = UINT32_MAX, hi = 0;
            for (uint32_t i = 0; i < cmd.index_count; ++i) {
                uint32_t v = idx[cmd.first_index + i];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            Ref<Texture2D> tex = cmd.texture;
            // A sparse sheet is drawn from the region this command samples (its effects made for that
            // region alone), its coordinates moved into the region.
            thread_local std::vector<Vector2> region_uv;
            const Rect2i region =
                tex && cmd.index_count < CULL_MIN_INDICES ? sampled_region(*tex, verts, lo, hi, region_uv) : Rect2i();
            const bool by_region = region.size.x > 0;
            bool region_sized = false; // `tex` holds the region alone
            if (tex && dissolve > 0.0f && fx) {
                Ref<Texture2D> d = by_region
                                       ? tex->get_dissolved(dissolve, fx->dissolve_noise_scale, fx->dissolve_edge_color,
                                                            fx->dissolve_edge_width, region)
                                       : tex->get_dissolved(dissolve, fx->dissolve_noise_scale, fx->dissolve_edge_color,
                                                            fx->dissolve_edge_width);
                if (d) tex = d;
                region_sized = d && by_region;
            }
            if (tex && pass == Pass::FLAT) {
                tex = by_region && !region_sized ? tex->get_silhouette(region) : tex->get_silhouette();
                region_sized = by_region;
            }
            SDL_Texture* sdl_tex = !tex                         ? nullptr
                                   : by_region && !region_sized ? device.get_texture_region(tex, region)
                                                                : device.get_texture(tex);
            if (tex && !sdl_tex) continue;
            out.clear();
            out_idx.clear();
            for (uint32_t v = lo; v <= hi; ++v) {
                const CanvasVertex& cv = verts[v];
                Vector2 p = m.xform(cv.position) + offset;
                Color c = vertex_color(cv.color);
                // The backend refuses a whole batch with a coordinate outside the texture; clamp instead.
                float u = cv.uv.x, w = cv.uv.y;
                if (sdl_tex && (u < 0.0f || u > 1.0f || w < 0.0f || w > 1.0f)) {
                    u = Math::clamp(u, 0.0f, 1.0f);
                    w = Math::clamp(w, 0.0f, 1.0f);
                }
                if (by_region) {
                    u = region_uv[v - lo].x;
                    w = region_uv[v - lo].y;
                }
                out.push_back({p.x, p.y, c, u, w});
            }
            if (pass == Pass::OVER && !needs_over) continue;
            if (cmd.index_count >= CULL_MIN_INDICES) {
                // Big meshes (tile chunks) pass on only the triangles that reach the clip, and the
                // vertices those use.
                const float x0 = float(_cull.position.x), y0 = float(_cull.position.y);
                const float x1 = float(_cull.end().x), y1 = float(_cull.end().y);
                thread_local std::vector<uint32_t> remap;
                thread_local std::vector<RenderDevice::Vertex> kept;
                remap.assign(out.size(), UINT32_MAX);
                kept.clear();
                for (uint32_t i = 0; i + 2 < cmd.index_count; i += 3) {
                    const uint32_t t[3] = {idx[cmd.first_index + i] - lo, idx[cmd.first_index + i + 1] - lo,
                                           idx[cmd.first_index + i + 2] - lo};
                    const RenderDevice::Vertex &a = out[t[0]], &b = out[t[1]], &c = out[t[2]];
                    if ((a.x < x0 && b.x < x0 && c.x < x0) || (a.x > x1 && b.x > x1 && c.x > x1) ||
                        (a.y < y0 && b.y < y0 && c.y < y0) || (a.y > y1 && b.y > y1 && c.y > y1))
                        continue;
                    for (uint32_t v : t) {
                        if (remap[v] == UINT32_MAX) {
                            remap[v] = uint32_t(kept.size());
                            kept.push_back(out[v]);
                        }
                        out_idx.push_back(remap[v]);
                    }
                }
                if (!out_idx.empty())
                    device.push_triangles(sdl_tex, blend, kept.data(), int(kept.size()), out_idx.data(),
                                          int(out_idx.size()));
                continue;
            }
            for (uint32_t i = 0; i < cmd.index_count; ++i) out_idx.push_back(idx[cmd.first_index + i] - lo);
            device.push_triangles(sdl_tex, blend, out.data(), int(out.size()), out_idx.data(), int(out_idx.size()));
            continue;
        }
        // Text.
        const CanvasTextRun& run = buf.text_runs()[cmd.text_run];
        if (!run.font) continue;
        int pixel_size = 0, outline_px = 0;
        float k = 1.0f;
        if (!text_pixel_size(run, m, pixel_size, outline_px, k)) continue;
        const Vector2 bx = m.basis_xform(run.basis_x), by = m.basis_xform(run.basis_y);
        bool axis_aligned = std::fabs(bx.y) < 1e-4f && std::fabs(by.x) < 1e-4f && bx.x > 0 && by.y > 0;
        Color c = vertex_color(run.color);
        if (pass == Pass::OVER && !needs_over) continue;
        for (uint32_t gi = 0; gi < run.glyph_count; ++gi) {
            const CanvasGlyph& g = buf.glyphs()[run.first_glyph + gi];
            const RenderDevice::Glyph& gl = device.get_glyph(*run.font, pixel_size, outline_px, g.cp);
            if (gl.empty) continue;
            Vector2 origin = m.xform(g.pos) + offset;
            Vector2 ux = bx / k, uy = by / k; // one glyph pixel along each axis, in output pixels
            Vector2 p0 = origin + ux * float(gl.offset_x) + uy * float(gl.offset_y);
            if (axis_aligned) p0 = p0.round();
            Vector2 px = ux * float(gl.width), py = uy * float(gl.height);
            RenderDevice::Vertex v[4] = {{p0.x, p0.y, c, gl.u0, gl.v0},
                                         {p0.x + px.x, p0.y + px.y, c, gl.u1, gl.v0},
                                         {p0.x + px.x + py.x, p0.y + px.y + py.y, c, gl.u1, gl.v1},
                                         {p0.x + py.x, p0.y + py.y, c, gl.u0, gl.v1}};
            static const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
            device.push_triangles(gl.atlas, blend, v, 4, quad, 6);
        }
    }
}
