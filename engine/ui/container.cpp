/*
 * Containers turn their visible, non-top-level children into rectangles. A change in a child or in
 * the container's size reaches queue_sort, which defers one pass; sort_now then runs the
 * subclass's _sort between two signals. Each _sort reads the children's combined minimum sizes,
 * divides the container's size and hands the rectangles to the children, mostly through
 * fit_child_in_rect, which applies their size flags. get_minimum_size measures the same children
 * with the same separations or margins, so the two must change together or children will not fit
 * the size the container asks for.
 */
#include "engine/ui/container.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/deferred.hpp"

Container::Container() {
    // Control::_size_changed tests this kind before it casts to Container and queues a sort.
    _add_kind(KIND_CONTAINER);
    set_mouse_filter(MOUSE_FILTER_PASS);
    resized.connect([this] { queue_sort(); }, this);
    // queue_sort drops requests made outside the tree, so entering it has to ask again.
    tree_entered.connect([this] { queue_sort(); }, this);
}

// The child is null when the call comes from Control::_on_child_exiting, so it must not be
// dereferenced here. Measuring comes first: update_minimum_size also notifies the parent, which
// lets a change climb through nested containers.
void Container::_child_layout_changed(Control* /*child*/) {
    update_minimum_size();
    queue_sort();
}

void Container::queue_sort() {
    // One pending flag merges all requests until the deferred call runs, so ten changed children
    // cost one sort.
    if (_sort_pending || !is_inside_tree()) return;
    _sort_pending = true;
    // The container may be destroyed before the deferred call runs; the weak reference then yields
    // null and nothing happens.
    WeakRef<Container> self(this);
    call_deferred([self] {
        if (Container* c = self.get()) {
            // Cleared before sorting, so that a request made by a signal handler during this sort
            // schedules another pass. It is also cleared when the container has left the tree, or
            // later requests would be ignored for good.
            c->_sort_pending = false;
            if (c->is_inside_tree()) c->sort_now();
        }
    });
}

void Container::sort_now() {
    pre_sort_children.emit();
    _sort();
    sort_children.emit();
    queue_redraw();
}

std::vector<Control*> Container::_layout_children() const {
    // Read on every child added to a long list (its minimum size is asked again): told apart by kind,
    // without a cast or a copy of the children.
    std::vector<Control*> out;
    const int count = get_child_count();
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Node* n = get_child(i);
        if (!n->is_kind(KIND_CONTROL)) continue;
        auto* c = static_cast<Control*>(n);
        if (c->is_visible() && !c->is_top_level()) out.push_back(c);
    }
    return out;
}

// Each axis is handled alone. Without SIZE_FILL the child gets its minimum length, placed at the
// start unless a shrink flag moves it: in a width of 100 a minimum of 31 starts at 69 with
// SIZE_SHRINK_END and at floor(34.5) = 34 with SIZE_SHRINK_CENTER. The end flag wins when both are
// set.
void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
    Vector2 min = child->get_combined_minimum_size();
    Rect2 r = rect;
    int h = child->get_h_size_flags(), v = child->get_v_size_flags();
    if (!(h & SIZE_FILL)) {
        r.size.x = min.x;
        if (h & SIZE_SHRINK_END)
            r.position.x += rect.size.x - min.x;
        else if (h & SIZE_SHRINK_CENTER)
            r.position.x += std::floor((rect.size.x - min.x) * 0.5f);
    }
    if (!(v & SIZE_FILL)) {
        r.size.y = min.y;
        if (v & SIZE_SHRINK_END)
            r.position.y += rect.size.y - min.y;
        else if (v & SIZE_SHRINK_CENTER)
            r.position.y += std::floor((rect.size.y - min.y) * 0.5f);
    }
    // Goes through _fit_in_rect, which also resets the child's rotation and scale; the child may
    // still grow past the rectangle to its own minimum.
    child->_fit_in_rect(r);
}

// ---- Box ------------------------------------------------------------------------------------------

