// Butchering one fish or a selection: what is listed, the slot match, room across the planting box and
// the backpack, the order of a selection, the result lines, and the livestock durations and previews.
#include <algorithm>

#include "src/resources/butchery/butchery_service.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "tests/src/resources/cooking/cooking_test_support.hpp"

using namespace cooking_test;

namespace {
constexpr const char* FISH = "res://resources/items/fish/三文鱼";
constexpr const char* MEAT = ButcheryService::FISH_MEAT;
constexpr const char* COAL = "res://resources/items/coal";

// Weight and length are written after the slot is in place, and the slot is returned so a test can
// go on changing it, as the locked fish does.
SlotRef put_fish(const std::shared_ptr<InventoryData>& inv, int64_t index, double kg, double cm) {
    auto slot = put(inv, index, FISH, 1);
    slot->fish_weight_kg = kg;
    slot->fish_length_cm = cm;
    return slot;
}

// Weight and length that give at least `least` fish meat.
std::pair<double, double> big_fish(int64_t least) {
    // Weights climb by half each step (1, 1.5, 2.25 and so on) with the length at 20 cm per
    // kilogram, so the lightest step that yields enough is returned.
    for (double kg = 1.0; kg < 2000.0; kg *= 1.5)
        if (ButcheryEconomy::compute_meat_amount(item(FISH).get(), kg, kg * 20.0) >= least) return {kg, kg * 20.0};
    // Reached when no weight under 2000 kg yields enough; a caller that depends on the amount has
    // to check it.
    return {1.0, 20.0};
}

class ButcheryTest : public KitchenWorld {};
} // namespace

TEST_F(ButcheryTest, OnlyUnlockedFishWithRecordedStatsAreListedAndButchered) {
    auto bag = make_inventory(6);
    // Slot 0 is the one that qualifies. The next three each spoil one condition (locked, no
    // weight, no length), and the coal is no fish at all.
    put_fish(bag, 0, 2.0, 40.0);
    put_fish(bag, 1, 2.0, 40.0)->is_locked = true;
    put_fish(bag, 2, 0.0, 40.0);
    put_fish(bag, 3, 2.5, 0.0);
    put(bag, 4, COAL, 3);
    const auto entries = ButcheryService::list_fish_entries(bag);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].slot_idx, 0);
    EXPECT_EQ(entries[0].key, "inst:0:0");
    // The weight is written with two decimals and the length with one, so 2.0 and 40.0 become
    // "2.00" and "40.0".
    EXPECT_EQ(entries[0].identity_key, "fish:0:2.00:40.0");
    // The copy points at the locked fish, whose weight and length are the same, so the lock is
    // what is left to refuse it. Butchering checks the slot again and does not rely on the entry
    // having been listed.
    ButcheryFishEntry locked = entries[0];
    locked.slot_idx = 1;
    EXPECT_EQ(ButcheryService::butcher_one(bag, locked).reason, ButcheryService::MSG_FISH_GONE);
}

TEST_F(ButcheryTest, AReplacedFishFailsAndAMatchingPathStillMatches) {
    auto bag = make_inventory(10);
    put_fish(bag, 0, 2.0, 40.0);
    // The entry is a copy of what the slot held at listing time; the weight in it is what later
    // gives the replaced fish away.
    ButcheryFishEntry entry = ButcheryService::list_fish_entries(bag).at(0);
    // Another fish of the same kind with another weight took the slot.
    put_fish(bag, 0, 3.0, 40.0);
    const ButcheryFishResult gone = ButcheryService::butcher_one(bag, entry);
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.reason, "鱼已不在来源库存中");
    EXPECT_EQ(gone.reason_kind, "invalid");
    // The refusal must leave the newcomer alone: the 3 kg fish is still in the slot.
    ASSERT_TRUE(bag->slot_datas[0]);
    EXPECT_DOUBLE_EQ(bag->slot_datas[0]->fish_weight_kg, 3.0);
    // A different object of the same template matches by path.
    entry.fish_weight_kg = 3.0;
    // The copied item has another address than the one in the slot, so only the path can make them
    // match. The weight was set to 3.0 first because the recorded stats still have to agree.
    entry.item = std::make_shared<ItemDataFish>(*std::dynamic_pointer_cast<ItemDataFish>(item(FISH)));
    entry.item_path = FISH;
    EXPECT_TRUE(ButcheryService::slot_matches(bag, entry));
    const ButcheryFishResult done = ButcheryService::butcher_one(bag, entry);
    EXPECT_TRUE(done.ok) << done.reason;
    EXPECT_FALSE(bag->slot_datas[0]);
    EXPECT_EQ(count(bag, MEAT), done.meat_amount);
}

