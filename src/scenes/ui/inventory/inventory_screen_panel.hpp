#pragma once
// What the inventory screen asks of the panels it shows: the backpack grid, the equipment bar, the
// external container grid and the shop panel. A panel node offers this role beside its own class; every
// hook has a default that counts as "the panel has no such part", so a panel states only what it has.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "src/components/inventory_component/slot_data.hpp"

class Control;
class InventoryData;

// A hit under a point: nothing, a slot of an inventory, or a panel's trash slot.
struct InventorySlotHit {
    std::shared_ptr<InventoryData> inventory;
    int64_t index = -1;
    bool is_trash = false;
    class InventoryScreenPanel* trash_panel = nullptr;

    bool is_empty() const { return !is_trash && inventory == nullptr; }
    bool is_slot() const { return !is_trash && inventory != nullptr; }
};

class InventoryScreenPanel {
public:
    virtual ~InventoryScreenPanel() = default;

    // The panel's node (placed, scaled, shown and hidden by the screen).
    virtual Control* panel_control() = 0;

    // ---- Binding ------------------------------------------------------------------------------------
    virtual void set_inventory_data(const std::shared_ptr<InventoryData>& inventory) = 0;
    virtual void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory) { (void)inventory; }
    // Runs a pending rebuild of the cells now (the screen was just shown).
    virtual void flush_dirty_grid_rebuild() {}
    // The shop panel's close (its own close animation); default hides the node.
    virtual void close_panel();

    // ---- Presets and header -------------------------------------------------------------------------
    virtual void apply_player_container_preset() {}
    virtual void apply_external_container_preset() {}
    virtual void apply_trade_container_preset() {}
    virtual void set_panel_title(const std::string& title) { (void)title; }
    virtual void set_pickup_button_visible(bool visible) { (void)visible; }

    // The header buttons and the trash cell; none when the panel has no such part.
    virtual Signal<int64_t>* trash_slot_interact_signal() { return nullptr; }
    virtual Signal<>* transfer_all_requested_signal() { return nullptr; }
    virtual Signal<>* deposit_existing_requested_signal() { return nullptr; }
    virtual Signal<>* withdraw_all_requested_signal() { return nullptr; }
    virtual Signal<>* pickup_requested_signal() { return nullptr; }

    // ---- The trash slot (one unsaved stack) ---------------------------------------------------------
    virtual bool offers_trash() const { return false; }
    virtual bool is_trash_slot_shown() const { return false; }
    // Keeps a deep copy of `stack`, replacing what the bin held; a missing or empty stack is ignored.
    virtual void discard_into_trash(const SlotRef& stack) { (void)stack; }
    virtual SlotRef grab_trash_data() { return nullptr; }
    virtual void clear_trash() {}
    virtual bool has_trash_data() const { return false; }

    // ---- Layout -------------------------------------------------------------------------------------
    // The slot count the panel shows at once (a scrolling grid: its 64), 0 when it reports none.
    virtual int64_t get_visible_slot_count_for_layout() const { return 0; }
    // Width and height of the title block as the header measures it; negative parts keep the default.
    virtual Vector2 measure_title_block() const { return {-1.0f, -1.0f}; }
    // How far the panel's own close button reaches past `base_width` (0 when it has none).
    virtual float close_button_overflow(float base_width) const {
        (void)base_width;
        return 0.0f;
    }

    // ---- Pointer and hit tests ----------------------------------------------------------------------
    virtual bool is_pointer_on_header_action_button(Vector2 point) const {
        (void)point;
        return false;
    }
    // The slot or trash marks a control of this panel carries.
    virtual bool read_slot_marks(const Control* control, InventorySlotHit& out) {
        (void)control;
        (void)out;
        return false;
    }
    // Every control of the panel with a slot or trash mark, in tree order.
    virtual void collect_marked_controls(std::vector<Control*>& out) { (void)out; }

    // ---- Scrolling ----------------------------------------------------------------------------------
    virtual bool is_scroll_enabled() const { return false; }
    virtual void begin_scroll_drag(Vector2 point) { (void)point; }
    virtual bool update_scroll_drag(Vector2 point) {
        (void)point;
        return false;
    }
    virtual void end_scroll_drag() {}
    virtual bool try_edge_auto_scroll_from_viewport(Vector2 point, double delta, float ui_scale) {
        (void)point, (void)delta, (void)ui_scale;
        return false;
    }
};

// The floating slot that shows the held stack.
class InventoryHeldSlotView {
public:
    virtual ~InventoryHeldSlotView() = default;
    virtual Control* slot_control() = 0;
    virtual void show_stack(const SlotRef& stack) = 0;
    virtual void clear_stack() = 0;
};
