#pragma once
// Layout, hit tests, the outside close and scrolling of the inventory screen. The visible panels stand in
// one row at their natural sizes inside one scaled container (`ScaleRoot`), as wide as the view allows,
// lowered to fit its height, held between 0.6 and 3.0; layout requests are merged into one pass 0.06 s
// later. Hit tests find slots by the marks their cells carry; on phones a finger between or beside slots
// snaps to the nearest one (17 x scale, a release 42.5 x scale).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"

class Control;
class InventoryInterface;

class InventoryScreenLayout {
public:
    static constexpr float SLOT_SIZE = 20.0f;
    static constexpr float GRID_H_SEP = 2.0f;
    static constexpr float GRID_V_SEP = 2.0f;
    static constexpr float PANEL_MARGIN_X = 16.0f;
    static constexpr float PANEL_MARGIN_Y = 27.0f;
    static constexpr float PANEL_GAP = 8.0f;
    static constexpr float EQUIP_PANEL_GAP = 0.0f;
    static constexpr float EDGE_PADDING = 8.0f;
    static constexpr float MOBILE_SLOT_SNAP_EXTRA = 6.0f;
    static constexpr float MOBILE_TAP_MOVE_TOLERANCE = 14.0f;
    static constexpr float MIN_SCALE = 0.6f;
    static constexpr float MAX_SCALE = 3.0f;
    static constexpr double SCHEDULE_DELAY_SEC = 0.06;
    static constexpr float DEFAULT_TITLE_WIDTH = 60.0f;
    static constexpr float DEFAULT_TITLE_HEIGHT = 18.0f;
    static constexpr float HIDDEN_PANEL_X = -10000.0f;
    static constexpr float RELEASE_SNAP_FACTOR = 2.5f;

    explicit InventoryScreenLayout(InventoryInterface& ui);
    ~InventoryScreenLayout();

    // ---- Layout --------------------------------------------------------------------------------------
    // The scale root node, made once (the screen puts its panels in it as it builds them).
    Control* make_scale_root();
    // Marks the scale root ready, follows the view's size and schedules the first pass.
    void setup_scale_root();
    void schedule_adaptive_scale();
    void apply_adaptive_scale();
    bool is_scale_scheduled() const { return _scale_scheduled; }
    Control* get_scale_root() const { return _scale_root; }
    int get_layout_pass_count() const { return _passes; }

    static Vector2 compute_grid_size(int64_t slot_count, int columns);
    // A panel's size from its slot count and columns, the count it shows at once (0: all), its title
    // block (negative parts: the default 60 x 18) and the overflow of its close button.
    static Vector2 natural_size(int64_t slot_count, int columns, int64_t visible_count, Vector2 title_block,
                                float close_overflow = 0.0f);
    Vector2 measure_panel_natural_size(InventoryScreenPanel* panel) const;

    // One row of panels in a view: where each panel stands (panel units), the scale and the row's place.
    struct RowPlacement {
        std::vector<float> x;
        Vector2 content{0.0f, 0.0f};
        float scale = 1.0f;
        Vector2 origin{0.0f, 0.0f};
    };
    // `tight_before[i]`: panel i is the equipment bar right after the backpack (no gap). The row's top edge
    // is `top` (the top padding unless something above must stay readable); it is scaled to what is left.
    static RowPlacement place_row(const std::vector<Vector2>& sizes, const std::vector<bool>& tight_before,
                                  Vector2 view, float top = EDGE_PADDING);
    // Something the screen shares the view with and must leave readable (the main menu's coin counter while
    // a shop or the warehouse is open): the row stands below `above`'s box and `extra_below` more pixels
    // under it (room for what shows under it), as long as `above` is shown. Null: nothing is kept clear.
    void keep_below(Control* above, float extra_below = 0.0f);
    // The top edge of the row for the current view (in view pixels).
    float get_row_top() const;

    // The open panels in layout order: backpack, equipment bar, external panel, shop panel.
    std::vector<InventoryScreenPanel*> get_visible_panels() const;
    float get_ui_scale_factor() const;
    float get_mobile_slot_snap_radius() const;
    float get_mobile_tap_move_tolerance() const;

    // ---- Hit tests -------------------------------------------------------------------------------------
    InventorySlotHit resolve_hovered_inventory_slot(const Control* control) const;
    InventorySlotHit resolve_hit_from_hovered_control() const;
    InventorySlotHit resolve_hit_at_viewport_pos(Vector2 point, float snap_radius_override = -1.0f,
                                                 bool skip_hovered_pick = false) const;
    static float point_distance_to_rect(Vector2 point, const Rect2& rect);
    static Rect2 control_screen_rect(const Control* control);

    bool is_control_under_open_panel(const Control* control) const;
    bool is_control_under_player_side_panel(const Control* control) const;
    bool is_control_under_shop_panel(const Control* control) const;
    bool is_pointer_on_open_inventory_panel(Vector2 point) const;
    bool is_pointer_on_trade_panel(Vector2 point) const;
    bool is_pointer_on_trash_slot(Vector2 point) const;
    bool is_pointer_on_any_inventory_sort_button(Vector2 point) const;
    static bool is_pointer_on_inventory_sort_button(InventoryScreenPanel* panel, Vector2 point);

    // The drop of a touch release that found no slot while trading; true when it dealt with the stack.
    bool try_trade_drop_on_panel_area(Vector2 point);
    int64_t find_trade_buy_target_index(const std::shared_ptr<InventoryData>& destination, const SlotData& stack) const;
    int64_t find_trade_sell_target_index(const std::shared_ptr<InventoryData>& shop, const SlotData& stack) const;

    // ---- Closing from input -----------------------------------------------------------------------------
    bool try_close_on_outside_click(Vector2 point);
    bool try_close_on_outside_click();
    bool try_close_trade_on_outside_click(Vector2 point);

    // ---- Scrolling ---------------------------------------------------------------------------------------
    // The backpack, the external panel and (while shown) the shop panel; unused places are none.
    std::array<InventoryScreenPanel*, 3> scroll_inventory_panels() const;
    InventoryScreenPanel* get_scrollable_panel_at_viewport(Vector2 point) const;
    bool should_block_inventory_scroll_for_item_touch() const;
    bool try_begin_inventory_scroll_drag(Vector2 point);
    bool try_update_inventory_scroll_drag(Vector2 point);
    void end_inventory_scroll_drag();
    void update_drag_edge_auto_scroll(double delta);

    // ---- The pointer -------------------------------------------------------------------------------------
    Control* get_picked_control(Vector2 point) const;
    Vector2 get_pointer_viewport_position() const;

private:
    void _on_timer();
    bool _panel_shown(InventoryScreenPanel* panel) const;
    bool _owns(const InventoryScreenPanel* panel, const Control* control) const;

    InventoryInterface& _ui;
    Control* _scale_root = nullptr;
    bool _scale_ready = false;
    bool _scale_scheduled = false;
    int _passes = 0;
    Connection _view_size_connection;
    InventoryScreenPanel* _scroll_drag_panel = nullptr;
    WeakRef<Control> _kept_readable;
    float _kept_readable_extra = 0.0f;
    std::shared_ptr<bool> _alive;
};
