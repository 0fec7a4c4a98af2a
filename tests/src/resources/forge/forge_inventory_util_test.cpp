// Paying and giving across inventories: lowest slot and first inventory first, all or nothing over a
// list, locked stacks left alone by the lock-safe forms, the star filter, the pick-up capacity that
// counts only the room the pick-up really fills, and recipe costs.
#include <gtest/gtest.h>

#include <limits>

#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_test_fixture.hpp"

namespace {

using namespace item_test;
using FIU = ForgeInventoryUtil;

constexpr const char* WOOD = "res://resources/items/wood";
constexpr const char* SILVER = "res://resources/items/silver";
constexpr const char* GOLD = "res://resources/items/gold";
constexpr const char* DIAMOND = "res://resources/items/diamond";

// Every test here starts from four plain stackable materials on top of whatever the base fixture
// sets up. The base SetUp runs first, and the tests then build inventories, fill slot_datas by
// hand and call ForgeInventoryUtil on them. Results are read back through quantities, which gives
// one number per slot, or total_units, which sums the whole inventory.
class ForgeInventory : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        write(WOOD, item("ItemData", "木材", {{"stackable", true}}));
        write(SILVER, item("ItemData", "银矿石", {{"stackable", true}}));
        write(GOLD, item("ItemData", "金矿石", {{"stackable", true}}));
        write(DIAMOND, item("ItemData", "钻石", {{"stackable", true}}));
    }
    // One counter for the whole test: inventories made by watched all add to it, so a test with
    // two of them reads the sum.
    int signals = 0;
    std::shared_ptr<InventoryData> watched(int64_t size) {
        auto inv = inventory(size);
        // The handler captures the fixture, so a watched inventory must not emit after the fixture
        // is gone. The tests hold them as locals, which end first.
        inv->inventory_updated.connect([this](InventoryData*) { ++signals; });
        return inv;
    }
    // Builds a sword from one shared template, so two results differ just in star level and affix.
    // That lets the star filter tests separate a template match from a full identity match.
    std::shared_ptr<ItemData> starred(int64_t star, const std::string& affix) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        w->base_tool = load_as<ItemDataTool>(SWORD);
        w->template_item_path = SWORD;
        w->affix_id = affix;
        w->star_level = star;
        return w;
    }
};

TEST_F(ForgeInventory, ATakeEmptiesLowSlotsFirstAndSignalsOnce) {
    auto bag = watched(3);
    bag->slot_datas[0] = slot(WOOD, 5);
    bag->slot_datas[2] = slot(WOOD, 7);
    // 9 is paid as 5 from slot 0 and 4 from slot 2, which leaves 7 - 4 = 3 there.
    ASSERT_TRUE(FIU::try_consume(bag, load(WOOD).get(), 9));
    // A slot paid down to nothing becomes null instead of keeping a stack of zero; quantities
    // reports such a slot as 0.
    EXPECT_EQ(bag->slot_datas[0], nullptr);
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{0, 0, 3}));
    EXPECT_EQ(signals, 1);
    // Too little: nothing changes, nothing is signalled.
    EXPECT_FALSE(FIU::try_consume(bag, load(WOOD).get(), 4));
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{0, 0, 3}));
    EXPECT_EQ(signals, 1);
    // The single-inventory form refuses an amount of zero, while the list forms below accept it as
    // already paid.
    EXPECT_FALSE(FIU::try_consume(bag, load(WOOD).get(), 0));
    EXPECT_FALSE(FIU::try_consume(nullptr, load(WOOD).get(), 1));
}

TEST_F(ForgeInventory, AListPaysFromTheFirstInventoryFirstAllOrNothing) {
    auto box = watched(2), pack = watched(2);
    box->slot_datas[1] = slot(IRON, 2);
    pack->slot_datas[0] = slot(IRON, 10);
    // The null entry must be skipped and the repeated box must not add its stacks a second time.
    const FIU::InventoryList list{box, nullptr, pack, box};
    EXPECT_EQ(FIU::count_item_across(list, load(IRON).get()), 12); // named twice, counted once
    // The box gives its 2 and the pack the other 3, so 10 - 3 = 7 remain in the pack.
    ASSERT_TRUE(FIU::try_consume_priority(list, load(IRON).get(), 5));
    EXPECT_EQ(total_units(*box), 0);
    EXPECT_EQ(total_units(*pack), 7);
    // Both inventories changed, and the shared counter stands at two although the list names the
    // box twice.
    EXPECT_EQ(signals, 2);

    auto a = inventory(1), b = inventory(1);
    a->slot_datas[0] = slot(IRON, 1);
    b->slot_datas[0] = slot(IRON, 3);
    EXPECT_FALSE(FIU::try_consume_priority({a, b}, load(IRON).get(), 5)); // 4 of 5
    // The shortfall has to be found before the first stack is touched; otherwise the 1 in the
    // first inventory would already be gone.
    EXPECT_EQ(total_units(*a) + total_units(*b), 4);

    struct Case {
        const ItemData* item;
        int64_t amount;
        bool ok;
    };
    // An amount of zero or less counts as paid, even for a null item. A null item with a real
    // amount cannot be paid.
    const Case edges[] = {{nullptr, 0, true}, {nullptr, -2, true}, {nullptr, 3, false}, {load(IRON).get(), 0, true}};
    // All four list forms must agree on these edges, so a caller can swap one for another without
    // new checks.
    for (const Case& c : edges) {
        EXPECT_EQ(FIU::try_consume_priority({a, b}, c.item, c.amount), c.ok);
        EXPECT_EQ(FIU::try_consume_priority_lock_safe({a, b}, c.item, c.amount), c.ok);
        EXPECT_EQ(FIU::try_consume_priority_star_filtered({a, b}, c.item, c.amount, 1), c.ok);
        EXPECT_EQ(FIU::try_consume_priority_star_filtered_lock_safe({a, b}, c.item, c.amount, 1), c.ok);
    }
    EXPECT_EQ(total_units(*a) + total_units(*b), 4);
}