Vector2 BoxContainer::get_minimum_size() const {
    int sep = get_separation();
    Vector2 min;
    bool first = true;
    for (Control* c : _layout_children()) {
        Vector2 m = c->get_combined_minimum_size();
        if (_vertical) {
            // Separation is added before every child but the first: minimums 20, 30 and 40 with
            // separation 4 give 98.
            min.y += m.y + (first ? 0 : float(sep));
            min.x = std::max(min.x, m.x);
        } else {
            min.x += m.x + (first ? 0 : float(sep));
            min.y = std::max(min.y, m.y);
        }
        first = false;
    }
    return min;
}

void BoxContainer::_sort() {
    std::vector<Control*> kids = _layout_children();
    // Also keeps items.size() - 1 below from wrapping around on an empty list.
    if (kids.empty()) return;
    int sep = get_separation();
    Vector2 size = get_size();
    float total = _vertical ? size.y : size.x;
    struct Item {
        Control* c;
        float min;
        float final;
        bool expand;
        float ratio;
        bool done;
    };
    std::vector<Item> items;
    float min_sum = 0, ratio_sum = 0;
    for (Control* c : kids) {
        Vector2 m = c->get_combined_minimum_size();
        float mm = _vertical ? m.y : m.x;
        bool expand = ((_vertical ? c->get_v_size_flags() : c->get_h_size_flags()) & SIZE_EXPAND) != 0;
        // Every item starts at its minimum, and those that do not expand start as done, so the
        // sharing loop passes over them.
        items.push_back({c, mm, mm, expand, c->get_stretch_ratio(), !expand});
        min_sum += mm;
        if (expand) ratio_sum += c->get_stretch_ratio();
    }
    float space = total - float(sep) * float(items.size() - 1);
    float stretch = space - min_sum;
    // Share the extra space by ratio; an item whose share would fall below its minimum keeps its
    // minimum and leaves the sharing.
    bool has_expand = ratio_sum > 0;
    // Expanding items whose ratios add up to zero do not count as expanding. With no room to spare
    // all items keep their minimums and may run past the container's end.
    if (has_expand && stretch > 0) {
        float avail = space;
        for (auto& it : items)
            if (!it.expand) avail -= it.min;
        bool again = true;
        while (again) {
            again = false;
            float rs = 0;
            for (auto& it : items)
                if (!it.done) rs += it.ratio;
            if (rs <= 0) break;
            for (auto& it : items) {
                if (it.done) continue;
                // The share is of the whole length left to expanding items, not of the surplus
                // over their minimums. With 300 pixels, equal ratios and minimums 200 and 50, the
                // first share of 150 is below 200, so that item is fixed at 200 and the other
                // receives the remaining 100.
                float share = avail * it.ratio / rs;
                if (share < it.min) {
                    it.final = it.min;
                    it.done = true;
                    avail -= it.min;
                    again = true;
                    // Fixing an item changes both the length and the ratio sum, so shares are
                    // worked out afresh. Each new round has one item fewer, which ends the loop.
                    break;
                }
            }
            if (!again) {
                for (auto& it : items)
                    if (!it.done) it.final = avail * it.ratio / rs;
            }
        }
    }
    float used = float(sep) * float(items.size() - 1);
    for (auto& it : items) used += it.final;
    float pos = 0;
    // Alignment shows only when nothing expands; otherwise the items already use up the length.
    // With 200 pixels and 120 used, centring starts at 40 and end alignment at 80.
    if (!has_expand || stretch <= 0) {
        float free = total - used;
        if (free > 0) {
            if (_alignment == ALIGNMENT_CENTER)
                pos = std::floor(free * 0.5f);
            else if (_alignment == ALIGNMENT_END)
                pos = free;
        }
    }
    // Whole pixels: each child starts where the rounded end of the previous one is.
    float acc = pos;
    for (size_t i = 0; i < items.size(); ++i) {
        // Rounding both ends of the running position keeps errors from adding up: three shares of
        // 33.33 in 100 pixels cover 0 to 33, 33 to 67 and 67 to 100.
        float from = std::round(acc);
        float to = std::round(acc + items[i].final);
        acc += items[i].final + float(sep);
        Rect2 r = _vertical ? Rect2(0, from, size.x, to - from) : Rect2(from, 0, to - from, size.y);
        fit_child_in_rect(items[i].c, r);
    }
}

