// Bulk transfers, quick moves, the bin and the batch discard of the inventory screen.
#include "inventory_screen_test_support.hpp"

#include "engine/ui/label.hpp"
#include "src/scenes/ui/item_select_popup/item_select_popup.hpp"
#include "src/scenes/ui/panel_confirm_dialog/panel_confirm_dialog.hpp"

using namespace item_test;
using namespace inv_screen_test;

namespace {

// Adds nothing to the shared screen fixture and only gives these tests a suite name of their own.
class BulkMoves : public ScreenTest {};

TEST_F(BulkMoves, TransferAllMovesWholeUnlockedStacksOnly) {
    struct Case {
        const char* name;
        int64_t container_wood; // wood already in the 1-slot container
        bool locked;
        const char* toast;
        int64_t moved;
    };
    // The container has one slot and wood stacks to 99. With 49 inside, a stack of 99 does not fit
    // whole, so nothing moves at all. A null toast means that no message is checked.
    const std::vector<Case> cases = {
        {"a locked stack only", 0, true, "没有可转移的未锁定物品", 0},
        {"room for 50 more wood: the 99 are not split", 49, false, "容器已满", 0},
        {"an empty container", 0, false, nullptr, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the backpack between rows, so that neither wood nor a lock is carried over.
        backpack->slot_datas.assign(8, nullptr);
        backpack->slot_datas[0] = slot(WOOD, 99);
        backpack->slot_datas[0]->is_locked = c.locked;
        FakeChest* chest = open_chest(1);
        if (c.container_wood > 0) chest->inventory->slot_datas[0] = slot(WOOD, c.container_wood);
        backpack_panel->transfer_all.emit();
        if (c.toast) {
            EXPECT_TRUE(toasted(c.toast));
        }
        // The wood placed in advance is subtracted: the second row still holds 49, so 49 - 49 = 0
        // units moved.
        EXPECT_EQ(total_units(*chest->inventory) - c.container_wood, c.moved);
        ui->clear_external_inventory();
    }
    ui->clear_external_inventory();
    backpack_panel->transfer_all.emit();
    EXPECT_TRUE(toasted("请先打开容器或商店"));
}

TEST_F(BulkMoves, TransferAllWhileTradingSellsTheBackpackThenTheBin) {
    auto shop = open_shop();
    backpack->slot_datas[0] = slot(POTION5, 2);
    backpack->slot_datas[1] = slot(WOOD, 5);
    backpack->slot_datas[1]->is_locked = true;
    backpack_panel->discard_into_trash(slot(STONE, 3));
    backpack_panel->transfer_all.emit();
    // Two potions at 5 and three stones at 3 make 10 + 9 = 19 coins; the locked wood earns nothing
    // and stays.
    EXPECT_EQ(pm->coins, 2 * 5 + 3 * 3);
    EXPECT_EQ(qty(backpack, 1), 5);
    EXPECT_FALSE(backpack_panel->has_trash_data());
    EXPECT_EQ(qty(shop, 1), 3); // the bin's stones came last
}

TEST_F(BulkMoves, DepositExistingAndWithdrawAll) {
    FakeChest* chest = open_chest(2);
    chest->inventory->slot_datas[0] = slot(WOOD, 30);
    backpack->slot_datas[0] = slot(WOOD, 99);
    backpack->slot_datas[1] = slot(STONE, 20);
    external_panel->deposit_existing.emit();
    // The 30 + 99 = 129 wood fill the first slot to 99 and put the other 30 in the second. Unlike
    // transfer all, this move may split a stack.
    EXPECT_EQ(qty(chest->inventory, 0), 99);
    EXPECT_EQ(qty(chest->inventory, 1), 30); // as much wood as fits, split
    EXPECT_EQ(qty(backpack, 0), 0);
    EXPECT_EQ(qty(backpack, 1), 20); // stone stays

    // Withdraw all with a full backpack: the helmet goes to its free equipment slot.
    ui->clear_external_inventory();
    chest = open_chest(2);
    chest->inventory->slot_datas[0] = slot(HELMET, 1);
    // Full coal stacks in all eight slots leave no room for the helmet, so the equipment slot is
    // the only place left for it.
    for (int i = 0; i < 8; ++i) backpack->slot_datas[size_t(i)] = slot(COAL, 99);
    external_panel->withdraw_all.emit();
    EXPECT_TRUE(equip->get_slot(InventoryDataEquip::HELMET));
    EXPECT_FALSE(chest->inventory->get_slot(0));

    ui->clear_external_inventory();
    open_chest(2);
    external_panel->withdraw_all.emit();
    EXPECT_TRUE(toasted("容器中还没有物品"));
}

TEST_F(BulkMoves, DepositExistingIntoAFishBarrelTakesOnlyFish) {
    FakeChest* barrel = open_chest(3);
    barrel->fish_only = true;
    barrel->inventory->slot_datas[0] = slot(FISH, 1);
    // The backpack's wood matches this log, so a check for matching kinds alone would let it in;
    // the barrel's own restriction has to stop it.
    barrel->inventory->slot_datas[1] = slot(WOOD, 1); // a stray log already there
    backpack->slot_datas[0] = slot(FISH, 5);
    backpack->slot_datas[1] = slot(WOOD, 5);
    external_panel->deposit_existing.emit();
    EXPECT_EQ(qty(barrel->inventory, 0), 6);
    EXPECT_EQ(qty(backpack, 1), 5);
}

TEST_F(BulkMoves, QuickTransferAndQuickDrop) {
    FakeChest* chest = open_chest(2);
    backpack->slot_datas[0] = slot(IRON, 4);
    backpack->slot_datas[0]->is_locked = true;
    // The result says whether the key was consumed. The same call serves both directions, chosen
    // by the inventory that is passed in.
    EXPECT_TRUE(ui->bulk_moves().try_quick_transfer_from_slot(backpack, 0)); // locked stacks move
    EXPECT_EQ(qty(chest->inventory, 0), 4);
    EXPECT_TRUE(ui->bulk_moves().try_quick_transfer_from_slot(chest->inventory, 0));
    EXPECT_EQ(qty(backpack, 0), 4);
    // Quick drop of the same locked stack is refused.
    ui->clear_external_inventory();
    left(backpack, 0);
    // A refused drop still counts as handled: it returns true, shows the message and drops
    // nothing.
    EXPECT_TRUE(ui->bulk_moves().try_quick_drop_under_mouse_or_hand());
    EXPECT_TRUE(toasted(ItemLockUtil::FORBIDDEN_MESSAGE));
    EXPECT_TRUE(dropped.empty());
    // Nothing open: the key is left to others.
    EXPECT_FALSE(ui->bulk_moves().try_quick_transfer_from_slot(backpack, 0));
}

TEST_F(BulkMoves, TheBinKeepsOneStack) {
    backpack->slot_datas[0] = slot(IRON, 3);
    backpack->slot_datas[1] = slot(COAL, 2);
    left(backpack, 0);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    left(backpack, 1);
    // The bin accepts the coal by destroying the iron it held, so only the latest stack can be
    // taken back.
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    ASSERT_TRUE(backpack_panel->has_trash_data());
    EXPECT_EQ(backpack_panel->trash->get_item_data()->name, "煤炭"); // the iron is gone for good
    EXPECT_EQ(total_units(*backpack), 0);

    // Right clicks with 10 arrows, three times: 7 in hand, the bin holds 1, 2 are destroyed.
    backpack->slot_datas[0] = slot(ARROW, 10);
    left(backpack, 0);
    // Each right click moves one arrow and replaces what the bin held. The first leaves 9 in hand
    // and displaces the coal; the next two each destroy the arrow before them, leaving 7.
    for (int i = 0; i < 3; ++i) ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_RIGHT);
    EXPECT_EQ(held_qty(), 7);
    EXPECT_EQ(backpack_panel->trash->get_quantity(), 1);
    // A left click on the full bin with an empty hand takes it back.
    left(backpack, 0);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    EXPECT_EQ(held_qty(), 1);

    // A locked stack never enters the bin.
    left(backpack, 0);
    backpack->slot_datas[2] = slot(IRON, 2);
    backpack->slot_datas[2]->is_locked = true;
    left(backpack, 2);
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    EXPECT_EQ(qty(backpack, 2), 2);
    EXPECT_FALSE(backpack_panel->has_trash_data());
    // Binding a new backpack empties the bin.
    backpack_panel->discard_into_trash(slot(IRON, 1));
    // Binding the same backpack object again is enough to empty the bin.
    ui->set_player_inventory_data(backpack);
    EXPECT_FALSE(backpack_panel->has_trash_data());
}

TEST_F(BulkMoves, TheEmptyBinOpensTheChooserWithoutLockedStacks) {
    backpack->slot_datas[0] = slot(POTION5, 5);
    backpack->slot_datas[1] = slot(WOOD, 3);
    backpack->slot_datas[1]->is_locked = true;
    // With both the hand and the bin empty, a left click has nothing to move and opens the chooser
    // instead.
    ui->on_trash_slot_interact(backpack_panel, InventoryClickRules::BUTTON_LEFT);
    ItemSelectPopup* chooser = ui->trash_rules().get_chooser();
    ASSERT_NE(chooser, nullptr);
    // The locked wood is left out, so the potions are the single entry, at index 0.
    ASSERT_EQ(chooser->get_entries().size(), 1u);
    EXPECT_EQ(chooser->get_settings().mode, ItemSelectPopup::MULTIPLE);
    EXPECT_EQ(chooser->get_settings().confirm_text, "丢弃");
    chooser->toggle_entry(0);
    // Confirming the choice leads to a second dialog, and the potions go once that one is
    // confirmed too.
    chooser->press_confirm();
    ASSERT_NE(ui->trash_rules().get_confirm_dialog(), nullptr);
    ui->trash_rules().get_confirm_dialog()->confirmed.emit();
    EXPECT_EQ(qty(backpack, 0), 0);
    EXPECT_EQ(qty(backpack, 1), 3);
    // Coins the chooser merged by kind go by identity.
    backpack->slot_datas[2] = slot(COIN, 30);
    backpack->slot_datas[4] = slot(COIN, 20);
    // This entry names no inventory or slot, so removal collects by identity key across slots: 30
    // + 20 = 50. The 3 units left are the locked wood.
    SelectionEntry coins;
    coins.identity_key = ItemLockUtil::item_identity_key(backpack->get_slot(2)->get_item_data().get());
    coins.quantity = 50;
    EXPECT_EQ(ui->trash_rules().execute_batch_discard({coins}), 50);
    EXPECT_EQ(total_units(*backpack), 3);
}

TEST_F(BulkMoves, QuickTransferFromTheBinIntoARefusingContainerKeepsIt) {
    FakeChest* barrel = open_chest(2);
    barrel->fish_only = true;
    backpack_panel->discard_into_trash(slot(WOOD, 4));
    // The key is consumed even though the container refuses the wood, and the stack stays in the
    // bin.
    EXPECT_TRUE(ui->trash_rules().try_quick_transfer_from_trash());
    EXPECT_TRUE(backpack_panel->has_trash_data());
    EXPECT_TRUE(toasted("该容器无法存放此物品"));
}

// Removal goes by the chosen slot: an unchosen stack of the same identity in an earlier slot stays.
TEST_F(BulkMoves, BatchDiscardTakesTheChosenSlots) {
    backpack->slot_datas[0] = slot(POTION5, 5);
    backpack->slot_datas[0]->custom_name = "留着";
    backpack->slot_datas[3] = slot(POTION5, 20);
    // The key is built from the item data and not from the slot record, so the custom name in slot
    // 0 does not set the two stacks apart.
    const std::string key = ItemLockUtil::item_identity_key(backpack->get_slot(3)->get_item_data().get());
    SelectionEntry entry;
    entry.inventory = backpack;
    entry.slot_idx = 3;
    entry.identity_key = key;
    entry.quantity = 20;
    ui->trash_rules().on_batch_discard_confirmed({entry});
    PanelConfirmDialog* dialog = ui->trash_rules().get_confirm_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_parent()->get_name(), InventoryTrashRules::CONFIRM_LAYER_NAME);
    dialog->confirmed.emit();
    EXPECT_EQ(qty(backpack, 0), 5);
    EXPECT_EQ(qty(backpack, 3), 0);
    EXPECT_TRUE(toasted("已丢弃 20 个物品"));

