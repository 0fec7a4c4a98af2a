#include "engine/ui/gui.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/panel.hpp"

Gui& Gui::get() {
    static Gui* gui = new Gui();
    return *gui;
}

Gui::Gui() = default;
Gui::~Gui() = default;

int Gui::canvas_layer_of(const Node* node, bool* layer_visible) {
    if (layer_visible) *layer_visible = true;
    for (const Node* n = node; n; n = n->get_parent()) {
        if (n->is_kind(Node::KIND_CANVAS_LAYER)) {
            const auto* layer = static_cast<const CanvasLayer*>(n);
            if (layer_visible) *layer_visible = layer->is_visible();
            return layer->get_layer();
        }
    }
    return 0;
}

void Gui::relayout_roots() {
    for (auto& r : _roots)
        if (Control* c = r.get()) c->_size_changed();
}

void Gui::_ensure_installed(SceneTree* tree) {
    if (!_viewport_hooked) {
        _viewport_hooked = true;
        Viewport::main().size_changed.connect([this] { relayout_roots(); });
    }
    if (!tree || !tree->get_root()) return;
    ObjectID root = tree->get_root()->get_instance_id();
    if (root == _installed_root) return;
    reset();
    _installed_root = root;
    tree->set_gui_input_handler([this](InputEvent& e) { return input(e); });
    tree->add_frame_end_hook([this, root] {
        if (_installed_root == root) _frame_end();
    });
}

void Gui::reset() {
    _roots.clear();
    _mouse_focus.reset();
    _mouse_focus_mask = 0;
    _hovered.reset();
    _focus.reset();
    _touch_focus.clear();
    _popups.clear();
    _drag_attempt = false;
    _dragging = false;
    _drag_data = Variant();
    _drag_from.reset();
    _drag_source.reset();
    _drop_target.reset();
    if (Control* p = _drag_preview.get()) p->queue_free();
    _drag_preview.reset();
    _tooltip.reset();
    _tooltip_owner.reset();
    _tooltip_refused = false;
    _installed_root = ObjectID();
}

// ---- Bookkeeping --------------------------------------------------------------------------------

namespace {
// A root of the interface: a control with no control above it in its canvas item chain, or top-level.
bool is_gui_root(const Control* c) {
    if (c->is_top_level()) return true;
    for (const Node* n = c->get_parent(); n; n = n->get_parent()) {
        const auto* ci = as_canvas_item(n);
        if (!ci) return true;
        if (n->is_kind(Node::KIND_CONTROL)) return false;
        if (ci->is_top_level()) return true;
    }
    return true;
}

// Index path from the tree root, for tree-order comparisons; written into `path`, whose buffer is kept.
void tree_path_into(const Node* n, std::vector<int>& path) {
    path.clear();
    for (; n && n->get_parent(); n = n->get_parent()) path.push_back(n->get_index());
    std::reverse(path.begin(), path.end());
}
} // namespace

void Gui::_control_entered(Control* c) {
    _ensure_installed(c->get_tree());
    if (is_gui_root(c)) _roots.emplace_back(c);
}

void Gui::_control_exited(Control* c) {
    _roots.erase(std::remove_if(_roots.begin(), _roots.end(),
                                [c](const WeakRef<Control>& r) { return !r.get() || r.get() == c; }),
                 _roots.end());
    _control_hidden(c);
}

void Gui::_control_hidden(Control* c) {
    // Anything below a control that went away or was hidden lets go of the pointer and focus.
    auto below = [c](Control* x) { return x && (x == c || c->is_ancestor_of(x)); };
    if (below(_mouse_focus.get())) {
        _mouse_focus.reset();
        _mouse_focus_mask = 0;
    }
    if (below(_hovered.get())) {
        _hovered.get()->_set_hovered(false);
        _hovered.reset();
    }
    if (below(_focus.get())) _set_focus(nullptr);
    for (auto it = _touch_focus.begin(); it != _touch_focus.end();) {
        if (below(it->second.get()))
            it = _touch_focus.erase(it);
        else
            ++it;
    }
    if (below(_tooltip_owner.get())) _hide_tooltip();
    if (below(_drag_from.get())) _drag_attempt = false;
    // A list whose button goes or hides with `c` closes with it.
    std::vector<WeakRef<Control>> orphans;
    for (const OpenPopup& p : _popups)
        if (p.owned && p.popup.get() != c && (p.owner.get() == nullptr || below(p.owner.get())))
            orphans.push_back(p.popup);
    for (const WeakRef<Control>& w : orphans) {
        Control* popup = w.get();
        if (popup == nullptr) continue;
        _remove_popup(popup);
        if (popup->is_inside_tree() && popup->is_visible()) popup->hide();
    }
}

