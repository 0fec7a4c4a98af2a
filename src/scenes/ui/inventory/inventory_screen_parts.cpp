/*
 * Joins the game's own panel classes to the roles the inventory screen speaks, and builds one set
 * of them. The classes here inherit both a node class and a role interface: a call arriving
 * through the role is forwarded to the node class, and panel_control or slot_control leads back to
 * the node. Hit tests read the marks stored on the cell itself. Title measurements share one
 * convention: -1 in a part means nothing usable was found.
 */
#include "src/scenes/ui/inventory/inventory_screen_parts.hpp"

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"

namespace {

// The slot or bin marks of a cell, as the screen's hit tests read them.
bool read_cell_marks(const Control* control, const Control* panel, InventoryScreenPanel* port, InventorySlotHit& out) {
    // A null control or one that is not an InventorySlot fails this cast. `out` is written only on
    // the two paths that return true, so a failed read leaves it as it was.
    const auto* cell = dynamic_cast<const InventorySlot*>(control);
    if (cell == nullptr) return false;
    if (cell->marks.is_trash_slot) {
        // For a bin hosted by another panel the read stops here, without trying the slot marks, so
        // a cell marked as a bin is never reported as an inventory slot.
        if (cell->marks.trash_host_ui.get() != panel) return false;
        out = {};
        out.is_trash = true;
        out.trash_panel = port;
        return true;
    }
    // The mark is weak and can outlive the inventory; lock() then gives null and the cell counts
    // as unmarked. A successful hit holds a shared pointer, which keeps the inventory alive.
    std::shared_ptr<InventoryData> inventory = cell->marks.trade_host_inventory.lock();
    if (!inventory || cell->marks.trade_slot_index < 0) return false;
    out = {};
    out.inventory = std::move(inventory);
    out.index = cell->marks.trade_slot_index;
    return true;
}

// A title label's share of the title block: its minimum width + 4 when it shows text.
float label_width(const Label* label) {
    // A minimum width of 30 gives 34, one of 5 or less gives -1. The result is therefore either
    // above 9 or exactly -1.
    if (label == nullptr || label->get_text().empty()) return -1.0f;
    const float width = label->get_combined_minimum_size().x;
    return width > 5.0f ? width + 4.0f : -1.0f;
}

// The backpack, the container and the shop's goods: the game's grid panel with the screen's panel role.
class ScreenGridPanel : public InventoryGridPanel, public InventoryScreenPanel {
    // The two bases share many method names, so the forwards below name InventoryGridPanel
    // explicitly. Without the qualifier, a call such as set_panel_title would find the override
    // itself and recurse without end.
    QM_CLASS(ScreenGridPanel, InventoryGridPanel)
public:
    Control* panel_control() override { return this; }
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        InventoryGridPanel::set_inventory_data(inventory);
    }
    void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        InventoryGridPanel::clear_inventory_data(inventory);
    }
    void flush_dirty_grid_rebuild() override { _flush_dirty_grid_rebuild(); }
    void apply_player_container_preset() override { InventoryGridPanel::apply_player_container_preset(); }
    void apply_external_container_preset() override { InventoryGridPanel::apply_external_container_preset(); }
    void apply_trade_container_preset() override { InventoryGridPanel::apply_trade_container_preset(); }
    void set_panel_title(const std::string& t) override { InventoryGridPanel::set_panel_title(t); }
    void set_pickup_button_visible(bool visible) override { InventoryGridPanel::set_pickup_button_visible(visible); }
    Signal<int64_t>* trash_slot_interact_signal() override { return &trash_slot_interact; }
    Signal<>* transfer_all_requested_signal() override { return &transfer_all_requested; }
    Signal<>* deposit_existing_requested_signal() override { return &deposit_existing_requested; }
    Signal<>* withdraw_all_requested_signal() override { return &withdraw_all_requested; }
    Signal<>* pickup_requested_signal() override { return &pickup_requested; }
    bool offers_trash() const override { return show_trash_slot; }
    // Offering a bin and showing it are separate answers: with the flag set this still gives false
    // while the frame is absent or hidden. The null test must precede the visibility call.
    bool is_trash_slot_shown() const override {
        return show_trash_slot && get_trash_frame() && get_trash_frame()->is_visible();
    }
    void discard_into_trash(const SlotRef& stack) override { InventoryGridPanel::discard_into_trash(stack); }
    SlotRef grab_trash_data() override { return InventoryGridPanel::grab_trash_data(); }
    void clear_trash() override { InventoryGridPanel::clear_trash(); }
    bool has_trash_data() const override { return InventoryGridPanel::has_trash_data(); }
    int64_t get_visible_slot_count_for_layout() const override {
        return InventoryGridPanel::get_visible_slot_count_for_layout();
    }
    // Takes the widest of three candidates. With a title of 30, a visible sort button of custom
    // minimum 20 and a header minimum of 50, they are 34, 64 and 50, so the width is 64. Height is
    // judged separately and may stay -1 alone.
    Vector2 measure_title_block() const override {
        float width = -1.0f, height = -1.0f;
        const Control* header = get_header_row();
        if (header == nullptr) return {width, height};
        width = label_width(get_title_label());
        if (const Button* sort = get_sort_button(); sort != nullptr && sort->is_visible())
            width = std::max(width, sort->get_custom_minimum_size().x + 44.0f);
        width = std::max(width, header->get_custom_minimum_size().x);
        // A header minimum of 0 beats the -1 of a missing title; this turns it back into -1.
        if (width <= 0.0f) width = -1.0f;
        const float header_height = header->get_combined_minimum_size().y;
        if (header_height > 1.0f) height = header_height;
        return {width, height};
    }
    // The button's position is relative to its parent, so it can be compared with `base_width`
    // only when that parent is this panel. A button at x 150 with minimum width 20 against a base
    // of 160 gives 10.
    float close_button_overflow(float base_width) const override {
        const Button* close = get_close_button();
        if (close == nullptr || !close->is_visible() || close->get_parent() != this) return 0.0f;
        return std::max(0.0f, close->get_position().x + close->get_combined_minimum_size().x - base_width);
    }
    bool is_pointer_on_header_action_button(Vector2 point) const override {
        return InventoryGridPanel::is_pointer_on_header_action_button(point);
    }
    bool read_slot_marks(const Control* control, InventorySlotHit& out) override {
        return read_cell_marks(control, this, this, out);
    }
    // Appends without clearing `out`, the bin cell first. The pointers are borrowed and carry no
    // ownership.
    void collect_marked_controls(std::vector<Control*>& out) override {
        if (show_trash_slot && get_trash_slot() != nullptr) out.push_back(get_trash_slot());
        for (InventorySlot* cell : get_model().get_cells()) out.push_back(cell);
    }
    bool is_scroll_enabled() const override { return InventoryGridPanel::is_scroll_enabled(); }
    void begin_scroll_drag(Vector2 point) override { InventoryGridPanel::begin_scroll_drag(point); }
    bool update_scroll_drag(Vector2 point) override { return InventoryGridPanel::update_scroll_drag(point); }
    void end_scroll_drag() override { InventoryGridPanel::end_scroll_drag(); }
    bool try_edge_auto_scroll_from_viewport(Vector2 point, double delta, float ui_scale) override {
        return InventoryGridPanel::try_edge_auto_scroll_from_viewport(point, delta, ui_scale);
    }
};

