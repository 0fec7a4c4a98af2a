#pragma once
// PlacedGearPanel: the one design of the armour stand panel and the weapon rack panel. A grid of six
// cells with a hint line, a close button and a pick-up button over the backpack: pressing a filled cell
// takes its item back into the backpack, pressing an empty cell opens the item chooser on the backpack,
// filtered to what fits that slot. The game scene keeps one hidden instance of each and opens it for the
// stand or rack that asked (GameWorkshopPanel); the panel keeps working while the game is paused.
//
// Parts: "Panel" (the box) with its column: "Header" (title, "CloseButton"), "HintLabel", "ContentScroll"
// (a touch scrolling area) holding "SlotsGrid", and "ActionRow" with "PickupButton". A subclass states
// what differs: its columns, cells and texts, and how it asks its object (the hooks below).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/container.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"

class Button;
class GridContainer;
class InventoryData;
class ItemData;
class Label;
class PlacedGearSlotCell;
class TouchDragScrollContainer;
struct SelectionEntry;

// The placed-object service's pick-up (node "PlacedObjectManager"): "" on success, else the translated
// refusal; the backpack-full refusal has already been put on the pickup feed.
class PlacedObjectPickupService {
public:
    static constexpr const char* NODE_NAME = "PlacedObjectManager";
    static constexpr const char* MSG_PICKUP_INVENTORY_FULL = "背包已满，无法收起";
    virtual ~PlacedObjectPickupService() = default;
    virtual std::string try_pickup_placed_object(const std::string& placed_id,
                                                 const std::shared_ptr<InventoryData>& container,
                                                 const std::shared_ptr<InventoryData>& player_inventory) = 0;
};

class PlacedGearPanel : public Control, public GameWorkshopPanel {
    QM_CLASS(PlacedGearPanel, Control)
public:
    static constexpr float VIEWPORT_MARGIN = 12.0f;
    static constexpr float PANEL_MARGIN = 16.0f;
    static constexpr float VBOX_SEPARATION = 6.0f;
    static constexpr float MIN_SCROLL_HEIGHT = 48.0f;
    static constexpr int SLOT_COUNT = 6;
    static constexpr float HEADER_HEIGHT = 30.0f;
    static constexpr float HINT_HEIGHT = 20.0f;
    static constexpr float FOOTER_HEIGHT = 28.0f;
    static constexpr int GRID_H_SEPARATION = 4;
    static constexpr int GRID_V_SEPARATION = 6;
    static constexpr double TOAST_SEC = 2.5;
    static constexpr const char* MSG_BACKPACK_FULL = "背包已满";
    static constexpr const char* MSG_CANNOT_TAKE_OUT = "无法卸下";

    // The result of a layout pass (kept for tests and the dev scene).
    struct Layout {
        float panel_w = 0, panel_h = 0, left = 0, top = 0, scroll_h = 0;
        bool scrolls = false;
    };
    // The layout rule for a window of `view` with cells of `cell`, `columns` columns, the grid's
    // separations and the chrome rows' heights.
    static Layout compute_layout(Vector2 view, Vector2 cell, int columns, float h_sep, float v_sep, float header_h,
                                 float hint_h, float footer_h);

    void _ready() override;
    void _input(InputEvent& event) override;

    // Opens over the backpack for the object; nothing when either is missing.
    void open(const std::shared_ptr<InventoryData>& backpack, Node* object);
    void close();
    void refresh();
    // A cell was pressed (the cells' signal).
    void on_cell_pressed(int64_t key);
    // The chooser confirmed a selection for `key`.
    void on_chosen(int64_t key, const std::vector<SelectionEntry>& selection);
    void pick_up();

    // GameWorkshopPanel.
    void open_workshop(const std::shared_ptr<InventoryData>& backpack,
                       const std::shared_ptr<InventoryData>& planting_box, Node* target) override {
        (void)planting_box;
        open(backpack, target);
    }
    void close_workshop() override { close(); }
    Signal<>& closed_signal() override { return closed; }

    Node* get_object() const { return _object.get(); }
    PlacedGearSlotCell* get_cell(int64_t key) const;
    Button* get_pickup_button() const { return _pickup; }
    Button* get_close_button() const { return _close; }
    Label* get_hint_label() const { return _hint; }
    Control* get_panel() const { return _panel; }
    TouchDragScrollContainer* get_scroll() const { return _scroll; }
    const Layout& get_last_layout() const { return _layout; }
    // Runs the layout at once (it is otherwise deferred to the end of the frame).
    void apply_layout_now();

    Signal<> closed;

protected:
    PlacedGearPanel(const char* name, const char* title, int columns);
    // Files a cell under its key in the grid (the subclass constructor adds its six).
    void _add_cell(std::unique_ptr<PlacedGearSlotCell> cell);

    // What differs between the two panels.
    virtual Vector2 default_cell_size() const = 0;
    virtual std::string hint_text() const = 0;
    virtual std::string chooser_title(int64_t key) const = 0;
    virtual std::function<bool(const ItemData&)> chooser_filter(int64_t key) const = 0;
    // Whether the object is the kind this panel serves.
    virtual bool accepts_object(Node* object) const = 0;
    virtual std::shared_ptr<ItemData> object_item_at(Node* object, int64_t key) const = 0;
    virtual bool object_can_pick_up(Node* object) const = 0;
    virtual std::string object_put_in(Node* object, int64_t key, InventoryData* backpack, int64_t slot_idx) const = 0;
    virtual std::string object_take_out(Node* object, int64_t key, InventoryData* backpack) const = 0;
    virtual std::string object_placed_id(Node* object) const = 0;

private:
    void _schedule_layout();
    static void _toast(const std::string& text);

    int _columns = 1;
    std::shared_ptr<InventoryData> _inventory;
    WeakRef<Node> _object;
    Connection _inventory_hook;
    std::map<int64_t, PlacedGearSlotCell*> _cells;
    Control* _panel = nullptr;
    VBoxContainer* _column = nullptr;
    HBoxContainer* _header = nullptr;
    Label* _hint = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    GridContainer* _grid = nullptr;
    HBoxContainer* _action_row = nullptr;
    Button* _close = nullptr;
    Button* _pickup = nullptr;
    bool _layout_queued = false;
    Layout _layout;
};
