// Shop trading on the inventory screen: legality, prices, paying before a purchase and refunding what did
// not arrive, paying a sale for what arrived, quick buy and sell, and the trade-close rule.
#include "inventory_screen_test_support.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

class TradeRules : public ScreenTest {};

// An inventory that takes at most `room` more units in all, whatever its slots say (a place whose own
// rules refuse part of a stack after the screen's capacity test passed).
class CappedInventory : public InventoryData {
public:
    int64_t room = 0;
    SlotRef drop_slot_data(SlotRef grabbed, int64_t index) override {
        if (!grabbed || room <= 0) return grabbed;
        if (grabbed->get_quantity() <= room) {
            room -= grabbed->get_quantity();
            return InventoryData::drop_slot_data(grabbed, index);
        }
        SlotRef part = grabbed->duplicate();
        part->set_quantity(room);
        grabbed->set_quantity(grabbed->get_quantity() - room);
        room = 0;
        InventoryData::drop_slot_data(part, index);
        return grabbed;
    }
};

TEST_F(TradeRules, BuyingByLeftClickPaysForWhatArrives) {
    struct Case {
        const char* name;
        int64_t coins;
        int64_t backpack_stack; // potions already in backpack slot 0 (0: empty)
        int64_t paid, in_hand;
        bool shortfall;
    };
    const std::vector<Case> cases = {
        {"10 at 5 into an empty slot", 100, 0, 50, 0, false},
        {"room for 4: 20, and 6 stay as goods", 100, 95, 20, 6, false},
        {"30 coins for 50: nothing moves", 30, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backpack->slot_datas.assign(8, nullptr);
        if (c.backpack_stack > 0) backpack->slot_datas[0] = slot(POTION5, c.backpack_stack);
        pm->coins = c.coins;
        auto shop = open_shop();
        shop->slot_datas[2] = slot(POTION5, 10);
        left(shop, 2);
        ItemServices::set_player_manager(pm); // the shortfall toast reads the wallet through the item services
        left(backpack, 0);
        ItemServices::set_player_manager(&manager);
        EXPECT_EQ(pm->coins, c.coins - c.paid);
        EXPECT_EQ(held_qty(), c.in_hand);
        if (c.shortfall) {
            EXPECT_TRUE(toasted("金币不足（需要 50，当前 30）")) << testing::PrintToString(toasts());
            EXPECT_EQ(qty(shop, 2), 10);
        }
        if (c.in_hand > 0) {
            EXPECT_TRUE(ui->trade_rules().cursor_holds_shop_merchandise());
        }
        ui->unbind_transaction_inventory();
        EXPECT_FALSE(held());
    }
}

TEST_F(TradeRules, BuyingOneUnitByRightClick) {
    pm->coins = 100;
    auto shop = open_shop();
    shop->slot_datas[0] = slot(POTION5, 10);
    backpack->slot_datas[1] = slot(COAL, 3);
    left(shop, 0);
    right(backpack, 0);
    EXPECT_EQ(pm->coins, 95);
    EXPECT_EQ(qty(backpack, 0), 1);
    EXPECT_EQ(held_qty(), 9);
    right(backpack, 1); // another item: nothing moves, the 5 come back at once
    EXPECT_EQ(pm->coins, 95);
    EXPECT_EQ(qty(backpack, 1), 3);

    // An occupied helmet slot with a helmet in hand: nothing moves, nothing charged.
    ui->unbind_transaction_inventory();
    shop = open_shop();
    shop->slot_datas[0] = slot(HELMET, 1);
    equip->slot_datas[InventoryDataEquip::HELMET] = slot(HELMET, 1);
    const int64_t before = pm->coins;
    left(shop, 0);
    right(equip, InventoryDataEquip::HELMET);
    EXPECT_EQ(pm->coins, before);
    EXPECT_TRUE(held());
}

TEST_F(TradeRules, HelmetsFromTheShopGoOnlyToTheirSlot) {
    pm->coins = 1000;
    auto shop = open_shop();
    shop->slot_datas[0] = slot(HELMET, 1);
    const int64_t price = InventoryTradeRules::trade_line_price(shop->get_slot(0).get(), 1);
    left(shop, 0);
    left(equip, InventoryDataEquip::GLOVES);
    EXPECT_TRUE(toasted("该装备栏格无法放置此物品，请放到对应栏位或背包。"));
    EXPECT_EQ(qty(shop, 0), 1);
    EXPECT_EQ(pm->coins, 1000);
    // An occupied helmet slot: bought, and the old helmet comes into the hand as the player's.
    equip->slot_datas[InventoryDataEquip::HELMET] = slot(HELMET, 1);
    SlotRef old = equip->slot_datas[InventoryDataEquip::HELMET];
    left(shop, 0);
    left(equip, InventoryDataEquip::HELMET);
    EXPECT_EQ(pm->coins, 1000 - price);
    EXPECT_EQ(held(), old);
    EXPECT_TRUE(ui->trade_rules().cursor_grab_is_player_property());
}

TEST_F(TradeRules, SellingGoesAnywhereIntoTheShopAndPaysOnce) {
    auto shop = open_shop(2);
    shop->slot_datas[0] = slot(COAL, 5);
    backpack->slot_datas[0] = slot(POTION5, 20);
    left(backpack, 0);
    left(shop, 0); // another item there: no swap, the stack goes to the free slot
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(shop, 1), 20);
    EXPECT_EQ(qty(shop, 0), 5);
    EXPECT_EQ(pm->coins, 100);

    // Room for 19 of 20: refused, back to the backpack, nothing paid.
    auto small = inventory(1);
    ui->bind_transaction_inventory(small, "");
    small->slot_datas[0] = slot(POTION5, 80);
    backpack->slot_datas[0] = slot(POTION5, 20);
    left(backpack, 0);
    left(small, 0);
    EXPECT_TRUE(toasted("商人背包已满，无法再收购。"));
    EXPECT_EQ(qty(backpack, 0), 20);
    EXPECT_EQ(pm->coins, 100);
}