// The shop panel with the screen's panel role; its grid child is the layout panel.
class ScreenShopPanel : public TransactionUi, public InventoryScreenPanel {
    // The cells sit in a child grid that may be null, so the methods using it test for that first.
    // Hooks left out here, such as clear_inventory_data, keep their do-nothing defaults when
    // called through the role.
    QM_CLASS(ScreenShopPanel, TransactionUi)
public:
    Control* panel_control() override { return this; }
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        TransactionUi::set_inventory_data(inventory);
    }
    // Replaces the default hide altogether: the node's visibility is left to close().
    void close_panel() override { close(); }
    void flush_dirty_grid_rebuild() override {
        if (InventoryGridPanel* grid = get_inventory_panel()) grid->_flush_dirty_grid_rebuild();
    }
    void set_panel_title(const std::string& t) override {
        if (InventoryGridPanel* grid = get_inventory_panel()) grid->set_panel_title(t);
    }
    int64_t get_visible_slot_count_for_layout() const override {
        return TransactionUi::get_visible_slot_count_for_layout();
    }
    Vector2 measure_title_block() const override {
        InventoryGridPanel* grid = get_inventory_panel();
        float width = -1.0f, height = -1.0f;
        const Control* header = grid != nullptr ? grid->get_header_row() : nullptr;
        if (header == nullptr) return {width, height};
        // `grid` cannot be null here, because a null grid gives a null header and the return
        // above. The sort button adds nothing: a title of 41 and a header minimum of 40 give 45.
        width = std::max(label_width(grid->get_title_label()), header->get_custom_minimum_size().x);
        if (width <= 0.0f) width = -1.0f;
        if (header->get_combined_minimum_size().y > 1.0f) height = header->get_combined_minimum_size().y;
        return {width, height};
    }
    bool is_pointer_on_header_action_button(Vector2 point) const override { return is_pointer_on_sort_button(point); }
    bool read_slot_marks(const Control* control, InventorySlotHit& out) override {
        InventoryGridPanel* grid = get_inventory_panel();
        // Bin marks are compared with the child grid, the node hosting the cells, while a bin hit
        // would name the shop panel as its role.
        return grid != nullptr && read_cell_marks(control, grid, this, out);
    }
    void collect_marked_controls(std::vector<Control*>& out) override {
        if (InventoryGridPanel* grid = get_inventory_panel())
            for (InventorySlot* cell : grid->get_model().get_cells()) out.push_back(cell);
    }
    bool is_scroll_enabled() const override { return TransactionUi::is_scroll_enabled(); }
    void begin_scroll_drag(Vector2 point) override { TransactionUi::begin_scroll_drag(point); }
    bool update_scroll_drag(Vector2 point) override { return TransactionUi::update_scroll_drag(point); }
    void end_scroll_drag() override { TransactionUi::end_scroll_drag(); }
    bool try_edge_auto_scroll_from_viewport(Vector2 point, double delta, float ui_scale) override {
        return TransactionUi::try_edge_auto_scroll_from_viewport(point, delta, ui_scale);
    }
};

