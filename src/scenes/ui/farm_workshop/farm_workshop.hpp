#pragma once
// FarmWorkshop (scene res://scenes/ui/farm_workshop/farm_workshop): the panel that runs the home-island
// farm from one screen. Four tabs ("种植", "鸡窝", "养殖", "制种"): one card per unlocked plot, hen and
// livestock slot in grids of four columns, each grid with its expansion row (slot count, the next
// expansion's price, the buttons), and the seed crafting list. It keeps no farm state: every action goes
// to FarmManager and its answer comes back as a toast; the panel redraws when what it shows may change.
//
// Hosts: the game scene's "FarmWorkshop" slot (the farmhouse, over a paused game) and the main menu's
// farm entry (not paused; the inventories are saved on `closed`). The panel, its cards and its 1 s
// refresh timer keep running while the tree is paused. Rebuilds of the rows and of the seed list asked for
// within one frame run once at its end, and old rows leave with queue_free(), so no button is freed in its
// own press.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/farm/farm_expand_cost.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"

class ActionSelectPopup;
class Button;
class ColorRect;
class FarmAnimalCard;
class FarmLivestockCard;
class FarmPlotCard;
class FarmSeedSelectPopup;
class GridContainer;
class InventoryData;
class ItemData;
class Label;
class TabContainer;
class Timer;
class TouchDragScrollContainer;