void Gui::_control_gone(Control* c) {
    if (_focus.get() == nullptr && _focus.id() == c->get_instance_id()) _focus.reset();
    _popups.erase(std::remove_if(_popups.begin(), _popups.end(), [](const OpenPopup& p) { return !p.popup.get(); }),
                  _popups.end());
}

Control* Gui::get_hovered_control() const { return _hovered.get(); }
Control* Gui::get_focus_owner() const { return _focus.get(); }
Control* Gui::get_drag_preview() const { return _drag_preview.get(); }
Control* Gui::get_tooltip_control() const { return _tooltip.get(); }

void Gui::_set_focus(Control* c) {
    Control* old = _focus.get();
    if (old == c) return;
    _focus = WeakRef<Control>(c);
    if (old) {
        old->_focus_changed(false);
        old->queue_redraw();
        old->focus_exited.emit();
    }
    if (c && _focus.get() == c) {
        c->_focus_changed(true);
        c->queue_redraw();
        c->focus_entered.emit();
    }
}

void Gui::_accept_event() { _accepted = true; }

void Gui::_push_popup(Control* popup, Control* owner) {
    _remove_popup(popup);
    _popups.push_back({WeakRef<Control>(popup), WeakRef<Control>(owner), owner != nullptr});
}

void Gui::_remove_popup(Control* popup) {
    _popups.erase(std::remove_if(_popups.begin(), _popups.end(),
                                 [popup](const OpenPopup& p) { return !p.popup.get() || p.popup.get() == popup; }),
                  _popups.end());
}

int Gui::_open_popup_count() const {
    return int(std::count_if(_popups.begin(), _popups.end(), [](const OpenPopup& p) {
        const Control* c = p.popup.get();
        return c != nullptr && c->is_visible_in_tree();
    }));
}

namespace {
// Is `c` drawn at all: in the tree, shown with all its parents, on a shown canvas layer?
bool is_shown(const Control* c) {
    if (c == nullptr || !c->is_inside_tree() || c->is_queued_for_deletion() || !c->is_visible_in_tree()) return false;
    bool layer_visible = true;
    Gui::canvas_layer_of(c, &layer_visible);
    return layer_visible;
}
} // namespace

void Gui::_close_orphan_popups() {
    if (_closing_orphans || _popups.empty()) return;
    _closing_orphans = true;
    // Closing one (hide, which frees its layer) may run handlers that open or close others: collect first.
    std::vector<WeakRef<Control>> orphans;
    for (const OpenPopup& p : _popups)
        if (p.owned && p.popup.get() != nullptr && !is_shown(p.owner.get())) orphans.push_back(p.popup);
    for (const WeakRef<Control>& w : orphans) {
        Control* popup = w.get();
        if (popup == nullptr) continue;
        _remove_popup(popup);
        if (popup->is_inside_tree() && popup->is_visible()) popup->hide();
    }
    _closing_orphans = false;
}

bool Gui::popup_input(InputEvent& event) {
    _close_orphan_popups();
    if (_popups.empty() || !event.is_action_pressed("ui_cancel")) return false;
    // The topmost open list closes, and only it: the panel it belongs to stays.
    for (auto it = _popups.rbegin(); it != _popups.rend(); ++it) {
        Control* top = it->popup.get();
        if (top == nullptr || !top->is_visible_in_tree()) continue;
        _remove_popup(top);
        top->hide();
        event.set_handled(true);
        return true;
    }
    return false;
}

// ---- Finding controls ---------------------------------------------------------------------------

// The roots of the interface that are shown, topmost first: higher layer, then higher z, then later in
// the tree. Written into `out`; `entries` is scratch whose buffers (paths included) are kept between
// calls, so the hover lookup of every pointer motion allocates nothing once warmed.
struct Gui::RootEntry {
    Control* c = nullptr;
    int layer = 0;
    int z = 0;
    std::vector<int> path;
};