TEST_F(TradeRules, SellingOneUnitAndItsRefusals) {
    auto shop = open_shop(2);
    shop->slot_datas[0] = slot(COAL, 5);
    backpack->slot_datas[0] = slot(POTION5, 3);
    left(backpack, 0);
    right(shop, 0);
    EXPECT_TRUE(toasted("该格放不下：请拖到商人空格，或能与物品整堆合并的格子。"));
    EXPECT_EQ(pm->coins, 0);
    left(backpack, 0);
    right(shop, 1);
    EXPECT_EQ(pm->coins, 5);
    EXPECT_EQ(qty(shop, 1), 1);
    EXPECT_EQ(held_qty(), 2);
}

TEST_F(TradeRules, LockedStacksAreNeverSold) {
    auto shop = open_shop();
    backpack->slot_datas[0] = slot(POTION5, 3);
    backpack->slot_datas[0]->is_locked = true;
    left(backpack, 0);
    left(shop, 0);
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(backpack, 0), 3);
    EXPECT_TRUE(ui->trade_rules().try_trade_quick_sell_from_player(backpack, 0));
    EXPECT_EQ(ui->bulk_moves().transfer_all_unlocked_player_slots_to_shop(), 0);
    EXPECT_EQ(pm->coins, 0);
    EXPECT_EQ(total_units(*shop), 0);
}

TEST_F(TradeRules, ValueZeroTradesForZero) {
    auto shop = open_shop();
    shop->slot_datas[0] = slot(FREE, 4);
    left(shop, 0);
    left(backpack, 0);
    EXPECT_EQ(qty(backpack, 0), 4);
    EXPECT_TRUE(toasted("购买成功：石子 ×4（0 金币）"));
}

TEST_F(TradeRules, ContainerAndShopNeverExchange) {
    FakeChest* chest = open_chest();
    auto shop = open_shop();
    chest->inventory->slot_datas[0] = slot(COAL, 2);
    shop->slot_datas[0] = slot(POTION5, 2);
    left(chest->inventory, 0);
    left(shop, 1);
    EXPECT_TRUE(toasted("交易中只能与商人、背包或装备栏交换物品（不能放进箱子等处）"));
    EXPECT_EQ(qty(chest->inventory, 0), 2);
    left(shop, 0);
    left(chest->inventory, 1);
    EXPECT_EQ(qty(shop, 0), 2);
    EXPECT_EQ(qty(chest->inventory, 1), 0);
}

TEST_F(TradeRules, GoodsNeverReachTheWorldOrTheBin) {
    auto shop = open_shop();
    shop->slot_datas[0] = slot(POTION5, 2);
    left(shop, 0);
    ui->click_rules().on_background_button(InventoryClickRules::BUTTON_LEFT, true, true);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(qty(shop, 0), 2);
    left(shop, 0);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    EXPECT_FALSE(backpack_panel->has_trash_data());
    EXPECT_EQ(qty(shop, 0), 2);
    EXPECT_TRUE(toasted("交易中不能把商人货架上的物品丢在地上"));
}

