// The inventory screen's clicks: grab, put down, merge, swap, the larger half, use, drop one, the bin guard,
// where a held stack goes back to, world drops and the hide rule.
#include "inventory_screen_test_support.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

class ClickRules : public ScreenTest {};

TEST_F(ClickRules, PutDownMergesFillsOrSwaps) {
    struct Case {
        const char* name;
        int64_t held, target;
        bool target_locked;
        int64_t slot_after, hand_after;
        bool swapped;
    };
    const std::vector<Case> cases = {
        {"30 on 90: target full, 21 stay", 30, 90, false, 99, 21, false},
        {"on a full 99 stack: the two swap", 30, 99, false, 30, 99, true},
        {"a locked and an unlocked stack never merge", 30, 10, true, 30, 10, true},
        {"into a fitting stack: all of it", 5, 10, false, 15, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backpack->slot_datas.assign(8, nullptr);
        backpack->slot_datas[0] = slot(IRON, c.held);
        backpack->slot_datas[1] = slot(IRON, c.target);
        backpack->slot_datas[1]->is_locked = c.target_locked;
        SlotRef first_target = backpack->slot_datas[1];
        left(backpack, 0);
        ASSERT_EQ(held_qty(), c.held);
        left(backpack, 1);
        EXPECT_EQ(qty(backpack, 1), c.slot_after);
        EXPECT_EQ(held_qty(), c.hand_after);
        if (c.swapped) {
            EXPECT_EQ(held(), first_target);
            // The displaced stack's origin is the clicked slot; returning it loses nothing.
            EXPECT_TRUE(ui->click_rules().return_grabbed_to_source_or_player());
            EXPECT_EQ(total_units(*backpack), c.held + c.target);
        } else if (c.hand_after > 0) {
            // A partial merge keeps the first origin.
            ui->click_rules().return_grabbed_to_source_or_player();
            EXPECT_EQ(qty(backpack, 0), c.hand_after);
        }
        EXPECT_FALSE(held());
    }
}

TEST_F(ClickRules, GrabOfAnEmptySlotHoldsNothingAndPlaysNoSound) {
    const int sounds = feedback.move_sounds;
    left(backpack, 3);
    EXPECT_FALSE(held());
    EXPECT_EQ(feedback.move_sounds, sounds);
    left(backpack, 99); // outside: nothing
    left(nullptr, 0);
    EXPECT_FALSE(held());
}

TEST_F(ClickRules, RightClickTakesTheLargerHalfOrUses) {
    backpack->slot_datas[0] = slot(IRON, 5);
    right(backpack, 0);
    EXPECT_EQ(held_qty(), 3);
    EXPECT_EQ(qty(backpack, 0), 2);
    left(backpack, 0);

    // A single potion is used; a single piece of armour moves to its equipment slot.
    backpack->slot_datas[1] = slot(POTION_A, 1);
    right(backpack, 1);
    EXPECT_FALSE(held());
    EXPECT_EQ(manager.used_slots.size(), 1u);
    EXPECT_FALSE(backpack->get_slot(1));
    backpack->slot_datas[2] = slot(HELMET, 1);
    right(backpack, 2);
    EXPECT_FALSE(held());
    ASSERT_TRUE(equip->get_slot(InventoryDataEquip::HELMET));
    EXPECT_EQ(equip->get_slot(InventoryDataEquip::HELMET)->get_item_data()->name, "铁盔");
}

TEST_F(ClickRules, RightClickWhileHoldingDropsOneAndNeverSwaps) {
    backpack->slot_datas[0] = slot(IRON, 10);
    backpack->slot_datas[1] = slot(COAL, 4);
    left(backpack, 0);
    right(backpack, 2);
    right(backpack, 2);
    EXPECT_EQ(qty(backpack, 2), 2);
    EXPECT_EQ(held_qty(), 8);
    const int sounds = feedback.move_sounds;
    right(backpack, 1); // another item: nothing moves, the sound still plays
    EXPECT_EQ(qty(backpack, 1), 4);
    EXPECT_EQ(held_qty(), 8);
    EXPECT_EQ(feedback.move_sounds, sounds + 1);
}

TEST_F(ClickRules, TheEquipmentBarTakesOnlyItsOwnKind) {
    backpack->slot_datas[0] = slot(HELMET, 1);
    left(backpack, 0);
    left(equip, InventoryDataEquip::GLOVES); // a helmet on the gloves slot: back, no toast
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(backpack, 0), 1);
    EXPECT_TRUE(toasts().empty());
    EXPECT_FALSE(equip->get_slot(InventoryDataEquip::GLOVES));
    left(backpack, 0);
    left(equip, InventoryDataEquip::HELMET);
    EXPECT_FALSE(held());
    EXPECT_TRUE(equip->get_slot(InventoryDataEquip::HELMET));

    // A pile of two helmets puts one on the bar and keeps the other.
    auto pile = slot(HELMET, 1);
    pile->set_pickup_quantity(2);
    backpack->slot_datas[3] = pile;
    equip->slot_datas[InventoryDataEquip::HELMET] = nullptr;
    left(backpack, 3);
    left(equip, InventoryDataEquip::HELMET);
    EXPECT_EQ(qty(equip, InventoryDataEquip::HELMET), 1);
    EXPECT_EQ(held_qty(), 1);
}

