#pragma once
// DailyAdPanel: the main menu's panel of the daily advert rewards. One row for each of the eight rewarded
// daily slots (the lucky wheel lives in the phone) with its progress, reward and watch button, a status
// line, the task list's button and a close button. Every text and enabled state comes from the daily
// advert service; a watch button only asks the service for its slot's advert. It redraws on every change
// the service signals, also while hidden, and keeps working while the game is paused.

#include <array>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class HBoxContainer;
class InventoryData;
class Label;
class PanelContainer;
class TouchDragScrollContainer;
class VBoxContainer;

class DailyAdPanel : public Control {
    QM_CLASS(DailyAdPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/daily_ad_panel/daily_ad_panel";
    static constexpr const char* ADVERT_ICON = "res://assets/UI/menu/icon_advert";
    static constexpr Vector2 PANEL_PREFERRED_SIZE{300.0f, 320.0f};
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static constexpr float SCROLL_MIN_HEIGHT = 180.0f;
    static constexpr float HEADER_FOOTER_RESERVED_HEIGHT = 88.0f;
    static constexpr Vector2 WATCH_BUTTON_SIZE{28.0f, 28.0f};
    static constexpr Vector2 REWARD_ICON_SIZE{16.0f, 16.0f};
    static inline const Color REWARD_AMOUNT_COLOR{1.0f, 0.956863f, 0.839216f, 1.0f};
    static inline const Color COLOR_ICON_NORMAL{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const Color COLOR_ICON_DISABLED{0.58f, 0.6f, 0.64f, 1.0f};

    // The rows in their refresh order, each with its slot.
    enum Row { RANDOM_BONUS, XP, FISHING, SOUP, FEAST, REFORGE, LEGENDARY_CHEST, COLLECTOR, ROW_COUNT };
    static int slot_of(Row row);

    DailyAdPanel();

    void open();
    void close();
    void set_inventories(std::shared_ptr<InventoryData> player_inventory,
                         std::shared_ptr<InventoryData> warehouse_inventory);
    void refresh();

    Label* get_status_label() const { return _status_label; }
    Control* get_row(Row row) const { return _rows[row].box; }
    Button* get_watch_button(Row row) const { return _rows[row].watch; }
    Label* get_block_label(Row row) const { return _rows[row].block; }
    Label* get_progress_label(Row row) const { return _rows[row].progress; }
    Label* get_detail_label(Row row) const { return _rows[row].detail; }
    HBoxContainer* get_reward_icons(Row row) const { return _rows[row].icons; }
    Button* get_task_button() const { return _task_button; }
    Button* get_close_button() const { return _close_button; }
    PanelContainer* get_frame() const { return _frame; }

    Signal<> closed;
    Signal<> task_panel_requested;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

private:
    struct RowControls {
        Control* box = nullptr;
        Label* title = nullptr;
        Label* progress = nullptr; // progress of the day (random bonus, XP, reforge)
        Label* detail = nullptr;   // current bonuses, the XP bonus, the collector's status
        Label* block = nullptr;
        HBoxContainer* icons = nullptr;
        Button* watch = nullptr;
    };
    void _build_row(VBoxContainer* list, Row row);
    void _fill_reward_icons(Row row);
    void _apply_layout();
    void _refresh_button(Row row, const std::string& reason, bool busy);

    PanelContainer* _frame = nullptr;
    Label* _status_label = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    VBoxContainer* _list = nullptr;
    Button* _task_button = nullptr;
    Button* _close_button = nullptr;
    std::array<RowControls, ROW_COUNT> _rows{};
    std::weak_ptr<InventoryData> _player_inventory;
    std::weak_ptr<InventoryData> _warehouse_inventory;
    bool _service_connected = false;
};
