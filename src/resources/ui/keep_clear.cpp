#include "src/resources/ui/keep_clear.hpp"

#include <algorithm>
#include <memory>

#include "engine/render/viewport.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/node.hpp"
#include "engine/ui/container.hpp"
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
    const ScreenStack* stack = ScreenStack::of(context);
    const Control* top = stack != nullptr ? stack->get_top_screen() : nullptr;
    if (top != nullptr && top->is_visible_in_tree()) collect_boxes(top, Viewport::main().get_visible_rect(), out);
    return out;
}

void collect_boxes(const Node* n, const Rect2& view, std::vector<Rect2>& out) {
    const auto* ci = as_canvas_item(n);
    if (ci != nullptr && !ci->is_visible()) return;
    if (const auto* box = dynamic_cast<const PanelContainer*>(n)) {
        const Rect2 r = box->get_global_rect();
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
    auto fits = [&](float top) {
        return top >= EDGE && top + height <= view_height - EDGE && !meets_any(column_at(top), boxes);
    };
    if (fits(above)) return above;
    if (fits(below)) return below;
    return preferred;
}

Node* watch_every_frame(Node* parent, std::function<void()> each_frame) {
    if (parent == nullptr) return nullptr;
    return parent->add_child(std::make_unique<FrameWatcher>(std::move(each_frame)));
}

} // namespace KeepClear