TEST_F(ForgeInventory, LockSafeFormsLeaveLockedStacksAlone) {
    auto bag = inventory(2);
    bag->slot_datas[0] = slot(IRON, 20);
    bag->slot_datas[0]->is_locked = true;
    bag->slot_datas[1] = slot(IRON, 5);
    const ItemData* iron = load(IRON).get();
    EXPECT_EQ(FIU::count_item(bag, iron), 25);
    EXPECT_EQ(FIU::count_item_lock_safe(bag, iron), 5);
    // 25 are held but 5 are unlocked, so asking for 6 fails and both stacks stay whole.
    EXPECT_FALSE(FIU::try_consume_priority_lock_safe({bag}, iron, 6));
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{20, 5}));
    ASSERT_TRUE(FIU::try_consume_priority({bag}, iron, 6));
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{14, 5})); // the first stack, locked or not
}

TEST_F(ForgeInventory, TheStarFilterMatchesTemplateAtOrAboveTheStars) {
    auto bag = inventory(4);
    // Four swords of one template: 1, 2 and 3 stars unlocked, and a second 2-star one that is
    // locked below.
    bag->slot_datas[0] = std::make_shared<SlotData>(starred(1, "sharp"), 1);
    bag->slot_datas[1] = std::make_shared<SlotData>(starred(2, "light"), 1);
    bag->slot_datas[2] = std::make_shared<SlotData>(starred(3, "heavy"), 1);
    bag->slot_datas[3] = std::make_shared<SlotData>(starred(2, "light"), 1);
    bag->slot_datas[3]->is_locked = true;
    const auto wanted = starred(2, "light");
    // With a minimum of 2 the affix is ignored: the two light swords and the heavy one match, and
    // the 1-star one does not. The lock-safe count then drops slot 3.
    EXPECT_EQ(FIU::count_item_star_filtered(bag, wanted.get(), 2), 3);
    EXPECT_EQ(FIU::count_item_star_filtered_lock_safe(bag, wanted.get(), 2), 2);
    // Without the filter only the wanted item's full identity counts.
    EXPECT_EQ(FIU::count_item_star_filtered(bag, wanted.get(), 0), 2);
    // Full identity matches slots 1 and 3; leaving out the locked one gives 1.
    EXPECT_EQ(FIU::count_item_across_star_filtered_lock_safe({bag}, wanted.get(), 0), 1);
    ASSERT_TRUE(FIU::try_consume_star_filtered_lock_safe(bag, wanted.get(), 2, 2));
    // Slots 1 and 2 paid. Slot 0 is below the star minimum and slot 3 is locked, so both remain.
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{1, 0, 0, 1}));
}

TEST_F(ForgeInventory, CapacityCountsOnlyTheRoomThePickUpFills) {
    auto bag = inventory(3);
    EXPECT_EQ(FIU::count_pickup_capacity(bag, load(GEM).get()), 3); // unstackable: one per free slot
    bag->slot_datas[0] = slot(IRON, 90);
    EXPECT_EQ(FIU::count_pickup_capacity(bag, load(GEM).get()), 2);
    auto one_free = inventory(2);
    one_free->slot_datas[0] = slot(IRON, 90);
    // 9 units top up the stack of 90 to 99, and the free slot takes a full stack of 99: 108
    // together.
    EXPECT_EQ(FIU::count_pickup_capacity(one_free, load(IRON).get()), 108);

    // Stacks the pick-up never tops up: locked, named, holding a fish record.
    auto kept = inventory(4);
    kept->slot_datas[0] = slot(IRON, 10);
    kept->slot_datas[0]->is_locked = true;
    kept->slot_datas[1] = slot(IRON, 10);
    kept->slot_datas[1]->custom_name = "我的铁";
    kept->slot_datas[2] = slot(IRON, 10);
    kept->slot_datas[2]->fish_weight_kg = 1.5;
    kept->slot_datas[2]->fish_length_cm = 30.0;
    kept->slot_datas[3] = slot(IRON, 95);
    // The first three stacks have 89 units of room each, but none of it counts. The stack of 95
    // gives 99 - 95 = 4.
    EXPECT_EQ(FIU::count_pickup_capacity(kept, load(IRON).get()), 4);
    // The check agrees with the give: what it counts is placed.
    EXPECT_TRUE(FIU::can_pick_up_across({kept}, load(IRON).get(), 4));
    EXPECT_FALSE(FIU::can_pick_up_across({kept}, load(IRON).get(), 5));
    EXPECT_TRUE(FIU::try_give_priority({kept}, load(IRON), 4));
    EXPECT_EQ(FIU::count_pickup_capacity(kept, load(IRON).get()), 0);

    // A stack limit of zero still lets each free slot hold one unit, so three empty slots count as
    // 3 and not 0.
    write("res://resources/items/flat", item("ItemData", "薄片", {{"stackable", true}, {"max_stack_size", 0}}));
    EXPECT_EQ(FIU::count_pickup_capacity(inventory(3), load("res://resources/items/flat").get()), 3);
    // Nothing to place succeeds even with no inventory and no item; a null item with a real amount
    // fails.
    EXPECT_TRUE(FIU::can_pick_up_across({}, nullptr, 0));
    EXPECT_FALSE(FIU::can_pick_up_across({bag}, nullptr, 1));
}

