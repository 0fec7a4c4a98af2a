/*
 * Finds the rectangles that screens occupy and works out where an overlay can stand without
 * covering them. The gathering half walks the scene tree into a plain list of rectangles; the
 * placing half is arithmetic on such a list and touches no node. A caller takes a list from
 * open_boxes or top_boxes, asks clear_top for a height, and can turn to beside when the height it
 * gets still meets a box. Marks are membership of one scene group, so nothing is stored here
 * between calls.
 */
#include "src/resources/ui/keep_clear.hpp"

#include <algorithm>
#include <memory>

#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/ui/screen_stack.hpp"

namespace {
constexpr float GAP = 4.0f;
constexpr float EDGE = 2.0f;

class FrameWatcher : public Node {
    QM_CLASS(FrameWatcher, Node)
public:
    explicit FrameWatcher(std::function<void()> fn) : _fn(std::move(fn)) {
        set_name("KeepClear");
        set_process_mode(PROCESS_MODE_ALWAYS);
    }
    void _process(double) override {
        if (_fn) _fn();
    }

private:
    std::function<void()> _fn;
};
} // namespace

namespace KeepClear {

std::vector<Rect2> open_boxes(const Node* context) {
    if (context == nullptr || !context->is_inside_tree()) return {};
    const ScreenStack* stack = ScreenStack::of(context);
    return stack != nullptr ? stack->get_open_boxes() : std::vector<Rect2>{};
}

std::vector<Rect2> top_boxes(const Node* context) {
    std::vector<Rect2> out;
    if (context == nullptr || !context->is_inside_tree()) return out;
    const Rect2 view = Viewport::main().get_visible_rect();
    const ScreenStack* stack = ScreenStack::of(context);
    const Control* top = stack != nullptr ? stack->get_top_screen() : nullptr;
    if (top != nullptr) {
        // A top screen that is hidden gives an empty list; the marked boxes of the scene do not
        // take its place.
        if (top->is_visible_in_tree()) collect_boxes(top, view, out);
        return out;
    }
    // No screen: what stands in the scene for the player to read. A marked box inside another marked one
    // belongs to it.
    for (const Node* n : context->get_tree()->get_nodes_in_group(GameGroups::KEEP_CLEAR_BOX)) {
        const auto* c = dynamic_cast<const Control*>(n);
        if (c == nullptr || !c->is_visible_in_tree()) continue;
        bool nested = false;
        // The climb ends at the first marked ancestor, which has its own turn in the outer loop.
        // Taking both would list one area twice. A full-window ancestor causes no gap, since
        // collect_boxes goes on through it to this box.
        for (const Node* p = n->get_parent(); p != nullptr && !nested; p = p->get_parent()) nested = is_marked_box(p);
        if (!nested) collect_boxes(c, view, out);
    }
    return out;
}

void mark_box(Control* box) {
    if (box != nullptr) box->add_to_group(GameGroups::KEEP_CLEAR_BOX);
}

void unmark_box(Control* box) {
    if (box != nullptr && box->is_in_group(GameGroups::KEEP_CLEAR_BOX))
        box->remove_from_group(GameGroups::KEEP_CLEAR_BOX);
}

bool is_marked_box(const Node* n) { return n != nullptr && n->is_in_group(GameGroups::KEEP_CLEAR_BOX); }

void collect_boxes(const Node* n, const Rect2& view, std::vector<Rect2>& out) {
    const auto* ci = as_canvas_item(n);
    if (ci != nullptr && !ci->is_visible()) return;
    const auto* control = dynamic_cast<const Control*>(n);
    if (control != nullptr && (dynamic_cast<const PanelContainer*>(n) != nullptr || is_marked_box(n))) {
        const Control* box = control;
        const Rect2 r = box->get_global_rect();
        // The 1 px margin lets a box that misses the view's edges by a rounding error still count
        // as full-window. Such a box is passed over and its children are searched; any other box
        // ends the walk, even one without area, which is not listed.
        if (!r.grow(1.0f).encloses(view)) {
            if (r.size.x > 0.0f && r.size.y > 0.0f) out.push_back(r);
            return;
        }
    }
    for (const Node* k : n->get_children()) collect_boxes(k, view, out);
}

bool meets_any(const Rect2& rect, const std::vector<Rect2>& boxes) {
    return std::any_of(boxes.begin(), boxes.end(), [&rect](const Rect2& b) { return b.intersects(rect); });
}

float clear_top(float left, float width, float height, float preferred, const std::vector<Rect2>& boxes,
                float view_height) {
    auto column_at = [&](float top) { return Rect2(left, top, width, height); };
    if (!meets_any(column_at(preferred), boxes)) return preferred;
    // The boxes the column meets where it would be, then the ones it meets once moved: at most a few.
    float above = preferred, below = preferred;
    // Leaving one box can run the column into another, so the list is tried up to four times. With
    // a height of 30 and a preferred top of 110, a box from y 100 to 140 gives 100 - 4 - 30 = 66;
    // a second box from 60 to 90 then gives 60 - 4 - 30 = 26.
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (const Rect2& b : boxes) {
            if (b.intersects(column_at(above))) {
                above = b.position.y - GAP - height;
                moved = true;
            }
        }
        if (!moved) break;
    }
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (const Rect2& b : boxes) {
            if (b.intersects(column_at(below))) {
                below = b.end().y + GAP;
                moved = true;
            }
        }
        if (!moved) break;
    }
    // The rounds can run out while the column still meets a box, so each candidate is checked
    // against the whole list again.
    auto fits = [&](float top) {
        return top >= EDGE && top + height <= view_height - EDGE && !meets_any(column_at(top), boxes);
    };
    if (fits(above)) return above;
    if (fits(below)) return below;
    return preferred;
}

Rect2 beside(const Rect2& column, float min_width, const std::vector<Rect2>& boxes, float view_width) {
    float first = 0.0f, last = 0.0f;
    bool met = false;
    for (const Rect2& b : boxes) {
        // A box that only touches the column's top or bottom edge does not count as met.
        if (b.position.y >= column.end().y || b.end().y <= column.position.y) continue;
        first = met ? std::min(first, b.position.x) : b.position.x;
        last = met ? std::max(last, b.end().x) : b.end().x;
        met = true;
    }
    if (!met) return column;
    const float left_room = first - GAP - EDGE;
    const float right_room = view_width - EDGE - (last + GAP);
    // In a view 640 wide with boxes from x 200 to 400, the left strip is 200 - 4 - 2 = 194 and the
    // right one 640 - 2 - 404 = 234, so a column 150 wide goes to x 404. Equal strips go left.
    const bool left = left_room >= right_room;
    const float width = std::min(column.size.x, left ? left_room : right_room);
    // The room is negative when the boxes reach past the view's edge; with a min_width of 0 or
    // more that case ends here too.
    if (width < min_width) return Rect2(column.position, Vector2(0.0f, column.size.y));
    return Rect2(left ? first - GAP - width : last + GAP, column.position.y, width, column.size.y);
}

Node* watch_every_frame(Node* parent, std::function<void()> each_frame) {
    if (parent == nullptr) return nullptr;
    return parent->add_child(std::make_unique<FrameWatcher>(std::move(each_frame)));
}

} // namespace KeepClear
