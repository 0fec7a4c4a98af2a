// Inventories: picking up, moving stacks, drag and drop, using items, the equipment bar, batches.
#include <gtest/gtest.h>

#include "../resources/items/item_test_fixture.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/components/inventory_component/inventory_data_material_only.hpp"
#include "src/resources/items/item_lock_util.hpp"

using namespace item_test;

namespace {

// Adds nothing to ItemTest; the empty subclass gives these tests their own suite name. GoogleTest
// builds a new fixture object for each test, so tests must not rely on slots or counters left by
// another one.
class Inventory : public ItemTest {};

TEST_F(Inventory, PickUpItemFillsStacksThenEmptySlots) {
    struct Case {
        int64_t size;
        int64_t offered;
        std::vector<int64_t> after;
        int64_t placed;
        // For the first row, 200 units split by the stack limit of 99 make batches of 99, 99 and
        // 2, hence 3 updates. The two-slot row runs out of room during its second batch: it had
        // 198 - 50 = 148 units free, so 148 is both the room and the expected return value.
        int updates;
    };
    // One stack of 50 and the rest empty; every batch the pick-up offers emits one update.
    const std::vector<Case> cases = {
        {3, 200, {99, 99, 52}, 200, 3},
        {2, 200, {99, 99}, 148, 2},
        {1, 10, {60}, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto inv = inventory(c.size);
        inv->slot_datas[0] = slot(IRON, 50);
        int updates = 0;
        // Connected after the starting stack is written, so the counter sees only what
        // pick_up_item emits.
        inv->inventory_updated.connect([&](InventoryData*) { ++updates; });
        EXPECT_EQ(inv->pick_up_item(load(IRON), c.offered), c.placed);
        EXPECT_EQ(quantities(*inv), c.after);
        EXPECT_EQ(updates, c.updates);
    }
}

TEST_F(Inventory, PartialPickUpKeepsTheRestInTheGivenSlot) {
    auto inv = inventory(1);
    inv->slot_datas[0] = slot(IRON, 50);
    auto offered = slot(IRON, 80);
    // Asked before the pick-up because that call changes both sides. It answers for the whole
    // amount: room for 49 of 80 units counts as no.
    EXPECT_FALSE(inv->can_pick_up_slot_data(offered));
    // False does not mean that nothing moved. 49 units went in (99 - 50) and the offered slot was
    // reduced to the other 31, so a caller has to read the remaining quantity instead of offering
    // the old amount again.
    EXPECT_FALSE(inv->pick_up_slot_data(offered));
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 99);
    EXPECT_EQ(offered->get_quantity(), 31);
    // Nothing is lost or made: 50 + 80 units before, 99 + 31 after.
}

TEST_F(Inventory, LockedStacksAndNonStackablesNeedTheirOwnSlot) {
    auto inv = inventory(2);
    inv->slot_datas[0] = slot(IRON, 10);
    inv->slot_datas[0]->is_locked = true;
    auto incoming = slot(IRON, 5);
    // Position 0 has room for 89 more units, but it is locked and the incoming stack is not, so
    // the 5 units open position 1 instead of making 15.
    EXPECT_TRUE(inv->pick_up_slot_data(incoming));
    EXPECT_EQ(quantities(*inv), (std::vector<int64_t>{10, 5}));
    EXPECT_FALSE(inv->slot_datas[1]->is_locked);
    // Both positions now hold iron, and a gem cannot join either of them.
    EXPECT_FALSE(inv->can_pick_up_slot_data(slot(GEM, 1)));
    EXPECT_FALSE(inv->pick_up_slot_data(slot(GEM, 1)));
    auto roomy = inventory(1);
    auto gem = slot(GEM, 1);
    EXPECT_TRUE(roomy->pick_up_slot_data(gem));
    // A complete pick-up spends the offered slot object but leaves its item readable, which the
    // next check relies on.
    EXPECT_EQ(gem->get_quantity(), 0);
    EXPECT_EQ(roomy->slot_datas[0]->get_item_data(), gem->get_item_data()); // a template is shared
}

TEST_F(Inventory, BadOffersPlaceNothing) {
    auto inv = inventory(2);
    auto spent = slot(IRON, 1);
    spent->set_quantity(0);
    auto negative = slot(IRON, 1);
    negative->set_quantity(-5);
    EXPECT_FALSE(inv->pick_up_slot_data(nullptr));
    EXPECT_FALSE(inv->pick_up_slot_data(spent));
    EXPECT_FALSE(inv->pick_up_slot_data(negative));
    EXPECT_FALSE(inv->can_pick_up_slot_data(negative));
    // pick_up_item reports a number of units, so its refusal is 0 where pick_up_slot_data answers
    // false.
    EXPECT_EQ(inv->pick_up_item(load(IRON), 0), 0);
    EXPECT_EQ(inv->pick_up_item(load(IRON), -3), 0);
    EXPECT_EQ(inv->pick_up_item(nullptr, 3), 0);
    // Return values alone would not reveal a stray write, so the contents are summed as well.
    EXPECT_EQ(total_units(*inv), 0);
    // A pile of several units of an item that does not stack takes one position per unit, as far as
    // there is room; nothing is lost on the way.
    struct PileCase {
        int64_t size;
        bool fits;
        int64_t left;
    };
    for (const PileCase& c : {PileCase{3, true, 0}, PileCase{2, false, 1}}) {
        SCOPED_TRACE(c.size);
        auto room = inventory(c.size);
        auto swords = slot(GEM, 1);
        swords->set_pickup_quantity(3);
        // Here the preview and the real pick-up must agree: three single units fit three positions
        // but not two. With two positions the pick-up still places two units, returns false and
        // leaves 1 in the pile.
        EXPECT_EQ(room->can_pick_up_slot_data(swords), c.fits);
        EXPECT_EQ(room->pick_up_slot_data(swords), c.fits);
        // The parentheses matter: this builds c.size elements of value 1, while braces would build
        // a two-element list.
        EXPECT_EQ(quantities(*room), std::vector<int64_t>(static_cast<size_t>(c.size), 1));
        EXPECT_EQ(swords->get_quantity(), c.left);
    }
    // A pile bigger than a stack (set_pickup_quantity) is laid out in full stacks.
    auto pile = slot(IRON, 1);
    pile->set_pickup_quantity(150);
    // inv is still empty because the bad offers above placed nothing, so 150 units become 99 + 51.
    EXPECT_TRUE(inv->pick_up_slot_data(pile));
    EXPECT_EQ(quantities(*inv), (std::vector<int64_t>{99, 51}));
}

TEST_F(Inventory, CoinsGoToTheWalletAndLeaveTheSlot) {
    auto inv = inventory(1);
    inv->slot_datas[0] = slot(IRON, 99);
    auto coins = slot(COIN, 250);
    // The only position holds a full stack of 99, so a yes here shows that coins are not measured
    // against slot room.
    EXPECT_TRUE(inv->can_pick_up_slot_data(coins)); // even with no room
    EXPECT_TRUE(inv->pick_up_slot_data(coins));
    EXPECT_EQ(manager.coins, 250);
    // The slot is spent: offering it again adds nothing.
    EXPECT_LT(coins->get_quantity(), 1);
    EXPECT_FALSE(inv->pick_up_slot_data(coins));
    EXPECT_EQ(manager.coins, 250);
    EXPECT_EQ(inv->pick_up_item(load(COIN), 30), 30);
    EXPECT_EQ(manager.coins, 280);
    // Without a wallet the coins stay where they are.
    ItemServices::set_player_manager(nullptr);
    auto kept = slot(COIN, 10);
    EXPECT_FALSE(inv->pick_up_slot_data(kept));
    EXPECT_EQ(kept->get_quantity(), 10);
    // The return value counts units really taken, so with no wallet to credit it is 0 and not the
    // 10 offered.
    EXPECT_EQ(inv->pick_up_item(load(COIN), 10), 0);
}

TEST_F(Inventory, DropRules) {
    auto inv = inventory(3);
    inv->slot_datas[0] = slot(IRON, 99);
    inv->slot_datas[1] = slot(IRON, 80);
    inv->slot_datas[2] = slot(COAL, 4);
    // A full stack onto a full stack of the same item swaps them.
    auto full = slot(IRON, 99);
    // drop_slot_data returns what is left in the hand after the drop, or null when the hand ends
    // up empty.
    auto hand = inv->drop_slot_data(full, 0);
    // Compares pointers on purpose: both stacks hold 99 iron, so quantities alone could not tell a
    // swap from a drop that did nothing.
    EXPECT_EQ(inv->slot_datas[0], full);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->get_quantity(), 99);
    // 30 onto 80 leaves 99 and 11 in hand.
    auto thirty = slot(IRON, 30);
    hand = inv->drop_slot_data(thirty, 1);
    EXPECT_EQ(inv->slot_datas[1]->get_quantity(), 99);
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->get_quantity(), 11);
    // A whole stack that fits merges and leaves nothing in hand.
    auto two = slot(COAL, 2);
    // A null result means an empty hand; 4 + 2 = 6 stays below the stack limit.
    EXPECT_FALSE(inv->drop_slot_data(two, 2));
    EXPECT_EQ(inv->slot_datas[2]->get_quantity(), 6);
    // A single unit onto another item moves nothing.
    auto one_iron = slot(IRON, 3);
    hand = inv->drop_single_slot_data(one_iron, 2);
    // A refused drop hands back the very same slot object, with its 3 units untouched.
    EXPECT_EQ(hand, one_iron);
    EXPECT_EQ(one_iron->get_quantity(), 3);
    EXPECT_EQ(inv->slot_datas[2]->get_quantity(), 6);
    // A single unit into an empty position.
    inv->slot_datas[2] = nullptr;
    // one_iron still has 3 units after the refusal above, so one goes down and 2 stay in the hand.
    hand = inv->drop_single_slot_data(one_iron, 2);
    EXPECT_EQ(inv->slot_datas[2]->get_quantity(), 1);
    EXPECT_EQ(hand->get_quantity(), 2);
    // A hand without units gives nothing.
    auto empty_hand = slot(IRON, 1);
    empty_hand->set_quantity(0);
    // Emptied again because the previous drop left one unit here, which would hide whether the
    // empty hand placed something.
    inv->slot_datas[2] = nullptr;
    EXPECT_FALSE(inv->drop_single_slot_data(empty_hand, 2));
    EXPECT_FALSE(inv->slot_datas[2]);
}