void Gui::_sort_roots_into(std::vector<RootEntry>& entries, std::vector<Control*>& out) const {
    size_t n = 0;
    for (const auto& r : _roots) {
        Control* c = r.get();
        if (!c || !c->is_inside_tree()) continue;
        bool layer_visible = true;
        int layer = canvas_layer_of(c, &layer_visible);
        if (!layer_visible || !c->is_visible_in_tree()) continue;
        if (n == entries.size()) entries.emplace_back();
        RootEntry& e = entries[n++];
        e.c = c;
        e.layer = layer;
        e.z = c->get_effective_z_index();
        tree_path_into(c, e.path);
    }
    std::sort(entries.begin(), entries.begin() + std::ptrdiff_t(n), [](const RootEntry& a, const RootEntry& b) {
        if (a.layer != b.layer) return a.layer > b.layer;
        if (a.z != b.z) return a.z > b.z;
        return a.path > b.path;
    });
    out.clear();
    for (size_t i = 0; i < n; ++i) out.push_back(entries[i].c);
}

std::vector<Control*> Gui::_sorted_roots() const {
    std::vector<RootEntry> entries;
    std::vector<Control*> out;
    _sort_roots_into(entries, out);
    return out;
}

// What is drawn on top: the higher canvas layer (then the later layer node), then the higher
// effective z index, then the later in tree order (children after their parents).
struct Gui::HitKey {
    int layer = 0;
    std::vector<int> canvas_path;
    int z = 0;
    std::vector<int> path;
    bool operator<(const HitKey& o) const {
        if (layer != o.layer) return layer < o.layer;
        if (canvas_path != o.canvas_path) return canvas_path < o.canvas_path;
        if (z != o.z) return z < o.z;
        return path < o.path;
    }
};

// Buffers the hover lookup reuses from call to call.
struct Gui::HitScratch {
    std::vector<RootEntry> entries;
    std::vector<Control*> roots;
    HitKey best_key, key;
    bool busy = false;
};

namespace {
const Node* canvas_node_of(const Node* n) {
    for (; n; n = n->get_parent())
        if (n->is_kind(Node::KIND_CANVAS_LAYER)) return n;
    return nullptr;
}
} // namespace

void Gui::_collect_hits(Node* n, const Transform2D& to_view, Vector2 view_point, Control*& best, int& best_z) const {
    auto* ci = as_canvas_item(n);
    if (!ci || !ci->is_visible()) return;
    if (n->is_kind(Node::KIND_CONTROL)) {
        auto* c = static_cast<Control*>(n);
        Vector2 local = to_view.affine_inverse().xform(view_point);
        bool inside = c->has_point(local);
        if (c->is_clipping_contents() && !inside) return;
        // Visited in tree order: a later control with the same z is drawn over the earlier one.
        if (inside && c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE) {
            int z = c->get_effective_z_index();
            if (!best || z >= best_z) {
                best = c;
                best_z = z;
            }
        }
    }
    const int count = n->get_child_count();
    for (int i = 0; i < count; ++i) {
        Node* k = n->get_child(i);
        auto* kc = as_canvas_item(k);
        if (!kc || kc->is_top_level()) continue; // top-level items are roots of their own
        _collect_hits(k, to_view * kc->get_transform(), view_point, best, best_z);
    }
}

Control* Gui::find_control_at(Vector2 view_point) const {
    if (!_hit_scratch) _hit_scratch = std::make_unique<HitScratch>();
    if (_hit_scratch->busy) {
        // Asked again from inside a lookup (a has_point override): use buffers of its own.
        HitScratch own;
        return _find_control_at(view_point, own);
    }
    _hit_scratch->busy = true;
    Control* found = _find_control_at(view_point, *_hit_scratch);
    _hit_scratch->busy = false;
    return found;
}

