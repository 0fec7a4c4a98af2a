#pragma once
// HotBarInventory: the row of eight cells at the bottom centre of the game scene showing the first eight
// slots of the player's backpack. A key (1-8), a wheel step, a click or a tap picks the slot whose weapon or
// tool the player wields or whose placeable the player sets down, and uses a consumable at once; the
// quick-use key (R) eats or drinks the first usable healing consumable anywhere in the backpack. The bar
// only selects, emits and asks the backpack to use slots; the game scene binds it, shows and hides it, and
// turns a selection into the wielded tool.
//
// Activation of a slot (keys, clicks, taps):
//   | the slot holds          | selection     | the slot is used             |
//   | a consumable            | unchanged     | yes (the backpack's checks)  |
//   | armour                  | moves to it   | no                           |
//   | a placeable             | moves to it   | no (the game scene places)   |
//   | a weapon, tool, other   | moves to it   | yes (a weapon is wielded)    |
//   | nothing                 | moves to it   | asked; an empty slot is idle |
// With an item used from the hand picked (the phone), a click in the world that no control took uses it
// again. Keys, the wheel, taps and those clicks are ignored while the bar is hidden or blocked (the tree paused, the
// game's menus, inventory screen, workshop, settings or guide open); clicks only while hidden. The bar is scaled to
// max(1, 0.4 x view width / content width), bottom centre, 8 units above the edge.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/ui/inventory/slot_list_model.hpp"

class HBoxContainer;
class InventoryData;
class InventorySlot;
class ItemDataConsumable;
class MarginContainer;
class GameNotificationHub;

class HotBarInventory : public PanelContainer, public GameHotBar {
    QM_CLASS(HotBarInventory, PanelContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/inventory/hot_bar_inventory";
    static constexpr const char* NODE_NAME = "HotBarInventory";
    static constexpr int SLOT_COUNT = 8;
    static constexpr float NATURAL_WIDTH = 182.0f;
    static constexpr float NATURAL_HEIGHT = 28.0f;
    static constexpr float BOTTOM_MARGIN = 8.0f;
    static constexpr float WIDTH_RATIO = 0.4f;
    static constexpr int ROW_MARGIN = 4;
    static constexpr int ROW_SEPARATION = 2;
    static constexpr const char* QUICK_USE_ACTION = "quick_use_consumable";
    static constexpr std::array<const char*, SLOT_COUNT> KEY_ACTIONS = {
        "hot_bar_1", "hot_bar_2", "hot_bar_3", "hot_bar_4", "hot_bar_5", "hot_bar_6", "hot_bar_7", "hot_bar_8"};

    enum class QuickUseBlockReason { NONE, NO_ITEMS, FULL_HP, COOLDOWN };

    // What quick use asks of the player's side; the default reads the player manager, tests give a fake.
    class QuickUseRules {
    public:
        virtual ~QuickUseRules() = default;
        virtual bool can_use_consumable(const ItemDataConsumable& consumable) = 0;
        virtual bool is_blocked_at_full_hp(const ItemDataConsumable& consumable) = 0;
        virtual bool is_player_hp_full() = 0;
        virtual double cooldown_remaining_sec(const ItemDataConsumable& consumable) = 0;
    };
    struct QuickUseChoice {
        QuickUseBlockReason reason = QuickUseBlockReason::NO_ITEMS;
        int64_t index = -1;        // the slot to use (reason NONE)
        double cooldown_sec = 0.0; // the smallest remaining cooldown (reason COOLDOWN)
    };
    // The quick-use rule over a backpack (none bound: NO_ITEMS).
    static QuickUseChoice choose_quick_use(const InventoryData* backpack, QuickUseRules& rules);
    // The next index of a wheel step (+1 down, -1 up) over `count` cells from `selected` (-1 none); -1
    // with no cells.
    static int wheel_step_index(int selected, int step, int count);

    // hot_bar_use(index) makes the bound backpack use that slot.
    Signal<int64_t> hot_bar_use;
    Signal<int> hot_bar_selection_changed;

    HotBarInventory();
    ~HotBarInventory() override;

    // ---- GameHotBar ------------------------------------------------------------------------------------
    void set_inventory_data(const std::shared_ptr<InventoryData>& backpack) override;
    // A negative index is ignored; otherwise selected (highlight at the end of the frame) and reported.
    void select_slot_for_wield(int index) override;
    int get_selected_slot_index() const override { return selected_slot_index; }
    Signal<int>& hot_bar_selection_changed_signal() override { return hot_bar_selection_changed; }

    void populate_hot_bar(const std::shared_ptr<InventoryData>& backpack);
    // Activation of a slot by the table above.
    void activate_slot(int index);
    // The quick-use key's step: uses a slot or shows the notice of the reason; answers the choice.
    QuickUseChoice quick_use();
    void set_quick_use_rules(std::unique_ptr<QuickUseRules> rules);
    // The host's part of the blocking test (the game scene's menus and panels); true blocks.
    void set_block_test(std::function<bool()> test) { _block_test = std::move(test); }
    bool is_input_blocked() const;
    // Scale and place now (also at the end of the frame of entry and after each view size change).
    void apply_scale_and_place();
    float get_content_width() const;

    int selected_slot_index = -1;
    const std::shared_ptr<InventoryData>& get_inventory_data() const { return _model.get_inventory(); }
    SlotListModel& get_model() { return _model; }
    InventorySlot* get_cell(int index) const { return _model.get_cell(index); }

    void _enter_tree() override;
    void _exit_tree() override;
    void _input(InputEvent& event) override;
    void _unhandled_input(InputEvent& event) override;
    void _process(double delta) override;

private:
    void _apply_highlight();
    void _schedule_highlight();
    void _on_cell_clicked(int index, int64_t button);
    // Tells the game scene that this click starts a placement, so its release places nothing.
    void _arm_placement_click(int index);
    void _notify(const QuickUseChoice& choice);
    // A click in the world on behalf of the pick (an item used from the hand); answers whether it was used.
    bool _use_pick_on_click();
    int _cell_index_at(Vector2 view_point) const;

    SlotListModel _model;
    MarginContainer* _margin = nullptr;
    HBoxContainer* _row = nullptr;
    Connection _use_connection;
    std::unique_ptr<QuickUseRules> _rules;
    std::function<bool()> _block_test;
    WeakRef<GameNotificationHub> _hub;
    bool _highlight_scheduled = false;
    bool _place_scheduled = false;
    Vector2 _last_view_size;
};