// ---- Grid -----------------------------------------------------------------------------------------

void GridContainer::set_columns(int columns) {
    // At least one column, because the cell arithmetic divides by this number.
    _columns = std::max(1, columns);
    update_minimum_size();
    queue_sort();
}

namespace {
struct GridMetrics {
    std::vector<float> col_min, row_min;
    std::vector<bool> col_expand, row_expand;
};

GridMetrics grid_metrics(const std::vector<Control*>& kids, int columns) {
    GridMetrics g;
    // Rounds up, so a part-filled last row counts: 7 children in 3 columns make 3 rows. Columns
    // beyond the number of children are left out below, so they add no separation.
    int rows = int((kids.size() + size_t(columns) - 1) / size_t(columns));
    int cols = std::min<int>(columns, int(kids.size()));
    g.col_min.assign(size_t(cols), 0);
    g.col_expand.assign(size_t(cols), false);
    g.row_min.assign(size_t(rows), 0);
    g.row_expand.assign(size_t(rows), false);
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % size_t(columns), r = i / size_t(columns);
        Vector2 m = kids[i]->get_combined_minimum_size();
        g.col_min[c] = std::max(g.col_min[c], m.x);
        g.row_min[r] = std::max(g.row_min[r], m.y);
        // One expanding child is enough to make its whole column or row expand.
        if (kids[i]->get_h_size_flags() & Control::SIZE_EXPAND) g.col_expand[c] = true;
        if (kids[i]->get_v_size_flags() & Control::SIZE_EXPAND) g.row_expand[r] = true;
    }
    return g;
}

// Lengths for one axis: minimums, with the space left shared evenly by the expanding ones.
std::vector<float> grid_axis(const std::vector<float>& mins, const std::vector<bool>& expand, float total, float sep) {
    std::vector<float> out = mins;
    if (mins.empty()) return out;
    float used = sep * float(mins.size() - 1);
    for (float m : mins) used += m;
    int n = int(std::count(expand.begin(), expand.end(), true));
    if (n == 0 || total <= used) return out;
    // Even shares; a column already wider than its share keeps its width and leaves the sharing.
    std::vector<bool> open = expand;
    // What the expanding tracks may share, their own minimums included. For a total of 300, no
    // separation and expanding minimums 200, 50 and 20, the first share is 100; the 200 track
    // drops out, and the other two get 50 each.
    float space = total - sep * float(mins.size() - 1);
    for (size_t i = 0; i < mins.size(); ++i)
        if (!expand[i]) space -= mins[i];
    bool again = true;
    while (again) {
        again = false;
        int cnt = int(std::count(open.begin(), open.end(), true));
        // Guards the division below when every track has dropped out.
        if (cnt == 0) break;
        float share = space / float(cnt);
        for (size_t i = 0; i < mins.size(); ++i) {
            if (open[i] && mins[i] > share) {
                open[i] = false;
                space -= mins[i];
                again = true;
            }
        }
        if (!again)
            for (size_t i = 0; i < mins.size(); ++i)
                if (open[i]) out[i] = share;
    }
    return out;
}
} // namespace

Vector2 GridContainer::get_minimum_size() const {
    std::vector<Control*> kids = _layout_children();
    if (kids.empty()) return {};
    GridMetrics g = grid_metrics(kids, _columns);
    float hsep = float(get_theme_constant("h_separation")), vsep = float(get_theme_constant("v_separation"));
    Vector2 min;
    for (float w : g.col_min) min.x += w;
    for (float h : g.row_min) min.y += h;
    min.x += hsep * float(g.col_min.size() - 1);
    min.y += vsep * float(g.row_min.size() - 1);
    return min;
}