TEST_F(Inventory, GrabResizeSanitize) {
    auto inv = inventory(30);
    // Position 25 lies beyond the new size of 20, so shrinking would cut it off.
    inv->slot_datas[25] = std::make_shared<SlotData>(); // a slot object without an item
    // A leftover slot object blocks the shrink even without an item, and a refused resize leaves
    // all 30 positions in place.
    EXPECT_FALSE(inv->resize_slot_count(20));
    EXPECT_EQ(inv->get_slot_count(), 30);
    // Returns how many positions were cleaned; after that the same shrink succeeds.
    EXPECT_EQ(inv->sanitize_slots(), 1);
    EXPECT_TRUE(inv->resize_slot_count(20));
    // A request for 0 succeeds but is raised to one position, so code that indexes position 0
    // still has something to read.
    EXPECT_TRUE(inv->resize_slot_count(0));
    EXPECT_EQ(inv->get_slot_count(), 1);
    inv->slot_datas[0] = slot(IRON, 3);
    // Grabbing moves the slot object out and leaves null behind, so a second grab of the same
    // position returns null.
    auto grabbed = inv->grab_slot_data(0);
    EXPECT_EQ(grabbed->get_quantity(), 3);
    EXPECT_FALSE(inv->slot_datas[0]);
    EXPECT_FALSE(inv->grab_slot_data(0));
}

