#pragma once
// DuanwuEventPanel: the festival exchange of the main menu. While the festival runs the player trades the
// festival food (counted in the backpack and the warehouse) for five rewards: backpack +8 and warehouse
// +16 slots (once each, 99 food), and capped exchanges of a pet delicacy (2 food), a diamond (1) and a
// strength pill (8). Counters and flags live in the profile through PlayerManager.
//
// No exchange keeps food it did not pay for: when adding the slots or stepping a counter fails after
// the food was paid, the food is given back (and an item reward taken back).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/signal.hpp"
#include "engine/ui/control.hpp"

class Button;
class InventoryData;
class InventoryDataEquip;
class ItemData;
class Label;
class PanelContainer;
class VBoxContainer;

class DuanwuEventPanel : public Control {
    QM_CLASS(DuanwuEventPanel, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/duanwu_event_panel/duanwu_event_panel";
    static constexpr const char* ZONGZI = "res://resources/items/food/粽子";
    static constexpr const char* PET_FOOD = "res://resources/items/pets/food/灵宠珍馐";
    static constexpr const char* DIAMOND = "res://resources/items/diamond";
    static constexpr const char* DALI_PILL = "res://resources/items/food/大力丸";
    static constexpr Vector2 PANEL_PREFERRED_SIZE{300.0f, 236.0f};
    static constexpr int64_t EXPAND_COST = 99;

    enum class ExchangeId { BACKPACK_EXPAND, WAREHOUSE_EXPAND, PET_FOOD, DIAMOND, DALI_PILL, COUNT };

    DuanwuEventPanel();

    void set_inventories(std::shared_ptr<InventoryData> backpack, std::shared_ptr<InventoryData> warehouse,
                         std::shared_ptr<InventoryDataEquip> equip = nullptr);
    // Opens only inside the festival window.
    void open();
    void close();
    // Runs one exchange as its row's button does.
    void exchange(ExchangeId id);
    int64_t count_zongzi() const;
    std::string get_status_text() const;
    bool is_status_error() const { return _status_error; }
    Button* get_action_button(ExchangeId id) const;
    Label* get_reward_label(ExchangeId id) const;

    Signal<> closed;
    Signal<const std::string&> exchange_completed;

    void _ready() override;
    void _unhandled_input(InputEvent& event) override;
    void _refresh_exchange_rows();

private:
    struct Row {
        ExchangeId id;
        int64_t cost;
        bool one_time;
        int64_t limited_max;
        const char* text;
        Button* button = nullptr;
        Label* reward = nullptr;
        Label* cost_label = nullptr;
    };
    bool _try_consume_zongzi(int64_t amount);
    void _give_back_zongzi(int64_t amount);
    void _try_expand(ExchangeId id);
    void _try_item(ExchangeId id);
    void _revoke_reward(const std::shared_ptr<ItemData>& item, int64_t quantity);
    void _finish_exchange(const std::string& summary);
    void _set_status(const std::string& text, bool error);
    std::shared_ptr<ItemData> _item(const char* path) const;

    Row _rows[int(ExchangeId::COUNT)];
    std::shared_ptr<InventoryData> _player_inventory;
    std::shared_ptr<InventoryData> _warehouse_inventory;
    std::shared_ptr<InventoryDataEquip> _equip_inventory;
    PanelContainer* _frame = nullptr;
    Label* _period_label = nullptr;
    Label* _count_label = nullptr;
    Label* _status_label = nullptr;
    bool _status_error = false;
};
