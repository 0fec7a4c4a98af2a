// The festival: its window edges, the period text, the poller, the drop roll of bosses and elites, and the
// exchange panel's payments, grants, refusals and give-backs over the real player manager.
#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/event/duanwu_event_time_service.hpp"
#include "src/resources/event/duanwu_zongzi_drops.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/ui/duanwu_event_panel/duanwu_event_panel.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;
using Id = DuanwuEventPanel::ExchangeId;
using K = ProfileKeys;

namespace {

LocalDateTime at(int y, int mo, int d, int h, int mi, int s) { return {y, mo, d, h, mi, s}; }

// Fixes the festival clock for the guard's lifetime. The time is captured by value, so the clock
// does not depend on the constructor's argument staying alive.
struct ClockGuard {
    explicit ClockGuard(LocalDateTime t) {
        DuanwuEventSchedule::set_clock([t] { return t; });
    }
    // The clock is shared by everything that asks the schedule. Installing an empty function on
    // the way out keeps a fixed time from leaking into later tests.
    ~ClockGuard() { DuanwuEventSchedule::set_clock({}); }
};

std::shared_ptr<InventoryData> inventory(int64_t size) {
    auto inv = std::make_shared<InventoryData>();
    // resize fills the list with null pointers, and a null slot is what put() takes for an empty
    // one.
    inv->slot_datas.resize(size_t(size));
    return inv;
}

// Places the whole quantity as one stack in the first empty slot. It does not join an existing
// stack, and with no empty slot it adds nothing and reports nothing.
void put(const std::shared_ptr<InventoryData>& inv, const char* path, int64_t quantity, bool locked = false) {
    auto item = ItemTemplates::load_item(path, "test");
    for (auto& slot : inv->slot_datas) {
        if (slot) continue;
        slot = std::make_shared<SlotData>(item, quantity);
        slot->set_pickup_quantity(quantity);
        slot->is_locked = locked;
        return;
    }
}

int64_t count(const std::shared_ptr<InventoryData>& inv, const char* path) {
    // Counts by comparing with a freshly loaded template, and includes locked stacks.
    return ForgeInventoryUtil::count_item(inv, ItemTemplates::load_item(path, "test").get());
}

} // namespace

