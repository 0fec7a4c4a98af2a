#include "src/scenes/ui/ad_panel_common/ad_panel_common.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/input/input_events.hpp"
#include "engine/ui/control.hpp"
#include "src/resources/ui/ui_kit.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

namespace AdPanelCommon {

namespace {
constexpr float MIN_LIST_HEIGHT = 40.0f; // about three rows
} // namespace

void fit_frame(Control* panel, Control* frame, TouchDragScrollContainer* scroll, Vector2 preferred, float edge_margin,
               float min_height, float reserved) {
    const Vector2 size = UiKit::fit_modal_panel(panel, frame, preferred, edge_margin);
    if (size.y <= 0) return;
    const float wanted = std::max(min_height, size.y - reserved);
    scroll->set_custom_minimum_size({0, wanted});
    // On a short screen the list gives up what the header and the buttons need beyond the reserve, so
    // that the frame and its close button stay inside the screen.
    const float over = frame->get_combined_minimum_size().y - size.y;
    if (over > 0) scroll->set_custom_minimum_size({0, std::max(MIN_LIST_HEIGHT, wanted - over)});
}

void rows_drag_scroll_later(Control* panel, Control* list, TouchDragScrollContainer* scroll) {
    WeakRef<Control> weak(panel);
    ::call_deferred([weak, list, scroll] {
        if (weak.get() == nullptr) return;
        for (Node* row : list->get_children())
            if (auto* control = dynamic_cast<Control*>(row)) scroll->register_draggable_surface(control);
    });
}

bool take_close_key(const Control* panel, InputEvent& event) {
    if (!panel->is_visible()) return false;
    if (!event.is_action_pressed("ui_cancel") && !event.is_action_pressed("escape")) return false;
    event.set_handled(true);
    return true;
}

} // namespace AdPanelCommon
