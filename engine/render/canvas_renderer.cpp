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
#include "engine/scene/child_view_list.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

using canvas_detail::xform_bounds;
using canvas_detail::xform_rect;

namespace {
// An item's placement in its parent. Most items are 2D nodes, whose cached matrix is read in place
// rather than through the virtual call.
inline Transform2D placement(const CanvasItem* item) {
    return item->is_kind(Node::KIND_NODE_2D) ? static_cast<const Node2D*>(item)->Node2D::get_transform()
                                             : item->get_transform();
}
} // namespace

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

int CanvasRenderer::_new_canvas(DrawList& out, int layer, const Transform2D& transform) {
    // Canvases of the last frame are reused with their storage, so a steady frame allocates nothing.
    const size_t index = _canvas_count++;
    if (index == out.canvases.size()) out.canvases.emplace_back();
    CanvasDraw& c = out.canvases[index];
    c.layer = layer;
    c.tree_order = uint32_t(index);
    c.transform = transform;
    c.tinted = false;
    c.unseen_lights = false;
    c.tint = Color(1, 1, 1, 1);
    c.lights.clear();
    c.occluders.clear();
    c.items.clear();
    c.clips.clear();
    return int(index);
}

void CanvasRenderer::build(Node* root, DrawList& out) {
    Viewport& vp = Viewport::main();
    if (Camera2D* cam = vp.get_camera())
        vp.set_canvas_transform(cam->get_camera_canvas_transform());
    else
        vp._set_camera(nullptr); // a camera freed while current leaves no listener behind
    _build(root, out, vp.get_canvas_transform(), vp.get_visible_rect(), true);
}

void CanvasRenderer::build_view(Node* root, Vector2i size, DrawList& out) {
    _build(root, out, Transform2D(), Rect2({0, 0}, size.to_vector2()), false);
}

void CanvasRenderer::_build(Node* root, DrawList& out, const Transform2D& world_transform, const Rect2& view_rect,
                            bool visit_root) {
    out.glow = GlowDraw();
    _canvas_count = 0;
    _order = 0;
    _world_transform = world_transform;
    _view_rect = view_rect;
    // Outlines, glows and text boxes reach a little past the bounds their meshes give.
    _cull_rect = view_rect.grow(CULL_MARGIN);
    _subviews.clear();
    _world_canvas = _new_canvas(out, 0, world_transform);
    const Ctx top{_world_canvas, Transform2D(), Color(1, 1, 1, 1), 0, -1};
    if (root && visit_root)
        _visit(root, top, out);
    else if (root)
        for (int i = 0, n = root->get_child_count(); i < n; ++i) _visit(root->get_child(i), top, out);
    out.canvases.resize(_canvas_count);
    for (CanvasDraw& c : out.canvases) _sort_by_z(c.items);
    auto canvas_before = [](const CanvasDraw& a, const CanvasDraw& b) {
        return a.layer != b.layer ? a.layer < b.layer : a.tree_order < b.tree_order;
    };
    if (!std::is_sorted(out.canvases.begin(), out.canvases.end(), canvas_before))
        std::sort(out.canvases.begin(), out.canvases.end(), canvas_before);
    // Offscreen views draw their own pictures now, so the frame shows them as they are this frame.
    if (!_subviews.empty()) {
        std::vector<SubViewport*> views;
        views.swap(_subviews);
        const double time = double(Time::get_ticks_usec()) / 1e6;
        for (SubViewport* v : views) v->_frame_update(time);
    }
}

