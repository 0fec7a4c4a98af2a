#include "src/resources/ui/keep_clear.hpp"

#include <algorithm>
#include <memory>

#include "engine/scene/node.hpp"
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
