#pragma once
// InventoryInterface: the inventory screen. One full-screen overlay ("InventoryInterface") that shows side
// by side the player's backpack, the equipment bar, at most one external container (a chest, the warehouse,
// the planting box, a fish barrel, a placed chest) and at most one shop. Stacks move with one held stack
// that follows the pointer. The screen never hides itself: it asks its owner with `force_close`, and a
// stack that leaves into the world goes out through `drop_slot_data` (the owner spawns the pickup).
//
// The facade keeps the fields, the binding and the lifecycle; the rules live in part classes it owns:
// clicks and the held stack (InventoryClickRules), shop trading (InventoryTradeRules), bulk moves, quick
// moves and keys (InventoryBulkMoves), the bin and batch discard (InventoryTrashRules), touch gestures
// (InventoryTouchInput) and layout, hit tests and scrolling (InventoryScreenLayout).
//
// Two owners: the game scene and the main menu's warehouse. An owner builds the screen (optionally with
// its own panels), binds the backpack and the equipment, listens to `force_close` and `drop_slot_data`,
// shows and hides it, and calls `settle_held_stack()` before it hides it: told false, it keeps the screen
// open ("背包已满"), so no stack is ever left in a hidden hand. The main menu turns world drops off.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"

class InventoryBulkMoves;
class InventoryClickRules;
class InventoryDataEquip;
class InventoryScreenLayout;
class InventoryTouchInput;
class InventoryTradeRules;
class InventoryTrashRules;

// The panels a screen is built with; a missing one is made by the screen with the game's own panels.
struct InventoryScreenParts {
    std::unique_ptr<Control> player_inventory;   // an InventoryScreenPanel (the backpack grid, with the bin)
    std::unique_ptr<Control> equip_inventory;    // an InventoryScreenPanel (the equipment bar)
    std::unique_ptr<Control> external_inventory; // an InventoryScreenPanel (the container grid)
    std::unique_ptr<Control> transaction_ui;     // an InventoryScreenPanel (the shop panel)
    std::unique_ptr<Control> grabbed_slot;       // an InventoryHeldSlotView (the floating slot)
};