TEST_F(ButcheryTest, MeatGoesToThePlantingBoxFirstAndNeverMoreThanTheRoom) {
    const auto [kg, cm] = big_fish(3);
    const int64_t meat = ButcheryEconomy::compute_meat_amount(item(FISH).get(), kg, cm);
    // The cases need at least 3: the first puts 2 in the box and must still have some left over
    // for the backpack.
    ASSERT_GE(meat, 3);
    struct Case {
        int64_t box_room; // fish meat the planting box still takes (on a started stack)
        int64_t bag_free; // free backpack slots
        bool ok;
        int64_t in_box;
    };
    // With a yield of 3, the first case puts 2 in the box and 1 in the backpack, the second has
    // room for 2 and is refused, and the third finds a full box stack and puts all 3 in the
    // backpack.
    for (const Case& c : {Case{2, 3, true, 2}, Case{meat - 1, 0, false, 0}, Case{0, 2, true, 0}}) {
        start();
        auto box = make_inventory(1), bag = make_inventory(4);
        manager()->register_planting_box_inventory(box);
        // The registered box takes its standard size: everything but the first slot is full of coal.
        for (int64_t i = 1; i < box->get_slot_count(); ++i) put(box, i, COAL, 1);
        put(box, 0, MEAT, 99 - c.box_room);
        // Coal goes into slot 0 as well, but the fish then replaces it, so bag_free counts the
        // slots that are empty beside the fish.
        for (int64_t i = 0; i < 4 - c.bag_free; ++i) put(bag, i, COAL, 1);
        put_fish(bag, 0, kg, cm);
        const ButcheryFishResult r =
            ButcheryService::butcher_one(bag, ButcheryService::list_fish_entries(bag).at(0), bag);
        EXPECT_EQ(r.ok, c.ok) << r.reason;
        if (c.ok) {
            // The box started with meat of its own, so that is taken off before comparing.
            EXPECT_EQ(count(box, MEAT) - (99 - c.box_room), c.in_box);
            EXPECT_EQ(count(bag, MEAT), meat - c.in_box);
            EXPECT_FALSE(bag->slot_datas[0]);
        } else {
            // The room is the box's share alone. The slot the fish itself would free is not
            // counted, or this case would succeed.
            EXPECT_EQ(r.reason, "需 " + std::to_string(meat) + "，剩余空间 " + std::to_string(meat - 1));
            EXPECT_EQ(r.reason_kind, "full");
            EXPECT_TRUE(bag->slot_datas[0]) << "the fish stays";
            EXPECT_EQ(count(box, MEAT), 99 - c.box_room);
        }
    }
}