// A one-unit discard into the bin clears the origin; the rest put on the shop is a sale, paid.
TEST_F(TradeRules, AStackWithoutOriginReachesTheShopOnlyAsASale) {
    auto shop = open_shop();
    backpack->slot_datas[0] = slot(POTION5, 5);
    left(backpack, 0);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_RIGHT);
    ASSERT_EQ(held_qty(), 4);
    EXPECT_FALSE(ui->click_rules().has_active_origin());
    left(shop, 3);
    EXPECT_EQ(total_units(*shop), 4);
    EXPECT_EQ(pm->coins, 20);
}

// A quick buy that delivers only part of a stack charges only that part.
TEST_F(TradeRules, QuickBuyAndSell) {
    pm->coins = 100;
    auto shop = open_shop();
    shop->slot_datas[0] = slot(POTION5, 10);
    EXPECT_TRUE(ui->trade_rules().try_trade_quick_buy_from_shop(0));
    EXPECT_EQ(qty(backpack, 0), 10);
    EXPECT_EQ(pm->coins, 50);
    EXPECT_TRUE(ui->trade_rules().try_trade_quick_sell_from_player(backpack, 0));
    EXPECT_EQ(pm->coins, 100);
    EXPECT_EQ(total_units(*backpack), 0);
    // Without room on the player side: nothing taken, nothing charged.
    for (int i = 0; i < 8; ++i) backpack->slot_datas[size_t(i)] = slot(COAL, 99);
    EXPECT_TRUE(ui->trade_rules().try_trade_quick_buy_from_shop(shop->get_slot(0) ? 0 : 1));
    EXPECT_EQ(pm->coins, 100);
    EXPECT_TRUE(toasted("没有可用的空格或整堆合并位放置物品。"));
}

// The coins follow the units that moved: a sale that the shop takes only in part pays for that part, and
// a purchase delivered only in part charges only that part.
TEST_F(TradeRules, APartialDeliveryPaysForWhatMoved) {
    auto stingy = std::make_shared<CappedInventory>();
    stingy->slot_datas.resize(4);
    stingy->room = 15;
    ui->bind_transaction_inventory(stingy, "");
    backpack->slot_datas[0] = slot(POTION5, 20);
    left(backpack, 0);
    left(stingy, 0);
    EXPECT_EQ(total_units(*stingy), 15);
    EXPECT_EQ(pm->coins, 75);
    EXPECT_EQ(qty(backpack, 0), 5);
    EXPECT_FALSE(held());
    ui->unbind_transaction_inventory();

    auto small_bag = std::make_shared<CappedInventory>();
    small_bag->slot_datas.resize(4);
    small_bag->room = 6;
    ui->set_player_inventory_data(small_bag);
    pm->coins = 100;
    auto shop = open_shop();
    shop->slot_datas[0] = slot(POTION5, 10);
    EXPECT_TRUE(ui->trade_rules().try_trade_quick_buy_from_shop(0));
    EXPECT_EQ(total_units(*small_bag), 6);
    EXPECT_EQ(pm->coins, 70);
    EXPECT_EQ(total_units(*shop), 4);
}

TEST_F(TradeRules, PricesThatWouldOverflowRefuseTheTrade) {
    EXPECT_EQ(InventoryTradeRules::trade_line_price(slot(PRICEY, 8).get(), 8), -1);
    EXPECT_EQ(InventoryTradeRules::trade_line_price(slot(PRICEY, 3).get(), 3), (int64_t(1) << 61) * 3);
    pm->coins = INT64_MAX;
    auto shop = open_shop();
    shop->slot_datas[0] = slot(PRICEY, 8);
    left(shop, 0);
    left(backpack, 0);
    EXPECT_EQ(pm->coins, INT64_MAX);
    EXPECT_EQ(qty(shop, 0), 8);
}

TEST_F(TradeRules, ClosingTheShopSettlesTheHand) {
    auto shop = open_shop();
    shop->slot_datas[0] = slot(POTION5, 3);
    left(shop, 0);
    ui->unbind_transaction_inventory();
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(shop, 0), 3);

    // The player's own stack goes back to its slot; with no room anywhere it drops into the world.
    shop = open_shop();
    backpack->slot_datas[0] = slot(IRON, 7);
    left(backpack, 0);
    ui->unbind_transaction_inventory();
    EXPECT_EQ(qty(backpack, 0), 7);
    shop = open_shop();
    left(backpack, 0);
    for (int i = 0; i < 8; ++i) backpack->slot_datas[size_t(i)] = slot(COAL, 99);
    ui->unbind_transaction_inventory();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->get_quantity(), 7);
}

TEST_F(TradeRules, BindingTheBackpackAsAShopIsRefused) {
    ui->bind_transaction_inventory(backpack, "");
    EXPECT_FALSE(ui->has_active_transaction());
}

} // namespace