TEST_F(Inventory, RemoveByIdentitySkipsLockedStacks) {
    auto inv = inventory(3);
    for (int i = 0; i < 3; ++i) inv->slot_datas[i] = slot(IRON, 10);
    inv->slot_datas[0]->is_locked = true;
    // Position 0 is locked and passed over, so the 15 units come from position 1 (all 10) and
    // position 2 (5 of 10). The return value is the number of units removed.
    EXPECT_EQ(inv->remove_quantity_by_identity(ItemLockUtil::item_identity_key(load(IRON).get()), 15), 15);
    EXPECT_EQ(quantities(*inv), (std::vector<int64_t>{10, 0, 5}));
    // quantities shows 0 for this position; this checks that it is really null and not a slot
    // object with no units left.
    EXPECT_FALSE(inv->slot_datas[1]);
    EXPECT_EQ(inv->remove_quantity_by_identity("", 5), 0);
    EXPECT_EQ(inv->remove_quantity_by_identity("stack:none", 5), 0);
}

TEST_F(Inventory, DepositMovesOnlyMatchingStacks) {
    auto container = inventory(4);
    container->slot_datas[0] = slot(IRON, 1);
    auto backpack = inventory(4);
    backpack->slot_datas[0] = slot(IRON, 20);
    backpack->slot_datas[1] = slot(IRON, 5);
    backpack->slot_datas[1]->is_locked = true;
    backpack->slot_datas[2] = slot(COAL, 9);
    int source_updates = 0;
    backpack->inventory_updated.connect([&](InventoryData*) { ++source_updates; });
    // The 20 unlocked units join the single one to make 21. The locked 5 find no locked stack to
    // join, so they take an empty position and keep their lock. Coal stays behind because the
    // container holds none: 20 + 5 = 25.
    EXPECT_EQ(container->deposit_matching_from(backpack), 25);
    EXPECT_EQ(quantities(*container), (std::vector<int64_t>{21, 5, 0, 0}));
    EXPECT_TRUE(container->slot_datas[1]->is_locked); // a locked stack joins only locked stacks
    EXPECT_EQ(quantities(*backpack), (std::vector<int64_t>{0, 0, 9, 0}));
    // Two stacks left the backpack, yet its listeners hear of it once, after one deposit call.
    EXPECT_EQ(source_updates, 1);
    // Depositing an inventory into itself moves nothing, though every stack would match itself.
    EXPECT_EQ(container->deposit_matching_from(container), 0);
    // An empty container has nothing to match, so the 9 coal still in the backpack stay there.
    EXPECT_EQ(inventory(2)->deposit_matching_from(backpack), 0);
}

