// The game scene's inventory screen, driven by input events: the inventory key opens it and pauses the
// game, clicks move, halve and equip, a press outside with a stack in hand throws it into the world as a
// pickup, and the key closes it again with the pause as it was.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/ui/gui.hpp"
#include "game_test_support.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

using namespace game_test;

namespace {

class GameInventoryScreen : public GameWorld {
protected:
    void press_action(const char* action) {
        InputEventAction down(action, true);
        tree->push_input(down);
        InputEventAction up(action, false);
        tree->push_input(up);
    }
    void click(Vector2 at, MouseButton button = MouseButton::LEFT) {
        InputEventMouseMotion move;
        move.position = move.global_position = at;
        tree->push_input(move);
        InputEventMouseButton down(button, true, at);
        tree->push_input(down);
        InputEventMouseButton up(button, false, at);
        tree->push_input(up);
        tree->step(1);
    }
    static Vector2 centre(const Control* c) {
        const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
        return r.position + r.size * 0.5f;
    }
    static int count_pickups(Node* root) {
        int n = dynamic_cast<PickUp*>(root) != nullptr ? 1 : 0;
        for (Node* child : root->get_children()) n += count_pickups(child);
        return n;
    }
};

TEST_F(GameInventoryScreen, TheKeyOpensItClicksMoveAndEquipAndTheKeyClosesIt) {
    Game* g = make_game();
    auto* ui = dynamic_cast<InventoryInterface*>(g->inventory_interface());
    ASSERT_NE(ui, nullptr);
    PlayerBody* player = g->get_player();
    ASSERT_NE(player, nullptr);
    auto backpack = player->get_inventory_data();
    auto equip = player->get_equip_inventory_data();
    ASSERT_TRUE(backpack && equip);
    backpack->slot_datas.assign(size_t(backpack->get_slot_count()), nullptr);
    backpack->slot_datas[0] = std::make_shared<SlotData>(ItemTemplates::load_item(player_test::WOOD, "test"), 10);
    backpack->slot_datas[1] = std::make_shared<SlotData>(ItemTemplates::load_item(player_test::HELMET, "test"), 1);
    equip->slot_datas.assign(6, nullptr);
    backpack->emit_inventory_updated();
    const bool paused_before = tree->is_paused();

    press_action("inventory");
    tree->step(6); // the layout pass runs 0.06 s after the screen shows
    ASSERT_TRUE(ui->is_visible());
    EXPECT_TRUE(tree->is_paused());

    auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
    auto* bar = dynamic_cast<EquipInventory*>(ui->get_equip_panel()->panel_control());
    ASSERT_TRUE(grid && bar);
    ASSERT_NE(grid->get_cell(5), nullptr);

    // Grab the iron, put it down in slot 5.
    click(centre(grid->get_cell(0)));
    ASSERT_TRUE(ui->get_grabbed_slot_data());
    EXPECT_EQ(ui->get_grabbed_slot_data()->get_quantity(), 10);
    click(centre(grid->get_cell(5)));
    EXPECT_FALSE(ui->get_grabbed_slot_data());
    ASSERT_TRUE(backpack->get_slot(5));
    EXPECT_EQ(backpack->get_slot(5)->get_quantity(), 10);

    // A right click takes the larger half.
    click(centre(grid->get_cell(5)), MouseButton::RIGHT);
    ASSERT_TRUE(ui->get_grabbed_slot_data());
    EXPECT_EQ(ui->get_grabbed_slot_data()->get_quantity(), 5);
    click(centre(grid->get_cell(5)));
    EXPECT_EQ(backpack->get_slot(5)->get_quantity(), 10);

    // The helmet dragged onto its slot of the equipment bar.
    click(centre(grid->get_cell(1)));
    click(centre(bar->get_cell(InventoryDataEquip::HELMET)));
    EXPECT_FALSE(ui->get_grabbed_slot_data());
    EXPECT_TRUE(equip->get_slot(InventoryDataEquip::HELMET));
    EXPECT_FALSE(backpack->get_slot(1));

    // A press outside every panel with the iron in hand throws it into the world.
    const int before = count_pickups(g);
    click(centre(grid->get_cell(5)));
    ASSERT_TRUE(ui->get_grabbed_slot_data());
    click({470.0f, 262.0f});
    EXPECT_FALSE(ui->get_grabbed_slot_data());
    EXPECT_FALSE(backpack->get_slot(5));
    EXPECT_EQ(count_pickups(g), before + 1);

    press_action("inventory");
    tree->step(2);
    EXPECT_FALSE(ui->is_visible());
    EXPECT_EQ(tree->is_paused(), paused_before);
    EXPECT_FALSE(g->holds_overlay_pause());
}

TEST_F(GameInventoryScreen, AnOutsideClickWithAnEmptyHandClosesIt) {
    Game* g = make_game();
    auto* ui = dynamic_cast<InventoryInterface*>(g->inventory_interface());
    ASSERT_NE(ui, nullptr);
    g->_open_player_inventory();
    tree->step(6);
    ASSERT_TRUE(ui->is_visible());
    click({470.0f, 262.0f});
    tree->step(1);
    EXPECT_FALSE(ui->is_visible());
    EXPECT_FALSE(tree->is_paused());
}

} // namespace
