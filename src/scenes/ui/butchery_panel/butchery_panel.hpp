#pragma once
// ButcheryPanel (scene res://scenes/ui/butchery_panel/butchery_panel): the butchery station's panel, on its
// own layer (75) above the game and a screen of the screen stack (its pause a reason there; escape, the
// phone's back and the close button close it). Two tabs, fish and livestock. On each the player picks in
// the multi-select chooser (fish with a recorded size from the backpack and from every loaded fish barrel,
// less what already waits or runs; or adult animals), collects the picks in a pending list and hands the
// list to the queue with "开始". While the queue is busy, fish picked go straight into it. The tabs show
// the pending list, the queue's waiting entries and the running job (its cell's bar moves every frame).
// The queue itself is the global ButcheryQueueManager, so the work goes on with the panel closed or the
// game paused; pending lists live in the panel only and start empty at every opening.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/resources/butchery/butchery_queue_manager.hpp"

class Button;
class ButcheryFishCell;
class ButcheryLivestockCell;
class ButcheryQueueCell;
class ColorRect;
class GridContainer;
class InventoryData;
class ItemSelectPopup;
class Label;
class TabContainer;
class TouchDragScrollContainer;
struct SelectionEntry;

// What the panel is opened with; empty texts take the panel's defaults (translated).
struct ButcheryPanelConfig {
    std::string title;
    std::string hint;
    std::string close_text;
    bool pause_game = true;
};