Control* Gui::_find_control_at(Vector2 view_point, HitScratch& s, const Control* skip) const {
    // Roots come topmost layer first; the first layer with a hit holds the answer, and inside it the
    // control drawn on top wins, whichever root it belongs to (an absolute z lifts a nested control
    // above its parent's siblings).
    _sort_roots_into(s.entries, s.roots);
    const std::vector<Control*>& roots = s.roots;
    Control* best = nullptr;
    for (size_t i = 0; i < roots.size();) {
        int layer = canvas_layer_of(roots[i]);
        for (; i < roots.size() && canvas_layer_of(roots[i]) == layer; ++i) {
            Control* root = roots[i];
            if (root == _drag_preview.get() || root == _tooltip.get() || root == skip) continue;
            Control* hit = nullptr;
            int z = 0;
            _collect_hits(root, root->get_global_transform_with_canvas(), view_point, hit, z);
            if (!hit) continue;
            HitKey& key = s.key;
            key.layer = layer;
            if (const Node* canvas = canvas_node_of(root))
                tree_path_into(canvas, key.canvas_path);
            else
                key.canvas_path.clear();
            key.z = z;
            tree_path_into(hit, key.path);
            if (!best || s.best_key < key) {
                best = hit;
                std::swap(s.best_key, s.key);
            }
        }
        if (best) return best;
    }
    return nullptr;
}

// ---- Delivery -----------------------------------------------------------------------------------

bool Gui::_deliver(Control* target, InputEvent& event, bool pointer) {
    // The wheel and pinch gestures go on through STOP controls until one accepts them.
    bool wheel = dynamic_cast<InputEventPinchGesture*>(&event) != nullptr;
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) wheel = mouse_button_is_wheel(mb->button_index);
    Node* n = target;
    while (n) {
        auto* c = n->is_kind(Node::KIND_CONTROL) ? static_cast<Control*>(n) : nullptr;
        if (c) {
            ObjectID id = c->get_instance_id();
            if (c->get_mouse_filter() != Control::MOUSE_FILTER_IGNORE || !pointer) {
                if (c->can_process() && c->is_visible_in_tree()) {
                    std::unique_ptr<InputEvent> local =
                        event.xformed_by(c->get_global_transform_with_canvas().affine_inverse());
                    bool saved = _accepted;
                    _accepted = false;
                    c->gui_input.emit(*local);
                    if (!_accepted && !local->is_handled() && ObjectDB::is_valid(id)) c->_gui_input(*local);
                    bool consumed = _accepted || local->is_handled();
                    _accepted = saved;
                    if (consumed) {
                        event.set_handled(true);
                        return true;
                    }
                }
            }
            if (!ObjectDB::is_valid(id) || !c->is_inside_tree()) return event.is_handled();
            if (c->is_top_level()) break;
            if (pointer && !wheel && c->get_mouse_filter() == Control::MOUSE_FILTER_STOP) {
                event.set_handled(true);
                return true;
            }
        } else if (!n->is_kind(Node::KIND_CANVAS_ITEM)) {
            break;
        } else if (static_cast<CanvasItem*>(n)->is_top_level()) {
            break;
        }
        n = n->get_parent();
    }
    return event.is_handled();
}

void Gui::_update_hover(Control* over) {
    Control* old = _hovered.get();
    if (old == over) return;
    if (old) old->_set_hovered(false);
    _hovered = WeakRef<Control>(over);
    if (over) over->_set_hovered(true);
    _hover_since_msec = Time::get_ticks_msec();
    _hide_tooltip();
    _tooltip_refused = false;
}

