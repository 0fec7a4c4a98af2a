/*
 * Keeps each control's rectangle, minimum size, transform and theme values, and passes focus,
 * hover and drag requests on to Gui. Anchors and offsets are the stored layout; _size_changed
 * derives position and size from them, grows the size to the minimum and carries the change to
 * child controls, containers and listeners. Changes to the minimum, flags or visibility travel the
 * other way, to the parent control, which may lay out again. Theme lookups try this control's
 * overrides, then themes up the tree, then the default theme. A process-wide text filter is kept
 * at the end.
 */
#include "engine/ui/control.hpp"
#include "engine/ui/text_filter.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/render/font.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/gui.hpp"

// Looks at the direct parent only: a control under some other kind of node gets null, even with a
// control further up.
Control* parent_control(const Node* node) {
    Node* parent = node ? node->get_parent() : nullptr;
    return parent && parent->is_kind(Node::KIND_CONTROL) ? static_cast<Control*>(parent) : nullptr;
}

Control::Control() {
    _add_kind(KIND_CONTROL);
    tree_entered.connect([this] { _on_tree_entered(); }, this);
    tree_exiting.connect([this] { _on_tree_exiting(); }, this);
    child_entered_tree.connect([this](Node* child) { _on_child_entered(child); }, this);
    child_exiting_tree.connect([this](Node* child) { _on_child_exiting(child); }, this);
    visibility_changed.connect(
        [this] {
            // Visibility decides whether a container counts this child, so the parent is told on
            // showing as well as on hiding.
            _notify_parent_layout();
            if (!is_visible()) Gui::get()._control_hidden(this);
        },
        this);
}

// Runs for every control, including one that never entered the tree and so was never announced to
// Gui.
Control::~Control() { Gui::get()._control_gone(this); }

// ---- Layout -------------------------------------------------------------------------------------

Rect2 Control::get_parent_area_rect() const {
    // A top-level control, or one whose direct parent is not a control, is laid out against the
    // main viewport. The area always starts at zero, since positions are relative to the parent.
    if (!is_top_level()) {
        if (const Control* p = parent_control(this)) return {{0, 0}, p->get_size()};
    }
    return {{0, 0}, Viewport::main().get_size()};
}

// Indices run left, top, right, bottom, so even ones use the width and odd ones the height. In a
// parent 400 wide, anchor 1 with offset -10 puts the edge at 390.
void Control::_compute_edges(const float offsets[4], float out[4]) const {
    Rect2 parent = get_parent_area_rect();
    for (int i = 0; i < 4; ++i) {
        float area = (i % 2 == 0) ? parent.size.x : parent.size.y;
        float base = (i % 2 == 0) ? parent.position.x : parent.position.y;
        out[i] = base + offsets[i] + _anchor[i] * area;
    }
}

// The inverse of _compute_edges with the anchors left as they are: an edge at 390 in a width of
// 400 with anchor 1 gives offset -10.
void Control::_compute_offsets(const Rect2& rect, float out[4]) const {
    Rect2 parent = get_parent_area_rect();
    float edges[4] = {rect.position.x, rect.position.y, rect.position.x + rect.size.x, rect.position.y + rect.size.y};
    for (int i = 0; i < 4; ++i) {
        float area = (i % 2 == 0) ? parent.size.x : parent.size.y;
        float base = (i % 2 == 0) ? parent.position.x : parent.position.y;
        out[i] = edges[i] - base - _anchor[i] * area;
    }
}