void CanvasRenderer::_sort_by_z(std::vector<DrawItem>& items) {
    // Items arrive in tree order: only z indices can put them out of it, and a frame holds a handful
    // of them. Those are counted and the items dealt out by z in arrival order (a stable sort in one
    // pass); a list with many z indices falls back to a sort on (z, order), the same order.
    if (items.empty()) return;
    int zs[MAX_COUNTED_Z];
    uint32_t counts[MAX_COUNTED_Z];
    int distinct = 0;
    bool sorted = true;
    int last_z = items.front().z;
    for (const DrawItem& d : items) {
        if (d.z < last_z) sorted = false;
        last_z = d.z;
        int k = 0;
        while (k < distinct && zs[k] != d.z) ++k;
        if (k == distinct) {
            if (distinct == MAX_COUNTED_Z) {
                distinct = -1;
                break;
            }
            zs[distinct] = d.z;
            counts[distinct] = 0;
            ++distinct;
        }
        ++counts[k];
    }
    if (distinct > 0 && sorted) return;
    if (distinct < 0) {
        std::sort(items.begin(), items.end(),
                  [](const DrawItem& a, const DrawItem& b) { return a.z != b.z ? a.z < b.z : a.order < b.order; });
        return;
    }
    // Where each z index starts in the sorted list: the distinct values in ascending order.
    int rank[MAX_COUNTED_Z];
    for (int k = 0; k < distinct; ++k) rank[k] = k;
    std::sort(rank, rank + distinct, [&zs](int a, int b) { return zs[a] < zs[b]; });
    uint32_t start[MAX_COUNTED_Z];
    uint32_t at = 0;
    for (int r = 0; r < distinct; ++r) {
        start[rank[r]] = at;
        at += counts[rank[r]];
    }
    _sorted_items.resize(items.size());
    for (const DrawItem& d : items) {
        int k = 0;
        while (zs[k] != d.z) ++k;
        _sorted_items[start[k]++] = d;
    }
    // The lists trade storage: both keep what they grew to, so a steady frame allocates nothing.
    items.swap(_sorted_items);
}

void CanvasRenderer::_visit(Node* node, const Ctx& ctx, DrawList& out) {
    if (node->is_kind(Node::KIND_CANVAS_ITEM)) {
        _visit_item(static_cast<CanvasItem*>(node), ctx, out);
        return;
    }
    if (node->is_kind(Node::KIND_CANVAS_LAYER)) {
        auto* layer = static_cast<CanvasLayer*>(node);
        if (!layer->is_visible()) return;
        auto* parallax =
            layer->is_kind(Node::KIND_PARALLAX_BACKGROUND) ? static_cast<ParallaxBackground*>(layer) : nullptr;
        if (parallax) parallax->update_scroll(_world_transform);
        int c = _new_canvas(out, layer->get_layer(), layer->get_final_transform());
        Ctx inner{c, Transform2D(), Color(1, 1, 1, 1), 0, -1};
        for (int i = 0, n = node->get_child_count(); i < n; ++i) {
            Node* child = node->get_child(i);
            auto* pl =
                parallax && child->is_kind(Node::KIND_PARALLAX_LAYER) ? static_cast<ParallaxLayer*>(child) : nullptr;
            if (pl && (pl->get_mirroring().x > 0.0f || pl->get_mirroring().y > 0.0f)) {
                // A mirrored layer is drawn again one period apart until the view is covered.
                Transform2D inv = out.canvases[size_t(c)].transform.affine_inverse();
                Vector2 view_in_layer = inv.basis_xform(_view_rect.size);
                view_in_layer = {std::fabs(view_in_layer.x), std::fabs(view_in_layer.y)};
                for (Vector2 off : pl->get_repeat_offsets(view_in_layer)) {
                    Ctx copy = inner;
                    copy.xform = Transform2D(Vector2(1, 0), Vector2(0, 1), off);
                    _visit(child, copy, out);
                }
                continue;
            }
            _visit(child, inner, out);
        }
        return;
    }
    if (node->is_kind(Node::KIND_SUB_VIEWPORT)) {
        // Its children draw only into its own picture.
        _subviews.push_back(static_cast<SubViewport*>(node));
        return;
    }
    if (!out.glow.enabled && node->is_kind(Node::KIND_WORLD_ENVIRONMENT)) {
        {
            auto* env = static_cast<WorldEnvironment*>(node);
            if (Ref<Environment> e = env->get_environment(); e && e->is_glow_enabled()) {
                out.glow.enabled = true;
                out.glow.intensity = e->get_glow_intensity();
                out.glow.bloom = e->get_glow_bloom();
            }
        }
    }
    for (int i = 0, n = node->get_child_count(); i < n; ++i) _visit(node->get_child(i), ctx, out);
}