// The equipment bar with the screen's panel role.
class ScreenEquipPanel : public EquipInventory, public InventoryScreenPanel {
    QM_CLASS(ScreenEquipPanel, EquipInventory)
public:
    Control* panel_control() override { return this; }
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        EquipInventory::set_inventory_data(inventory);
    }
    void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory) override {
        EquipInventory::clear_inventory_data(inventory);
    }
    Vector2 measure_title_block() const override {
        // No zero width needs correcting here, since label_width gives -1 or more than 9 and
        // nothing else competes with it. A title block of height 1 or less leaves the height at
        // -1.
        float width = label_width(get_title_label()), height = -1.0f;
        if (const Control* block = get_title_block()) {
            const float h = block->get_combined_minimum_size().y;
            if (h > 1.0f) height = h;
        }
        return {width, height};
    }
    bool read_slot_marks(const Control* control, InventorySlotHit& out) override {
        return read_cell_marks(control, this, this, out);
    }
    void collect_marked_controls(std::vector<Control*>& out) override {
        for (InventorySlot* cell : get_model().get_cells()) out.push_back(cell);
    }
};

// The floating slot: a slot cell that shows the held stack.
class ScreenHeldSlot : public InventorySlot, public InventoryHeldSlotView {
    QM_CLASS(ScreenHeldSlot, InventorySlot)
public:
    ScreenHeldSlot() {
        set_custom_minimum_size({SLOT_SIZE, SLOT_SIZE});
        set_size({SLOT_SIZE, SLOT_SIZE});
    }
    Control* slot_control() override { return this; }
    // A null stack ends up in clear_slot, so handing over nothing empties the floating cell.
    void show_stack(const SlotRef& stack) override { set_slot_data(stack); }
    void clear_stack() override { clear_slot(); }
};

} // namespace

InventoryScreenParts make_inventory_screen_parts() {
    InventoryScreenParts parts;
    // The pointer keeps its concrete type until the flag is set, since the role interface has no
    // member for it. That flag governs offers_trash, is_trash_slot_shown and the bin's entry in
    // collect_marked_controls.
    auto backpack = std::make_unique<ScreenGridPanel>();
    backpack->show_trash_slot = true;
    parts.player_inventory = std::move(backpack);
    parts.equip_inventory = std::make_unique<ScreenEquipPanel>();
    auto external = std::make_unique<ScreenGridPanel>();
    external->title = "箱子";
    parts.external_inventory = std::move(external);
    parts.transaction_ui = std::make_unique<ScreenShopPanel>();
    parts.grabbed_slot = std::make_unique<ScreenHeldSlot>();
    return parts;
}