void Control::_size_changed() {
    // Laying out children can lead back here through their notifications; a nested call returns
    // without computing anything.
    if (_in_size_changed) return;
    _in_size_changed = true;
    float edges[4];
    _compute_edges(_offset, edges);
    Vector2 new_pos(edges[0], edges[1]);
    Vector2 new_size(edges[2] - edges[0], edges[3] - edges[1]);
    Vector2 min = get_combined_minimum_size();
    // Growth goes right and down, as the position stays: edges 100 and 150 with a minimum of 80
    // give a control from 100 to 180. The offsets are not rewritten, so the anchored rectangle is
    // still known when the minimum shrinks.
    new_size.x = std::max(new_size.x, min.x);
    new_size.y = std::max(new_size.y, min.y);
    bool pos_changed = new_pos != _pos;
    bool size_changed = new_size != _size;
    // Stored before the children are visited, because they read this size through
    // get_parent_area_rect.
    _pos = new_pos;
    _size = new_size;
    if (pos_changed) _invalidate_global_transform();
    if (pos_changed || size_changed) queue_redraw();
    if (size_changed) {
        // Children anchored to this control follow it.
        for (Node* child : get_children()) {
            // Top-level children are measured against the viewport, so this control's size does
            // not concern them.
            if (child->is_kind(KIND_CONTROL) && !static_cast<Control*>(child)->is_top_level())
                static_cast<Control*>(child)->_size_changed();
        }
        if (is_kind(KIND_CONTAINER)) static_cast<Container*>(this)->queue_sort();
        // Handlers may change the minimum size (wrapped text at a new width): let them lay out again.
        _in_size_changed = false;
        resized.emit();
        return;
    }
    _in_size_changed = false;
}

// In a parent 400 wide, moving an anchor from 0 to 1 turns an offset of 20 into -380, and the edge
// stays at 20. With keep_offset the offset stays 20 and the edge moves to 420.
void Control::set_anchor(Side side, float anchor, bool keep_offset) {
    Rect2 parent = get_parent_area_rect();
    float area = (side % 2 == 0) ? parent.size.x : parent.size.y;
    float previous = _anchor[side];
    _anchor[side] = anchor;
    if (!keep_offset) {
        // Keep the edge where it is.
        _offset[side] -= (anchor - previous) * area;
    }
    _size_changed();
}

void Control::set_offset(Side side, float offset) {
    if (_offset[side] == offset) return;
    _offset[side] = offset;
    _size_changed();
}

namespace {
// Fills left, top, right, bottom with exactly 0, 0.5 or 1. A preset named in none of a switch's
// cases gets 1 for that side, so a new preset has to be added to each switch where it needs
// another value.
void preset_anchors(Control::LayoutPreset preset, float a[4]) {
    using C = Control;
    // left
    switch (preset) {
    case C::PRESET_TOP_LEFT:
    case C::PRESET_BOTTOM_LEFT:
    case C::PRESET_CENTER_LEFT:
    case C::PRESET_TOP_WIDE:
    case C::PRESET_BOTTOM_WIDE:
    case C::PRESET_LEFT_WIDE:
    case C::PRESET_HCENTER_WIDE:
    case C::PRESET_FULL_RECT: a[0] = 0; break;
    case C::PRESET_CENTER_TOP:
    case C::PRESET_CENTER_BOTTOM:
    case C::PRESET_CENTER:
    case C::PRESET_VCENTER_WIDE: a[0] = 0.5f; break;
    default: a[0] = 1; break;
    }
    // top
    switch (preset) {
    case C::PRESET_TOP_LEFT:
    case C::PRESET_TOP_RIGHT:
    case C::PRESET_CENTER_TOP:
    case C::PRESET_LEFT_WIDE:
    case C::PRESET_RIGHT_WIDE:
    case C::PRESET_TOP_WIDE:
    case C::PRESET_VCENTER_WIDE:
    case C::PRESET_FULL_RECT: a[1] = 0; break;
    case C::PRESET_CENTER_LEFT:
    case C::PRESET_CENTER_RIGHT:
    case C::PRESET_HCENTER_WIDE:
    case C::PRESET_CENTER: a[1] = 0.5f; break;
    default: a[1] = 1; break;
    }
    // right
    switch (preset) {
    case C::PRESET_TOP_LEFT:
    case C::PRESET_BOTTOM_LEFT:
    case C::PRESET_CENTER_LEFT:
    case C::PRESET_LEFT_WIDE: a[2] = 0; break;
    case C::PRESET_CENTER_TOP:
    case C::PRESET_CENTER_BOTTOM:
    case C::PRESET_CENTER:
    case C::PRESET_VCENTER_WIDE: a[2] = 0.5f; break;
    default: a[2] = 1; break;
    }
    // bottom
    switch (preset) {
    case C::PRESET_TOP_LEFT:
    case C::PRESET_TOP_RIGHT:
    case C::PRESET_CENTER_TOP:
    case C::PRESET_TOP_WIDE: a[3] = 0; break;
    case C::PRESET_CENTER_LEFT:
    case C::PRESET_CENTER_RIGHT:
    case C::PRESET_CENTER:
    case C::PRESET_HCENTER_WIDE: a[3] = 0.5f; break;
    default: a[3] = 1; break;
    }
}
} // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    float a[4];
    preset_anchors(preset, a);
    // Each set_anchor lays out at once, so the control passes through rectangles with mixed
    // anchors, and listeners may hear several resizes. set_anchors_and_offsets_preset writes the
    // anchors directly and lays out once.
    for (int i = 0; i < 4; ++i) set_anchor(Side(i), a[i], keep_offsets);
}