bool Gui::input(InputEvent& event) {
    _ensure_installed(SceneTree::get_singleton());
    // A list left by a panel that closed since takes nothing.
    _close_orphan_popups();

    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event)) {
        Vector2 pos = mb->global_position;
        _last_mouse = pos;
        _hide_tooltip();
        if (mouse_button_is_wheel(mb->button_index)) {
            if (!mb->pressed) return false;
            Control* over = find_control_at(pos);
            if (over == nullptr) return false;
            if (_deliver(over, event, true)) return true;
            const Control* root = over;
            while (!root->is_top_level() && parent_control(root) != nullptr) root = parent_control(root);
            if (!root->has_meta(WHEEL_PASSES_META)) return false;
            HitScratch own;
            Control* under = _find_control_at(pos, own, root);
            return under != nullptr && _deliver(under, event, true);
        }
        if (_dragging) {
            if (mb->button_index == MouseButton::LEFT && !mb->pressed) _finish_drag(pos, !mb->canceled);
            event.set_handled(true);
            return true;
        }
        int bit = mouse_button_to_mask(mb->button_index);
        Control* target = nullptr;
        if (mb->pressed) {
            if (!_mouse_focus.get()) {
                target = find_control_at(pos);
                // A press outside the open popups closes them and is spent on that.
                if (!_popups.empty()) {
                    Control* top = _popups.back().popup.get();
                    if (top && (!target || !(target == top || top->is_ancestor_of(target)))) {
                        top->hide();
                        _remove_popup(top);
                        event.set_handled(true);
                        return true;
                    }
                }
                _mouse_focus = WeakRef<Control>(target);
                _mouse_focus_mask = 0;
            } else {
                target = _mouse_focus.get();
            }
            _mouse_focus_mask |= bit;
            if (!target) return false;
            if (mb->button_index == MouseButton::LEFT) {
                _drag_attempt = true;
                _drag_from = WeakRef<Control>(target);
                _drag_press_pos = pos;
            }
            // Focus follows a click on a control that takes it.
            if (mb->button_index == MouseButton::LEFT || mb->button_index == MouseButton::RIGHT) {
                for (Control* c = target; c; c = parent_control(c)) {
                    if (c->get_focus_mode() != Control::FOCUS_NONE) {
                        if (c->can_process()) c->grab_focus();
                        break;
                    }
                    if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_top_level()) break;
                }
            }
        } else {
            target = _mouse_focus.get();
            _mouse_focus_mask &= ~bit;
            if (_mouse_focus_mask == 0) _mouse_focus.reset();
            if (mb->button_index == MouseButton::LEFT) _drag_attempt = false;
            if (!target) return false;
        }
        return _deliver(target, event, true);
    }

    if (auto* mm = dynamic_cast<InputEventMouseMotion*>(&event)) {
        Vector2 pos = mm->global_position;
        if (pos != _last_mouse) {
            _hover_since_msec = Time::get_ticks_msec();
            _hide_tooltip();
            _tooltip_refused = false;
        }
        _last_mouse = pos;
        if (_dragging) {
            _drag_motion(pos);
            event.set_handled(true);
            return true;
        }
        if (_drag_attempt && (mm->button_mask & MOUSE_BUTTON_MASK_LEFT) &&
            pos.distance_to(_drag_press_pos) >= DRAG_THRESHOLD) {
            // Ask the pressed control, then its parents, for something to drag.
            for (Control* c = _drag_from.get(); c; c = parent_control(c)) {
                ObjectID id = c->get_instance_id();
                Variant data = c->_get_drag_data(c->to_local(_drag_press_pos));
                if (!ObjectDB::is_valid(id)) break;
                if (!data.is_nil()) {
                    _start_drag(c, data, nullptr);
                    break;
                }
                if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_top_level()) break;
            }
            _drag_attempt = false;
            if (_dragging) {
                _drag_motion(pos);
                event.set_handled(true);
                return true;
            }
        }
        Control* over = find_control_at(pos);
        Control* held = _mouse_focus.get();
        // While a button is held only the control that took the press is hovered.
        _update_hover(held ? (over == held ? held : nullptr) : over);
        Control* target = held ? held : over;
        return target && _deliver(target, event, true);
    }

    if (auto* st = dynamic_cast<InputEventScreenTouch*>(&event)) {
        Control* target = nullptr;
        if (st->pressed) {
            target = find_control_at(st->position);
            _touch_focus[st->index] = WeakRef<Control>(target);
        } else {
            auto it = _touch_focus.find(st->index);
            if (it != _touch_focus.end()) {
                target = it->second.get();
                _touch_focus.erase(it);
            }
        }
        return target && _deliver(target, event, true);
    }

    if (auto* sd = dynamic_cast<InputEventScreenDrag*>(&event)) {
        auto it = _touch_focus.find(sd->index);
        Control* target = it != _touch_focus.end() ? it->second.get() : find_control_at(sd->position);
        return target && _deliver(target, event, true);
    }

    if (auto* pg = dynamic_cast<InputEventPinchGesture*>(&event)) {
        Control* over = find_control_at(pg->position);
        return over && _deliver(over, event, true);
    }

    // Keys, text and actions: the focused control and its parents.
    if (Control* f = _focus.get()) {
        if (f->is_visible_in_tree() && _deliver(f, event, false)) return true;
    }
    if (_dragging && event.is_action_pressed("ui_cancel")) {
        cancel_drag();
        event.set_handled(true);
        return true;
    }
    return _focus_navigate(event);
}

