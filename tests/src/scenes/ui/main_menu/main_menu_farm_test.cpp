// The main menu's farm entry: the farm panel over the menu's backpack and planting box, without a pause,
// on the screen stack; while it shows the other entries stay shut; its close saves the inventories.
#include <gtest/gtest.h>

#include "menu_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/farm_workshop/farm_workshop.hpp"

using namespace menu_test;

namespace {
class MenuFarm : public MenuWorld {};

TEST_F(MenuFarm, TheFarmEntryOpensThePanelWithoutAPauseAndItsCloseSaves) {
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    FarmWorkshop* farm = menu->get_farm_panel();
    ASSERT_NE(farm, nullptr);
    EXPECT_EQ(menu->get_panel(MainMenu::MenuPanel::FARM), farm);
    click(dynamic_cast<Control*>(menu->find_child("FarmButton")));
    tree->step(1);
    ASSERT_TRUE(farm->is_visible());
    EXPECT_FALSE(tree->is_paused());
    auto* containers = autoload<InventoryContainerManager>();
    EXPECT_EQ(farm->get_inventory(), containers->get_backpack());
    EXPECT_EQ(farm->get_planting_box_inventory(), containers->get_planting_box());
    ScreenStack* stack = ScreenStack::of(menu);
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->has_screen(farm));
    // The planting box entry stays shut while the panel shows.
    menu->_on_farm_ui_pressed();
    EXPECT_EQ(menu->get_menu_inventory_mode(), MainMenu::MenuInventoryMode::CLOSED);
    // Something harvested while it was open is in the profile once it closes.
    auto backpack = containers->get_backpack();
    backpack->slot_datas[0] =
        std::make_shared<SlotData>(ItemTemplates::load_item("res://resources/items/ingredients/小麦", "test"), 7);
    farm->close();
    tree->step(1);
    EXPECT_FALSE(farm->is_visible());
    EXPECT_FALSE(stack->has_screen(farm));
    const std::string saved = store()->get_profile()[ProfileKeys::INVENTORY_SLOTS].dump();
    EXPECT_NE(saved.find("小麦"), std::string::npos) << saved;
}
} // namespace