void Control::set_offsets_preset(LayoutPreset preset, LayoutPresetMode mode, int margin) {
    float a[4];
    preset_anchors(preset, a);
    // Any mode other than PRESET_MODE_KEEP_SIZE starts from the minimum size.
    Vector2 size = mode == PRESET_MODE_KEEP_SIZE ? _size : get_combined_minimum_size();
    Rect2 parent = get_parent_area_rect();
    float m = float(margin);
    // Left and right edges.
    float x0, x1;
    // The exact comparisons hold because preset_anchors assigns these very values. Anchors 0 and 1
    // stretch the control between the margins; otherwise the left anchor picks the side it sits
    // on.
    if (a[0] == 0 && a[2] == 1) {
        x0 = m;
        x1 = parent.size.x - m;
    } else if (a[0] == 0) {
        x0 = m;
        x1 = m + size.x;
    } else if (a[0] == 1) {
        x1 = parent.size.x - m;
        x0 = x1 - size.x;
    } else {
        // Centring ignores the margin and rounds down to a whole pixel: a width of 100 in 401
        // starts at 150.
        x0 = std::floor((parent.size.x - size.x) * 0.5f);
        x1 = x0 + size.x;
    }
    float y0, y1;
    if (a[1] == 0 && a[3] == 1) {
        y0 = m;
        y1 = parent.size.y - m;
    } else if (a[1] == 0) {
        y0 = m;
        y1 = m + size.y;
    } else if (a[1] == 1) {
        y1 = parent.size.y - m;
        y0 = y1 - size.y;
    } else {
        y0 = std::floor((parent.size.y - size.y) * 0.5f);
        y1 = y0 + size.y;
    }
    float edges[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i) {
        float area = (i % 2 == 0) ? parent.size.x : parent.size.y;
        // Uses the control's current anchors, not the preset's, so the wanted rectangle results
        // even when the two differ. For a width of 100 at the right edge of 400 with margin 10,
        // the edges are 290 and 390; with both anchors at 1 the offsets become -110 and -10.
        _offset[i] = edges[i] - _anchor[i] * area;
    }
    _size_changed();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, LayoutPresetMode mode, int margin) {
    float a[4];
    preset_anchors(preset, a);
    // The anchors must be in place first, because set_offsets_preset computes the offsets from
    // them.
    for (int i = 0; i < 4; ++i) _anchor[i] = a[i];
    set_offsets_preset(preset, mode, margin);
}

// Only the offsets change; the anchors stay, so the control keeps following its parent's size. A
// size below the minimum is stored in the offsets, but _size_changed still shows the minimum.
void Control::set_rect(const Rect2& rect) {
    _compute_offsets(rect, _offset);
    _size_changed();
}