// ---- Focus navigation -----------------------------------------------------------------------------

namespace {
void collect_focusable(Node* n, std::vector<Control*>& out) {
    auto* ci = as_canvas_item(n);
    if (ci && !ci->is_visible()) return;
    if (n->is_kind(Node::KIND_CONTROL)) {
        auto* c = static_cast<Control*>(n);
        if (c->get_focus_mode() == Control::FOCUS_ALL && c->can_process()) out.push_back(c);
    }
    for (Node* k : n->get_children()) collect_focusable(k, out);
}
} // namespace

bool Gui::_focus_navigate(InputEvent& event) {
    Control* f = _focus.get();
    if (!f) return false;
    bool next = event.is_action_pressed("ui_focus_next", true, true);
    bool prev = event.is_action_pressed("ui_focus_prev", true, true);
    Vector2 dir;
    if (event.is_action_pressed("ui_up", true))
        dir = {0, -1};
    else if (event.is_action_pressed("ui_down", true))
        dir = {0, 1};
    else if (event.is_action_pressed("ui_left", true))
        dir = {-1, 0};
    else if (event.is_action_pressed("ui_right", true))
        dir = {1, 0};
    if (!next && !prev && dir == Vector2()) return false;

    // Candidates: focusable controls on the same canvas layer as the focused one.
    std::vector<Control*> all;
    Node* scope = f;
    while (scope->get_parent() && !scope->is_kind(Node::KIND_CANVAS_LAYER)) scope = scope->get_parent();
    collect_focusable(scope, all);
    if (all.empty()) return false;
    Control* to = nullptr;
    if (next || prev) {
        auto it = std::find(all.begin(), all.end(), f);
        int i = it == all.end() ? -1 : int(it - all.begin());
        int n = int(all.size());
        to = all[size_t(((next ? i + 1 : i - 1) % n + n) % n)];
    } else {
        Vector2 from = f->get_global_rect().get_center();
        float best = 1e30f;
        for (Control* c : all) {
            if (c == f) continue;
            Vector2 d = c->get_global_rect().get_center() - from;
            float along = d.dot(dir);
            if (along <= 0.5f) continue;
            float side = std::abs(d.cross(dir));
            float score = along + side * 2.0f;
            if (score < best) {
                best = score;
                to = c;
            }
        }
    }
    if (to && to != f) to->grab_focus();
    event.set_handled(true);
    return true;
}

// ---- Drag and drop --------------------------------------------------------------------------------

Node* Gui::_overlay() {
    if (Node* o = _overlay_layer.get()) return o;
    SceneTree* tree = SceneTree::get_singleton();
    if (!tree || !tree->get_root()) return nullptr;
    auto layer = std::make_unique<CanvasLayer>();
    layer->set_name("GuiOverlay");
    layer->set_layer(128);
    layer->set_process_mode(Node::PROCESS_MODE_ALWAYS);
    Node* added = tree->get_root()->add_child(std::move(layer));
    _overlay_layer = WeakRef<Node>(added);
    return added;
}

void Gui::_start_drag(Control* source, const Variant& data, std::unique_ptr<Control> preview) {
    if (_dragging) cancel_drag();
    _dragging = true;
    _drag_success = false;
    _drag_data = data;
    _drag_source = WeakRef<Control>(source);
    _drag_attempt = false;
    // The pressed control lets go: nothing is clicked by the end of a drag.
    _mouse_focus.reset();
    _mouse_focus_mask = 0;
    if (preview) _set_drag_preview(std::move(preview));
    _drag_motion(Input::get_singleton().get_mouse_position());
}

void Gui::_set_drag_preview(std::unique_ptr<Control> preview) {
    if (Control* old = _drag_preview.get()) old->queue_free();
    _drag_preview.reset();
    if (!preview) return;
    Node* overlay = _overlay();
    if (!overlay) return;
    preview->set_mouse_filter_recursive(Control::MOUSE_FILTER_IGNORE);
    preview->set_top_level(true);
    Control* p = overlay->add_child(std::move(preview));
    p->set_position(_last_mouse);
    _drag_preview = WeakRef<Control>(p);
}

