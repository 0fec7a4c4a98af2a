// The menu's inventory view and its modes: the warehouse with its chest, the planting box, shops over the
// event bus and the test-items container, one at a time, and the forced close of each.
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/render/viewport.hpp"
#include "engine/ui/label.hpp"
#include "menu_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/forge_workshop/forge_workshop.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

using namespace menu_test;

namespace {
class MenuContainers : public MenuWorld {
protected:
    // A finger's tap (the phone's way), through the input singleton as the platform delivers it.
    void tap(Vector2 at) {
        InputEventScreenTouch down(0, true, at);
        Input::get_singleton().parse_input_event(down);
        tree->step(1);
        InputEventScreenTouch up(0, false, at);
        Input::get_singleton().parse_input_event(up);
        tree->step(1);
    }
};

int64_t count_items(const std::shared_ptr<InventoryData>& inv) {
    int64_t n = 0;
    for (const SlotRef& s : inv ? inv->slot_datas : std::vector<SlotRef>{})
        if (s && s->has_item()) n += s->get_quantity();
    return n;
}
} // namespace

TEST_F(MenuContainers, TheWarehouseOpensBesideTheBackpackWithItsChestAndCloses) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    InventoryInterface* view = menu->get_inventory_ui();
    ASSERT_NE(view, nullptr);
    Chest* chest = menu->get_warehouse_chest();
    ASSERT_NE(chest, nullptr);
    EXPECT_FALSE(view->is_visible());
    EXPECT_FALSE(view->is_world_drop_allowed());

    menu->_on_inventory_ui_pressed();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::WAREHOUSE);
    EXPECT_TRUE(view->is_visible());
    EXPECT_EQ(view->get_external_inventory_owner(), chest);
    EXPECT_TRUE(chest->is_open);
    EXPECT_TRUE(manager()->is_backpack_ui_open);
    EXPECT_EQ(chest->inventory_data, autoload<InventoryContainerManager>()->get_warehouse());

    // A shop request while the warehouse is open is ignored; opening the warehouse again does nothing.
    auto shop = std::make_shared<InventoryData>();
    shop->slot_datas.resize(4);
    autoload<GameEvents>()->transaction_requested.emit("商人", shop);
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::WAREHOUSE);

    view->force_close.emit(InventoryInterface::FORCE_CLOSE_REASON_OUTSIDE);
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::CLOSED);
    EXPECT_FALSE(view->is_visible());
    EXPECT_FALSE(chest->is_open);
    EXPECT_EQ(view->get_external_inventory_owner(), nullptr);
    EXPECT_FALSE(manager()->is_backpack_ui_open);
}

// A move out of the warehouse into a full backpack says so: the menu holds a pickup feed for the notice.
TEST_F(MenuContainers, TheMenuHoldsAPickupFeedForTheBackpackFullNotice) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    PickupFeedUi* feed = PickupFeedUi::resolve_active();
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(menu->is_ancestor_of(feed));
    menu->_on_inventory_ui_pressed();
    PickupFeedUi::notify_text("背包已满");
    ASSERT_EQ(feed->get_entry_count(), 1);
    EXPECT_EQ(feed->get_entry_text(0), "背包已满");
    // It lies below the open inventory view's panels.
    const Rect2 view = menu->get_inventory_ui()->get_player_panel()->panel_control()->get_global_rect();
    EXPECT_GE(feed->get_global_rect().position.y, view.position.y + view.size.y);
}

TEST_F(MenuContainers, AShopOpensOverTheBusAndASecondRequestSwapsItInPlace) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    auto first = std::make_shared<InventoryData>();
    first->slot_datas.resize(4);
    auto second = std::make_shared<InventoryData>();
    second->slot_datas.resize(4);
    autoload<GameEvents>()->transaction_requested.emit("商人", first);
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::SHOP);
    EXPECT_TRUE(menu->get_inventory_ui()->is_visible());
    autoload<GameEvents>()->transaction_requested.emit("商人", second);
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::SHOP);
    // Opening the warehouse while a shop is open does nothing.
    menu->_on_inventory_ui_pressed();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::SHOP);
    menu->_on_inventory_force_close();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::CLOSED);
    EXPECT_FALSE(menu->get_inventory_ui()->is_visible());
}

TEST_F(MenuContainers, TheFarmEntryShowsThePlantingBoxThroughItsHiddenChest) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_on_farm_ui_pressed();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::FARM);
    Chest* chest = menu->get_planting_box_chest();
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->get_name(), "MenuPlantingBox");
    EXPECT_FALSE(chest->is_visible());
    EXPECT_EQ(menu->get_inventory_ui()->get_external_inventory_owner(), chest);
    EXPECT_EQ(chest->inventory_data, autoload<InventoryContainerManager>()->get_planting_box());
    menu->_on_farm_ui_pressed(); // the view is open: nothing
    menu->_on_inventory_force_close();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::CLOSED);
    EXPECT_FALSE(chest->is_open);
}

TEST_F(MenuContainers, TheTestContainerStartsFullAtEachOpeningAndReplacesAnotherMode) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    menu->_on_inventory_ui_pressed();
    menu->_open_test_items_container();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::TEST_ITEMS);
    EXPECT_FALSE(menu->get_warehouse_chest()->is_open); // the warehouse was closed first
    Chest* chest = menu->get_test_items_chest();
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(menu->get_inventory_ui()->get_external_inventory_owner(), chest);
    const int64_t full = count_items(menu->get_test_items_inventory());
    ASSERT_GT(full, 0);
    // Take a stack out; a fresh opening is full again.
    for (SlotRef& s : menu->get_test_items_inventory()->slot_datas)
        if (s && s->has_item()) {
            s = nullptr;
            break;
        }
    EXPECT_LT(count_items(menu->get_test_items_inventory()), full);
    menu->_open_test_items_container();
    EXPECT_EQ(count_items(menu->get_test_items_inventory()), full);
    menu->_on_inventory_force_close();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::CLOSED);
    EXPECT_EQ(menu->get_test_items_inventory(), nullptr);
    EXPECT_FALSE(chest->is_open);
}