void Control::set_position(Vector2 position) { set_rect({position, _size}); }

void Control::set_size(Vector2 size) { set_rect({_pos, size}); }

void Control::_set_size_internal(Vector2 size) { set_size(size); }

// Placement by a container resets rotation and scale, so values set on its child last only until
// the next sort.
void Control::_fit_in_rect(const Rect2& rect) {
    if (_rotation != 0.0f || _scale != Vector2(1, 1)) {
        _rotation = 0.0f;
        _scale = {1, 1};
        _invalidate_global_transform();
    }
    set_rect(rect);
}

Vector2 Control::get_global_position() const { return get_global_transform_with_canvas().origin; }

void Control::set_global_position(Vector2 position) {
    Transform2D parent_xform;
    if (!is_top_level()) {
        if (const Control* p = parent_control(this))
            parent_xform = p->get_global_transform_with_canvas();
        else
            parent_xform = get_global_transform_with_canvas() * get_transform().affine_inverse();
    } else {
        parent_xform = get_canvas_transform();
    }
    set_position(parent_xform.affine_inverse().xform(position));
}

Rect2 Control::get_global_rect() const {
    Transform2D t = get_global_transform_with_canvas();
    // Scaled but not turned: a rotated control yields an upright rectangle at its transformed
    // origin, not its bounding box.
    return {t.origin, _size * t.get_scale()};
}

void Control::set_custom_minimum_size(Vector2 size) {
    if (size == _custom_min) return;
    _custom_min = size;
    update_minimum_size();
}

Vector2 Control::get_combined_minimum_size() const {
    // The cache holds the result of get_minimum_size alone. The custom minimum is applied on every
    // return, so it is never part of the cached value.
    if (!_min_valid) {
        _min_cache = get_minimum_size();
        _min_valid = true;
    }
    return {std::max(_min_cache.x, _custom_min.x), std::max(_min_cache.y, _custom_min.y)};
}

void Control::update_minimum_size() {
    // The old value has to be read before the cache is dropped. If nothing was cached there is
    // nothing to compare with, and only a minimum larger than the present size causes a new
    // layout.
    const bool had = _min_valid;
    const Vector2 before = had ? get_combined_minimum_size() : Vector2();
    _min_valid = false;
    Vector2 min = get_combined_minimum_size();
    // The size is the anchored rectangle grown to the minimum: a minimum that shrank gives the grown part
    // back (a box sized by a tall first layout returns to its anchors).
    if (min.x > _size.x || min.y > _size.y || (had && min != before)) _size_changed();
    // Sent even when the minimum came out the same, and after this control's own size is settled,
    // so listeners and the parent read current values.
    minimum_size_changed.emit();
    _notify_parent_layout();
}

void Control::_notify_parent_layout() {
    // Containers leave top-level children out of their layout, so a change in one is not reported.
    if (is_top_level()) return;
    if (Control* p = parent_control(this)) p->_child_layout_changed(this);
}

// The flags have no effect on the control's own anchors; they are read by the parent container,
// which is why the parent is told instead of laying out here. An unchanged value sends nothing.
void Control::set_h_size_flags(int flags) {
    if (_h_flags == flags) return;
    _h_flags = flags;
    size_flags_changed.emit();
    _notify_parent_layout();
}

void Control::set_v_size_flags(int flags) {
    if (_v_flags == flags) return;
    _v_flags = flags;
    size_flags_changed.emit();
    _notify_parent_layout();
}

// Weighs expanding children in BoxContainer. GridContainer shares its space evenly and does not
// read it.
void Control::set_stretch_ratio(float ratio) {
    if (_stretch_ratio == ratio) return;
    _stretch_ratio = ratio;
    size_flags_changed.emit();
    _notify_parent_layout();
}