void Gui::_drag_motion(Vector2 pos) {
    _last_mouse = pos;
    if (Control* p = _drag_preview.get()) p->set_position(pos);
    Control* over = find_control_at(pos);
    _update_hover(over);
    _drop_target.reset();
    for (Control* c = over; c; c = parent_control(c)) {
        if (c->can_process() && c->_can_drop_data(c->to_local(pos), _drag_data)) {
            _drop_target = WeakRef<Control>(c);
            break;
        }
        if (c->get_mouse_filter() == Control::MOUSE_FILTER_STOP || c->is_top_level()) break;
    }
}

void Gui::_finish_drag(Vector2 pos, bool drop) {
    if (drop) _drag_motion(pos);
    Variant data = _drag_data;
    Control* target = drop ? _drop_target.get() : nullptr;
    _dragging = false;
    _drag_success = false;
    if (target) {
        target->_drop_data(target->to_local(pos), data);
        _drag_success = true;
    }
    _drag_data = Variant();
    _drop_target.reset();
    if (Control* p = _drag_preview.get()) p->queue_free();
    _drag_preview.reset();
    bool success = _drag_success;
    // Every control hears that the drag ended (slots restore what they hid).
    for (Control* root : _sorted_roots()) {
        std::vector<WeakRef<Control>> all;
        std::vector<Node*> stack{root};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            if (auto* c = dynamic_cast<Control*>(n)) all.emplace_back(c);
            for (Node* k : n->get_children()) stack.push_back(k);
        }
        for (auto& w : all)
            if (Control* c = w.get()) c->_drag_ended(success);
    }
    _drag_source.reset();
}

void Gui::cancel_drag() {
    if (!_dragging) return;
    _finish_drag(_last_mouse, false);
}

// ---- Tooltips -------------------------------------------------------------------------------------

void Gui::_hide_tooltip() {
    if (Control* t = _tooltip.get()) t->queue_free();
    _tooltip.reset();
    _tooltip_owner.reset();
}

namespace {
// The root of the interface `c` belongs to: the control at the top of its control chain, or the first
// top-level one.
const Control* gui_root_of(const Control* c) {
    while (c != nullptr && !c->is_top_level()) {
        const Control* up = parent_control(c);
        if (up == nullptr) break;
        c = up;
    }
    return c;
}
} // namespace

bool Gui::_tooltip_covered(const Control* tip, const Control* owner) const {
    const Control* own_root = gui_root_of(owner);
    const std::vector<Control*> roots = _sorted_roots(); // topmost first
    const auto own_at = std::find(roots.begin(), roots.end(), own_root);
    if (own_at == roots.end()) return false;
    // The corners, the edges' middles and the middle of the tooltip, a pixel inside.
    const Rect2 r = tip->get_global_rect().grow(-1.0f);
    if (r.size.x <= 0.0f || r.size.y <= 0.0f) return false;
    for (float fx : {0.0f, 0.5f, 1.0f}) {
        for (float fy : {0.0f, 0.5f, 1.0f}) {
            const Control* hit = find_control_at(r.position + Vector2(r.size.x * fx, r.size.y * fy));
            if (hit == nullptr) continue;
            const Control* hit_root = gui_root_of(hit);
            // Its own canvas layer holds its panel and that panel's neighbours, which a tooltip may lie
            // over; a layer drawn above holds what opened over the panel (a list, a popup).
            if (hit_root == own_root || canvas_node_of(hit_root) == canvas_node_of(own_root)) continue;
            const auto hit_at = std::find(roots.begin(), roots.end(), hit_root);
            if (hit_at != roots.end() && hit_at < own_at) return true;
        }
    }
    return false;
}

namespace {
// Appends the boxes of the shown controls under `n` that hover tooltips keep off.
void collect_kept_off(const Node* n, std::vector<Rect2>& out) {
    const auto* c = dynamic_cast<const Control*>(n);
    if (c != nullptr) {
        if (!c->is_visible()) return;
        if (c->has_meta(Gui::TOOLTIP_KEEPS_OFF_META) && c->is_visible_in_tree()) out.push_back(c->get_global_rect());
    }
    for (const Node* k : n->get_children()) collect_kept_off(k, out);
}
} // namespace

