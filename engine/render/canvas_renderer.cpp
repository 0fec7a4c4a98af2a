#include "engine/render/canvas_renderer.hpp"

#include "engine/render/font.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/light_2d.hpp"

#include <algorithm>
#include <cmath>

size_t DrawList::item_count() const {
    size_t n = 0;
    for (const CanvasDraw& c : canvases) n += c.items.size();
    return n;
}

std::vector<const CanvasItem*> DrawList::items_in_order() const {
    std::vector<const CanvasItem*> out;
    for (const CanvasDraw& c : canvases)
        for (const DrawItem& d : c.items)
            if (out.empty() || out.back() != d.item) out.push_back(d.item);
    return out;
}

namespace {

Rect2 xform_rect(const Transform2D& t, const Rect2& r) {
    Rect2 out(t.xform(r.position), {0, 0});
    out = out.expand(t.xform(Vector2(r.end().x, r.position.y)));
    out = out.expand(t.xform(Vector2(r.position.x, r.end().y)));
    out = out.expand(t.xform(r.end()));
    return out;
}

Color clamp01(Color c) {
    return {Math::clamp(c.r, 0.0f, 1.0f), Math::clamp(c.g, 0.0f, 1.0f), Math::clamp(c.b, 0.0f, 1.0f),
            Math::clamp(c.a, 0.0f, 1.0f)};
}

} // namespace

int CanvasRenderer::_new_canvas(DrawList& out, int layer, const Transform2D& transform) {
    CanvasDraw c;
    c.layer = layer;
    c.tree_order = uint32_t(out.canvases.size());
    c.transform = transform;
    out.canvases.push_back(std::move(c));
    return int(out.canvases.size()) - 1;
}

void CanvasRenderer::build(Node* root, DrawList& out) {
    out.clear();
    _order = 0;
    Viewport& vp = Viewport::main();
    if (Camera2D* cam = vp.get_camera()) vp.set_canvas_transform(cam->get_camera_canvas_transform());
    _world_canvas = _new_canvas(out, 0, vp.get_canvas_transform());
    if (root) _visit(root, Ctx{_world_canvas, Transform2D(), Color(1, 1, 1, 1), 0, -1}, out);
    for (CanvasDraw& c : out.canvases) {
        std::sort(c.items.begin(), c.items.end(), [](const DrawItem& a, const DrawItem& b) {
            return a.z != b.z ? a.z < b.z : a.order < b.order;
        });
    }
    std::stable_sort(out.canvases.begin(), out.canvases.end(), [](const CanvasDraw& a, const CanvasDraw& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.tree_order < b.tree_order;
    });
}

void CanvasRenderer::_visit(Node* node, const Ctx& ctx, DrawList& out) {
    if (auto* ci = dynamic_cast<CanvasItem*>(node)) {
        _visit_item(ci, ctx, out);
        return;
    }
    if (auto* layer = dynamic_cast<CanvasLayer*>(node)) {
        if (!layer->is_visible()) return;
        int c = _new_canvas(out, layer->get_layer(), layer->get_final_transform());
        Ctx inner{c, Transform2D(), Color(1, 1, 1, 1), 0, -1};
        for (int i = 0, n = node->get_child_count(); i < n; ++i) _visit(node->get_child(i), inner, out);
        return;
    }
    for (int i = 0, n = node->get_child_count(); i < n; ++i) _visit(node->get_child(i), ctx, out);
}