TEST_F(ForgeInventory, AGiveFillsTheFirstInventoriesAndKeepsWhatFits) {
    auto full = inventory(1), pack = inventory(1);
    full->slot_datas[0] = slot(GEM, 1);
    // False here does not mean nothing happened. Of 150 units the pack keeps the 99 that fit, so a
    // caller that needs all or nothing must ask can_pick_up_across first.
    EXPECT_FALSE(FIU::try_give_priority({full, pack}, load(IRON), 150));
    EXPECT_EQ(total_units(*pack), 99);
    // give_priority returns how many units were placed, which is 0 once both inventories are full.
    EXPECT_EQ(FIU::give_priority({full, pack}, load(IRON), 5), 0);
    EXPECT_TRUE(FIU::try_give_priority({full}, load(IRON), 0));
}

TEST_F(ForgeInventory, SumsSaturate) {
    auto bag = inventory(2);
    bag->slot_datas[0] = slot(COIN, 1);
    bag->slot_datas[1] = slot(COIN, 1);
    // Each stack holds one less than the largest int64_t, so a plain sum of the two would
    // overflow; the count stops at the maximum instead.
    for (auto& s : bag->slot_datas) s->set_pickup_quantity(std::numeric_limits<int64_t>::max() - 1);
    EXPECT_EQ(FIU::count_item(bag, load(COIN).get()), std::numeric_limits<int64_t>::max());
}

TEST_F(ForgeInventory, RecipesArePaidInOrderFromOneInventory) {
    ForgeRecipe gold_helmet{"e_gold_helmet", "res://resources/equip/helmet/金盔", false};
    gold_helmet.coal_cost = 5;
    gold_helmet.wood_cost = 14;
    gold_helmet.extra_material_path = IRON;
    gold_helmet.extra_material_cost = 2;
    gold_helmet.bonus_material_path = GOLD;
    gold_helmet.bonus_material_cost = 5;
    gold_helmet.diamond_material_path = DIAMOND;
    gold_helmet.diamond_material_cost = 1;
    // The entries come out as coal, wood, extra, bonus, diamond. The cost text follows the same
    // order.
    const auto entries = FIU::get_recipe_cost_entries(&gold_helmet);
    ASSERT_EQ(entries.size(), 5u);
    const char* order[] = {COAL, WOOD, IRON, GOLD, DIAMOND};
    const int64_t amounts[] = {5, 14, 2, 5, 1};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].item->get_source_path(), order[i]);
        EXPECT_EQ(entries[i].amount, amounts[i]);
    }
    EXPECT_EQ(FIU::format_recipe_cost(&gold_helmet), "煤炭×5 木材×14 铁矿石×2 金矿石×5 钻石×1");

    auto bag = inventory(6);
    bag->slot_datas[0] = slot(COAL, 5);
    bag->slot_datas[1] = slot(WOOD, 20);
    bag->slot_datas[2] = slot(IRON, 2);
    bag->slot_datas[3] = slot(GOLD, 5);
    EXPECT_FALSE(FIU::can_pay_recipe(bag, &gold_helmet)); // no diamond
    EXPECT_FALSE(FIU::pay_recipe(bag, &gold_helmet));
    // 5 + 20 + 2 + 5 = 32: the missing diamond is last in the order, yet none of the earlier
    // materials were taken.
    EXPECT_EQ(total_units(*bag), 32);
    bag->slot_datas[4] = slot(DIAMOND, 1);
    ASSERT_TRUE(FIU::pay_recipe(bag, &gold_helmet));
    // Four costs match their stacks exactly and leave null slots; wood keeps 20 - 14 = 6.
    EXPECT_EQ(quantities(*bag), (std::vector<int64_t>{0, 6, 0, 0, 0, 0}));
    EXPECT_FALSE(FIU::can_pay_recipe(bag, nullptr));
    EXPECT_EQ(FIU::get_owned_material_items().size(), 6u);
}

} // namespace
