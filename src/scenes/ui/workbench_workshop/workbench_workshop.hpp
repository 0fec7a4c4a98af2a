#pragma once
// WorkbenchWorkshop (scene res://scenes/ui/workbench_workshop/workbench_workshop): the workbench panel.
// A summary line of the bonuses, the four upgrade tracks (next tier, price, "升级") and the craft recipes
// (gate, limit, price, "制造"). It reads the workbench service and the catalogs and rebuilds when the
// backpack, the warehouse, the workbench, the level or the coins change; rebuilds asked for within one
// frame run once at its end and old rows leave with queue_free(), so no button is freed in its own press.
// The game scene keeps it hidden in its "WorkbenchWorkshop" slot and opens it over a paused game.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"

class Button;
class ColorRect;
class InventoryData;
class ItemData;
class Label;
class TabContainer;
class TouchDragScrollContainer;
class WorkbenchCraftRecipe;

class WorkbenchWorkshop : public Control, public GameWorkshopPanel {
    QM_CLASS(WorkbenchWorkshop, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/workbench_workshop/workbench_workshop";
    using InventoryRef = std::shared_ptr<InventoryData>;

    static constexpr float PANEL_WIDTH = 360.0f;
    static constexpr float PANEL_MAX_HEIGHT = 300.0f;
    static constexpr float PANEL_SCREEN_MARGIN = 24.0f;
    static inline const Color COST_AMOUNT_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Color COST_INSUFFICIENT_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
    static inline const Vector2 COST_ICON_SIZE{16.0f, 16.0f};
    static constexpr double TOAST_SEC = 2.5;
    // The rows carry what they show (names may change while an old row waits to be freed).
    static constexpr const char* RECIPE_ID_META = "recipe_id";
    static constexpr const char* TRACK_META = "track";

    static constexpr const char* REASON_NO_BACKPACK = "背包无效";
    static constexpr const char* REASON_LOCKED = "等级不足";
    static constexpr const char* REASON_LIMIT = "已达上限";
    static constexpr const char* REASON_MATERIALS = "材料不足";
    static constexpr const char* REASON_RESULT_MISSING = "暂无法制造";
    static constexpr const char* REASON_NO_ROOM = "背包/仓库已满";

    WorkbenchWorkshop();
    ~WorkbenchWorkshop() override;
    void _ready() override;
    void _input(InputEvent& event) override;

    static Vector2 frame_size_for(Vector2 screen);

    void open(const InventoryRef& backpack);
    void close();
    Signal<> closed;

    // GameWorkshopPanel.
    void open_workshop(const InventoryRef& backpack, const InventoryRef& planting_box, Node* target) override {
        (void)planting_box;
        (void)target;
        open(backpack);
    }
    void close_workshop() override { close(); }
    Signal<>& closed_signal() override { return closed; }

    // The first reason that disables a recipe's craft button (empty: it may be crafted).
    std::string get_craft_disable_reason(const WorkbenchCraftRecipe* recipe) const;
    void rebuild_now();
    void schedule_rebuild();
    void press_upgrade(int track);
    void press_craft(const std::string& recipe_id);

    Label* get_summary_label() const { return _summary; }
    TabContainer* get_tabs() const { return _tabs; }
    Control* get_frame() const { return _frame; }
    VBoxContainer* get_upgrade_list() const { return _upgrade_list; }
    VBoxContainer* get_craft_list() const { return _craft_list; }
    // The live rows (those not leaving at the end of the frame), in list order.
    std::vector<Control*> get_upgrade_rows() const;
    std::vector<Control*> get_craft_rows() const;
    int get_rebuild_count() const { return _rebuilds; }
    const InventoryRef& get_inventory() const { return _inventory; }

private:
    void _layout_frame();
    void _connect_triggers();
    void _disconnect_triggers();
    void _rebuild_summary();
    void _rebuild_upgrades();
    void _rebuild_crafts();
    std::string _craft_disable_reason(const WorkbenchCraftRecipe* recipe, const std::vector<InventoryRef>& sources,
                                      const std::vector<InventoryRef>& destinations,
                                      const bool* payable = nullptr) const;
    void _add_cost_icon(HBoxContainer* row, const std::shared_ptr<ItemData>& item, int64_t amount, bool short_of,
                        int64_t star);

    InventoryRef _inventory;
    InventoryRef _warehouse_inventory;
    ColorRect* _dim = nullptr;
    PanelContainer* _frame = nullptr;
    Button* _close_button = nullptr;
    Label* _summary = nullptr;
    TabContainer* _tabs = nullptr;
    TouchDragScrollContainer* _upgrade_scroll = nullptr;
    TouchDragScrollContainer* _craft_scroll = nullptr;
    VBoxContainer* _upgrade_list = nullptr;
    VBoxContainer* _craft_list = nullptr;
    Connection _backpack_hook, _warehouse_hook, _workbench_hook, _level_hook, _coins_hook;
    bool _rebuild_queued = false;
    int _rebuilds = 0;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