void GridContainer::_sort() {
    std::vector<Control*> kids = _layout_children();
    if (kids.empty()) return;
    GridMetrics g = grid_metrics(kids, _columns);
    float hsep = float(get_theme_constant("h_separation")), vsep = float(get_theme_constant("v_separation"));
    std::vector<float> widths = grid_axis(g.col_min, g.col_expand, get_size().x, hsep);
    std::vector<float> heights = grid_axis(g.row_min, g.row_expand, get_size().y, vsep);
    std::vector<float> xs(widths.size()), ys(heights.size());
    float acc = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        xs[i] = acc;
        acc += widths[i] + hsep;
    }
    acc = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        ys[i] = acc;
        acc += heights[i] + vsep;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        size_t c = i % size_t(_columns), r = i / size_t(_columns);
        // Both edges are rounded from the unrounded sums, so cells of one column share the same
        // pixel edges in every row.
        float x0 = std::round(xs[c]), x1 = std::round(xs[c] + widths[c]);
        float y0 = std::round(ys[r]), y1 = std::round(ys[r] + heights[r]);
        fit_child_in_rect(kids[i], Rect2(x0, y0, x1 - x0, y1 - y0));
    }
}

// ---- Margin, centre, panel ----------------------------------------------------------------------

void MarginContainer::set_margin_all(int px) {
    // Stored as overrides on this control, which get_theme_constant reads ahead of any theme. Each
    // call measures the control again.
    for (const char* n : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        add_theme_constant_override(n, px);
}

Vector2 MarginContainer::get_minimum_size() const {
    Vector2 m;
    // Children overlap in one area, so the largest minimum on each axis counts, not the sum; with
    // no children the margins alone remain.
    for (Control* c : _layout_children()) {
        Vector2 cm = c->get_combined_minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    m.x += float(get_theme_constant("margin_left") + get_theme_constant("margin_right"));
    m.y += float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom"));
    return m;
}

void MarginContainer::_sort() {
    float l = float(get_theme_constant("margin_left")), t = float(get_theme_constant("margin_top"));
    float r = float(get_theme_constant("margin_right")), b = float(get_theme_constant("margin_bottom"));
    Rect2 area(l, t, get_size().x - l - r, get_size().y - t - b);
    for (Control* c : _layout_children()) fit_child_in_rect(c, area);
}

Vector2 CenterContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : _layout_children()) {
        Vector2 cm = c->get_combined_minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    return m;
}

void CenterContainer::_sort() {
    for (Control* c : _layout_children()) {
        Vector2 m = c->get_combined_minimum_size();
        // With _top_left the children are centred on the container's origin, so half of each lies
        // at negative coordinates: a width of 31 starts at -16. Otherwise a width of 31 in 100
        // starts at 34. Size flags are not consulted in either case.
        Vector2 p = _top_left ? (m * -0.5f).floor() : ((get_size() - m) * 0.5f).floor();
        c->_fit_in_rect(Rect2(p, m));
    }
}

Vector2 PanelContainer::get_minimum_size() const {
    Vector2 m;
    for (Control* c : _layout_children()) {
        Vector2 cm = c->get_combined_minimum_size();
        m.x = std::max(m.x, cm.x);
        m.y = std::max(m.y, cm.y);
    }
    // A null style box adds nothing, and _sort then gives the children the full size.
    if (Ref<StyleBox> sb = get_theme_stylebox("panel")) m += sb->get_minimum_size();
    return m;
}

void PanelContainer::_sort() {
    Rect2 area({0, 0}, get_size());
    if (Ref<StyleBox> sb = get_theme_stylebox("panel")) area = sb->content_rect(area);
    for (Control* c : _layout_children()) fit_child_in_rect(c, area);
}

void PanelContainer::_draw() {
    if (Ref<StyleBox> sb = get_theme_stylebox("panel")) sb->draw(*this, Rect2({0, 0}, get_size()));
}