class FarmWorkshop : public Control, public GameWorkshopPanel {
    QM_CLASS(FarmWorkshop, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/farm_workshop/farm_workshop";
    using InventoryRef = std::shared_ptr<InventoryData>;
    using InventoryList = FarmExpandCost::InventoryList;

    static constexpr int GRID_COLUMNS = 4;
    static constexpr float PANEL_WIDTH = 396.0f;
    static constexpr float PANEL_MAX_HEIGHT = 360.0f;
    static constexpr float PANEL_SCREEN_MARGIN = 24.0f;
    static inline const Color COST_AMOUNT_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Color COST_INSUFFICIENT_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
    static inline const Vector2 EXPAND_BUTTON_SIZE{72.0f, 22.0f};
    static inline const Vector2 COST_ICON_SIZE{16.0f, 16.0f};
    static constexpr int ROW_FONT_SIZE = 8;
    static constexpr double REFRESH_INTERVAL_SEC = 1.0;
    static constexpr double TOAST_SEC = 2.5;
    static constexpr double CRAFT_HOLD_REPEAT_DELAY = 0.35;
    static constexpr double CRAFT_HOLD_REPEAT_INTERVAL = 0.12;
    static inline const Vector2 CRAFT_BUTTON_SIZE{48.0f, 22.0f};
    static inline const Vector2 BATCH_BUTTON_SIZE{40.0f, 22.0f};
    static constexpr const char* CROP_ID_META = "crop_id";

    static constexpr const char* TAB_PLOTS = "种植";
    static constexpr const char* TAB_PEN = "鸡窝";
    static constexpr const char* TAB_LIVESTOCK = "养殖";
    static constexpr const char* TAB_SEEDS = "制种";
    static constexpr const char* MSG_NO_SEEDS = "种植箱与背包中没有可用种子";
    static constexpr const char* MSG_EGGS_LEFT = "背包空间不足，仍有 %d 个未收取";

    enum Row { PLOT_ROW = 0, PEN_ROW = 1, LIVESTOCK_ROW = 2, ROW_COUNT = 3 };

    FarmWorkshop();
    ~FarmWorkshop() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    // The frame's size for a screen: min(396, w - 48) x min(360, h - 24).
    static Vector2 frame_size_for(Vector2 screen);

    void open(const InventoryRef& backpack, const InventoryRef& planting_box = nullptr);
    void close();
    Signal<> closed;

    // GameWorkshopPanel.
    void open_workshop(const InventoryRef& backpack, const InventoryRef& planting_box, Node* target) override {
        (void)target;
        open(backpack, planting_box);
    }
    void close_workshop() override { close(); }
    Signal<>& closed_signal() override { return closed; }

    // What the panel does on a trigger or a press (the cards', rows' and timer's handlers).
    void full_refresh(bool forced);
    void on_refresh_timer();
    void on_plot_action(int64_t plot);
    void harvest_all_plots();
    void on_pen_action(const std::string& pen_id, int64_t slot);
    void collect_all_eggs();
    void on_livestock_feed(int64_t slot);
    void on_livestock_place(int64_t slot);
    void expand(Row row);
    // Rebuilds the rows and the seed list that wait for the end of the frame at once (tests, benchmarks).
    void flush_pending_rebuilds();

    // Seed crafting.
    void craft_seed_batch(const std::string& crop_id, int64_t quantity);
    void begin_craft_hold(const std::string& crop_id, Button* button);
    void stop_craft_hold();
    void step_craft_hold(double delta);
    bool is_craft_holding() const { return _craft_holding; }
    void refresh_seed_craft_counts();

    // Parts, for the hosts, tests and the dev scene.
    Control* get_frame() const { return _frame; }
    TabContainer* get_tabs() const { return _tabs; }
    Button* get_close_button() const { return _close_button; }
    Timer* get_refresh_timer() const { return _refresh_timer; }
    const std::vector<FarmPlotCard*>& get_plot_cards() const { return _plot_cards; }
    const std::vector<FarmAnimalCard*>& get_pen_cards() const { return _pen_cards; }
    const std::vector<FarmLivestockCard*>& get_livestock_cards() const { return _livestock_cards; }
    HBoxContainer* get_row(Row row) const { return _rows[row]; }
    // The row's live children (those not leaving at the end of the frame).
    std::vector<Control*> get_row_parts(Row row) const;
    Button* find_row_button(Row row, const std::string& text) const;
    VBoxContainer* get_seed_list() const { return _seed_list; }
    std::vector<HBoxContainer*> get_seed_rows() const;
    FarmSeedSelectPopup* get_active_seed_popup() const;
    ActionSelectPopup* get_active_livestock_popup() const;
    const InventoryRef& get_inventory() const { return _inventory; }
    const InventoryRef& get_planting_box_inventory() const { return _planting_box_inventory; }
    InventoryList farm_item_sources() const;

private:
    // Building.
    TouchDragScrollContainer* _make_page(const char* name, VBoxContainer*& content);
    void _layout_frame();
    // Triggers.
    void _connect_triggers();
    void _disconnect_triggers();
    // What a close undoes of an open panel: cards, popups, hold, timer, pointer block, triggers, shown.
    void _tear_down();
    void _on_inventory_updated();
    void _on_farm_changed();
    void _set_cards_active(bool active);
    void _schedule_rows_rebuild();
    void _schedule_seed_rebuild();
    void _run_pending_rebuilds();
    // Grids.
    void _sync_plot_grid(bool forced);
    void _sync_pen_grid(bool forced);
    void _sync_livestock_grid(bool forced);
    template <class Card>
    void _trim_cards(std::vector<Card*>& cards, int64_t count);
    // Rows.
    void _rebuild_row(Row row);
    void _rebuild_all_rows();
    void _add_cost_icons(HBoxContainer* row, const FarmCost& cost);
    bool _any_plot_ready() const;
    // Actions.
    void _sow(int64_t plot);
    void _plant(int64_t plot, const std::string& crop_id);
    void _harvest_one(int64_t plot);
    void _collect_slot(const std::string& pen_id, int64_t slot);
    void _open_species_popup(int64_t slot);
    void _place_species(const std::string& species, int64_t slot);
    void _forget_livestock_popup();
    // Seeds.
    void _refresh_seed_crafting();
    void _rebuild_seed_list();
    bool _craft_one_seed(const std::string& crop_id);
    void _update_processing();

    static void _info(const std::string& text);
    static void _warn(const std::string& text);

    InventoryRef _inventory;
    InventoryRef _planting_box_inventory;
    WeakRef<FarmSeedSelectPopup> _active_seed_popup;
    WeakRef<ActionSelectPopup> _active_livestock_popup;
    bool _species_popup_open = false;
    bool _ready_answer = false;

    ColorRect* _dim = nullptr;
    PanelContainer* _frame = nullptr;
    Button* _close_button = nullptr;
    TabContainer* _tabs = nullptr;
    TouchDragScrollContainer* _pages[4] = {nullptr, nullptr, nullptr, nullptr};
    GridContainer* _plot_grid = nullptr;
    GridContainer* _pen_grid = nullptr;
    GridContainer* _livestock_grid = nullptr;
    HBoxContainer* _rows[ROW_COUNT] = {nullptr, nullptr, nullptr};
    VBoxContainer* _seed_list = nullptr;
    Timer* _refresh_timer = nullptr;
    std::vector<FarmPlotCard*> _plot_cards;
    std::vector<FarmAnimalCard*> _pen_cards;
    std::vector<FarmLivestockCard*> _livestock_cards;

    Connection _backpack_hook;
    Connection _planting_box_hook;
    Connection _farm_hook;
    Connection _coins_hook;
    Connection _level_hook;
    bool _rows_dirty = false;
    bool _seeds_dirty = false;
    bool _rebuild_queued = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    // The seed-craft hold.
    bool _craft_holding = false;
    std::string _craft_hold_crop_id;
    WeakRef<Button> _craft_hold_button;
    double _craft_hold_elapsed = 0.0;
    double _craft_repeat_elapsed = 0.0;
};
