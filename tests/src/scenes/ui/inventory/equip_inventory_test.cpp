/*
 * Checks that the equipment bar keeps six cells tied to the six slots of an InventoryDataEquip.
 * Tests bind an inventory, change its slots directly and emit its update signal, then read the
 * cells without stepping the tree, because this bar refills at once. Clicks are handed straight to
 * a cell, so hit testing plays no part in them.
 */
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "engine/ui/widgets.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/scenes/ui/inventory/equip_inventory.hpp"
#include "src/scenes/ui/inventory/equip_slot.hpp"
#include "tests/src/scenes/ui/inventory/inventory_test_support.hpp"

using namespace inv_test;

namespace {
// The base SetUp has to run first, since the bar is added to the tree it builds.
struct EquipBarTest : TreeFixture {
    EquipInventory* bar = nullptr;
    void SetUp() override {
        TreeFixture::SetUp();
        bar = add(std::make_unique<EquipInventory>());
    }
};
} // namespace

TEST_F(EquipBarTest, ASavedBarOfFewerSlotsIsPaddedAndEachEmptyCellShowsItsPlaceholder) {
    auto equip = std::make_shared<InventoryDataEquip>();
    // Three saved slots stand for a shorter bar; binding grows the inventory's own list to 6, not
    // just the display.
    equip->slot_datas.resize(3);
    bar->set_inventory_data(equip);
    EXPECT_EQ(equip->get_slot_count(), 6);
    ASSERT_EQ(bar->get_model().get_cell_count(), 6);
    for (int64_t i = 0; i < 6; ++i) {
        EquipSlot* cell = bar->get_cell(i);
        EXPECT_TRUE(cell->get_type_icon()->is_visible()) << i;
        EXPECT_EQ(cell->get_type_icon()->get_texture(), EquipInventory::slot_type_icon(i)) << i;
        EXPECT_EQ(cell->marks.trade_slot_index, i);
        EXPECT_EQ(cell->marks.trade_host_inventory.lock(), equip);
    }
}

TEST_F(EquipBarTest, APlainInventoryIsRefusedAndTheBindingKept) {
    auto equip = std::make_shared<InventoryDataEquip>();
    bar->set_inventory_data(equip);
    // This inventory also has 6 slots, so the refusal must rest on its type and not on its size.
    bar->set_inventory_data(inventory(6));
    EXPECT_EQ(bar->get_inventory_data(), equip);
}

TEST_F(EquipBarTest, ChangesRefillTheSixCellsInPlaceAtOnce) {
    auto equip = std::make_shared<InventoryDataEquip>();
    bar->set_inventory_data(equip);
    EquipSlot* helmet_cell = bar->get_cell(InventoryDataEquip::HELMET);
    auto helmet = std::make_shared<ItemDataEquipHelmet>();
    helmet->name = "铁头盔";
    helmet->star_level = 2;
    helmet->enhance_level = 7;
    auto record = stack(helmet);
    record->custom_name = "老伙计";
    equip->slot_datas[InventoryDataEquip::HELMET] = record;
    equip->emit_inventory_updated();
    // The same cell object is reused: a rebuild would change this pointer or raise the made count
    // above 6.
    EXPECT_EQ(bar->get_cell(InventoryDataEquip::HELMET), helmet_cell);
    EXPECT_EQ(bar->get_model().get_cells_made(), 6);
    EXPECT_FALSE(helmet_cell->get_type_icon()->is_visible());
    EXPECT_EQ(helmet_cell->get_quantity_text(), "");
    // The tooltip names the piece, not the name kept in the slot record.
    EXPECT_EQ(helmet_cell->get_tooltip({}).find("老伙计"), std::string::npos);
    equip->slot_datas[InventoryDataEquip::HELMET] = nullptr;
    equip->emit_inventory_updated();
    EXPECT_TRUE(helmet_cell->get_type_icon()->is_visible());
}

TEST_F(EquipBarTest, DesktopClicksReachTheInventoryPhonesLeaveThemToTheScreen) {
    auto equip = std::make_shared<InventoryDataEquip>();
    std::vector<int64_t> clicked;
    equip->inventory_interact.connect([&](InventoryData*, int64_t i, int64_t) { clicked.push_back(i); });
    bar->set_inventory_data(equip);
    InputEventMouseButton e(MouseButton::LEFT, true, {});
    bar->get_cell(4)->_gui_input(e);
    EXPECT_EQ(clicked, std::vector<int64_t>{4});

    // The name is overridden before the second bar is built. Both bars share one inventory, so a
    // tap passed on by the phone bar would add a second entry to the clicked list.
    OS::set_name_override("Android");
    auto* phone_bar = add(std::make_unique<EquipInventory>());
    phone_bar->set_inventory_data(equip);
    InputEventMouseButton tap(MouseButton::LEFT, true, {});
    phone_bar->get_cell(2)->_gui_input(tap);
    // The tap is consumed even though it is not reported to the inventory.
    EXPECT_TRUE(tap.is_handled());
    EXPECT_EQ(clicked.size(), 1u);
}
