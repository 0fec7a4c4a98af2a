#pragma once
// TransactionUi: the shop panel of the inventory screen, a thin wrapper around one InventoryGridPanel (its
// child "Inventory") that shows a shop's goods in the trade preset with its close button. It holds no trade
// rules: a click on a good reaches the screen through the shop inventory's `inventory_interact` (a buy), and
// a stack dropped on the panel is the screen's sell (the screen asks `contains_canvas_point`).
//
// It opens itself when the event bus announces a shop (`transaction_requested`: title, goods) and closes
// when the bus announces the end of a trade; the inventory screen also binds and closes it with
// `set_inventory_data` and `close`, lays it out, scrolls it and hit-tests it through the questions below,
// which it passes on to its grid (each with a fallback answer when the grid is gone). While it is shown,
// `ui_cancel` or `inventory` that nothing else consumed ends the trade through the bus.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/ui/container.hpp"

class InventoryData;
class InventoryGridPanel;

class TransactionUi : public VBoxContainer {
    QM_CLASS(TransactionUi, VBoxContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/transaction_ui";
    static constexpr const char* INVENTORY_PANEL_PATH = "Inventory";

    TransactionUi();

    // Shows these goods: releases the previous binding, applies the trade preset and binds the grid.
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data);
    // Releases the grid's binding, forgets the goods and hides the panel.
    void close();
    const std::shared_ptr<InventoryData>& get_bound_inventory() const { return _bound_inventory; }
    // The grid child, null when it is gone.
    InventoryGridPanel* get_inventory_panel() const;

    // ---- Questions of the screen's layout, scrolling and hit tests ---------------------------------------
    int get_visible_slot_count_for_layout() const;
    bool is_scroll_enabled() const;
    bool contains_viewport_point(Vector2 point) const;
    bool contains_canvas_point(Vector2 point) const;
    bool is_pointer_on_sort_button(Vector2 point) const;
    void begin_scroll_drag(Vector2 point);
    bool update_scroll_drag(Vector2 point);
    void end_scroll_drag();
    bool try_edge_auto_scroll_from_viewport(Vector2 point, double delta, float scale = 1.0f);

    void _enter_tree() override;
    void _exit_tree() override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _on_transaction_requested(const std::string& title, const std::shared_ptr<InventoryData>& inventory);

    std::shared_ptr<InventoryData> _bound_inventory;
};