class ButcheryPanel : public Control {
    QM_CLASS(ButcheryPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/butchery_panel/butchery_panel";
    static constexpr int LAYER = 75;
    static constexpr int GRID_COLUMNS = 5;
    static constexpr int LIVESTOCK_GRID_COLUMNS = 4;
    static constexpr const char* PAUSE_REASON = "butchery_panel";
    static constexpr double TOAST_SEC = 2.4;

    static constexpr const char* TITLE = "屠宰";
    static constexpr const char* HINT_LINE_QUEUE = "鱼类与家畜均需排队屠宰";
    static constexpr const char* HINT_LINE_STORAGE = "产物优先放入种植箱，溢出再放入背包";
    static constexpr const char* CLOSE = "关闭";
    static constexpr const char* TAB_FISH = "鱼类";
    static constexpr const char* TAB_LIVESTOCK = "家畜";
    static constexpr const char* EMPTY_FISH = "还没有待屠宰的鱼";
    static constexpr const char* EMPTY_LIVESTOCK = "还没有待屠宰的家畜";
    static constexpr const char* SELECT = "选择";
    static constexpr const char* START = "开始";
    static constexpr const char* CLEAR = "清空";
    static constexpr const char* COUNT_FORMAT = "待屠宰（%d）";
    static constexpr const char* BARREL_MARK = "桶";
    static constexpr const char* MSG_NO_FISH = "没有可屠宰的鱼类";
    static constexpr const char* MSG_NO_MORE_FISH = "没有更多可加入的鱼类";
    static constexpr const char* FISH_POPUP_TITLE = "选择鱼类";
    static constexpr const char* FISH_HINT_IDLE = "可多选 · 仅显示带体重/体长记录的鱼（含鱼桶中的鱼）";
    static constexpr const char* FISH_HINT_BUSY = "可多选 · 已在队列或正在屠宰的鱼不会显示";
    static constexpr const char* CONFIRM_IDLE = "加入列表";
    static constexpr const char* CONFIRM_BUSY = "加入队列";
    static constexpr const char* MSG_APPENDED = "已追加到屠宰队列";
    static constexpr const char* LIVESTOCK_POPUP_TITLE = "选择家畜";
    static constexpr const char* LIVESTOCK_HINT = "可多选 · 仅显示已成年家畜";
    static constexpr const char* LIVESTOCK_EMPTY = "暂无成年家畜";
    static constexpr const char* MSG_NO_LIVESTOCK = "暂无成年家畜可屠宰";
    static constexpr const char* MSG_STARTED = "已开始后台屠宰，关闭面板不会中断进度";

    using Entry = ButcheryQueueManager::Entry;

    using Config = ButcheryPanelConfig;

    ButcheryPanel();
    void _ready() override;
    void _process(double delta) override;
    void _input(InputEvent& event) override;
    void _exit_tree() override;

    void open(const std::shared_ptr<InventoryData>& backpack, const Config& config = {});
    void close();
    Signal<> closed;

    // The fish the chooser offers: backpack first, then each loaded barrel, less the reserved keys (the
    // pending list, the fish queue and a running fish job). Rebuilds the barrel lookup.
    std::vector<Entry> collect_fish_candidates();
    // The buttons' work (also what a press does).
    void press_fish_select();
    void press_fish_start();
    void press_fish_clear();
    void press_livestock_select();
    void press_livestock_start();
    void press_livestock_clear();
    // The chooser's answers.
    void on_fish_selected(const std::vector<SelectionEntry>& selection);
    void on_livestock_selected(const std::vector<SelectionEntry>& selection);

    // ---- parts (tests, the dev scene) ------------------------------------------------------------------
    const std::vector<Entry>& get_pending_fish() const { return _pending_fish; }
    const std::vector<Entry>& get_pending_livestock() const { return _pending_livestock; }
    const std::vector<ButcheryFishCell*>& get_fish_cells() const { return _fish_cells; }
    const std::vector<ButcheryLivestockCell*>& get_livestock_cells() const { return _livestock_cells; }
    ItemSelectPopup* get_active_popup() const { return _popup.get(); }
    TabContainer* get_tabs() const { return _tabs; }
    Label* get_title_label() const { return _title; }
    Label* get_hint_label() const { return _hint; }
    Label* get_fish_count_label() const { return _fish.count; }
    Label* get_fish_empty_label() const { return _fish.empty; }
    Label* get_livestock_count_label() const { return _livestock.count; }
    Label* get_livestock_empty_label() const { return _livestock.empty; }
    Button* get_fish_select_button() const { return _fish.select; }
    Button* get_fish_start_button() const { return _fish.start; }
    Button* get_fish_clear_button() const { return _fish.clear; }
    Button* get_livestock_select_button() const { return _livestock.select; }
    Button* get_livestock_start_button() const { return _livestock.start; }
    Button* get_livestock_clear_button() const { return _livestock.clear; }
    Button* get_close_button() const { return _close; }
    ColorRect* get_backdrop() const { return _dim; }
    bool is_progress_live() const { return _progress_live; }

private:
    struct Tab {
        Label* count = nullptr;
        TouchDragScrollContainer* scroll = nullptr;
        GridContainer* grid = nullptr;
        Label* empty = nullptr;
        Button* select = nullptr;
        Button* start = nullptr;
        Button* clear = nullptr;
    };
    struct BarrelRef {
        std::weak_ptr<InventoryData> inventory;
        std::string barrel_id;
    };

    Tab _build_tab(const char* prefix, const char* scroll, const char* grid, const char* empty, int columns);
    ButcheryQueueManager* _queue() const;
    bool _busy() const;
    bool _farm_blocked() const;
    bool _fish_on_its_way() const;
    std::vector<std::string> _reserved_fish_keys() const;
    void _update_busy();
    void _update_buttons();
    void _redraw_fish();
    void _redraw_livestock();
    void _decide_progress();
    void _on_queue_changed();
    void _open_popup(ItemSelectPopup* popup, bool livestock);
    void _toast(const std::string& text, int kind) const;
    void _clear_cells(GridContainer* grid);

    Config _config;
    std::shared_ptr<InventoryData> _backpack;
    bool _open = false;
    bool _closing = false;
    bool _busy_mirror = false;
    bool _progress_live = false;
    bool _popup_open = false;
    std::vector<Entry> _pending_fish;
    std::vector<Entry> _pending_livestock;
    std::map<std::string, BarrelRef> _barrel_lookup;
    std::vector<ButcheryFishCell*> _fish_cells;
    std::vector<ButcheryLivestockCell*> _livestock_cells;
    WeakRef<ItemSelectPopup> _popup;

    ColorRect* _dim = nullptr;
    Control* _panel = nullptr;
    Label* _title = nullptr;
    Label* _hint = nullptr;
    Button* _close = nullptr;
    TabContainer* _tabs = nullptr;
    Tab _fish;
    Tab _livestock;
};
