// Sorting and compacting an inventory.
#include <gtest/gtest.h>

#include "../resources/items/item_test_fixture.hpp"
#include "src/components/inventory_component/inventory_organizer.hpp"

using namespace item_test;

namespace {

class Organizer : public ItemTest {
protected:
    // Turns each slot into "name quantity". A null slot and a slot without an item both give "-",
    // so expectations built on this cannot tell the two apart.
    std::vector<std::string> names(const InventoryData& inv) {
        std::vector<std::string> out;
        for (const auto& s : inv.slot_datas) {
            out.push_back(s && s->has_item() ? s->get_item_data()->name + " " + std::to_string(s->get_quantity())
                                             : "-");
        }
        return out;
    }
};

TEST_F(Organizer, StacksFirstThenSinglesThenEmpty) {
    auto inv = inventory(5);
    inv->slot_datas[0] = slot(IRON, 40);
    inv->slot_datas[1] = slot(SWORD, 1);
    inv->slot_datas[2] = slot(IRON, 70);
    inv->slot_datas[4] = slot(POTION_A, 3);
    int updates = 0;
    inv->inventory_updated.connect([&](InventoryData*) { ++updates; });
    EXPECT_TRUE(inv->organize_slots());
    // The two ore stacks pool to 40 + 70 = 110 and are dealt out again as 99 and 11. The sword
    // moves behind the potion because single items follow stackable ones.
    EXPECT_EQ(names(*inv), (std::vector<std::string>{"铁矿石 99", "铁矿石 11", "治疗药水 3", "长剑 1", "-"}));
    // One signal covers the whole sort, however many slots changed.
    EXPECT_EQ(updates, 1);
    // Sorting a sorted inventory changes nothing and says so.
    EXPECT_FALSE(inv->organize_slots());
    EXPECT_EQ(updates, 1);
}

TEST_F(Organizer, GroupsKeepLocksAndNamesApartAndConsumablesGroupByIdentity) {
    auto inv = inventory(6);
    inv->slot_datas[0] = slot(IRON, 5);
    inv->slot_datas[0]->is_locked = true;
    inv->slot_datas[1] = slot(IRON, 5);
    inv->slot_datas[2] = slot(POTION_A, 2);
    inv->slot_datas[3] = slot(POTION_B, 4); // same raw name, other template
    inv->slot_datas[4] = slot(IRON, 1);
    inv->slot_datas[4]->set_quantity(0); // spent: vanishes
    EXPECT_TRUE(inv->organize_slots());
    // The locked and the unlocked ore stay two stacks of 5 because the lock is part of the group.
    // The potions merge to 2 + 4 = 6 although their templates differ.
    EXPECT_EQ(names(*inv), (std::vector<std::string>{"铁矿石 5", "铁矿石 5", "治疗药水 6", "-", "-", "-"}));
    // Exactly one of the two is still locked; which comes first is left open.
    EXPECT_NE(inv->slot_datas[0]->is_locked, inv->slot_datas[1]->is_locked);
}

TEST_F(Organizer, RanksAndKeptSlots) {
    auto wrapper = std::make_shared<ItemDataAffixedTool>();
    wrapper->base_tool = load_as<ItemDataTool>(SWORD);
    wrapper->name = "锋利的长剑";
    // The wrapper type decides the rank, not the tool inside: the same sword gives 0 wrapped and 2
    // plain.
    EXPECT_EQ(InventoryOrganizer::category_rank(wrapper.get()), 0);
    EXPECT_EQ(InventoryOrganizer::category_rank(load(SWORD).get()), 2);
    EXPECT_EQ(InventoryOrganizer::category_rank(load(HELMET).get()), 3);
    EXPECT_EQ(InventoryOrganizer::category_rank(load(DALI).get()), 1);
    // "zzz" compares after keys that start with digits, so a missing item sorts last.
    EXPECT_EQ(InventoryOrganizer::sort_key(nullptr), "zzz");
    EXPECT_EQ(InventoryOrganizer::sort_key(load(IRON).get()), "000_铁矿石");

    auto inv = inventory(12);
    inv->slot_datas[3] = slot(COAL, 2);
    inv->slot_datas[10] = slot(COAL, 2);
    inv->slot_datas[11] = std::make_shared<SlotData>(wrapper, 1);
    // Copies the shared pointers, so the loop below checks that slots 0 to 8 hold the very same
    // objects, not just equal ones.
    auto kept = inv->slot_datas;
    // Sorting starts at index 9. The coal in slot 3 lies before it and must not absorb the coal
    // from slot 10.
    EXPECT_TRUE(inv->organize_slots(9));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(inv->slot_datas[i], kept[i]);
    // Coal comes first although the wrapper has the lowest rank: stackable before single outweighs
    // the category.
    EXPECT_EQ(names(*inv)[9], "煤炭 2");
    EXPECT_EQ(names(*inv)[10], "锋利的长剑 1");
    EXPECT_EQ(names(*inv)[11], "-");
}

TEST_F(Organizer, FishStacksAreNotMergedAndFullInventoriesAreLeftAlone) {
    auto inv = inventory(3);
    inv->slot_datas[0] = slot(FISH, 1);
    inv->slot_datas[0]->fish_weight_kg = 1.5;
    inv->slot_datas[0]->fish_length_cm = 30.0;
    inv->slot_datas[2] = slot(FISH, 1);
    inv->organize_slots();
    int with_stats = 0;
    for (const auto& s : inv->slot_datas) with_stats += s && s->has_fish_stats();
    // Only the first fish was given a weight and length. A merge would lose them or lend them to
    // the other fish, so one slot with stats and two units in total must remain.
    EXPECT_EQ(with_stats, 1);
    EXPECT_EQ(total_units(*inv), 2);
    EXPECT_FALSE(InventoryOrganizer::organize(nullptr));
    EXPECT_FALSE(std::make_shared<InventoryData>()->organize_slots());
}

} // namespace
