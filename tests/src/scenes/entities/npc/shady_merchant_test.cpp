// The shady merchant: its menu (entries disabled without the collectible or the coins), the exchanges
// over the backpack and the warehouse (room checked whole first, cost taken backpack first), and the
// passage that spends nothing while the game scene would refuse the entry.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/npc/shady_merchant.hpp"
#include "src/scenes/entities/npc/shady_merchant_trade_service.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"

namespace {

using T = ShadyMerchantTradeService;

class Merchant : public player_test::PlayerWorld {
protected:
    GameNotificationHub* hub = nullptr;
    std::shared_ptr<InventoryData> backpack, warehouse;
    int paid_entries = 0;

    void SetUp() override {
        PlayerWorld::SetUp();
        for (const char* p : {T::PHOENIX_FEATHER, T::ANCIENT_EYEBALL, T::STAR_ARMILLARY, T::ETERNAL_CLOCK_PART,
                              T::EYE_CRYSTAL, T::STELE_FRAGMENT_4, T::STELE_FRAGMENT_5})
            write(p, {{"class", "ItemData"},
                      {"name", std::string(p).substr(std::string(p).rfind('/') + 1)},
                      {"stackable", true}});
        write(T::PET_FOOD, {{"class", "ItemData"}, {"name", "神宠琼筵"}, {"stackable", true}, {"max_stack_size", 20}});
        start(true);
        hub = tree->get_root()->make_child<GameNotificationHub>();
        auto* events = tree->get_root()->make_child<GameEvents>();
        events->other_world_entered_requested_paid.connect([this] { ++paid_entries; });
        backpack = containers->get_backpack();
        warehouse = containers->get_warehouse();
        backpack->slot_datas.assign(4, nullptr);
        warehouse->slot_datas.assign(4, nullptr);
    }
    void put(const std::shared_ptr<InventoryData>& inv, const char* path, int64_t n) {
        ASSERT_EQ(ForgeInventoryUtil::give_priority({inv}, ItemTemplates::load_item(path, "t"), n), n);
    }
    int64_t held(const std::shared_ptr<InventoryData>& inv, const char* path) {
        return ForgeInventoryUtil::count_item(inv, ItemTemplates::load_item(path, "t").get());
    }
    // Fills every free cell but the last `free` with a gem.
    static void leave_free(const std::shared_ptr<InventoryData>& inv, size_t free) {
        size_t empty = 0;
        for (const auto& s : inv->slot_datas) empty += s == nullptr;
        for (auto& s : inv->slot_datas)
            if (s == nullptr && empty > free) s = slot(player_test::GEM), --empty;
    }
    std::string last_toast() const { return hub->get_pending().empty() ? "" : hub->get_pending().back().text; }
};

TEST_F(Merchant, AnExchangeTakesTheCollectibleBackpackFirstAndNeedsRoomInOneInventory) {
    EXPECT_FALSE(T::try_crystal_trade());
    EXPECT_EQ(last_toast(), "需要 1 个远古石像眼球");
    put(warehouse, T::ANCIENT_EYEBALL, 1); // in the warehouse only
    put(backpack, T::STAR_ARMILLARY, 1);
    put(warehouse, T::STAR_ARMILLARY, 1);
    EXPECT_TRUE(T::try_crystal_trade());
    EXPECT_EQ(held(warehouse, T::ANCIENT_EYEBALL), 0);
    EXPECT_EQ(held(backpack, T::EYE_CRYSTAL) + held(warehouse, T::EYE_CRYSTAL), 1);
    EXPECT_TRUE(T::try_stele_fragment_4_trade());
    EXPECT_EQ(held(backpack, T::STAR_ARMILLARY), 0); // the backpack's first
    EXPECT_EQ(held(warehouse, T::STAR_ARMILLARY), 1);

    // 32 pet food (20 a stack): one free backpack cell holds 20, and the warehouse 20 a free cell; one of
    // them must be able to take the whole reward, and then the backpack fills what it can and the rest
    // spills into the warehouse.
    struct Case {
        const char* name;
        size_t warehouse_cells;
        bool done;
    };
    for (const Case& c : {Case{"20 + 20 of split room only", 1, false}, Case{"the warehouse takes all 32", 2, true}}) {
        SCOPED_TRACE(c.name);
        backpack->slot_datas.assign(backpack->slot_datas.size(), nullptr);
        warehouse->slot_datas.assign(warehouse->slot_datas.size(), nullptr);
        put(backpack, T::PHOENIX_FEATHER, 1);
        leave_free(backpack, 1);
        leave_free(warehouse, c.warehouse_cells);
        EXPECT_EQ(T::try_pet_food_trade(), c.done);
        EXPECT_EQ(held(backpack, T::PHOENIX_FEATHER), c.done ? 0 : 1);
        EXPECT_EQ(held(backpack, T::PET_FOOD), c.done ? 20 : 0);
        EXPECT_EQ(held(warehouse, T::PET_FOOD), c.done ? 12 : 0);
        if (!c.done) {
            EXPECT_EQ(last_toast(), "背包/仓库空间不足");
        }
    }
}

TEST_F(Merchant, TheMenuDisablesWhatCannotBePaidAndThePassageSpendsNothingWhenRefused) {
    auto* merchant = tree->get_root()->make_child<ShadyMerchant>();
    manager->coins = ShadyMerchant::OTHER_WORLD_TELEPORT_COST - 1;
    put(backpack, T::PHOENIX_FEATHER, 1);
    merchant->set_can_interact(true);
    merchant->interact();
    ActionSelectPopup* menu = merchant->get_open_menu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> ids, disabled;
    for (const auto& op : menu->get_operations()) {
        ids.push_back(op.id);
        if (op.disabled) disabled.push_back(op.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"chat", "trade_pet_food", "trade_eye_crystal", "trade_stele_fragment_4",
                                             "trade_stele_fragment_5", "teleport_other_world"}));
    EXPECT_EQ(disabled, (std::vector<std::string>{"trade_eye_crystal", "trade_stele_fragment_4",
                                                  "trade_stele_fragment_5", "teleport_other_world"}));
    menu->cancel();
    // Exactly the price, but no game scene that would take the entry: nothing spent, nothing requested.
    manager->coins = ShadyMerchant::OTHER_WORLD_TELEPORT_COST;
    EXPECT_FALSE(merchant->try_teleport_other_world());
    EXPECT_EQ(manager->coins, ShadyMerchant::OTHER_WORLD_TELEPORT_COST);
    EXPECT_EQ(paid_entries, 0);
    EXPECT_EQ(last_toast(), ShadyMerchant::MSG_ENTRY_REFUSED);
}

} // namespace