TEST_F(Inventory, NestedBatchesFlushOnce) {
    auto inv = inventory(4);
    int updates = 0;
    inv->inventory_updated.connect([&](InventoryData*) { ++updates; });
    // Batches are counted, not switched on and off: two begins need two ends before anything is
    // emitted.
    inv->begin_pickup_batch();
    inv->begin_pickup_batch();
    inv->pick_up_slot_data(slot(IRON, 5));
    inv->mark_pickup_sfx_deferred();
    inv->mark_pickup_feed_deferred(load(IRON), 5);
    // Feed entries for the same item add up, so 5 + 2 becomes one line of 7.
    inv->mark_pickup_feed_deferred(load(IRON), 2);
    inv->mark_pickup_feed_deferred(load(COIN), 9); // coins have their own counter
    // Zero units add no feed line, which is why coal is absent from the expected list.
    inv->mark_pickup_feed_deferred(load(COAL), 0);
    // Closes only the inner batch: the update for the iron picked up above is still held back.
    inv->end_pickup_batch();
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(inv->is_pickup_batch_active());
    // The outermost end releases everything at once: one update, one sound and the merged feed.
    inv->end_pickup_batch();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(feedback.pickup_sounds, 1);
    EXPECT_EQ(feedback.feed, (std::vector<std::pair<std::string, int64_t>>{{"铁矿石", 7}}));
    inv->end_pickup_batch(); // never below zero
    EXPECT_FALSE(inv->is_pickup_batch_active());
    EXPECT_EQ(updates, 1);
}

TEST_F(Inventory, EggsAndTheMistHeartAreReported) {
    // The item has to be written before slot() below loads it by this path.
    write("res://resources/items/collectibles/迷雾之心", item("ItemData", "迷雾之心", {{"stackable", true}}));
    auto inv = inventory(3);
    EXPECT_EQ(inv->pick_up_item(load(EGG), 4), 4);
    // Eggs are reported by units, not by calls: one pick-up of 4 counts 4. The two reports also
    // cover both entry points, pick_up_item here and pick_up_slot_data below.
    EXPECT_EQ(achievements.eggs, 4);
    EXPECT_TRUE(inv->pick_up_slot_data(slot("res://resources/items/collectibles/迷雾之心", 1)));
    EXPECT_EQ(achievements.mist_hearts, 1);
}

TEST_F(Inventory, UsingConsumables) {
    auto inv = inventory(3);
    inv->slot_datas[0] = slot(POTION_A, 2);
    inv->use_slot_data(0);
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 1);
    ASSERT_EQ(manager.used_slots.size(), 1u);
    EXPECT_EQ(manager.cooldowns_started, (std::vector<std::string>{"治疗药水"}));
    inv->use_slot_data(0);
    EXPECT_FALSE(inv->slot_datas[0]); // the last unit empties the position

    // Refused by the gate: notified, nothing taken.
    inv->slot_datas[0] = slot(POTION_A, 2);
    manager.allow_consumables = false;
    inv->use_slot_data(0);
    // Position 0 was refilled with 2 because the earlier uses emptied it; an unchanged 2 shows
    // that the gate is asked before a unit is taken.
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 2);
    EXPECT_EQ(manager.blocked_notices, 1);
    // Full health: silently nothing.
    manager.allow_consumables = true;
    manager.full_hp_block = true;
    inv->use_slot_data(0);
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 2);
    // The count stays at 1 from the refusal above, so the full-health case gave no notice of its
    // own.
    EXPECT_EQ(manager.blocked_notices, 1);
    manager.full_hp_block = false;
    // Without the player manager nothing can take effect, so nothing is taken.
    ItemServices::set_player_manager(nullptr);
    inv->use_slot_data(0);
    EXPECT_EQ(inv->slot_datas[0]->get_quantity(), 2);
}