void Control::set_pivot_offset(Vector2 pivot) {
    _pivot = pivot;
    _invalidate_global_transform();
    queue_redraw();
}
// Scale, rotation and pivot act in the transform only. The layout size and the minimum stay the
// same, so the parent is not told.
void Control::set_scale(Vector2 scale) {
    _scale = scale;
    _invalidate_global_transform();
    queue_redraw();
}
void Control::set_rotation(float radians) {
    _rotation = radians;
    _invalidate_global_transform();
    queue_redraw();
}

Transform2D Control::get_transform() const {
    // Translate to the position, then rotate and scale around the pivot. The turned and scaled basis is
    // kept with the bits of the turn and scale it came from: a control that does not turn (every bar and
    // label) works out no sine and cosine again however often it is asked.
    const uint32_t rot = std::bit_cast<uint32_t>(_rotation);
    const uint32_t sx = std::bit_cast<uint32_t>(_scale.x), sy = std::bit_cast<uint32_t>(_scale.y);
    if (!_basis_valid || rot != _basis_rotation || sx != _basis_scale_x || sy != _basis_scale_y) {
        const Transform2D fresh(_rotation, _scale, Vector2());
        _basis_x = fresh.x;
        _basis_y = fresh.y;
        _basis_rotation = rot;
        _basis_scale_x = sx;
        _basis_scale_y = sy;
        _basis_valid = true;
    }
    const Transform2D rs(_basis_x, _basis_y, Vector2());
    // Chosen so that the pivot lands on _pos + _pivot whatever the turn or scale. With position 0,
    // pivot 50 and scale 2 the origin is 50 - 100 = -50, so a control 100 wide covers -50 to 150
    // and its middle stays at 50.
    Vector2 origin = _pos + _pivot - rs.basis_xform(_pivot);
    return Transform2D(rs.x, rs.y, origin);
}

Transform2D Control::get_global_transform() const { return CanvasItem::get_global_transform(); }

Transform2D Control::_compute_global_transform() const {
    Transform2D local = get_transform();
    if (is_top_level()) return local;
    // Unlike layout, which looks at the direct parent only, this passes over canvas items that
    // fail the kind test below. It stops at the first node that is not a canvas item, so
    // transforms above such a node are not inherited.
    for (const Node* n = get_parent(); n; n = n->get_parent()) {
        if (!n->is_kind(KIND_CANVAS_ITEM)) break;
        if (n->is_kind(KIND_CONTROL | KIND_NODE_2D))
            return static_cast<const CanvasItem*>(n)->get_global_transform() * local;
    }
    return local;
}

bool Control::_get_clip_rect(Rect2& local_rect) const {
    // When clipping is off, local_rect is left untouched and must not be read.
    if (!_clip) return false;
    local_rect = Rect2({0, 0}, _size);
    return true;
}

Vector2 Control::to_local(Vector2 view_point) const {
    return get_global_transform_with_canvas().affine_inverse().xform(view_point);
}

void Control::set_clip_contents(bool clip) {
    _clip = clip;
    queue_redraw();
}

// ---- Tree ---------------------------------------------------------------------------------------

void Control::_on_tree_entered() {
    Gui::get()._control_entered(this);
    // Children may have been added or changed while out of the tree: measure again.
    const bool measured = _min_valid;
    // Kept along with the validity flag so that the new measurement can be compared with the one
    // the parent may have used.
    const Vector2 before = _min_cache;
    _min_valid = false;
    _size_changed();
    // _size_changed returns without measuring when it is already under way, so the cache is filled
    // here before it is compared.
    get_combined_minimum_size();
    // A parent that entered with this control measured it on its own entry, from the size kept then; it
    // needs telling only when measuring again gave another size. (A control added to a parent already in
    // the tree is announced by the parent's child_entered_tree.) Without this, a container entering
    // with n children measured itself n more times.
    if (measured && before == _min_cache) return;
    _notify_parent_layout();
}

void Control::_on_tree_exiting() {
    // Focus is given up while the control is still registered, before Gui is told that it has
    // left.
    release_focus();
    Gui::get()._control_exited(this);
}