void CanvasRenderer::_visit_item(CanvasItem* item, const Ctx& ctx, DrawList& out) {
    if (!item->is_visible()) return;
    Ctx me = ctx;
    me.xform = item->is_top_level() ? item->get_transform() : ctx.xform * item->get_transform();
    me.modulate = ctx.modulate * item->get_modulate();
    me.z = Math::clamp(item->is_z_relative() ? ctx.z + item->get_z_index() : item->get_z_index(), -4096, 4096);
    if (item->is_redraw_pending()) item->update_draw_commands();

    CanvasDraw& canvas = out.canvases[size_t(me.canvas)];
    switch (item->get_draw_role()) {
    case CanvasItem::DrawRole::LIGHT: {
        auto* light = static_cast<PointLight2D*>(item);
        if (light->is_enabled() && light->get_energy() > 0.0f) {
            LightDraw l;
            l.xform = me.xform;
            l.color = light->get_color() * me.modulate;
            l.energy = light->get_energy();
            l.texture = light->get_texture() ? light->get_texture() : PointLight2D::get_default_texture();
            l.texture_scale = light->get_texture_scale();
            canvas.lights.push_back(std::move(l));
        }
        break;
    }
    case CanvasItem::DrawRole::CANVAS_MODULATE:
        canvas.tinted = true;
        canvas.tint = static_cast<CanvasModulate*>(item)->get_color();
        break;
    default: break;
    }

    Rect2 local_clip;
    if (item->_get_clip_rect(local_clip)) {
        Rect2 r = xform_rect(me.xform, local_clip);
        if (ctx.clip >= 0) r = r.intersection(canvas.clips[size_t(ctx.clip)]);
        canvas.clips.push_back(r);
        me.clip = int(canvas.clips.size()) - 1;
    }

    const int n = item->get_child_count();
    // Children in drawing order: y-sorted ones by their y in the canvas, ties in tree order.
    std::vector<Node*> kids;
    kids.reserve(size_t(n));
    for (int i = 0; i < n; ++i) kids.push_back(item->get_child(i));
    if (item->is_y_sort_enabled() && n > 1) {
        std::vector<std::pair<float, Node*>> keyed;
        keyed.reserve(kids.size());
        for (Node* k : kids) {
            float y = 0.0f;
            if (auto* kc = dynamic_cast<CanvasItem*>(k))
                y = (kc->is_top_level() ? kc->get_transform() : me.xform * kc->get_transform()).origin.y;
            else
                y = me.xform.origin.y;
            keyed.emplace_back(y, k);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < kids.size(); ++i) kids[i] = keyed[i].second;
    }

    auto emit_self = [&]() {
        CanvasDraw& cv = out.canvases[size_t(me.canvas)];
        DrawItem d;
        d.item = item;
        d.effects = item->get_effects();
        d.xform = me.xform;
        d.modulate = me.modulate * item->get_self_modulate();
        d.z = me.z;
        d.clip = me.clip;
        if (item->is_view_dependent()) {
            Rect2 view = Viewport::main().get_visible_rect();
            Rect2 local = xform_rect((cv.transform * me.xform).affine_inverse(), view);
            std::vector<const CanvasCommandBuffer*> bufs;
            item->_collect_view_commands(local, bufs);
            for (const CanvasCommandBuffer* b : bufs) {
                if (!b || b->empty()) continue;
                d.commands = b;
                d.order = _order++;
                cv.items.push_back(d);
            }
        }
        const CanvasCommandBuffer& own = item->get_draw_commands();
        if (!own.empty()) {
            d.commands = &own;
            d.order = _order++;
            cv.items.push_back(d);
        }
    };

    bool any_behind = false;
    for (Node* k : kids) {
        auto* kc = dynamic_cast<CanvasItem*>(k);
        if (kc && kc->is_show_behind_parent()) {
            any_behind = true;
            _visit(k, me, out);
        }
    }
    emit_self();
    for (Node* k : kids) {
        if (any_behind) {
            auto* kc = dynamic_cast<CanvasItem*>(k);
            if (kc && kc->is_show_behind_parent()) continue;
        }
        _visit(k, me, out);
    }
}

// ---------------------------------------------------------------------------------------------------
// Drawing

void CanvasRenderer::render(const DrawList& list, RenderDevice& device, double time) {
    Viewport& vp = Viewport::main();
    Vector2i out_size = device.get_output_size();
    vp.set_window_size(out_size);
    const Transform2D stretch = vp.get_stretch_transform();
    device.set_target(nullptr);
    device.set_clip(nullptr);
    device.clear(Color(0, 0, 0, 1));
    Rect2 view = vp.get_view_rect_in_window();
    Rect2i view_px(int(std::lround(view.position.x)), int(std::lround(view.position.y)), int(std::lround(view.size.x)),
                   int(std::lround(view.size.y)));
    {
        // The view's own background (bars outside it stay black).
        Color bg = vp.get_clear_color();
        RenderDevice::Vertex v[4] = {
            {float(view_px.position.x), float(view_px.position.y), bg, 0, 0},
            {float(view_px.end().x), float(view_px.position.y), bg, 0, 0},
            {float(view_px.end().x), float(view_px.end().y), bg, 0, 0},
            {float(view_px.position.x), float(view_px.end().y), bg, 0, 0},
        };
        const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        device.push_triangles(nullptr, BlendMode::MIX, v, 4, idx, 6);
    }
    for (const CanvasDraw& canvas : list.canvases) {
        const Transform2D canvas_to_pixels = stretch * canvas.transform;
        const bool lit = canvas.tinted || !canvas.lights.empty();
        for (int pass = 0; pass < (lit ? 2 : 1); ++pass) {
            for (const DrawItem& item : canvas.items) {
                bool unshaded = item.effects && item.effects->unshaded;
                if (lit && unshaded != (pass == 1)) continue;
                if (item.clip >= 0) {
                    Rect2 r = xform_rect(canvas_to_pixels, canvas.clips[size_t(item.clip)]);
                    Rect2i ri(int(std::floor(r.position.x)), int(std::floor(r.position.y)), 0, 0);
                    ri.size = {int(std::ceil(r.end().x)) - ri.position.x, int(std::ceil(r.end().y)) - ri.position.y};
                    device.set_clip(&ri);
                } else {
                    device.set_clip(&view_px);
                }
                _draw_item(item, canvas_to_pixels * item.xform, canvas_to_pixels, device, time);
            }
            if (lit && pass == 0) {
                device.set_clip(nullptr);
                _draw_lights(canvas, canvas_to_pixels, device);
            }
        }
    }
    device.set_clip(nullptr);
    device.flush();
    device.collect_garbage();
}