TEST_F(ClickRules, TheBinGuardSendsAStackFromTheBinBackOnALockedTarget) {
    backpack_panel->discard_into_trash(slot(COAL, 3));
    backpack->slot_datas[0] = slot(IRON, 10);
    backpack->slot_datas[0]->is_locked = true;
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    ASSERT_EQ(held_qty(), 3);
    left(backpack, 0);
    EXPECT_TRUE(toasted(ItemLockUtil::FORBIDDEN_MESSAGE));
    EXPECT_FALSE(held());
    ASSERT_TRUE(backpack_panel->has_trash_data());
    EXPECT_EQ(backpack_panel->trash->get_quantity(), 3);
    EXPECT_EQ(qty(backpack, 0), 10);
}

// A stack displaced by one from the bin keeps no bin mark: returning it puts it back into its slot or the
// backpack, never into the unsaved bin.
TEST_F(ClickRules, AStackDisplacedByOneFromTheBinIsNotReturnedIntoTheBin) {
    backpack_panel->discard_into_trash(slot(COAL, 3));
    backpack->slot_datas[0] = slot(IRON, 10);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    left(backpack, 0); // swap: the iron is held now, the bin is empty
    ASSERT_EQ(held_qty(), 10);
    EXPECT_FALSE(backpack_panel->has_trash_data());
    ui->clear_player_trash(); // returns the held stack
    EXPECT_FALSE(held());
    EXPECT_FALSE(backpack_panel->has_trash_data());
    EXPECT_EQ(total_units(*backpack), 13);
}

// An emptied world chest frees itself; a stack taken from it and refused later goes to the player side
// instead of into the dead chest's inventory.
TEST_F(ClickRules, AStackFromAChestThatIsGoneGoesToThePlayerSide) {
    FakeChest* chest = open_chest(4);
    std::shared_ptr<InventoryData> chest_inventory = chest->inventory;
    chest_inventory->slot_datas[0] = slot(GEM, 1);
    left(chest_inventory, 0);
    ASSERT_TRUE(held());
    tree->get_root()->remove_child(chest).reset();
    tree->step(1);
    EXPECT_TRUE(ui->click_rules().return_grabbed_to_source_or_player());
    EXPECT_EQ(total_units(*chest_inventory), 0);
    EXPECT_EQ(total_units(*backpack), 1);
}

TEST_F(ClickRules, BackgroundPressesDropIntoTheWorldOrReturn) {
    backpack->slot_datas[0] = slot(IRON, 10);
    left(backpack, 0);
    // A right press drops one unit; the rest is held without an origin.
    ui->click_rules().on_background_button(InventoryClickRules::BUTTON_RIGHT, true, true);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0]->get_quantity(), 1);
    EXPECT_EQ(held_qty(), 9);
    // Closing the screen drops the 9 too.
    ui->hide();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[1]->get_quantity(), 9);
    EXPECT_FALSE(held());

    // With world drops off a left press returns the stack silently; the toast shows only without room.
    ui->show();
    ui->set_allow_world_drop(false);
    backpack->slot_datas[0] = slot(IRON, 10);
    left(backpack, 0);
    ui->click_rules().on_background_button(InventoryClickRules::BUTTON_LEFT, true, true);
    EXPECT_FALSE(held());
    EXPECT_EQ(qty(backpack, 0), 10);
    EXPECT_FALSE(toasted("此处无法丢弃物品"));
}

TEST_F(ClickRules, HidingWithALockedStackReturnsIt) {
    backpack->slot_datas[2] = slot(IRON, 4);
    backpack->slot_datas[2]->is_locked = true;
    left(backpack, 2);
    ui->hide();
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(qty(backpack, 2), 4);
}

// With the origin and the player side full (a warehouse stack swapped into a full backpack), the owner's
// settlement tries the shown container and says whether the hand is empty.
TEST_F(ClickRules, SettlingTheHandTriesTheShownContainerAndReportsAFullHand) {
    ui->set_allow_world_drop(false);
    FakeChest* chest = open_chest(2);
    for (int i = 0; i < 8; ++i) backpack->slot_datas[size_t(i)] = slot(COAL, 99);
    chest->inventory->slot_datas[0] = slot(GEM, 1);
    left(chest->inventory, 0);
    left(backpack, 0); // the gem goes in, 99 coal come out with the backpack slot as origin
    ASSERT_EQ(held_qty(), 99);
    backpack->slot_datas[0] = slot(IRON, 1); // the origin fills up meanwhile
    EXPECT_TRUE(ui->settle_held_stack());
    EXPECT_EQ(qty(chest->inventory, 0), 99);

    // Nowhere to go at all: told so, the stack stays held.
    chest->inventory->slot_datas[1] = slot(IRON, 99);
    left(backpack, 1);
    backpack->slot_datas[1] = slot(IRON, 1);
    EXPECT_FALSE(ui->settle_held_stack());
    EXPECT_EQ(held_qty(), 99);
}

} // namespace