void Control::_on_child_entered(Node* child) {
    if (auto* c = child->is_kind(KIND_CONTROL) ? static_cast<Control*>(child) : nullptr) {
        // Tells this control that its set of children grew; Container answers by measuring and
        // queueing a sort.
        if (!c->is_top_level()) _child_layout_changed(c);
    }
}

void Control::_on_child_exiting(Node* child) {
    if (auto* c = child->is_kind(KIND_CONTROL) ? static_cast<Control*>(child) : nullptr) {
        if (!c->is_top_level()) {
            // The child is still listed; lay out once it is gone.
            WeakRef<Control> self(this);
            call_deferred([self] {
                // Null stands for the child, which may no longer exist by then; overrides of
                // _child_layout_changed have to accept it.
                if (Control* me = self.get()) me->_child_layout_changed(nullptr);
            });
        }
    }
}

// ---- Input --------------------------------------------------------------------------------------

bool Control::has_point(Vector2 p) const { return Rect2({0, 0}, _size).has_point(p); }

void Control::accept_event() { Gui::get()._accept_event(); }

// Descends through control children only, so a control beneath a child of another kind is not
// reached.
void Control::set_mouse_filter_recursive(MouseFilter filter) {
    set_mouse_filter(filter);
    for (Node* child : get_children()) {
        if (auto* c = dynamic_cast<Control*>(child)) c->set_mouse_filter_recursive(filter);
    }
}

void Control::set_focus_mode(FocusMode mode) {
    _focus_mode = mode;
    // A control that can no longer take focus must not go on holding it.
    if (mode == FOCUS_NONE) release_focus();
}

void Control::grab_focus() {
    // Does nothing, without an error, for a control that refuses focus or is outside the tree.
    if (_focus_mode == FOCUS_NONE || !is_inside_tree()) return;
    Gui::get()._set_focus(this);
}

void Control::release_focus() {
    // The check keeps a control from clearing focus that belongs to another one.
    if (has_focus()) Gui::get()._set_focus(nullptr);
}

bool Control::has_focus() const { return Gui::get().get_focus_owner() == this; }

void Control::_set_hovered(bool h) {
    if (_hovered == h) return;
    // The state is stored before the signals go out, so handlers see the new value. A repeated
    // call with the same state emits nothing.
    _hovered = h;
    queue_redraw();
    if (h)
        mouse_entered.emit();
    else
        mouse_exited.emit();
}

// ---- Drag and drop ------------------------------------------------------------------------------

void Control::set_drag_preview(std::unique_ptr<Control> preview) { Gui::get()._set_drag_preview(std::move(preview)); }

void Control::force_drag(const Variant& data, std::unique_ptr<Control> preview) {
    // Ownership of the preview passes to Gui along with the call.
    Gui::get()._start_drag(this, data, std::move(preview));
}

// ---- Theme --------------------------------------------------------------------------------------

void Control::set_theme(Ref<Theme> theme) {
    _theme = std::move(theme);
    // Descendants find themes by walking up through their ancestors, so a new theme here can
    // change their values as well as this control's.
    _notify_theme_changed_recursive();
}

void Control::_notify_theme_changed_recursive() {
    _theme_changed_internal();
    for (Node* child : get_children()) {
        if (auto* c = dynamic_cast<Control*>(child)) c->_notify_theme_changed_recursive();
    }
}

void Control::_theme_changed_internal() {
    // The hook runs before the measurement, so whatever it refreshes is reflected in the new
    // minimum size.
    _theme_changed();
    queue_redraw();
    update_minimum_size();
}