void CanvasRenderer::_draw_lights(const CanvasDraw& canvas, const Transform2D& canvas_to_pixels, RenderDevice& device) {
    Vector2i size = device.get_output_size();
    SDL_Texture* target = device.get_target(0, size);
    if (!target) return;
    device.set_target(target);
    device.clear(canvas.tinted ? canvas.tint : Color(1, 1, 1, 1));
    for (const LightDraw& l : canvas.lights) {
        SDL_Texture* tex = device.get_texture(l.texture);
        if (!tex) continue;
        Vector2 half = l.texture->get_size() * (l.texture_scale * 0.5f);
        Transform2D m = canvas_to_pixels * l.xform;
        Vector2 corners[4] = {m.xform(Vector2(-half.x, -half.y)), m.xform(Vector2(half.x, -half.y)),
                              m.xform(Vector2(half.x, half.y)), m.xform(Vector2(-half.x, half.y))};
        float energy = l.energy;
        for (int rep = 0; rep < 4 && energy > 0.0f; ++rep) {
            float e = std::min(1.0f, energy);
            energy -= 1.0f;
            Color c(l.color.r * e, l.color.g * e, l.color.b * e, l.color.a);
            RenderDevice::Vertex v[4] = {{corners[0].x, corners[0].y, c, 0, 0},
                                         {corners[1].x, corners[1].y, c, 1, 0},
                                         {corners[2].x, corners[2].y, c, 1, 1},
                                         {corners[3].x, corners[3].y, c, 0, 1}};
            const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
            device.push_triangles(tex, BlendMode::ADD, v, 4, idx, 6);
        }
    }
    device.set_target(nullptr);
    device.draw_target(target, BlendMode::MUL, Rect2i(0, 0, size.x, size.y));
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
    static const Vector2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7071f, 0.7071f}, {-0.7071f, 0.7071f},
                                    {0.7071f, -0.7071f}, {-0.7071f, -0.7071f}};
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
                _draw_commands(item, m, device, Pass::FLAT, g, canvas_to_pixels.basis_xform(d * w), BlendMode::ADD, true,
                               dissolve, needs_over);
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
        default: return Color(flat.r, flat.g, flat.b, Math::clamp(flat.a * c.a * (mod.a > 0 ? 1.0f : 0.0f), 0.0f, 1.0f));
        }
    };

    for (const CanvasCommand& cmd : buf.commands()) {
        BlendMode blend = override_blend ? blend_override : cmd.blend;
        if (cmd.kind == CanvasCommand::Kind::MESH) {
            if (cmd.index_count == 0) continue;
            Ref<Texture2D> tex = cmd.texture;
            if (tex && dissolve > 0.0f && fx) {
                Ref<Texture2D> d = tex->get_dissolved(dissolve, fx->dissolve_noise_scale, fx->dissolve_edge_color,
                                                      fx->dissolve_edge_width);
                if (d) tex = d;
            }
            if (tex && pass == Pass::FLAT) tex = tex->get_silhouette();
            SDL_Texture* sdl_tex = tex ? device.get_texture(tex) : nullptr;
            if (tex && !sdl_tex) continue;
            // Collect the used vertex range.
            uint32_t lo = UINT32_MAX, hi = 0;
            for (uint32_t i = 0; i < cmd.index_count; ++i) {
                uint32_t v = idx[cmd.first_index + i];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            out.clear();
            out_idx.clear();
            for (uint32_t v = lo; v <= hi; ++v) {
                const CanvasVertex& cv = verts[v];
                Vector2 p = m.xform(cv.position) + offset;
                Color c = vertex_color(cv.color);
                out.push_back({p.x, p.y, c, cv.uv.x, cv.uv.y});
            }
            for (uint32_t i = 0; i < cmd.index_count; ++i) out_idx.push_back(idx[cmd.first_index + i] - lo);
            if (pass == Pass::OVER && !needs_over) continue;
            device.push_triangles(sdl_tex, blend, out.data(), int(out.size()), out_idx.data(), int(out_idx.size()));
            continue;
        }
        // Text.
        const CanvasTextRun& run = buf.text_runs()[cmd.text_run];
        if (!run.font) continue;
        Vector2 bx = m.basis_xform(run.basis_x), by = m.basis_xform(run.basis_y);
        float s = std::sqrt(std::fabs(bx.cross(by)));
        if (s <= 1e-4f) continue;
        int pixel_size = Math::clamp(int(std::lround(float(run.size) * s)), 1, 400);
        float k = float(pixel_size) / float(run.size); // glyph pixels per text unit
        int outline_px = run.outline > 0 ? std::max(1, int(std::lround(float(run.outline) * k))) : 0;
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