TEST_F(ButcheryTest, ASelectionGoesFromTheHighestSlotDownAndSaysWhatHappened) {
    auto bag = make_inventory(10);
    // The slots are filled out of order, and each weight follows from its slot (3, 8 and 5 kg), so
    // no two fish are alike.
    for (int64_t slot : {2, 7, 4}) put_fish(bag, slot, 1.0 + double(slot), 30.0);
    std::vector<ButcheryFishEntry> entries = ButcheryService::list_fish_entries(bag);
    std::vector<int64_t> order;
    // At each update a slot is noted the first time it is seen empty; the search keeps later
    // updates from noting it again.
    bag->inventory_updated.connect(
        [&](InventoryData*) {
            for (int64_t slot : {7, 4, 2})
                if (!bag->slot_datas[size_t(slot)] && std::find(order.begin(), order.end(), slot) == order.end())
                    order.push_back(slot);
        },
        tree->get_root());
    const ButcherySelectionResult r = ButcheryService::butcher_selection(bag, entries);
    EXPECT_EQ(order, (std::vector<int64_t>{7, 4, 2}));
    EXPECT_EQ(r.processed, 3);
    EXPECT_EQ(ButcheryService::format_result_message(r), "屠宰完成，获得鱼肉 x" + std::to_string(r.meat_total));
    struct Case {
        ButcherySelectionResult result;
        const char* fish;
        const char* livestock;
    };
    ButcherySelectionResult full;
    full.skipped_full = {"三文鱼（需 4，剩余空间 3）", "刀鱼"};
    ButcherySelectionResult invalid;
    invalid.skipped_invalid = {"鱼类（无效鱼格）"};
    ButcherySelectionResult partial;
    partial.processed = 1;
    partial.meat_total = 5;
    partial.skipped_full = {"刀鱼"};
    // One processed animal is enough for the success text, with the skipped ones added in
    // brackets. With none processed, the skipped list picks the text, and two empty lists give the
    // plain "nothing" message. Both formatters take the same result type and differ only in the
    // words for fish and livestock.
    for (const Case& c :
         {Case{ButcherySelectionResult{}, "没有鱼被屠宰", "没有家畜被屠宰"},
          Case{full, "存储空间不足：三文鱼（需 4，剩余空间 3）；刀鱼",
               "存储空间不足：三文鱼（需 4，剩余空间 3）；刀鱼"},
          Case{invalid, "无法屠宰：鱼类（无效鱼格）", "无法屠宰：鱼类（无效鱼格）"},
          Case{partial, "屠宰完成，获得鱼肉 x5（部分未处理：刀鱼）", "屠宰完成，获得肉类 x5（部分未处理：刀鱼）"}}) {
        EXPECT_EQ(ButcheryService::format_result_message(c.result), c.fish);
        EXPECT_EQ(LivestockButcheryService::format_result_message(c.result), c.livestock);
    }
}

TEST_F(ButcheryTest, LivestockTakesLongerTheMoreMeatItGives) {
    struct Case {
        const char* species;
        double seconds;
    };
    for (const Case& c : {Case{"pig", 14.0}, Case{"cow", 14.0}, Case{"sheep", 9.0}, Case{"chicken", 6.5}})
        EXPECT_DOUBLE_EQ(LivestockButcheryService::compute_butchery_duration_sec(c.species), c.seconds) << c.species;
    // An unknown species gets the bare phrase without an amount.
    EXPECT_EQ(LivestockButcheryService::format_meat_preview("dragon"), "预计获得肉类");
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the amount open.
    EXPECT_EQ(LivestockButcheryService::format_meat_preview("sheep").rfind("预计获得", 0), 0u);
    // Without the farm service nothing is listed and nothing is slaughtered.
    EXPECT_TRUE(LivestockButcheryService::list_livestock_select_entries().empty());
    const ButcheryLivestockResult r = LivestockButcheryService::slaughter_one(0, make_inventory(4));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "无效请求");
}

TEST_F(ButcheryTest, AGiveThatLandsShortTakesItsMeatBackAndKeepsTheFish) {
    const auto [kg, cm] = big_fish(3);
    auto box = make_inventory(1), bag = make_inventory(3);
    manager()->register_planting_box_inventory(box);
    for (int64_t i = 1; i < box->get_slot_count(); ++i) put(box, i, COAL, 1);
    // 97 leaves room for 2 in the box, so a yield of 3 or more must spill into backpack slot 2,
    // the only free one.
    put(box, 0, MEAT, 97);
    put(bag, 1, COAL, 1);
    put_fish(bag, 0, kg, cm);
    // The room check sees the box's two and the backpack's free slot; the free slot is taken as soon as the
    // box has its share.
    box->inventory_updated.connect(
        [&](InventoryData*) {
            // The slot is written directly, without going through the inventory's own methods, and
            // only while it is empty, so later box updates, such as the one from taking meat back,
            // change nothing more.
            if (!bag->slot_datas[2]) bag->slot_datas[2] = std::make_shared<SlotData>(item(COAL), 1);
        },
        tree->get_root());
    const ButcheryFishResult r = ButcheryService::butcher_one(bag, ButcheryService::list_fish_entries(bag).at(0), bag);
    EXPECT_FALSE(r.ok);
    // The text differs from the one for missing room found beforehand, but the kind is "full" in
    // both cases.
    EXPECT_EQ(r.reason, "存入失败");
    EXPECT_EQ(r.reason_kind, "full");
    EXPECT_EQ(count(box, MEAT), 97) << "no meat stays behind";
    EXPECT_EQ(count(bag, MEAT), 0);
    ASSERT_TRUE(bag->slot_datas[0]) << "the fish stays";
}