TEST_F(Inventory, ScrollsAskFirstAndConfirmLooksAtTheSlotAgain) {
    auto inv = inventory(3);
    inv->slot_datas[1] = slot(SCROLL, 2);
    // No dialog can be shown: applied at once.
    inv->use_slot_data(1);
    // The dialog switch has not been turned on yet, so the first scroll goes from 2 to 1 without a
    // question.
    EXPECT_EQ(inv->slot_datas[1]->get_quantity(), 1);
    feedback.dialogs_available = true;
    // With dialogs available this call only asks; the use itself waits in
    // feedback.pending_confirm, which the test runs by hand to play the player's answer.
    inv->use_slot_data(1);
    EXPECT_EQ(feedback.last_title, "确认使用");
    EXPECT_EQ(feedback.last_message, "确定要使用【回城卷轴】吗？");
    EXPECT_EQ(feedback.last_button, "确定使用");
    EXPECT_EQ(inv->slot_datas[1]->get_quantity(), 1); // waits for the answer
    // The stack moved away before the player confirmed: nothing is used.
    auto moved = inv->grab_slot_data(1);
    inv->slot_datas[2] = moved;
    // Taken just before confirming, so the checks below measure the change and do not depend on
    // how many uses came earlier.
    size_t uses = manager.used_slots.size();
    // The question was asked about position 1, which is now empty. The confirmation checks that
    // position again instead of following the stack to position 2, so the scroll keeps its unit.
    feedback.pending_confirm();
    EXPECT_EQ(manager.used_slots.size(), uses);
    EXPECT_EQ(moved->get_quantity(), 1);
    // Confirming while the stack is still there uses one unit.
    inv->slot_datas[1] = inv->grab_slot_data(2);
    // A new question is asked for the stack now back in position 1; confirming it uses the last
    // unit and empties the position.
    inv->use_slot_data(1);
    feedback.pending_confirm();
    EXPECT_FALSE(inv->slot_datas[1]);
    EXPECT_EQ(manager.used_slots.size(), uses + 1);
}

TEST_F(Inventory, PlaceablesAndOtherItemsGoToTheirHandlers) {
    struct Placement : PlacedObjectHooks {
        bool accept = true;
        int begun = 0;
        void update_slots(const std::string&, const std::shared_ptr<InventoryData>&) override {}
        void update_equip_slots(const std::string&, const std::vector<SlotRef>&) override {}
        void update_weapon_slots(const std::string&, const std::vector<SlotRef>&) override {}
        bool try_begin_placement(const SlotRef&, int, InventoryData*) override {
            ++begun;
            return accept;
        }
    } placement;
    ItemServices::set_placed_objects(&placement);
    auto inv = inventory(2);
    inv->slot_datas[0] = slot(CHEST, 1);
    inv->use_slot_data(0);
    EXPECT_EQ(placement.begun, 1);
    // An accepted placement ends the use there: the item's own use must not run as well.
    EXPECT_TRUE(manager.used_slots.empty());
    placement.accept = false;
    // When the placement is refused, the chest falls through to the ordinary use, which the
    // manager records.
    inv->use_slot_data(0);
    EXPECT_EQ(manager.used_slots.size(), 1u);
    inv->slot_datas[1] = slot(IRON, 1);
    inv->use_slot_data(1);
    EXPECT_EQ(manager.used_slots.size(), 2u);
    EXPECT_EQ(inv->slot_datas[1]->get_quantity(), 1); // only consumables lose a unit here
}

