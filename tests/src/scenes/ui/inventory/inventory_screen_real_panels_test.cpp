// The inventory screen with the game's own panels (grid panels, equipment bar, shop panel): the slot marks
// of their cells reach the screen's hit tests, on the desktop by clicks and on phones by touches.
#include <gtest/gtest.h>

#include "engine/core/os.hpp"
#include "engine/input/input_events.hpp"
#include "engine/render/viewport.hpp"
#include "inventory_screen_test_support.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/inventory/transaction_ui.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

// Fixture whose interface is built without any parts handed to it, so the panels reached through
// grid() and bar() are the real classes. The node behind ui belongs to tree, while the two
// inventories are shared with the tests, which fill slots directly and compare pointers.
class RealPanels : public ItemTest {
protected:
    std::unique_ptr<SceneTree> tree;
    InventoryInterface* ui = nullptr;
    std::shared_ptr<InventoryData> backpack;
    std::shared_ptr<InventoryDataEquip> equip;

    void SetUp() override {
        ItemTest::SetUp();
        Viewport::main().reset();
        tree = std::make_unique<SceneTree>();
        backpack = inventory(16);
        equip = std::make_shared<InventoryDataEquip>();
        equip->ensure_slot_count();
        // The manager gets the same equip object that the interface is bound to below, so both
        // work on one set of worn pieces.
        manager.equip = equip;
        ui = tree->get_root()->add_child(std::make_unique<InventoryInterface>());
        ui->set_player_inventory_data(backpack);
        ui->set_equip_inventory_data(equip);
    }
    // Undoes the platform name a phone test sets, or later tests in the process would run under
    // it. The tree goes before the viewport reset and the base teardown, and from then on ui
    // dangles.
    void TearDown() override {
        OS::set_name_override("");
        tree.reset();
        Viewport::main().reset();
        ItemTest::TearDown();
    }
    void open() {
        ui->show();
        tree->advance(0.2);
    }
    // The cast gives null when the panel is of another class, which is why the first test asserts
    // on it before use.
    InventoryGridPanel* grid() const {
        return dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    }
    EquipInventory* bar() const { return dynamic_cast<EquipInventory*>(ui->get_equip_panel()->panel_control()); }
    // Middle of the control in screen coordinates, the space the touches are given in: a 20 x 20
    // rect at (100, 40) gives (110, 50).
    static Vector2 centre(const Control* c) {
        const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
        return r.position + r.size * 0.5f;
    }
};

TEST_F(RealPanels, TheirCellsCarryTheMarksTheHitTestsRead) {
    backpack->slot_datas[3] = slot(IRON, 4);
    open();
    ASSERT_NE(grid(), nullptr);
    ASSERT_NE(bar(), nullptr);
    InventorySlotHit hit = ui->screen_layout().resolve_hovered_inventory_slot(grid()->get_cell(3));
    EXPECT_EQ(hit.inventory, backpack);
    EXPECT_EQ(hit.index, 3);
    hit = ui->screen_layout().resolve_hovered_inventory_slot(bar()->get_cell(InventoryDataEquip::GLOVES));
    EXPECT_EQ(hit.inventory, std::static_pointer_cast<InventoryData>(equip));
    EXPECT_EQ(hit.index, InventoryDataEquip::GLOVES);
    hit = ui->screen_layout().resolve_hovered_inventory_slot(grid()->get_trash_slot());
    EXPECT_TRUE(hit.is_trash);
    EXPECT_EQ(hit.trash_panel, ui->get_player_panel());
    // The row: the backpack, then the bar right after it.
    EXPECT_FLOAT_EQ(bar()->get_position().x, grid()->get_size().x);
}

TEST_F(RealPanels, APhoneLongPressCarriesAStackToAnotherCell) {
    OS::set_name_override("Android");
    backpack->slot_datas[0] = slot(IRON, 4);
    open();
    const Vector2 from = centre(grid()->get_cell(0));
    const Vector2 to = centre(grid()->get_cell(9));
    InputEventScreenTouch down(0, true, from);
    ui->_input(down);
    // The hold is measured with the touch code's own clock, not the tree's time, so the loop steps
    // frames until 240 ms have passed there with the finger still down.
    const int64_t start = InventoryTouchInput::now_msec();
    while (InventoryTouchInput::now_msec() - start < 240) tree->step(1);
    ASSERT_TRUE(ui->get_grabbed_slot_data());
    InputEventScreenDrag move(0, to, to - from);
    ui->_input(move);
    InputEventScreenTouch up(0, false, to);
    ui->_input(up);
    EXPECT_FALSE(ui->get_grabbed_slot_data());
    // The source cell must read as empty, so with 4 pieces in cell 9 the stack was moved rather
    // than copied.
    EXPECT_FALSE(backpack->get_slot(0));
    ASSERT_TRUE(backpack->get_slot(9));
    EXPECT_EQ(backpack->get_slot(9)->get_quantity(), 4);
}

TEST_F(RealPanels, TheShopPanelShowsTheGoodsAndItsCellsSell) {
    open();
    auto shop = inventory(8);
    shop->slot_datas[1] = slot(COAL, 3);
    ui->bind_transaction_inventory(shop, "商人");
    tree->advance(0.2);
    auto* panel = dynamic_cast<TransactionUi*>(ui->get_transaction_panel()->panel_control());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->is_visible());
    ASSERT_NE(panel->get_inventory_panel(), nullptr);
    InventorySlot* cell = panel->get_inventory_panel()->get_cell(1);
    ASSERT_NE(cell, nullptr);
    InventorySlotHit hit = ui->screen_layout().resolve_hovered_inventory_slot(cell);
    EXPECT_EQ(hit.inventory, shop);
    EXPECT_EQ(hit.index, 1);
    // Unbinding hides the panel without destroying it, since the pointer is still read right
    // after.
    ui->unbind_transaction_inventory();
    EXPECT_FALSE(panel->is_visible());
}

} // namespace