// Nodes other than canvas items whose visit does something even with no children: a layer opens a canvas,
// an offscreen view draws its picture, an environment sets the glow.
static constexpr uint16_t ACTS_WITHOUT_CHILDREN =
    uint16_t(Node::KIND_CANVAS_LAYER | Node::KIND_SUB_VIEWPORT | Node::KIND_WORLD_ENVIRONMENT);

void CanvasRenderer::_visit_item(CanvasItem* item, const Ctx& ctx, DrawList& out) {
    // Hidden, or a clean subtree that draws nothing at all (a hit box, a marker, a sound): nothing of it
    // reaches the list, so neither its placement nor its tint is worked out.
    const bool clean = _culling && item->_cullable && !item->_draw_bounds_dirty && !item->is_redraw_pending();
    if (!item->is_visible() || (clean && !item->_draws_anything)) {
        _note_view_entry(item);
        return;
    }
    Ctx me = ctx;
    const Transform2D local = placement(item);
    me.xform = item->is_top_level() ? local : ctx.xform * local;
    me.modulate = ctx.modulate * item->get_modulate();
    me.z = Math::clamp(item->is_z_relative() ? ctx.z + item->get_z_index() : item->get_z_index(), -4096, 4096);
    CanvasDraw& canvas = out.canvases[size_t(me.canvas)];
    // A subtree that changed nothing since its bounds were taken, and whose bounds lie wholly outside
    // the view (and its margin), draws nothing this frame: it is not walked at all.
    if (clean) {
        const Rect2 seen = xform_bounds(canvas.transform * me.xform, item->_draw_bounds);
        const Vector2 end = seen.end(), cull_end = _cull_rect.end();
        if (end.x < _cull_rect.position.x || end.y < _cull_rect.position.y || seen.position.x > cull_end.x ||
            seen.position.y > cull_end.y) {
            if (item->_holds_light) canvas.unseen_lights = true;
            _note_view_entry(item);
            return;
        }
    }
    if (item->is_redraw_pending()) {
        if (item->_draw_bounds_dirty) {
            item->update_draw_commands();
        } else {
            // A redraw in place (bounds kept, nothing above marked): should the fresh commands cover
            // other ground after all, the bounds are marked now, and this walk takes them afresh on its
            // way back up.
            const CanvasCommandBuffer& own = item->get_draw_commands();
            const bool had = !own.empty();
            const Rect2 was = had ? own.get_bounds() : Rect2();
            item->update_draw_commands();
            const bool has = !own.empty();
            if (has != had || (has && !(own.get_bounds() == was))) item->_mark_draw_bounds_dirty();
        }
    }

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
            l.shadow = light->is_shadow_enabled();
            l.shadow_color = light->get_shadow_color();
            l.shadow_mask = light->get_shadow_item_cull_mask();
            canvas.lights.push_back(std::move(l));
        }
        break;
    }
    case CanvasItem::DrawRole::CANVAS_MODULATE:
        canvas.tinted = true;
        canvas.tint = static_cast<CanvasModulate*>(item)->get_color();
        break;
    default:
        if (item->is_view_dependent()) {
            auto* tiles = item->is_kind(Node::KIND_TILE_MAP_LAYER) ? static_cast<TileMapLayer*>(item) : nullptr;
            if (tiles && tiles->is_enabled() && tiles->get_tile_set() &&
                tiles->get_tile_set()->get_occlusion_layers_count() > 0)
                canvas.occluders.push_back({tiles, me.xform});
        }
        break;
    }

    Rect2 local_clip;
    // Only controls clip their children.
    if (item->is_kind(Node::KIND_CONTROL) && item->_get_clip_rect(local_clip)) {
        Rect2 r = xform_rect(me.xform, local_clip);
        if (ctx.clip >= 0) r = r.intersection(canvas.clips[size_t(ctx.clip)]);
        canvas.clips.push_back(r);
        me.clip = int(canvas.clips.size()) - 1;
    }

    const int n = item->get_child_count();
    // Children in drawing order: y-sorted ones by their y in the canvas, ties in tree order. The
    // order lives on one stack shared by every level of the walk (indices, never references).
    const size_t base = _kids.size();
    // Whether a child shows behind this item; the y-sort learns it while it reads its keys.
    bool any_behind = false;
    bool behind_known = false;
    if (_culling && (item->_child_views || n >= ChildViewList::MIN_CHILDREN)) {
        // Many children: those outside the view are passed over by their kept bounds, untouched.
        any_behind = _collect_children_in_view(item, canvas.transform * me.xform, me.xform, canvas);
        behind_known = true;
    } else if (item->is_y_sort_enabled() && n > 1) {
        _keys.resize(size_t(n));
        // The children are read once into the shared stack (past the run they will take) and each
        // touched once for its key and its flags: a crowd of hundreds is a walk of cold nodes.
        _kids.resize(base + 2 * size_t(n));
        Node** const unsorted = _kids.data() + base + size_t(n);
        for (int i = 0; i < n; ++i) {
            Node* k = item->get_child(i);
            unsorted[i] = k;
            float y = 0.0f;
            if (const CanvasItem* kc = as_canvas_item(k)) {
                any_behind |= kc->is_show_behind_parent();
                const Vector2 origin = placement(kc).origin;
                y = kc->is_top_level() ? origin.y : me.xform.xform(origin).y;
            } else {
                y = me.xform.origin.y;
            }
            _keys[size_t(i)] = y;
        }
        behind_known = true;
        // Last frame's order, mended by insertion: a frame where little moved costs one pass.
        std::vector<uint32_t>& order = item->_y_sort_order;
        if (order.size() != size_t(n)) {
            order.resize(size_t(n));
            for (int i = 0; i < n; ++i) order[size_t(i)] = uint32_t(i);
        }
        const float* keys = _keys.data();
        auto before = [keys](uint32_t a, uint32_t b) { return keys[a] < keys[b] || (keys[a] == keys[b] && a < b); };
        for (size_t i = 1; i < order.size(); ++i) {
            const uint32_t v = order[i];
            size_t j = i;
            if (!before(v, order[j - 1])) continue;
            if (i > 64 && before(v, order[i - 64])) {
                // Far out of place (a new child, a jump): sort the whole list instead.
                std::sort(order.begin(), order.end(), before);
                break;
            }
            while (j > 0 && before(v, order[j - 1])) {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = v;
        }
        Node** const sorted = _kids.data() + base;
        for (size_t i = 0; i < order.size(); ++i) sorted[i] = unsorted[order[i]];
        _kids.resize(base + size_t(n));
    } else if (_culling && !item->_child_views) {
        // Children whose visit would end at once (hidden, or clean and drawing nothing) are left out here;
        // with no list of children above them there is nothing of theirs to note either.
        for (int i = 0; i < n; ++i) {
            Node* k = item->get_child(i);
            if (const CanvasItem* kc = as_canvas_item(k)) {
                if (!kc->is_visible() ||
                    (kc->_cullable && !kc->_draws_anything && !kc->_draw_bounds_dirty && !kc->is_redraw_pending()))
                    continue;
                any_behind |= kc->is_show_behind_parent();
            } else if (k->get_child_count() == 0 && !k->is_kind(ACTS_WITHOUT_CHILDREN)) {
                continue; // a plain node with nothing below it (a timer, a health record) adds nothing
            }
            _kids.push_back(k);
        }
        behind_known = true;
    } else {
        for (int i = 0; i < n; ++i) _kids.push_back(item->get_child(i));
    }
    const size_t end = _kids.size();

    auto emit_self = [&]() {
        const CanvasCommandBuffer& own = item->get_draw_commands();
        if (own.empty() && !item->is_view_dependent()) return;
        CanvasDraw& cv = out.canvases[size_t(me.canvas)];
        DrawItem d;
        d.item = item;
        d.effects = item->get_effects();
        d.xform = me.xform;
        d.modulate = me.modulate * item->get_self_modulate();
        d.z = me.z;
        d.clip = me.clip;
        if (item->is_view_dependent()) {
            Rect2 local = xform_rect((cv.transform * me.xform).affine_inverse(), _view_rect);
            std::vector<const CanvasCommandBuffer*>& bufs = _view_buffers;
            bufs.clear();
            item->_collect_view_commands(local, bufs);
            for (const CanvasCommandBuffer* b : bufs) {
                if (!b || b->empty()) continue;
                d.commands = b;
                d.order = _order++;
                cv.items.push_back(d);
            }
        }
        if (!own.empty()) {
            d.commands = &own;
            d.order = _order++;
            cv.items.push_back(d);
        }
    };

    if (!behind_known)
        for (size_t i = base; i < end && !any_behind; ++i) {
            const CanvasItem* kc = as_canvas_item(_kids[i]);
            any_behind = kc && kc->is_show_behind_parent();
        }
    if (any_behind)
        for (size_t i = base; i < end; ++i) {
            Node* k = _kids[i];
            const CanvasItem* kc = as_canvas_item(k);
            if (kc && kc->is_show_behind_parent()) _visit(k, me, out);
        }
    // Canvas items are most children: they go straight to their own visit.
    emit_self();
    for (size_t i = base; i < end; ++i) {
        Node* k = _kids[i];
        if (any_behind) {
            const CanvasItem* kc = as_canvas_item(k);
            if (kc && kc->is_show_behind_parent()) continue;
        }
        if (k->is_kind(Node::KIND_CANVAS_ITEM))
            _visit_item(static_cast<CanvasItem*>(k), me, out);
        else
            _visit(k, me, out);
    }
    _kids.resize(base);
    if (item->_draw_bounds_dirty) _update_draw_bounds(item);
    _note_view_entry(item);
}