// While a shop or the warehouse is open the coin counter stays readable: no shown panel lies over it (nor
// over the line where it shows a gain), on the desktop and on the phone's layout at the window sizes they
// use; and a purchase made by clicks (double taps on the phone) shows the new balance there.
TEST_F(MenuContainers, TheCoinCounterStaysClearOfTheTradeAndWarehousePanels) {
    struct Case {
        const char* os;
        Vector2i window;
    };
    const Case cases[] = {
        {"Linux", {1500, 900}}, {"Linux", {800, 600}}, {"Android", {1200, 720}}, {"Android", {2400, 1080}}};
    write_save(Json{{ProfileKeys::COINS, 5000}});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.os) + " " + std::to_string(c.window.x) + "x" + std::to_string(c.window.y));
        OS::set_name_override(c.os);
        const bool phone = std::string(c.os) == "Android";
        Viewport::main().set_window_size(c.window);
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        InventoryInterface* view = menu->get_inventory_ui();
        CoinUi* counter = menu->coin_ui;
        ASSERT_TRUE(view != nullptr && counter != nullptr);
        auto amount = [&] {
            auto* label = dynamic_cast<Label*>(counter->find_child("AmountLabel", false));
            return label != nullptr ? label->get_text() : std::string();
        };
        // The counter with the line its gain shows on, against every panel of the view and every box of the
        // open screens.
        auto expect_readable = [&](const char* what) {
            tree->step(8); // the view lays its panels out a few frames after it changes
            ASSERT_TRUE(counter->is_visible_in_tree()) << what;
            Rect2 readable = counter->get_global_rect();
            readable.size.y += CoinUi::GAIN_TEXT_ROOM;
            std::vector<Rect2> covering = ScreenStack::of(menu)->get_open_boxes();
            for (InventoryScreenPanel* panel : {view->get_player_panel(), view->get_equip_panel(),
                                                view->get_external_panel(), view->get_transaction_panel()})
                if (Control* pc = panel != nullptr ? panel->panel_control() : nullptr; pc && pc->is_visible_in_tree())
                    covering.push_back(InventoryScreenLayout::control_screen_rect(pc));
            ASSERT_GT(covering.size(), 1u) << what << ": no panel shows";
            for (const Rect2& box : covering)
                EXPECT_FALSE(box.intersects(readable))
                    << what << ": a panel at " << box.position.x << "," << box.position.y << " size " << box.size.x
                    << "x" << box.size.y << " covers the coin counter";
            EXPECT_EQ(amount(), std::to_string(manager()->get_coins())) << what;
        };

        click(dynamic_cast<Control*>(menu->find_child("WarehouseButton", true)));
        ASSERT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::WAREHOUSE);
        expect_readable("the warehouse");
        menu->_on_inventory_force_close();
        tree->step(2);

        click(menu->blacksmith_button);
        tree->step(2);
        ASSERT_NE(menu->get_forge_workshop(), nullptr);
        click(menu->get_forge_workshop()->shop_button);
        ASSERT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::SHOP);
        expect_readable("the blacksmith's shop");

        // A purchase: the axe into a free backpack cell.
        auto* trade = dynamic_cast<TransactionUi*>(view->get_transaction_panel()->panel_control());
        auto* pack = dynamic_cast<InventoryGridPanel*>(view->get_player_panel()->panel_control());
        ASSERT_TRUE(trade != nullptr && pack != nullptr);
        const auto goods = trade->get_bound_inventory();
        int64_t axe = -1;
        for (size_t i = 0; goods && i < goods->slot_datas.size() && axe < 0; ++i)
            if (goods->slot_datas[i] && goods->slot_datas[i]->has_item() &&
                goods->slot_datas[i]->get_item_data()->get_template_path() == "res://resources/tools/axe")
                axe = int64_t(i);
        ASSERT_GE(axe, 0);
        const int64_t price = goods->slot_datas[size_t(axe)]->get_item_data()->value;
        const int64_t before = manager()->get_coins();
        const Rect2 goods_cell =
            InventoryScreenLayout::control_screen_rect(trade->get_inventory_panel()->get_cell(axe));
        if (phone) {
            // A double tap: the quick transfer buys the stack into the backpack.
            for (int i = 0; i < 2; ++i) tap(goods_cell.get_center());
        } else {
            menu_test::click_rect_middle(*tree, goods_cell);
            tree->step(2);
            int64_t free_cell = -1;
            for (size_t i = 0; i < pack->get_inventory_data()->slot_datas.size() && free_cell < 0; ++i)
                if (!pack->get_inventory_data()->slot_datas[i] ||
                    !pack->get_inventory_data()->slot_datas[i]->has_item())
                    free_cell = int64_t(i);
            ASSERT_GE(free_cell, 0);
            menu_test::click_rect_middle(*tree, InventoryScreenLayout::control_screen_rect(pack->get_cell(free_cell)));
        }
        tree->step(2);
        ASSERT_EQ(manager()->get_coins(), before - price) << "the axe was not bought";
        expect_readable("after the purchase");
        menu->_on_inventory_force_close();
        tree->step(2);
    }
    OS::set_name_override("");
    Viewport::main().set_window_size({1500, 900});
}
