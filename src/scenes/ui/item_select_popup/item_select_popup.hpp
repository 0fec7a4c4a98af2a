#pragma once
// ItemSelectPopup: the modal chooser with which panels let the player pick items (the batch discard, the
// forge's choosers, the stands and racks, the pet workshop ...). A caller opens it with one call and an
// ItemSelectConfig, then listens to `confirmed` and `cancelled`. It shows a titled grid of item cells,
// listed from inventories through a filter or given ready-made, lets the player select one or several
// (with a maximum), shows an item's details on hover (desktop) or long press (phones, 220 ms), and hands
// back the selection as SelectionEntry records in the order they were selected.
//
// It lives on its own overlay layer ("ItemSelectLayer", the choosers' order 95) and, unless told not to,
// holds a pause reason in the screen stack while it is open; it keeps working while the game is paused.
// Its cells are InventorySlot cells of one SlotListModel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/scenes/ui/inventory/slot_list_model.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"
#include "src/scenes/ui/screen_popup/screen_popup.hpp"

class Button;
class ColorRect;
class GridContainer;
class HBoxContainer;
class InventorySlot;
class Label;
class PanelContainer;
class TouchDragScrollContainer;

class ItemSelectPopup : public ScreenPopup {
    QM_CLASS(ItemSelectPopup, ScreenPopup)
public:
    using SelectMode = ItemSelectSettings::Mode;
    static constexpr SelectMode SINGLE = ItemSelectSettings::SINGLE;
    static constexpr SelectMode MULTIPLE = ItemSelectSettings::MULTIPLE;
    static constexpr const char* LAYER_NAME = "ItemSelectLayer";
    static constexpr const char* PAUSE_REASON = "item_select";
    static constexpr float CELL_SIZE = 34.0f;
    static constexpr int GRID_COLUMNS = ItemSelectSettings::DEFAULT_COLUMNS;
    static constexpr uint64_t LONG_PRESS_MSEC = 220;
    static constexpr float TAP_MOVE_TOLERANCE = 14.0f;
    static constexpr float SCROLL_MOVE_TOLERANCE = 6.0f;
    static constexpr float BUTTON_MIN_HEIGHT = 22.0f;
    static constexpr const char* LIMIT_TOAST = "最多选择 {0} 种物品";
    static constexpr double LIMIT_TOAST_SEC = 2.0;

    ItemSelectPopup();
    ~ItemSelectPopup() override;

    // Makes the chooser on its own layer under `parent`'s tree, applies the configuration and answers it;
    // null without a parent in a tree.
    static ItemSelectPopup* open(Node* parent, const ItemSelectConfig& config);
    static std::vector<ItemSelectEntry>
    list_inventory_entries(const std::vector<std::shared_ptr<InventoryData>>& inventories,
                           const ItemSelectFilter& filter = {}) {
        return ItemSelectListing::list_inventory_entries(inventories, filter);
    }
    // The items of a selection, in order.
    static std::vector<std::shared_ptr<ItemData>> selection_to_items(const std::vector<SelectionEntry>& selection);

    // The selection now, in selection order.
    std::vector<SelectionEntry> get_selected_entries() const { return _selection.to_entries(_entries); }
    // Lists the entries again (inventories through the filter; given entries stay), keeps the selected keys
    // that still exist and redraws.
    void refresh();
    // Closes without a signal.
    void close_popup();

    // Selection (also what a click, a tap and the buttons do).
    void toggle_entry(int64_t index);
    void press_select_all();
    void press_confirm();
    void press_cancel();

    Signal<const std::vector<SelectionEntry>&> confirmed;
    Signal<> cancelled;

    // ---- parts (tests, the dev scene) ------------------------------------------------------------------
    const ItemSelectSettings& get_settings() const { return _settings; }
    const std::vector<ItemSelectEntry>& get_entries() const { return _entries; }
    const std::vector<std::string>& get_selected_keys() const { return _selection.keys(); }
    InventorySlot* get_cell(int64_t index) const { return _model.get_cell(index); }
    int64_t get_cell_count() const { return _model.get_cell_count(); }
    const SlotListModel& get_model() const { return _model; }
    Label* get_title_label() const { return _title; }
    Label* get_hint_label() const { return _hint; }
    Label* get_empty_label() const { return _empty; }
    GridContainer* get_grid() const { return _grid; }
    TouchDragScrollContainer* get_scroll() const { return _scroll; }
    Button* get_confirm_button() const { return _confirm; }
    Button* get_cancel_button() const { return _cancel; }
    Button* get_select_all_button() const { return _select_all; }
    bool is_press_active() const { return _press.active; }

    void _process(double delta) override;
    void _exit_tree() override;

private:
    void _setup(const ItemSelectConfig& config);
    void _push_screen();
    void _list_entries();
    void _build_buttons();
    void _fill_grid();
    void _refresh_looks();
    void _update_confirm_state();
    void _show_limit_toast();
    void _on_cancel_action() override { press_cancel(); }
    void _popup_input(InputEvent& event) override;
    void _on_closing() override;
    bool _handle_touch(InputEvent& event);
    int64_t _cell_at(Vector2 point) const;
    Vector2 _scroll_offset() const;
    std::shared_ptr<SlotData> _record_for(int64_t index) const;

    ItemSelectConfig _config;
    ItemSelectSettings _settings;
    std::vector<ItemSelectEntry> _entries;
    std::vector<std::shared_ptr<SlotData>> _records;
    ItemSelectSelection _selection;
    SlotListModel _model;
    bool _phone = false;

    struct Press {
        bool active = false;
        int64_t cell = -1;
        Vector2 start;
        uint64_t start_msec = 0;
        bool fired = false;
        bool moved = false;
        int finger = -1;
        Vector2 scroll_start;
    } _press;

    ColorRect* _dim = nullptr;
    PanelContainer* _panel = nullptr;
    Label* _title = nullptr;
    Label* _hint = nullptr;
    Label* _empty = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;
    HBoxContainer* _buttons = nullptr;
    Button* _select_all = nullptr;
    Button* _cancel = nullptr;
    Button* _confirm = nullptr;
};