bool CanvasRenderer::_collect_children_in_view(CanvasItem* item, const Transform2D& to_view, const Transform2D& xform,
                                               CanvasDraw& canvas) {
    ChildViewList& list = item->_make_child_views();
    std::vector<ChildViewList::Entry>& entries = list.entries;
    // A kept bound is tested as the child's own visit would test it, a pixel wider for rounding: in the
    // parent's coordinates when the parent is neither turned nor skewed on screen (the view mapped back
    // is then exact), else each bound is mapped onto the view.
    const Rect2 reach = _cull_rect.grow(1.0f);
    const float det = to_view.determinant();
    const bool upright = to_view.x.y == 0.0f && to_view.y.x == 0.0f && det != 0.0f && std::isfinite(det);
    const Rect2 area = upright ? xform_rect(to_view.affine_inverse(), reach) : reach;
    const Vector2 lo = area.position, hi = area.end();
    _slots.clear();
    bool unseen_lights = false;
    const uint32_t count = uint32_t(entries.size());
    if (upright) {
        for (uint32_t i = 0; i < count; ++i) {
            const ChildViewList::Entry& e = entries[i];
            if (e.state == ChildViewList::State::BOUNDED) {
                const Vector2 r_end = e.rect.end();
                if (r_end.x < lo.x || r_end.y < lo.y || e.rect.position.x > hi.x || e.rect.position.y > hi.y) {
                    unseen_lights |= e.lights;
                    continue;
                }
            } else if (e.state != ChildViewList::State::WALK) {
                continue;
            }
            _slots.push_back(i);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const ChildViewList::Entry& e = entries[i];
            if (e.state == ChildViewList::State::BOUNDED) {
                const Rect2 r = xform_rect(to_view, e.rect);
                const Vector2 r_end = r.end();
                if (r_end.x < lo.x || r_end.y < lo.y || r.position.x > hi.x || r.position.y > hi.y) {
                    unseen_lights |= e.lights;
                    continue;
                }
            } else if (e.state != ChildViewList::State::WALK) {
                continue;
            }
            _slots.push_back(i);
        }
    }
    if (unseen_lights) canvas.unseen_lights = true;
    bool any_behind = false;
    if (!item->is_y_sort_enabled() || _slots.size() < 2) {
        for (uint32_t i : _slots) {
            Node* k = entries[i].child;
            const CanvasItem* kc = as_canvas_item(k);
            any_behind |= kc && kc->is_show_behind_parent();
            _kids.push_back(k);
        }
        return any_behind;
    }
    // Y-sorted: by the children's y in the canvas, ties in child order (the entries keep that order).
    if (_entry_keys.size() < entries.size()) _entry_keys.resize(entries.size());
    uint32_t stamp = ++list.visits;
    if (stamp == 0) {
        for (ChildViewList::Entry& e : entries) e.seen = e.listed = 0;
        stamp = list.visits = 1;
    }
    for (uint32_t i : _slots) {
        ChildViewList::Entry& e = entries[i];
        e.seen = stamp;
        float y = xform.origin.y;
        if (const CanvasItem* kc = as_canvas_item(e.child)) {
            any_behind |= kc->is_show_behind_parent();
            const Vector2 origin = placement(kc).origin;
            y = kc->is_top_level() ? origin.y : xform.xform(origin).y;
        }
        _entry_keys[i] = y;
    }
    const float* keys = _entry_keys.data();
    auto before = [keys](uint32_t a, uint32_t b) { return keys[a] < keys[b] || (keys[a] == keys[b] && a < b); };
    // The last visit's order without the children gone from view, mended by insertion (a frame where
    // little moved costs one pass); those new in view are sorted apart and merged in.
    std::vector<uint32_t>& order = list.order;
    if (list.order_generation != list.generation) {
        order.clear();
        list.order_generation = list.generation;
    }
    size_t kept = 0;
    for (uint32_t i : order)
        if (i < entries.size() && entries[i].seen == stamp) {
            entries[i].listed = stamp;
            order[kept++] = i;
        }
    order.resize(kept);
    for (size_t i = 1; i < order.size(); ++i) {
        const uint32_t v = order[i];
        if (!before(v, order[i - 1])) continue;
        if (i > 64 && before(v, order[i - 64])) {
            // Far out of place (a jump): sort the whole list instead.
            std::sort(order.begin(), order.end(), before);
            break;
        }
        size_t j = i;
        while (j > 0 && before(v, order[j - 1])) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = v;
    }
    _fresh.clear();
    for (uint32_t i : _slots)
        if (entries[i].listed != stamp) _fresh.push_back(i);
    if (!_fresh.empty()) {
        std::sort(_fresh.begin(), _fresh.end(), before);
        _merged.resize(order.size() + _fresh.size());
        std::merge(order.begin(), order.end(), _fresh.begin(), _fresh.end(), _merged.begin(), before);
        // Copied back rather than swapped: each list keeps the storage it grew to.
        order.assign(_merged.begin(), _merged.end());
    }
    for (uint32_t i : order) _kids.push_back(entries[i].child);
    return any_behind;
}

