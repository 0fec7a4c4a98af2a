// The menu's inventory view and its modes: the warehouse with its chest, the planting box, shops over the
// event bus and the test-items container, one at a time, and the forced close of each.
#include <gtest/gtest.h>

#include "menu_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/services/game_events.hpp"
#include "src/scenes/interactable/chest/chest.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

using namespace menu_test;

namespace {
class MenuContainers : public MenuWorld {};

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
