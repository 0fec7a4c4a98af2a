#pragma once
// InventoryGridPanel: one inventory shown as a grid of InventorySlot cells, 8 columns wide, under a header
// row with the title, the action buttons and an optional trash cell. The backpack, an external container
// and the shop's goods each use one; presets switch the buttons, the trash and the sort rule.
//
// The grid is refilled at most once per frame, at the end of the frame and only while the panel is visible
// (a SlotListModel does the cells). Above `scroll_slot_threshold` slots (64) it scrolls inside a frame 8
// rows high (174 units): on desktop a press on a cell becomes a click on release or, after 8 units of
// travel, a scroll drag; while a stack is held near the top or bottom edge the screen asks it to scroll by
// itself (28 units deep, up to 360 units per second). What a click or a button does is the screen's: the
// panel passes clicks to the inventory (`on_slot_clicked`, which raises `inventory_interact`) and buttons as
// signals.
//
// Children by name (the screen's layout and hit tests read some): HeaderRow { Title { TitleLabel },
// SortButton, PickupButton, DepositExistingButton, WithdrawAllButton, TransferAllButton, GuideButton,
// TrashFrame { TrashSlot { TrashIconBox } }, CloseButton }, GridFrame { GridMargin { ItemScroll { ItemGrid } } }.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/ui/inventory/slot_list_model.hpp"

class Button;
class GridContainer;
class HBoxContainer;
class InventoryData;
class InventorySlot;
class Label;
class MarginContainer;
class ScrollContainer;
class SlotData;
class TextureRect;