    // Two kinds of 3 and 4 units: the message counts them; cancelling changes nothing.
    backpack->slot_datas[1] = slot(WOOD, 3);
    backpack->slot_datas[2] = slot(STONE, 4);
    // Reads the slot when called, so the stack must already be there, and the entry carries the
    // key of what the slot holds at that moment.
    auto of = [&](int64_t index, int64_t quantity) {
        SelectionEntry e;
        e.inventory = backpack;
        e.slot_idx = index;
        e.identity_key = ItemLockUtil::item_identity_key(backpack->get_slot(index)->get_item_data().get());
        e.quantity = quantity;
        return e;
    };
    ui->trash_rules().on_batch_discard_confirmed({of(1, 3), of(2, 4)});
    // The dialog is fetched again because the earlier pointer belonged to the batch already
    // confirmed.
    dialog = ui->trash_rules().get_confirm_dialog();
    ASSERT_NE(dialog, nullptr);
    // The message must contain both the number of kinds, 2, and the number of units, 3 + 4 = 7.
    EXPECT_NE(dialog->message_label->get_text().find("2"), std::string::npos);
    EXPECT_NE(dialog->message_label->get_text().find("7"), std::string::npos);
    dialog->cancelled.emit();
    EXPECT_EQ(qty(backpack, 1), 3);
    EXPECT_EQ(qty(backpack, 2), 4);
    // A bad entry and a locked slot take nothing.
    backpack->slot_datas[2]->is_locked = true;
    // The lock is checked again when the discard is carried out, so an otherwise valid entry for a
    // locked stack removes 0 units.
    EXPECT_EQ(ui->trash_rules().execute_batch_discard({of(2, 4)}), 0);
    auto bad = of(1, 3);
    // Slot 1 still holds 3 wood, so the zero quantity alone is what makes this entry take nothing.
    bad.quantity = 0;
    EXPECT_EQ(ui->trash_rules().execute_batch_discard({bad}), 0);
}

} // namespace