TEST_F(Inventory, EquipmentMovesToItsSlotAndBack) {
    auto equip = std::make_shared<InventoryDataEquip>();
    manager.equip = equip;
    auto backpack = inventory(3);
    FakeHolder player;
    player.backpack = backpack;
    manager.player = &player;
    backpack->slot_datas[0] = slot(NECKLACE, 1);
    backpack->slot_datas[1] = slot(HELMET, 1);
    backpack->use_slot_data(0);
    EXPECT_FALSE(backpack->slot_datas[0]);
    // Asserted, not just expected, because the next line indexes into the bar and must not run on
    // a shorter one.
    ASSERT_EQ(equip->get_slot_count(), 6);
    EXPECT_EQ(equip->slot_datas[InventoryDataEquip::NECKLACE]->get_item_data(), load(NECKLACE));
    EXPECT_EQ(feedback.move_sounds, 1);
    // A second necklace swaps with the worn one.
    backpack->slot_datas[0] = slot(NECKLACE, 1);
    // Both necklaces share one item template, so the slot pointer is kept to tell which of them
    // ends up worn.
    auto second = backpack->slot_datas[0];
    backpack->use_slot_data(0);
    EXPECT_EQ(equip->slot_datas[InventoryDataEquip::NECKLACE], second);
    // The necklace worn before comes back into the position that the new one left.
    ASSERT_TRUE(backpack->slot_datas[0]);
    // Using a worn piece puts it back into the backpack.
    backpack->slot_datas[0] = nullptr;
    equip->use_slot_data(InventoryDataEquip::NECKLACE);
    EXPECT_FALSE(equip->slot_datas[InventoryDataEquip::NECKLACE]);
    EXPECT_TRUE(backpack->slot_datas[0]);
    // Without an active equipment inventory the item's own use runs.
    manager.equip = nullptr;
    backpack->use_slot_data(1);
    EXPECT_TRUE(backpack->slot_datas[1]);
    // One recorded use in total also shows that the equip, swap and unequip steps above did not
    // count as item uses.
    EXPECT_EQ(manager.used_slots.size(), 1u);
}

TEST_F(Inventory, EquipmentSlotsTakeOnlyTheirKind) {
    auto equip = std::make_shared<InventoryDataEquip>();
    auto helmet = slot(HELMET, 1);
    // The helmet is refused at position 5 and the same slot object stays in the hand, so nothing
    // is lost by aiming at the wrong position.
    EXPECT_EQ(equip->drop_slot_data(helmet, 5), helmet);
    EXPECT_EQ(equip->get_slot_count(), 6);
    EXPECT_FALSE(equip->slot_datas[5]);
    // The null result means the helmet has left the hand, and the next line finds it in its own
    // position.
    EXPECT_FALSE(equip->drop_slot_data(helmet, InventoryDataEquip::HELMET));
    EXPECT_TRUE(equip->slot_datas[InventoryDataEquip::HELMET]);
    auto iron = slot(IRON, 5);
    EXPECT_EQ(equip->drop_slot_data(iron, 0), iron);
    // An affixed wrapper goes by its base piece.
    auto wrapper = std::make_shared<ItemDataAffixedEquip>();
    wrapper->base_equip = load_as<ItemDataEquip>(SHOES);
    // The wrapper is sorted by base_equip, so a piece with affixes lands where its plain base
    // would.
    EXPECT_EQ(InventoryDataEquip::slot_index_for_item(wrapper.get()), InventoryDataEquip::SHOES);
    EXPECT_EQ(InventoryDataEquip::slot_index_for_item(load(ARMOR).get()), InventoryDataEquip::ARMOR);
    // A sword has no position in this bar; -1 says so and must be checked before it is used as an
    // index.
    EXPECT_EQ(InventoryDataEquip::slot_index_for_item(load(SWORD).get()), -1);
    // Each position stands for a kind of piece, so sorting the bar would move pieces to positions
    // that would refuse them. The call declines even though a helmet is worn.
    EXPECT_FALSE(equip->organize_slots());
}

TEST_F(Inventory, MaterialOnlyTakesCommonMinerals) {
    write("res://resources/items/rock", item("ItemData", "石块", {{"stackable", true}}));
    EXPECT_TRUE(InventoryDataMaterialOnly::is_common_mineral(load(IRON).get()));
    // A copy is a different object from the loaded template, so recognition cannot depend on
    // pointer identity.
    EXPECT_TRUE(InventoryDataMaterialOnly::is_common_mineral(copy_of(COAL).get()));
    EXPECT_FALSE(InventoryDataMaterialOnly::is_common_mineral(load(GEM).get()));
    auto pathless = std::make_shared<ItemData>();
    // With no resource path to go by, the name alone is enough to recognise the mineral.
    pathless->name = "Iron";
    EXPECT_TRUE(InventoryDataMaterialOnly::is_common_mineral(pathless.get()));
    EXPECT_FALSE(InventoryDataMaterialOnly::is_common_mineral(nullptr));
}

} // namespace