// An override counts for this control alone: lookups by descendants consult ancestors' themes, not
// their overrides. That is why the override setters refresh just this control and not the subtree.
void Control::add_theme_color_override(const std::string& name, Color c) {
    _colors[name] = c;
    _theme_changed_internal();
}
void Control::add_theme_constant_override(const std::string& name, int v) {
    _constants[name] = v;
    _theme_changed_internal();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
    _font_sizes[name] = size;
    _theme_changed_internal();
}
void Control::add_theme_font_override(const std::string& name, Ref<Font> font) {
    _fonts[name] = std::move(font);
    _theme_changed_internal();
}
void Control::add_theme_stylebox_override(const std::string& name, Ref<StyleBox> box) {
    _styles[name] = std::move(box);
    _theme_changed_internal();
}
// Lookups fall back to the themes once the entry is gone. Removing a name that was not set changes
// nothing, but still redraws and measures.
void Control::remove_theme_color_override(const std::string& name) {
    _colors.erase(name);
    _theme_changed_internal();
}
void Control::remove_theme_constant_override(const std::string& name) {
    _constants.erase(name);
    _theme_changed_internal();
}
void Control::remove_theme_font_size_override(const std::string& name) {
    _font_sizes.erase(name);
    _theme_changed_internal();
}
void Control::remove_theme_stylebox_override(const std::string& name) {
    _styles.erase(name);
    _theme_changed_internal();
}

// The result refers either to the cache or to `scratch`, so the caller must keep `scratch` alive
// for as long as it uses the result.
const std::vector<std::string>& Control::_lookup_type_chain(std::vector<std::string>& scratch) const {
    if (_type_chain_cached) return _type_chain_cache;
    // A chain never changes once the control is built; in the tree it is (a constructor's own lookups
    // would still see a base class's chain), so it is kept from then on.
    if (is_inside_tree()) {
        _type_chain_cache = get_theme_type_chain();
        _type_chain_cached = true;
        return _type_chain_cache;
    }
    scratch = get_theme_type_chain();
    return scratch;
}

namespace {
const Control* as_control(const Node* n) {
    return n->is_kind(Node::KIND_CONTROL) ? static_cast<const Control*>(n) : nullptr;
}

// The types looked up, most specific first: `type` alone when given, else the variation, then the chain.
struct LookupTypes {
    const std::string& type;
    const std::string& variation;
    const std::vector<std::string>& chain;
    template <class Fn>
    bool any(Fn&& fn) const {
        // An explicit type is final: if it has no entry, neither the variation nor the chain is
        // tried.
        if (!type.empty()) return fn(type);
        if (!variation.empty() && fn(variation)) return true;
        for (const auto& ty : chain)
            if (fn(ty)) return true;
        return false;
    }
};

// Walks the theme sources of `c` for each type: own theme, ancestors' themes, default.
template <class Fn>
bool walk_themes(const Control* c, const LookupTypes& types, Fn&& fn) {
    // Nearness beats precision, as all types are tried on one theme before moving up. If the
    // parent's theme has a separation for BoxContainer and the grandparent's has one for
    // VBoxContainer, a VBoxContainer takes the parent's. Nodes without a theme, or that are not
    // controls, are passed over.
    for (const Node* n = c; n; n = n->get_parent()) {
        if (const Control* ctl = as_control(n)) {
            if (const Ref<Theme>& t = ctl->get_theme()) {
                if (types.any([&](const std::string& ty) { return fn(*t, ty); })) return true;
            }
        }
    }
    const Ref<Theme>& def = Theme::get_default();
    return types.any([&](const std::string& ty) { return fn(*def, ty); });
}
} // namespace

Color Control::get_theme_color(const std::string& name, const std::string& type) const {
    // Overrides apply only when no type is named; a query for a given type goes straight to the
    // themes. The other getters follow the same rule.
    if (type.empty()) {
        auto it = _colors.find(name);
        if (it != _colors.end()) return it->second;
    }
    Color out{1, 1, 1, 1};
    std::vector<std::string> scratch;
    // Both arms of the conditional are existing vectors, so no chain is copied; with an explicit
    // type the empty `scratch` merely fills the slot.
    walk_themes(this, LookupTypes{type, _type_variation, type.empty() ? _lookup_type_chain(scratch) : scratch},
                [&](const Theme& t, const std::string& ty) { return t.get_color(name, ty, out); });
    return out;
}

