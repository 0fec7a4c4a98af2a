#pragma once
// Touch input of the inventory screen on phones. The slot widgets take no touches there, so the screen
// turns presses, drags and releases into the slot actions that mouse clicks start on desktop: a long
// press (220 ms) takes a stack into the hand, a tap shows the item's tooltip pinned to the bottom, a
// double tap (280 ms) makes the quick transfer, holding a carried stack still for a second drops one unit
// every 100 ms, and dropping on another item swaps the two directly. All times come from the system's
// millisecond clock, which the game's pause does not stop.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"

class Control;
class InputEvent;
class InventoryData;
class InventoryInterface;

class InventoryTouchInput {
public:
    static constexpr int64_t MOBILE_LONG_PRESS_MSEC = 220;
    static constexpr int64_t MOBILE_DOUBLE_TAP_MSEC = 280;
    static constexpr float MOBILE_TAP_MOVE_TOLERANCE = 14.0f;
    static constexpr float MOBILE_SLOT_SNAP_EXTRA = 6.0f;
    static constexpr int64_t MOBILE_SPLIT_HOLD_MSEC = 1000;
    static constexpr float MOBILE_SPLIT_MOVE_TOLERANCE = 5.0f;
    static constexpr int64_t MOBILE_SPLIT_INTERVAL_MSEC = 100;

    explicit InventoryTouchInput(InventoryInterface& ui) : _ui(ui) {}

    static bool is_mobile_platform();
    static int64_t now_msec();

    // Every input event while the screen is shown on a phone (after the close keys); true when taken.
    bool handle_input(InputEvent& event);
    // The frame's long-press check and split step.
    void process_frame(double delta);

    void on_mobile_touch_pressed(int finger, Vector2 point);
    void on_mobile_pointer_pressed(int finger, Vector2 point, bool skip_hovered_pick = false);
    void on_mobile_pointer_dragged(int finger, Vector2 point);
    void on_mobile_pointer_released(int finger, Vector2 point);
    void begin_mobile_long_press_drag();
    void finish_mobile_drag_drop(Vector2 point);

    // The split.
    void arm_mobile_stack_split_if_needed();
    void update_mobile_stack_split();
    void try_mobile_split_tick(Vector2 point);
    void cancel_mobile_stack_split();
    void end_mobile_split_session();
    bool mobile_split_release_allows_drop(const std::shared_ptr<InventoryData>& inventory, int64_t index) const;
    void restore_grabbed_after_split_release_denied();

    // The direct swap of a carried stack with another item; true when it swapped.
    bool try_mobile_swap_into_slot(const std::shared_ptr<InventoryData>& destination, int64_t index,
                                   const SlotRef& held);
    bool mobile_swap_source_slot_matches_grabbed(const std::shared_ptr<InventoryData>& source, int64_t index,
                                                 const SlotRef& held) const;
    bool can_mobile_inventory_swap(const std::shared_ptr<InventoryData>& source,
                                   const std::shared_ptr<InventoryData>& destination) const;
    static bool slots_should_stack_merge(const SlotData* destination, const SlotData* held);

    // The tooltip pinned to the bottom.
    void show_mobile_tooltip_for_slot(const std::shared_ptr<InventoryData>& inventory, int64_t index);
    void hide_mobile_tooltip();
    bool is_touch_on_mobile_tooltip(Vector2 point) const;
    Control* get_mobile_tooltip() const { return _mobile_tooltip.get(); }

    void reset_touch_state();
    void play_mobile_long_press_haptic() const;
    void play_mobile_split_haptic(int phase) const;

    // Touch state (read by the layout's scrolling and pointer rules).
    bool touch_active = false;
    int touch_id = -1;
    Vector2 touch_start_viewport_pos;
    Vector2 touch_current_viewport_pos;
    int64_t touch_start_msec = 0;
    InventorySlotHit touch_start_hit;
    bool touch_moved_far = false;
    bool touch_long_press_fired = false;
    bool touch_dragging = false;
    bool touch_scrolling = false;
    bool touch_pending_outside_close = false;
    // Desktop: the last left press with an empty hand landed outside every open panel.
    bool mouse_outside_press_pending = false;
    std::shared_ptr<InventoryData> last_tap_inventory;
    int64_t last_tap_index = -1;
    int64_t last_tap_msec = -1;
    bool mobile_split_armed = false;
    bool mobile_split_mode = false;
    int64_t mobile_split_armed_at_msec = 0;
    Vector2 mobile_split_anchor_pos;
    int64_t mobile_split_last_tick_msec = 0;
    bool mobile_split_session_active = false;

private:
    InventoryInterface& _ui;
    WeakRef<Control> _mobile_tooltip;
};