void CanvasRenderer::_note_view_entry(CanvasItem* item) {
    if (item->_view_slot == Node::NO_VIEW_SLOT) return;
    CanvasItem* parent = as_canvas_item(item->get_parent());
    if (parent == nullptr || !parent->_child_views) return;
    ChildViewList::Entry& e = parent->_child_views->entries[item->_view_slot];
    // Only an entry to be walked needs a look: any change in the item since its entry was taken would
    // have marked it so.
    if (e.state != ChildViewList::State::WALK) return;
    // What the item's own visit would do next frame, as long as nothing in it changes.
    if (!item->is_visible()) {
        e.state = ChildViewList::State::SKIP;
    } else if (item->_cullable && !item->_draw_bounds_dirty && !item->is_redraw_pending() && !item->is_top_level()) {
        e.state = item->_draws_anything ? ChildViewList::State::BOUNDED : ChildViewList::State::SKIP;
        if (item->_draws_anything) e.rect = xform_bounds(placement(item), item->_draw_bounds);
        e.lights = item->_holds_light;
    }
}

void CanvasRenderer::_update_draw_bounds(CanvasItem* item) {
    // Lights, tints and tile layers act beyond what they draw themselves: none of them is ever skipped, nor
    // anything above them. Nor is a control a container lays out: the container may set its turn and scale
    // back without a redraw. Any other control asks for a redraw whenever its rect, pivot, turn or scale
    // changes (a bar over a monster), so its bounds hold like a node's.
    // A light is the exception: what it adds to the light map lies within its texture's square, so that
    // square is its bounds (a light wholly outside the view adds nothing to it).
    const bool light = item->get_draw_role() == CanvasItem::DrawRole::LIGHT;
    const Node* parent = item->get_parent();
    const bool laid_out = item->is_kind(Node::KIND_CONTROL) && parent && parent->is_kind(Node::KIND_CONTAINER);
    bool cullable =
        (item->get_draw_role() == CanvasItem::DrawRole::ITEM || light) && !item->is_view_dependent() && !laid_out;
    bool stale = item->is_redraw_pending(); // a redraw asked for while drawing: taken next frame
    bool any = false;
    bool holds_light = false;
    Rect2 bounds;
    auto add = [&](const Rect2& r) {
        bounds = any ? bounds.merge(r) : r;
        any = true;
    };
    const CanvasCommandBuffer& own = item->get_draw_commands();
    if (!own.empty()) add(own.get_bounds());
    if (light) {
        // The square the light map draws for it (as _draw_light_map places it); none while it is off.
        const auto* l = static_cast<const PointLight2D*>(item);
        if (l->is_enabled() && l->get_energy() > 0.0f) {
            const Ref<Texture2D> tex = l->get_texture() ? l->get_texture() : PointLight2D::get_default_texture();
            const Vector2 half = tex ? tex->get_size() * (l->get_texture_scale() * 0.5f) : Vector2();
            if (tex && half.x > 0.0f && half.y > 0.0f) {
                add(Rect2(-half, half * 2.0f));
                holds_light = true;
            } else {
                cullable = false;
            }
        }
    }
    // Children in the item's coordinates; plain nodes pass their children's placement through.
    auto add_child = [&](auto& self, const Node* child) -> void {
        if (const CanvasItem* kc = as_canvas_item(child)) {
            if (!kc->is_visible()) return; // showing it again marks this item
            if (kc->_draw_bounds_dirty) {
                stale = true;
            } else if (kc->is_top_level() || !kc->_cullable) {
                cullable = false;
            } else if (kc->_draws_anything) {
                add(xform_bounds(placement(kc), kc->_draw_bounds));
                holds_light |= kc->_holds_light;
            }
        } else if (child->is_kind(Node::KIND_CANVAS_LAYER) || child->is_kind(Node::KIND_SUB_VIEWPORT) ||
                   child->is_kind(Node::KIND_WORLD_ENVIRONMENT)) {
            cullable = false;
        } else {
            for (int i = 0, n = child->get_child_count(); i < n && cullable; ++i) self(self, child->get_child(i));
        }
    };
    if (item->_child_views) {
        // The kept entries stand for the children that did not change since they were taken (the same
        // bounds the children would give), so only the others are touched.
        for (const ChildViewList::Entry& e : item->_child_views->entries) {
            if (!cullable) break;
            if (e.state == ChildViewList::State::BOUNDED) {
                add(e.rect);
                holds_light |= e.lights;
            } else if (e.state == ChildViewList::State::WALK) {
                add_child(add_child, e.child);
            }
        }
    } else {
        for (int i = 0, n = item->get_child_count(); i < n && cullable; ++i) add_child(add_child, item->get_child(i));
    }
    if (any && !(std::isfinite(bounds.position.x) && std::isfinite(bounds.position.y) && std::isfinite(bounds.size.x) &&
                 std::isfinite(bounds.size.y)))
        cullable = false;
    item->_draw_bounds = bounds;
    item->_draws_anything = any;
    item->_cullable = cullable;
    item->_holds_light = holds_light;
    if (!stale) item->_draw_bounds_dirty = false;
}
