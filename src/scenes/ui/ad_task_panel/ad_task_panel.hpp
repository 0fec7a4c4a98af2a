#pragma once
// AdTaskPanel: the advert milestones as a task list: the lifetime count, the next reward, the bonuses won
// so far and one row for each of the fifty tiers, claimed, unlocked or locked. It only shows: the milestone
// service claims a tier the moment it is reached. Redrawn on every change of that service.

#include <memory>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class InventoryData;
class Label;
class PanelContainer;
class TouchDragScrollContainer;
class VBoxContainer;

class AdTaskPanel : public Control {
    QM_CLASS(AdTaskPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/ad_task_panel/ad_task_panel";
    static constexpr Vector2 PANEL_PREFERRED_SIZE{300.0f, 300.0f};
    static constexpr float PANEL_EDGE_MARGIN = 24.0f;
    static constexpr float SCROLL_MIN_HEIGHT = 180.0f;
    static constexpr float HEADER_FOOTER_RESERVED_HEIGHT = 96.0f;
    static inline const Color COLOR_MILESTONE_CLAIMED{0.92f, 0.84f, 0.52f, 1.0f};
    static inline const Color COLOR_MILESTONE_UNLOCKED{0.82f, 0.96f, 0.86f, 1.0f};
    static inline const Color COLOR_MILESTONE_LOCKED{0.62f, 0.66f, 0.7f, 1.0f};

    enum class RowState { CLAIMED, UNLOCKED, LOCKED };

    AdTaskPanel();

    void open();
    void close();
    void set_inventories(std::shared_ptr<InventoryData> player_inventory,
                         std::shared_ptr<InventoryData> warehouse_inventory);
    void refresh();

    Label* get_progress_label() const { return _progress_label; }
    Label* get_next_reward_label() const { return _next_reward_label; }
    Label* get_bonus_summary_label() const { return _bonus_summary_label; }
    VBoxContainer* get_task_list() const { return _list; }
    Button* get_close_button() const { return _close_button; }

    Signal<> closed;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _apply_layout();

    PanelContainer* _frame = nullptr;
    Label* _progress_label = nullptr;
    Label* _next_reward_label = nullptr;
    Label* _bonus_summary_label = nullptr;
    TouchDragScrollContainer* _scroll = nullptr;
    VBoxContainer* _list = nullptr;
    Button* _close_button = nullptr;
    std::weak_ptr<InventoryData> _player_inventory;
    std::weak_ptr<InventoryData> _warehouse_inventory;
    bool _service_connected = false;
};