class InventoryInterface : public Control, public GameInventoryScreen {
    QM_CLASS(InventoryInterface, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/inventory_interface";
    static constexpr const char* NODE_NAME = "InventoryInterface";

    static constexpr int FORCE_CLOSE_REASON_DEFAULT = 0;
    static constexpr int FORCE_CLOSE_REASON_OUTSIDE = 1;
    static constexpr const char* EXTERNAL_PANEL_TITLE_WAREHOUSE = "仓库";
    static constexpr const char* EXTERNAL_PANEL_TITLE_PLANTING_BOX = "种植箱";
    static constexpr const char* EXTERNAL_PANEL_TITLE_CHEST = "箱子";
    static constexpr const char* EXTERNAL_PANEL_TITLE_FISH_BARREL = "鱼桶";
    static constexpr const char* EXTERNAL_PANEL_TITLE_TEST_CONTAINER = "测试容器";
    static constexpr const char* EXTERNAL_PANEL_TITLE_ROULETTE_WHEEL = "幸运转盘";
    static constexpr const char* EXTERNAL_PANEL_TITLE_PLACED_STORAGE = "储物箱";
    static constexpr float ROTATION_STRENGTH = 0.001f;
    static constexpr float MAX_ROTATION = 0.7f;
    static constexpr float RECOVERY_SPEED = 10.0f;
    static constexpr int GRABBED_SLOT_Z_INDEX = 100;
    static constexpr int MOBILE_TOOLTIP_Z_INDEX = 101;
    static constexpr double AUTO_CLOSE_PERIOD_SEC = 0.5;
    static constexpr float AUTO_CLOSE_DISTANCE = 25.0f;

    InventoryInterface();
    explicit InventoryInterface(InventoryScreenParts parts);
    ~InventoryInterface() override;

    // ---- Signals --------------------------------------------------------------------------------------
    // A stack left the screen into the world (the screen has let go of it).
    Signal<std::shared_ptr<SlotData>> drop_slot_data;
    // The screen wants to be closed, with FORCE_CLOSE_REASON_DEFAULT or FORCE_CLOSE_REASON_OUTSIDE.
    Signal<int> force_close;

    // ---- Binding (the owners) ---------------------------------------------------------------------------
    void set_player_inventory_data(const std::shared_ptr<InventoryData>& backpack) override;
    void set_equip_inventory_data(const std::shared_ptr<InventoryDataEquip>& equip) override;
    void set_external_inventory(Node* owner) override;
    void clear_external_inventory() override;
    Node* get_external_inventory_owner() const override { return external_inventory_owner.get(); }
    void bind_transaction_inventory(const std::shared_ptr<InventoryData>& shop, const std::string& title) override;
    void unbind_transaction_inventory() override;
    bool has_active_transaction() const override { return _bound_transaction_inventory != nullptr; }
    void set_allow_world_drop(bool allow) { allow_world_drop = allow; }
    void set_close_on_outside_click(bool close) override { close_on_outside_click = close; }
    void clear_player_trash() override;
    void flush_dirty_grid_rebuild() override;
    Signal<int>& force_close_signal() override { return force_close; }
    Signal<std::shared_ptr<SlotData>>& drop_slot_data_signal() override { return drop_slot_data; }
    // Puts a held stack down before the owner hides the screen: back to its slot, the player side or the
    // shown container, or (world drops allowed, unlocked) into the world. True when the hand is empty.
    bool settle_held_stack() override;

    // ---- Clicks (the slot widgets, the phone gestures) -----------------------------------------------
    void on_inventory_interact(const std::shared_ptr<InventoryData>& inventory, int64_t index, int64_t button);
    void on_trash_slot_interact(InventoryScreenPanel* trash_panel, int64_t button);
    void update_grabbed_slot();

    // ---- What the owners and the part classes read ---------------------------------------------------
    const SlotRef& get_grabbed_slot_data() const { return grabbed_slot_data; }
    bool is_world_drop_allowed() const { return allow_world_drop; }
    const std::shared_ptr<InventoryData>& get_bound_player_inventory() const { return _bound_player_inventory; }
    const std::shared_ptr<InventoryDataEquip>& get_bound_equip_inventory() const { return _bound_equip_inventory; }
    const std::shared_ptr<InventoryData>& get_bound_transaction_inventory() const {
        return _bound_transaction_inventory;
    }
    // The external owner's current inventory (none without a live owner).
    std::shared_ptr<InventoryData> get_external_inventory_data() const;
    InventoryScreenPanel* get_player_panel() const { return _player_panel; }
    InventoryScreenPanel* get_equip_panel() const { return _equip_panel; }
    InventoryScreenPanel* get_external_panel() const { return _external_panel; }
    InventoryScreenPanel* get_transaction_panel() const { return _transaction_panel; }
    Control* get_grabbed_slot_control() const;
    bool is_close_input_blocked() const { return _close_input_blocked; }

    InventoryClickRules& click_rules() { return *_clicks; }
    InventoryTradeRules& trade_rules() { return *_trade; }
    InventoryBulkMoves& bulk_moves() { return *_bulk; }
    InventoryTrashRules& trash_rules() { return *_trash; }
    InventoryTouchInput& touch_input() { return *_touch; }
    InventoryScreenLayout& screen_layout() { return *_layout; }

    // ---- Engine hooks ----------------------------------------------------------------------------------
    void _enter_tree() override;
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _input(InputEvent& event) override;
    void _unhandled_input(InputEvent& event) override;
    void _gui_input(InputEvent& event) override;

    // Automatic close of an external container; the frame's share of it (tests drive it directly).
    void _tick_auto_close(double delta);

    // The origin of the held stack. Clearing sets it to none, -1, not from the bin.
    struct GrabOrigin {
        std::shared_ptr<InventoryData> source;
        WeakRef<Node> source_owner; // the container's owner node when the source is a container
        bool source_is_container = false;
        int64_t index = -1;
        bool from_trash = false;
        InventoryScreenPanel* trash_panel = nullptr;
        WeakRef<Control> trash_panel_node;
    };

private:
    friend class InventoryBulkMoves;
    friend class InventoryClickRules;
    friend class InventoryScreenLayout;
    friend class InventoryTouchInput;
    friend class InventoryTradeRules;
    friend class InventoryTrashRules;

    void _build(InventoryScreenParts parts);
    void _on_visibility_changed();
    void _detach_external_owner(Node* owner);
    void _release_external_inventory();
    void _configure_external_pickup_button(Node* owner);
    std::string _resolve_external_title(Node* owner) const;
    void _connect_interact(const std::shared_ptr<InventoryData>& inventory, Connection& slot);
    void _apply_hide_rule();
    void _follow_pointer(double delta);

    // Fields, as the owners and the part classes read them.
    SlotRef grabbed_slot_data;
    WeakRef<Node> external_inventory_owner;
    Vector2 previous_mouse_position;
    std::shared_ptr<InventoryData> _bound_player_inventory;
    std::shared_ptr<InventoryDataEquip> _bound_equip_inventory;
    std::shared_ptr<InventoryData> _bound_external_inventory;
    std::shared_ptr<InventoryData> _bound_transaction_inventory;
    GrabOrigin _origin;
    bool allow_world_drop = true;
    bool close_on_outside_click = false;
    bool _close_input_blocked = false;
    double _auto_close_timer = 0.0;
    bool _was_visible = false;

    Control* player_inventory = nullptr;
    Control* equip_inventory = nullptr;
    Control* external_inventory = nullptr;
    Control* _transaction_ui_root = nullptr;
    Control* grabbed_slot = nullptr;
    InventoryScreenPanel* _player_panel = nullptr;
    InventoryScreenPanel* _equip_panel = nullptr;
    InventoryScreenPanel* _external_panel = nullptr;
    InventoryScreenPanel* _transaction_panel = nullptr;
    InventoryHeldSlotView* _held_view = nullptr;

    Connection _player_interact, _equip_interact, _external_interact, _shop_interact;
    Connection _trash_connection, _transfer_all_connection;
    Connection _deposit_existing_connection, _withdraw_all_connection, _pickup_connection;

    std::unique_ptr<InventoryClickRules> _clicks;
    std::unique_ptr<InventoryTradeRules> _trade;
    std::unique_ptr<InventoryBulkMoves> _bulk;
    std::unique_ptr<InventoryTrashRules> _trash;
    std::unique_ptr<InventoryTouchInput> _touch;
    std::unique_ptr<InventoryScreenLayout> _layout;
};