Vector2 Gui::_tooltip_position(Vector2 size, const Control* owner) const {
    const Vector2 view = Viewport::main().get_size();
    auto inside = [&](Vector2 p) {
        return Vector2(std::max(0.0f, std::min(p.x, view.x - size.x)), std::max(0.0f, std::min(p.y, view.y - size.y)));
    };
    // Below and right of the pointer, kept inside the view (above it where there is no room below).
    Vector2 p = _last_mouse + Vector2(8, 12);
    if (p.x + size.x > view.x) p.x = std::max(0.0f, view.x - size.x);
    if (p.y + size.y > view.y) p.y = std::max(0.0f, _last_mouse.y - size.y - 4);
    std::vector<Rect2> kept_off;
    if (const Control* root = gui_root_of(owner)) collect_kept_off(root, kept_off);
    auto clear = [&](Vector2 at) {
        const Rect2 r(at, size);
        return std::none_of(kept_off.begin(), kept_off.end(), [&r](const Rect2& b) { return b.intersects(r); });
    };
    if (clear(p)) return p;
    // Over a button the player is about to press (a chooser's confirm): the other sides of the pointer,
    // the first that leaves every such button free.
    const Vector2 m = _last_mouse;
    for (Vector2 at : {Vector2(m.x + 8, m.y - size.y - 4), Vector2(m.x - size.x - 8, m.y + 12),
                       Vector2(m.x - size.x - 8, m.y - size.y - 4)}) {
        at = inside(at);
        if (clear(at) && !Rect2(at, size).has_point(m)) return at;
    }
    return p;
}

void Gui::_frame_end() {
    _close_orphan_popups();
    if (Control* shown = _tooltip.get()) {
        // A tooltip goes as soon as its control is no longer the one under the pointer (a panel opened over
        // it, or it was hidden) or something opened since lies under the tooltip (a card, a question):
        // it is never drawn over what came up after it.
        Control* owner = _tooltip_owner.get();
        if (owner == nullptr || !is_shown(owner) || find_control_at(_last_mouse) != owner ||
            (_tooltip_gate && !_tooltip_gate(owner)) || _tooltip_covered(shown, owner)) {
            _hide_tooltip();
            _tooltip_refused = true;
            if (owner != nullptr) _update_hover(find_control_at(_last_mouse));
        }
        return;
    }
    Control* over = _hovered.get();
    if (!over || _tooltip_refused || _dragging || _mouse_focus.get()) return;
    if (Time::get_ticks_msec() - _hover_since_msec < TOOLTIP_DELAY_MSEC) return;
    std::string text = over->get_tooltip(over->to_local(_last_mouse));
    if (text.empty()) return;
    if (_tooltip_gate && !_tooltip_gate(over)) return;
    // A panel opened by the press (or anything else that came up since) may now cover the control the
    // pointer rested on: its tooltip is not drawn over that panel.
    if (Control* now = find_control_at(_last_mouse); now != over) {
        _update_hover(now);
        return;
    }
    std::unique_ptr<Control> tip = over->_make_custom_tooltip(text);
    if (!tip) {
        if (text == " ") return; // asks for a custom tooltip only
        auto panel = std::make_unique<PanelContainer>();
        panel->set_theme_type_variation("TooltipPanel");
        auto* label = panel->make_child<Label>(text);
        label->set_theme_type_variation("TooltipLabel");
        tip = std::move(panel);
    }
    Node* overlay = _overlay();
    if (!overlay) return;
    tip->set_mouse_filter_recursive(Control::MOUSE_FILTER_IGNORE);
    tip->set_top_level(true);
    Control* t = overlay->add_child(std::move(tip));
    t->set_position(_tooltip_position(t->get_combined_minimum_size(), over));
    _tooltip = WeakRef<Control>(t);
    _tooltip_owner = WeakRef<Control>(over);
    // Where it would lie over something drawn above its control, it does not show; the pointer resting
    // on the control does not ask again until it moves.
    if (_tooltip_covered(t, over)) {
        _hide_tooltip();
        _tooltip_refused = true;
    }
}