// The window includes its first second and excludes its end: 19 June 00:00:00 is inside, 22 June
// 00:00:00 is not. The row for 20 June 2025 shows that the year counts as well as the day.
TEST(DuanwuSchedule, TheWindowRunsFromTheNineteenthUpToTheTwentySecond) {
    struct Case {
        LocalDateTime t;
        bool active;
    };
    const Case cases[] = {{at(2026, 6, 18, 23, 59, 59), false}, {at(2026, 6, 19, 0, 0, 0), true},
                          {at(2026, 6, 21, 23, 59, 59), true},  {at(2026, 6, 22, 0, 0, 0), false},
                          {at(2025, 6, 20, 12, 0, 0), false},   {at(2027, 1, 1, 0, 0, 0), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(DuanwuEventSchedule::is_active_at(c.t), c.active) << DuanwuEventSchedule::format_bound(c.t);
        // The same moment is checked twice, once passed in directly and once through the installed
        // clock. The guard ends with each round, before the next one installs its own.
        ClockGuard clock(c.t);
        EXPECT_EQ(DuanwuEventSchedule::is_active(), c.active);
    }
    EXPECT_EQ(DuanwuEventSchedule::format_bound(DuanwuEventSchedule::START_DATETIME), "2026/6/19 00:00");
    EXPECT_EQ(DuanwuEventSchedule::format_bound(DuanwuEventSchedule::END_DATETIME), "2026/6/22 00:00");
}

TEST(DuanwuSchedule, ThePollerSignalsEachChangeOnce) {
    SceneTree tree;
    LocalDateTime now = at(2026, 6, 18, 23, 59, 50);
    // The clock reads now by reference, so assigning to now moves the festival time between polls
    // without building a new clock.
    DuanwuEventSchedule::set_clock([&now] { return now; });
    auto* poller = tree.get_root()->make_child<DuanwuEventTimeService>();
    std::vector<bool> changes;
    poller->active_changed.connect([&](bool active) { changes.push_back(active); });
    // The first poll finds the festival inactive, as it was at the start. No signal may come,
    // since only a change is reported.
    tree.advance(DuanwuEventTimeService::POLL_INTERVAL_SEC + 0.1);
    EXPECT_TRUE(changes.empty());
    now = at(2026, 6, 19, 0, 0, 20);
    tree.advance(DuanwuEventTimeService::POLL_INTERVAL_SEC);
    // A second poll inside the window finds the same state and must add nothing, otherwise the
    // list below would hold two true entries.
    tree.advance(DuanwuEventTimeService::POLL_INTERVAL_SEC);
    now = at(2026, 6, 22, 0, 0, 1);
    tree.advance(DuanwuEventTimeService::POLL_INTERVAL_SEC);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // The installed clock refers to the local variable now, so it has to be removed before this
    // function returns.
    DuanwuEventSchedule::set_clock({});
}

// A drop happens when the draw is at or below the chance: 1/3 for a boss, 1/12 for an elite. The
// draw is passed in as a function, so the exact edges can be tested.
TEST(DuanwuDrops, BossesAndElitesDropWithTheirChancesInsideTheWindowOnly) {
    using V = DuanwuZongziDrops::Victim;
    struct Case {
        const char* what;
        V victim;
        double draw;
        bool drops;
    };
    const V boss{true, false}, elite{false, true}, both{true, true}, grunt{false, false};
    // A victim that is both boss and elite gets the boss chance: 0.2 is above 1/12 but below 1/3.
    // The grunt fails even with a draw of 0.0, the best possible one.
    const Case cases[] = {{"boss at 1/3", boss, 1.0 / 3.0, true},     {"boss above", boss, 0.34, false},
                          {"elite at 1/12", elite, 1.0 / 12.0, true}, {"elite above", elite, 0.09, false},
                          {"boss and elite", both, 0.2, true},        {"grunt", grunt, 0.0, false}};
    {
        // The surrounding braces end this guard before the one for July is built further down.
        ClockGuard clock(at(2026, 6, 20, 12, 0, 0));
        for (const Case& c : cases)
            EXPECT_EQ(DuanwuZongziDrops::rolls_drop(&c.victim, [&] { return c.draw; }), c.drops) << c.what;
        EXPECT_FALSE(DuanwuZongziDrops::rolls_drop(nullptr, [] { return 0.0; }));
        EXPECT_NE(DuanwuZongziDrops::roll_zongzi(&boss, [] { return 0.0; }), nullptr);
        // About one in three over many boss deaths with the shared generator.
        int drops = 0;
        for (int i = 0; i < 3000; ++i) drops += DuanwuZongziDrops::rolls_drop(&boss);
        // For 3000 rolls at 1/3 the standard deviation of the share is about 0.009. The tolerance
        // of 0.05 is more than five times that, so a chance failure is very unlikely.
        EXPECT_NEAR(drops / 3000.0, 1.0 / 3.0, 0.05);
    }
    ClockGuard outside(at(2026, 7, 1, 0, 0, 0));
    // The draw of 0.0 would win for a boss inside the window, so only the date can refuse it.
    EXPECT_FALSE(DuanwuZongziDrops::rolls_drop(&boss, [] { return 0.0; }));
}

// Gives each test an open panel on a day inside the window, with an empty backpack, an empty
// warehouse of 8 slots and equipment slots in place. The texts of finished exchanges are collected
// in completed.
class DuanwuPanelTest : public MenuWorld {
protected:
    std::unique_ptr<ClockGuard> clock;
    DuanwuEventPanel* panel = nullptr;
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryData> warehouse = inventory(8);
    std::shared_ptr<InventoryDataEquip> equip = std::make_shared<InventoryDataEquip>();
    std::vector<std::string> completed;

    void SetUp() override {
        MenuWorld::SetUp();
        // The clock is fixed before the services start and before the panel opens, because open()
        // refuses outside the window.
        clock = std::make_unique<ClockGuard>(at(2026, 6, 20, 9, 0, 0));
        start_services();
        // The backpack is built here and not at its declaration because its size comes from the
        // player manager, which start_services() has to bring up first.
        backpack = inventory(manager()->get_backpack_size());
        equip->ensure_slot_count();
        panel = tree->get_root()->make_child<DuanwuEventPanel>();
        tree->step(1);
        panel->set_inventories(backpack, warehouse, equip);
        panel->exchange_completed.connect([this](const std::string& s) { completed.push_back(s); });
        panel->open();
    }
    void TearDown() override {
        clock.reset();
        MenuWorld::TearDown();
    }
};

TEST_F(DuanwuPanelTest, TheBackpackExpansionTakesTheBackpackFirstThenTheWarehouse) {
    put(backpack, DuanwuEventPanel::ZONGZI, 60);
    put(warehouse, DuanwuEventPanel::ZONGZI, 50, true); // locked food counts and is spent too
    const int64_t size = manager()->get_backpack_size();
    // The price is 99. The backpack gives its 60, the remaining 39 come from the warehouse's 50,
    // and 11 are left there.
    panel->exchange(Id::BACKPACK_EXPAND);
    EXPECT_EQ(count(backpack, DuanwuEventPanel::ZONGZI), 0);
    EXPECT_EQ(count(warehouse, DuanwuEventPanel::ZONGZI), 11);
    EXPECT_EQ(manager()->get_backpack_size(), size + 8);
    EXPECT_TRUE(manager()->is_duanwu_backpack_expand_redeemed());
    EXPECT_EQ(completed.size(), 1u);
    EXPECT_TRUE(panel->get_action_button(Id::BACKPACK_EXPAND)->is_disabled());
    // Expected texts go through tr() as well, so the comparison holds in whichever language is
    // active.
    EXPECT_EQ(panel->get_action_button(Id::BACKPACK_EXPAND)->get_text(), LocaleManager::tr("已兑换"));
    // The expansion can be had once. The second try must change only the status text and leave the
    // size as it is.
    panel->exchange(Id::BACKPACK_EXPAND);
    EXPECT_EQ(panel->get_status_text(), LocaleManager::tr("该兑换已完成"));
    EXPECT_EQ(manager()->get_backpack_size(), size + 8);
}

TEST_F(DuanwuPanelTest, WithNinetyEightFoodTheExpansionsAreDisabledButTheItemsWork) {
    put(backpack, DuanwuEventPanel::ZONGZI, 98);
    // put() writes straight into the slots after the panel was opened, so the rows are refreshed
    // by hand before the buttons are read. 98 is one short of the expansions' price.
    panel->_refresh_exchange_rows();
    EXPECT_TRUE(panel->get_action_button(Id::BACKPACK_EXPAND)->is_disabled());
    EXPECT_TRUE(panel->get_action_button(Id::WAREHOUSE_EXPAND)->is_disabled());
    EXPECT_FALSE(panel->get_action_button(Id::DIAMOND)->is_disabled());
    panel->exchange(Id::DIAMOND);
    EXPECT_EQ(count(backpack, DuanwuEventPanel::ZONGZI), 97);
    EXPECT_EQ(count(backpack, DuanwuEventPanel::DIAMOND), 1);
    EXPECT_EQ(manager()->get_duanwu_diamond_exchange_count(), 1);
}

TEST_F(DuanwuPanelTest, AFailedExpansionGivesTheFoodBack) {
    // Exactly the price is on hand, so the exchange cannot fail for lack of food. The size set
    // below leaves room for 4 more slots while the expansion adds 8.
    put(backpack, DuanwuEventPanel::ZONGZI, 99);
    // The backpack cannot grow past the largest inventory.
    ASSERT_TRUE(manager()->try_set_backpack_size(K::MAX_INVENTORY_SLOTS - 4, backpack));
    panel->exchange(Id::BACKPACK_EXPAND);
    EXPECT_TRUE(panel->is_status_error());
    EXPECT_EQ(panel->get_status_text(), LocaleManager::tr("背包扩容失败"));
    // The sum over both inventories is checked, which leaves open in which of the two the returned
    // food ends up.
    EXPECT_EQ(count(backpack, DuanwuEventPanel::ZONGZI) + count(warehouse, DuanwuEventPanel::ZONGZI), 99);
    EXPECT_EQ(manager()->get_backpack_size(), K::MAX_INVENTORY_SLOTS - 4);
    EXPECT_FALSE(manager()->is_duanwu_backpack_expand_redeemed());
    EXPECT_TRUE(completed.empty());
}

TEST_F(DuanwuPanelTest, ItemRewardsUseTheWarehouseWhenTheBackpackIsFullAndNeedRoom) {
    put(warehouse, DuanwuEventPanel::ZONGZI, 20);
    for (auto& slot : backpack->slot_datas) {
        // Full stacks of wood take the empty slots, so a reward has no free slot in the backpack
        // and must go to the warehouse.
        if (!slot) slot = std::make_shared<SlotData>(ItemTemplates::load_item("res://resources/items/wood", "t"), 99);
    }
    panel->exchange(Id::PET_FOOD);
    EXPECT_EQ(count(warehouse, DuanwuEventPanel::PET_FOOD), 1);
    EXPECT_EQ(count(warehouse, DuanwuEventPanel::ZONGZI), 18);
    for (auto& slot : warehouse->slot_datas) {
        if (!slot) slot = std::make_shared<SlotData>(ItemTemplates::load_item("res://resources/items/wood", "t"), 99);
    }
    // The pill costs 8 and 18 food is left, so the refusal can only come from the missing room.
    // Room has to be checked before payment for the food to stay untouched.
    panel->exchange(Id::DALI_PILL);
    EXPECT_EQ(panel->get_status_text(), LocaleManager::tr("背包/仓库空间不足"));
    EXPECT_EQ(count(warehouse, DuanwuEventPanel::ZONGZI), 18); // nothing spent
}

TEST_F(DuanwuPanelTest, ThePillStopsAtTenAndTheCapMessageIsFilled) {
    put(backpack, DuanwuEventPanel::ZONGZI, 99);
    for (int i = 0; i < 10; ++i) panel->exchange(Id::DALI_PILL);
    EXPECT_EQ(manager()->get_duanwu_dali_pill_exchange_count(), 10);
    EXPECT_EQ(panel->get_action_button(Id::DALI_PILL)->get_text(), LocaleManager::tr("已达上限"));
    EXPECT_NE(panel->get_reward_label(Id::DALI_PILL)->get_text().find("(10/10)"), std::string::npos);
    // After ten pills at 8 each, 19 of the 99 food remain, enough for another. The eleventh is
    // therefore refused by the cap and not by the price.
    panel->exchange(Id::DALI_PILL);
    EXPECT_NE(panel->get_status_text().find("10/10"), std::string::npos);
    EXPECT_EQ(count(backpack, DuanwuEventPanel::ZONGZI), 99 - 80);
}

TEST_F(DuanwuPanelTest, WithoutTheEquipmentTheExchangeStandsButReportsTheSave) {
    // Without equipment data the save fails after the exchange. The reward is kept and the
    // completion signal still carries the success text, while the status line reports the failed
    // save.
    panel->set_inventories(backpack, warehouse, nullptr);
    put(backpack, DuanwuEventPanel::ZONGZI, 5);
    panel->exchange(Id::DIAMOND);
    EXPECT_EQ(panel->get_status_text(), LocaleManager::tr("兑换成功，但存档失败\n请检查设备存储空间"));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0], LocaleManager::tr("兑换成功：钻石 x1"));
}

TEST_F(DuanwuPanelTest, OutsideTheWindowThePanelDoesNotOpen) {
    // SetUp left the panel open, so it is closed first; otherwise it would still be visible
    // whatever the next open() does.
    panel->close();
    clock = std::make_unique<ClockGuard>(at(2026, 6, 22, 0, 0, 0));
    panel->open();
    EXPECT_FALSE(panel->is_visible());
}