class InventoryGridPanel : public PanelContainer {
    QM_CLASS(InventoryGridPanel, PanelContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/inventory_grid_panel";
    static constexpr int GRID_COLUMNS = 8;
    static constexpr float SLOT_SIZE = 20.0f;
    static constexpr float GRID_H_SEP = 2.0f;
    static constexpr float GRID_V_SEP = 2.0f;
    static constexpr float DRAG_SCROLL_THRESHOLD = 8.0f;
    static constexpr float EDGE_SCROLL_MARGIN = 28.0f;
    static constexpr float EDGE_SCROLL_MAX_SPEED = 360.0f;
    static constexpr int SCROLL_VIEWPORT_SLOTS = 64;
    static constexpr float HEADER_HEIGHT = 18.0f;
    static constexpr int HOT_BAR_ROW_SLOTS = 8;
    static constexpr const char* ICON_DIR = "res://assets/UI/inventory/";

    // ---- Settings (a scene may override the defaults; the presets change some) ---------------------------
    std::string title = "背包";
    int scroll_slot_threshold = SCROLL_VIEWPORT_SLOTS;
    bool show_organize_button = false;
    bool show_deposit_existing_button = false;
    bool show_withdraw_all_button = false;
    bool show_pickup_button = false;
    bool show_transfer_all_button = false;
    bool organize_preserve_first_row = false;
    bool show_trash_slot = false;
    // Close button shown (read once, when the panel enters the tree).
    bool transaction = false;
    bool show_guide_button = false;

    // ---- Signals --------------------------------------------------------------------------------------
    Signal<int64_t> trash_slot_interact; // pointer button (desktop)
    Signal<> pickup_requested;
    Signal<> deposit_existing_requested;
    Signal<> withdraw_all_requested;
    Signal<> transfer_all_requested;
    Signal<> guide_requested;

    InventoryGridPanel();
    ~InventoryGridPanel() override;

    // ---- Binding and drawing --------------------------------------------------------------------------
    void set_inventory_data(const std::shared_ptr<InventoryData>& inventory_data);
    void clear_inventory_data(const std::shared_ptr<InventoryData>& inventory_data);
    const std::shared_ptr<InventoryData>& get_inventory_data() const { return _model.get_inventory(); }
    // Rebuilds the grid for that inventory now (full after a new binding or a scroll mode switch).
    void populate_item_grid(const std::shared_ptr<InventoryData>& inventory_data);
    // Runs a pending rebuild if the panel is visible in the tree.
    void _flush_dirty_grid_rebuild();
    bool is_rebuild_pending() const { return _model.is_refresh_pending(); }
    void set_panel_title(const std::string& new_title);
    // 0 unbound; else the slot count, capped at the threshold when it scrolls.
    int get_visible_slot_count_for_layout() const;
    bool is_scroll_enabled() const { return _scroll_mode; }

    // ---- Presets --------------------------------------------------------------------------------------
    void apply_player_container_preset();
    void apply_external_container_preset();
    void apply_trade_container_preset();
    void set_pickup_button_visible(bool visible_flag);
    void set_guide_button_visible(bool visible_flag);
    // Applies the flags to the buttons and the trash frame.
    void apply_flags();

    // ---- Trash ----------------------------------------------------------------------------------------
    void discard_into_trash(const std::shared_ptr<SlotData>& stack);
    std::shared_ptr<SlotData> grab_trash_data();
    void clear_trash();
    bool has_trash_data() const;
    const std::shared_ptr<SlotData>& peek_trash_data() const { return _trash; }

    // ---- Pointer tests (canvas coordinates of the current pointer) ------------------------------------
    bool is_pointer_on_sort_button(Vector2 point = {}) const;
    bool is_pointer_on_pickup_button(Vector2 point = {}) const;
    bool is_pointer_on_deposit_existing_button(Vector2 point = {}) const;
    bool is_pointer_on_withdraw_all_button(Vector2 point = {}) const;
    bool is_pointer_on_transfer_all_button(Vector2 point = {}) const;
    bool is_pointer_on_header_action_button(Vector2 point = {}) const;
    bool contains_canvas_point(Vector2 canvas_pos) const;
    bool contains_viewport_point(Vector2 viewport_pos = {}) const;

    // ---- Scrolling driven by the screen ---------------------------------------------------------------
    void begin_scroll_drag(Vector2 viewport_pos = {});
    bool update_scroll_drag(Vector2 viewport_pos = {});
    void end_scroll_drag();
    bool try_edge_auto_scroll_from_viewport(Vector2 canvas_pos, double delta, float ui_scale = 1.0f);
    // The edge band speed at a height `y` in a scroll area `h` high (negative up), or 0 outside the bands
    // (`in_band` false).
    static double edge_scroll_speed(float y, float h, bool& in_band);
    // The pointer position the tests read; tests and the phone screen may set it.
    void set_pointer_override(bool active, Vector2 canvas_pos = {});

    // Desktop scroll drag input (cells route theirs here with their slot index; -1 for the frame).
    void _on_grid_pointer_input(InputEvent& event, int64_t slot_index);

    // Sorts the bound inventory (the sort button).
    void sort_inventory();

    // ---- Parts --------------------------------------------------------------------------------------
    HBoxContainer* get_header_row() const { return _header_row; }
    Label* get_title_label() const { return _title_label; }
    Button* get_sort_button() const { return _sort_button; }
    Button* get_header_button(const char* name) const;
    Button* get_close_button() const { return _close_button; }
    InventorySlot* get_trash_slot() const { return _trash_slot; }
    Control* get_trash_frame() const { return _trash_frame; }
    TextureRect* get_trash_icon_box() const { return _trash_icon_box; }
    PanelContainer* get_grid_frame() const { return _grid_frame; }
    ScrollContainer* get_scroll() const { return _scroll; }
    GridContainer* get_item_grid() const { return _grid; }
    SlotListModel& get_model() { return _model; }
    const SlotListModel& get_model() const { return _model; }
    InventorySlot* get_cell(int64_t index) const { return _model.get_cell(index); }
    int64_t get_last_built_count() const { return _last_built_count; }

    void _enter_tree() override;
    void _ready() override;

private:
    Button* _make_header_button(const char* name, const char* icon, const char* tip);
    void _apply_scroll_layout(int64_t slot_count);
    void _setup_cell(InventorySlot& cell, int64_t index);
    void _refresh_trash_display();
    void _on_visibility_changed();
    bool _pointer_on(const Control* control, bool flag) const;
    Vector2 _pointer_canvas() const;
    void _set_v_scroll_clamped(float offset);

    SlotListModel _model;
    HBoxContainer* _header_row = nullptr;
    Control* _title_block = nullptr;
    Label* _title_label = nullptr;
    Button* _sort_button = nullptr;
    Button* _pickup_button = nullptr;
    Button* _deposit_button = nullptr;
    Button* _withdraw_button = nullptr;
    Button* _transfer_button = nullptr;
    Button* _guide_button = nullptr;
    Button* _close_button = nullptr;
    PanelContainer* _trash_frame = nullptr;
    InventorySlot* _trash_slot = nullptr;
    TextureRect* _trash_icon_box = nullptr;
    PanelContainer* _grid_frame = nullptr;
    MarginContainer* _grid_margin = nullptr;
    ScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;

    int64_t _last_built_count = -1;
    bool _scroll_mode = false;
    int _layout_threshold = -1;
    bool _trash_wired = false;
    std::shared_ptr<SlotData> _trash;

    struct Drag {
        bool active = false;
        bool moved = false;
        Vector2 start;
        float start_offset = 0.0f;
        int64_t pending_index = -1;
        bool screen_driven = false;
    } _drag;
    bool _pointer_override = false;
    Vector2 _pointer_override_pos;
};