int Control::get_theme_constant(const std::string& name, const std::string& type) const {
    if (type.empty()) {
        auto it = _constants.find(name);
        if (it != _constants.end()) return it->second;
    }
    // Zero is the result when no theme has the constant, so a missing separation or margin takes
    // no space.
    int out = 0;
    std::vector<std::string> scratch;
    walk_themes(this, LookupTypes{type, _type_variation, type.empty() ? _lookup_type_chain(scratch) : scratch},
                [&](const Theme& t, const std::string& ty) { return t.get_constant(name, ty, out); });
    return out;
}

int Control::get_theme_font_size(const std::string& name, const std::string& type) const {
    if (type.empty()) {
        auto it = _font_sizes.find(name);
        if (it != _font_sizes.end()) return it->second;
    }
    int out = -1;
    std::vector<std::string> scratch;
    if (walk_themes(this, LookupTypes{type, _type_variation, type.empty() ? _lookup_type_chain(scratch) : scratch},
                    [&](const Theme& t, const std::string& ty) { return t.get_font_size(name, ty, out); }))
        return out;
    // Reached only when no theme, the default one included, has the named size. An entry in the
    // default theme therefore wins over an ancestor theme's general font size. Sizes of zero or
    // less count as unset.
    for (const Node* n = this; n; n = n->get_parent()) {
        if (const Control* ctl = as_control(n))
            if (ctl->get_theme() && ctl->get_theme()->get_default_font_size() > 0)
                return ctl->get_theme()->get_default_font_size();
    }
    return Theme::get_default()->get_default_font_size();
}

Ref<Font> Control::get_theme_font(const std::string& name, const std::string& type) const {
    if (type.empty()) {
        auto it = _fonts.find(name);
        // A null font override is ignored and the search goes on, unlike a null style box.
        if (it != _fonts.end() && it->second) return it->second;
    }
    Ref<Font> out;
    std::vector<std::string> scratch;
    if (walk_themes(this, LookupTypes{type, _type_variation, type.empty() ? _lookup_type_chain(scratch) : scratch},
                    [&](const Theme& t, const std::string& ty) { return t.get_font(name, ty, out) && out; }))
        return out;
    // With no named font, the nearest theme with a general font decides, then the default theme,
    // then the engine's own default.
    for (const Node* n = this; n; n = n->get_parent()) {
        if (const Control* ctl = as_control(n))
            if (ctl->get_theme() && ctl->get_theme()->get_default_font()) return ctl->get_theme()->get_default_font();
    }
    if (Theme::get_default()->get_default_font()) return Theme::get_default()->get_default_font();
    return Font::get_default();
}

Ref<StyleBox> Control::get_theme_stylebox(const std::string& name, const std::string& type) const {
    if (type.empty()) {
        auto it = _styles.find(name);
        // A null override is returned as it is, which lets a control switch off a style box that
        // its theme supplies; PanelContainer then draws no panel and adds no padding.
        if (it != _styles.end()) return it->second;
    }
    // Stays null when no theme has the box, so callers must test the result before using it.
    Ref<StyleBox> out;
    std::vector<std::string> scratch;
    walk_themes(this, LookupTypes{type, _type_variation, type.empty() ? _lookup_type_chain(scratch) : scratch},
                [&](const Theme& t, const std::string& ty) { return t.get_stylebox(name, ty, out); });
    return out;
}

namespace {
// One filter serves the whole process.
TextFilter::Filter g_text_filter = nullptr;
} // namespace

// Only stores the filter: nothing is measured or redrawn here, so text already laid out is not
// updated by this call. Null turns filtering off.
void TextFilter::set(Filter filter) { g_text_filter = filter; }
TextFilter::Filter TextFilter::get() { return g_text_filter; }
std::string TextFilter::apply(Control* control, const std::string& text) {
    // The text comes back as an unchanged copy when no filter is set.
    return g_text_filter ? g_text_filter(control, text) : text;
}
