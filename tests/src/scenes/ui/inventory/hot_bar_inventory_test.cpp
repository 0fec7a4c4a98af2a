/*
 * Covers the hot bar's view of the first backpack slots, its selection by key, wheel and touch,
 * and its quick use of healing items. The fixture records the bar's use and selection signals, and
 * its helpers pass events directly to the bar's handler, so the bar itself has to turn down input
 * while hidden, blocked or paused. Cell contents follow the backpack at the end of a frame, which
 * is why tests step the tree before reading them. Quick use asks a rules object about cooldowns
 * and health, replaced here by a fake whose state the tests set.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/input/input.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "tests/src/scenes/ui/inventory/inventory_test_support.hpp"

using namespace inv_test;

namespace {
// The player's side of quick use: which potions are on cooldown (by name) and whether health is full.
struct FakeRules : HotBarInventory::QuickUseRules {
    // An entry blocks the item by being present, whatever its value: a potion listed with 0.0
    // seconds would still count as cooling.
    std::map<std::string, double> cooldowns;
    bool hp_full = false;
    bool can_use_consumable(const ItemDataConsumable& c) override { return cooldowns.count(c.name) == 0 && !hp_full; }
    bool is_blocked_at_full_hp(const ItemDataConsumable&) override { return hp_full; }
    bool is_player_hp_full() override { return hp_full; }
    double cooldown_remaining_sec(const ItemDataConsumable& c) override {
        auto it = cooldowns.find(c.name);
        return it == cooldowns.end() ? 0.0 : it->second;
    }
};

// The fake rules look cooldowns up by name, so potions that must be told apart need names of their
// own.
std::shared_ptr<ItemDataConsumable> named_potion(const std::string& name, int64_t heal = 20) {
    auto p = potion(heal);
    p->name = name;
    return p;
}

struct HotBarTest : TreeFixture {
    HotBarInventory* bar = nullptr;
    std::vector<int64_t> used;
    std::vector<int> selections;
    void SetUp() override {
        TreeFixture::SetUp();
        bar = add(std::make_unique<HotBarInventory>());
        bar->hot_bar_use.connect([this](int64_t i) { used.push_back(i); });
        bar->hot_bar_selection_changed.connect([this](int i) { selections.push_back(i); });
    }
    // Calls the handler directly, past the tree's own dispatch, so a pause or a hidden bar is not
    // filtered out before the bar sees the event.
    void key(const char* action) {
        InputEventAction e(action, true);
        bar->_unhandled_input(e);
    }
    void wheel(MouseButton b) {
        InputEventMouseButton e(b, true, {});
        bar->_unhandled_input(e);
    }
};
} // namespace

TEST_F(HotBarTest, ShowsTheFirstEightSlotsAndFollowsTheBackpackAtTheEndOfTheFrame) {
    auto backpack = inventory(32);
    backpack->slot_datas[7] = stack(material(), 3);
    // The ninth slot lies just beyond the bar and must not get a cell.
    backpack->slot_datas[8] = stack(material(), 9);
    bar->set_inventory_data(backpack);
    ASSERT_EQ(bar->get_model().get_cell_count(), 8);
    EXPECT_EQ(bar->get_cell(7)->get_quantity_text(), "x3");
    EXPECT_EQ(bar->get_cell(7)->marks.hot_bar_index, 7);
    backpack->slot_datas[0] = stack(material(), 5);
    backpack->emit_inventory_updated();
    backpack->emit_inventory_updated();
    // Two updates in one frame have changed nothing yet: the refill waits for the step, and the
    // made count below shows that it reuses the 8 cells.
    EXPECT_EQ(bar->get_cell(0)->get_quantity_text(), "");
    tree->step(1);
    EXPECT_EQ(bar->get_cell(0)->get_quantity_text(), "x5");
    EXPECT_EQ(bar->get_model().get_cells_made(), 8);
    // A backpack of 6 slots gives 6 cells.
    bar->set_inventory_data(inventory(6));
    EXPECT_EQ(bar->get_model().get_cell_count(), 6);
}

TEST_F(HotBarTest, ActivationTable) {
    struct Case {
        const char* what;
        std::shared_ptr<ItemData> item;
        bool selects;
        bool uses;
    };
    auto helmet = std::make_shared<ItemDataEquipHelmet>();
    helmet->name = "铁盔";
    // A potion is used without being selected, so the wielded slot stays. Armour and placeables
    // are only selected. The other rows do both, and that includes an empty slot.
    const Case cases[] = {
        {"potion", potion(), false, true}, {"armour", helmet, true, false},  {"placeable", chest(), true, false},
        {"sword", sword(), true, true},    {"wood", material(), true, true}, {"nothing", nullptr, true, true},
    };
    for (const Case& c : cases) {
        auto backpack = inventory(8);
        if (c.item) backpack->slot_datas[3] = stack(c.item);
        bar->set_inventory_data(backpack);
        // Starting from slot 1 makes an unchanged selection distinguishable from a move to 3. The
        // records are cleared afterwards so that this call leaves no trace in them.
        bar->select_slot_for_wield(1);
        used.clear();
        selections.clear();
        // Action names count from 1 and slots from 0, so this key means slot 3.
        key("hot_bar_4");
        EXPECT_EQ(bar->get_selected_slot_index(), c.selects ? 3 : 1) << c.what;
        EXPECT_EQ(selections.size(), c.selects ? 1u : 0u) << c.what;
        EXPECT_EQ(used, c.uses ? std::vector<int64_t>{3} : std::vector<int64_t>{}) << c.what;
        tree->step(1);
        EXPECT_TRUE(bar->get_cell(c.selects ? 3 : 1)->is_selected()) << c.what;
    }
}

TEST_F(HotBarTest, WheelStepsWrapAtBothEnds) {
    struct Case {
        int selected, step, count, next;
    };
    // An index of -1 means no selection. Stepping back from it gives the last slot, 7 of 8, where
    // plain modulo arithmetic would give (-1 - 1 + 8) % 8 = 6. With no cells the result stays -1.
    const Case cases[] = {
        {-1, 1, 8, 0}, {-1, -1, 8, 7}, {0, -1, 8, 7}, {7, 1, 8, 0},   {3, 1, 8, 4},
        {5, 1, 6, 0},  {0, -1, 6, 5},  {2, -1, 6, 1}, {-1, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotBarInventory::wheel_step_index(c.selected, c.step, c.count), c.next)
            << c.selected << " " << c.step << " " << c.count;

    auto backpack = inventory(6);
    backpack->slot_datas[0] = stack(potion(), 2);
    bar->set_inventory_data(backpack);
    wheel(MouseButton::WHEEL_DOWN);
    EXPECT_EQ(bar->get_selected_slot_index(), 0); // a consumable's slot may be selected this way
    EXPECT_TRUE(used.empty());
    // Stepping back from 0 wraps to 5, the last of this backpack's 6 slots and not the last of 8.
    wheel(MouseButton::WHEEL_UP);
    EXPECT_EQ(bar->get_selected_slot_index(), 5);
}

TEST_F(HotBarTest, HiddenOrBlockedBarsIgnoreKeysWheelAndTaps) {
    auto backpack = inventory(8);
    bar->set_inventory_data(backpack);
    bool blocked = true;
    // The test captures the flag by reference, so changing the flag takes effect without setting
    // the test again.
    bar->set_block_test([&] { return blocked; });
    key("hot_bar_2");
    wheel(MouseButton::WHEEL_DOWN);
    EXPECT_EQ(bar->get_selected_slot_index(), -1);
    blocked = false;
    bar->hide();
    key("hot_bar_2");
    EXPECT_EQ(bar->get_selected_slot_index(), -1);
    bar->show();
    tree->set_paused(true);
    key("hot_bar_2");
    EXPECT_EQ(bar->get_selected_slot_index(), -1);
    tree->set_paused(false);
    // With each obstacle lifted the same key works, which proves that the earlier refusals came
    // from the block, the hiding and the pause.
    key("hot_bar_2");
    EXPECT_EQ(bar->get_selected_slot_index(), 1);
}

TEST_F(HotBarTest, PhoneTapsPickTheCellUnderTheFinger) {
    OS::set_name_override("Android");
    auto backpack = inventory(8);
    bar->set_inventory_data(backpack);
    bar->apply_scale_and_place();
    // The cell's transform is read next, so placement and layout have to be finished by then.
    tree->step(2);
    InventorySlot* cell = bar->get_cell(5);
    const Transform2D t = cell->get_global_transform_with_canvas();
    // The centre of the cell in its own coordinates is carried through the canvas transform, which
    // takes the bar's scale and position into account.
    InputEventScreenTouch tap(0, true, t.xform(cell->get_size() * 0.5f));
    bar->_input(tap);
    EXPECT_TRUE(tap.is_handled());
    EXPECT_EQ(bar->get_selected_slot_index(), 5);
    InputEventScreenTouch miss(0, true, {2, 2});
    bar->_input(miss);
    // A touch that hits no cell stays unhandled, so that others can still react to it.
    EXPECT_FALSE(miss.is_handled());
    // The cell itself swallows the tap's left press.
    int reported = 0;
    cell->slot_clicked.connect([&](int64_t, int64_t) { ++reported; });
    InputEventMouseButton press(MouseButton::LEFT, true, {});
    cell->_gui_input(press);
    EXPECT_EQ(reported, 0);
}

TEST_F(HotBarTest, QuickUseReasons) {
    FakeRules rules;
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> potions; // slot, name
        std::map<std::string, double> cooldowns;
        bool hp_full;
        HotBarInventory::QuickUseBlockReason reason;
        int64_t index;
        double cooldown;
    };
    using R = HotBarInventory::QuickUseBlockReason;
    // Potions sit in slots 2 and 12, so the search must go past the 8 visible slots. The lowest
    // usable slot wins. When both are cooling with 3.0 and 1.2 seconds left, the shorter wait is
    // reported.
    const Case cases[] = {
        {"no potion", {}, {}, false, R::NO_ITEMS, -1, 0.0},
        {"first usable", {{2, "a"}, {12, "b"}}, {}, false, R::NONE, 2, 0.0},
        {"skips cooldown", {{2, "a"}, {12, "b"}}, {{"a", 3.0}}, false, R::NONE, 12, 0.0},
        {"all cooling", {{2, "a"}, {12, "b"}}, {{"a", 3.0}, {"b", 1.2}}, false, R::COOLDOWN, -1, 1.2},
        {"full health", {{12, "b"}}, {}, true, R::FULL_HP, -1, 0.0},
    };
    for (const Case& c : cases) {
        auto backpack = inventory(20);
        for (const auto& [slot, name] : c.potions) backpack->slot_datas[size_t(slot)] = stack(named_potion(name));
        backpack->slot_datas[0] = stack(potion(0)); // food that does not heal never counts
        // One rules object serves all rows, so both of its fields are set anew each time.
        rules.cooldowns = c.cooldowns;
        rules.hp_full = c.hp_full;
        const auto choice = HotBarInventory::choose_quick_use(backpack.get(), rules);
        EXPECT_EQ(choice.reason, c.reason) << c.what;
        EXPECT_EQ(choice.index, c.index) << c.what;
        EXPECT_DOUBLE_EQ(choice.cooldown_sec, c.cooldown) << c.what;
    }
    // The rules still say full health from the last row, so having no items takes precedence over
    // that reason.
    EXPECT_EQ(HotBarInventory::choose_quick_use(nullptr, rules).reason, R::NO_ITEMS);
}

TEST_F(HotBarTest, QuickUseNoticesGoToTheToastService) {
    // The fixture's bar entered the tree before there was a hub. It is freed and replaced by one
    // added after the hub; the new bar is not connected to the fixture's records.
    tree->get_root()->remove_child(bar).reset();
    auto* hub = tree->get_root()->make_child<GameNotificationHub>();
    bar = add(std::make_unique<HotBarInventory>());
    auto rules = std::make_unique<FakeRules>();
    // Ownership passes to the bar in the next line; this pointer stays usable for as long as the
    // bar keeps these rules.
    FakeRules* fake = rules.get();
    bar->set_quick_use_rules(std::move(rules));
    bar->quick_use(); // nothing bound
    ASSERT_FALSE(hub->get_pending().empty());
    EXPECT_EQ(hub->get_pending().back().text, "背包中没有回血物品。");
    auto backpack = inventory(16);
    backpack->slot_datas[12] = stack(named_potion("a"));
    bar->set_inventory_data(backpack);
    // The remaining time is rounded up to whole seconds, so 2.3 reads as 3.
    fake->cooldowns = {{"a", 2.3}};
    bar->quick_use();
    EXPECT_EQ(hub->get_pending().back().text, "回血物品冷却中（3 秒）。");
    // The cooldown is still set, so the next notice also shows that full health takes precedence
    // over it.
    fake->hp_full = true;
    bar->quick_use();
    EXPECT_EQ(hub->get_pending().back().text, "生命值已满，无法使用回血物品。");
}

TEST_F(HotBarTest, ScaleGrowsWithTheViewAndNeverShrinks) {
    bar->set_inventory_data(inventory(8));
    tree->step(1);
    EXPECT_FLOAT_EQ(bar->get_content_width(), 182.0f);
    struct Case {
        int view_w;
        float scale;
    };
    // The target width is 0.4 of the view. A view of 480 gives 192 / 182, about 1.05, while 400
    // would give 160 / 182, about 0.88, and is held at 1.
    const Case cases[] = {{480, 480 * 0.4f / 182.0f}, {1920, 1920 * 0.4f / 182.0f}, {400, 1.0f}, {300, 1.0f}};
    // The main viewport is shared beyond this test, so its size is put back at the end.
    const Vector2i before = Viewport::main().get_size_i();
    for (const Case& c : cases) {
        Viewport::main().set_size({c.view_w, 270});
        bar->apply_scale_and_place();
        EXPECT_FLOAT_EQ(bar->get_scale().x, c.scale) << c.view_w;
        // The pivot is half of the 182 content width, so the bar grows evenly to both sides.
        EXPECT_FLOAT_EQ(bar->get_pivot_offset().x, 91.0f);
        EXPECT_FLOAT_EQ(bar->get_offset(Control::SIDE_BOTTOM), -8.0f);
    }
    Viewport::main().set_size(before);
}

TEST_F(HotBarTest, TheQuickUseKeyActsOncePerPressAndNotWhilePaused) {
    // Counts how often the bar consults the rules. The counter lives outside because the bar takes
    // ownership of the object.
    struct CountingRules : FakeRules {
        int* asked;
        explicit CountingRules(int* a) : asked(a) {}
        bool can_use_consumable(const ItemDataConsumable& c) override {
            ++*asked;
            return FakeRules::can_use_consumable(c);
        }
    };
    int asked = 0;
    bar->set_quick_use_rules(std::make_unique<CountingRules>(&asked));
    auto backpack = inventory(8);
    // With a single stack to consider, one quick use asks exactly one question, so the counter
    // equals the number of attempts.
    backpack->slot_datas[4] = stack(potion(), 3);
    bar->set_inventory_data(backpack);
    Input& input = Input::get_singleton();
    input.action_press(HotBarInventory::QUICK_USE_ACTION);
    tree->step(1);
    EXPECT_EQ(asked, 1);
    tree->step(3); // held down: nothing more
    EXPECT_EQ(asked, 1);
    // The action state belongs to the Input singleton. Releasing it makes the next press a new
    // one, and the release at the end keeps it from reaching other tests.
    input.action_release(HotBarInventory::QUICK_USE_ACTION);
    tree->step(1);
    tree->set_paused(true);
    input.action_press(HotBarInventory::QUICK_USE_ACTION);
    tree->step(1);
    EXPECT_EQ(asked, 1);
    input.action_release(HotBarInventory::QUICK_USE_ACTION);
    tree->set_paused(false);
}

TEST_F(HotBarTest, AKeyBeyondASmallBackpackSelectsNothingVisibleAndRebindingKeepsOneUseConnection) {
    auto backpack = inventory(6);
    backpack->slot_datas[2] = stack(sword());
    bar->set_inventory_data(backpack);
    key("hot_bar_8");
    tree->step(1);
    // The index is stored although only cells 0 to 5 exist, so no cell may show as selected.
    EXPECT_EQ(bar->get_selected_slot_index(), 7);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(bar->get_cell(i)->is_selected()) << i;
    // Binding the same backpack again: one use per activation, and the selection stays.
    bar->set_inventory_data(backpack);
    bar->set_inventory_data(backpack);
    int uses = 0;
    bar->hot_bar_use.connect([&](int64_t) { ++uses; });
    // Slot 2 holds a sword, which is both selected and used, so this one key exercises both
    // effects.
    key("hot_bar_3");
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(bar->hot_bar_use.get_connection_count(), 3); // the fixture's, this test's and the backpack's
    EXPECT_EQ(bar->get_selected_slot_index(), 2);
}
