// The pet collection: its persisted form read from any shape, and every operation that changes it
// (hatching, feeding, inheritance, fusion, discarding, the active pets) against real item templates.
#include "src/resources/pets/pet_collection_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/resources/pets/pet_star_util.hpp"
#include "tests/src/resources/pets/pet_test_support.hpp"

using namespace pet_test;

namespace {

// The numbers are taken as Json so that a test can pass a string, a bool, null or a value out of
// range where a number belongs.
Json pet_json(const std::string& id, Json level = 1, Json xp = 0, Json stars = 0) {
    return Json{{"instance_id", id}, {"species_id", "minotaur_combat"},
                {"level", level},    {"current_xp", xp},
                {"nickname", ""},    {"star_level", stars}};
}

// The connected lambda holds this counter's address, so a counter must stay where it is after
// watch and live as long as changes can be announced.
struct Counter {
    int changes = 0;
    void watch(PetCollectionData& c) {
        c.collection_changed.connect([this] { ++changes; });
    }
};

} // namespace

TEST(PetCollectionLoad, AnyShapeLoadsByTheRules) {
    struct Case {
        const char* name;
        Json value;
        size_t eggs, pets;
        std::vector<std::string> active;
    };
    const Json three = Json::array({pet_json("A"), pet_json("B"), pet_json("C")});
    // Ids are filtered first and cut to two afterwards. From ghost, A, B, C the unknown ghost
    // goes, then A and B stay; cutting first would leave only A. From "", A, A, 7, C the empty id,
    // the repeat and the number go, which leaves A and C.
    const std::vector<Case> cases = {
        {"not a dictionary", Json::array({1, 2}), 0, 0, {}},
        {"empty dictionary", Json::object(), 0, 0, {}},
        {"ghost then A B C gives A B",
         Json{{"pets", three}, {"active_pet_ids", {"ghost", "A", "B", "C"}}},
         0,
         3,
         {"A", "B"}},
        {"empty and repeated ids are dropped before the cut",
         Json{{"pets", three}, {"active_pet_ids", {"", "A", "A", 7, "C"}}},
         0,
         3,
         {"A", "C"}},
        {"wrong elements are skipped, later ones load",
         Json{{"eggs", Json::array({"x", Json{{"egg_id", "e1"}, {"species_id", "stone_combat"}}})},
              {"pets", Json::array({5, pet_json("A")})}},
         1,
         1,
         {}},
    };
    for (const Case& c : cases) {
        PetCollectionData col;
        // A marker value: a load that reset the message would show up in the last check of the
        // row.
        col.last_hatch_message = "kept";
        Counter counter;
        counter.watch(col);
        col.load_from_dict(c.value);
        EXPECT_EQ(col.eggs.size(), c.eggs) << c.name;
        EXPECT_EQ(col.pets.size(), c.pets) << c.name;
        EXPECT_EQ(col.active_pet_ids, c.active) << c.name;
        EXPECT_EQ(counter.changes, 0) << c.name << ": loading announces nothing";
        EXPECT_EQ(col.last_hatch_message, "kept") << c.name;
    }
}

TEST(PetCollectionLoad, NumbersAreHeldInRange) {
    struct Case {
        Json level, xp, stars;
        int64_t want_level, want_xp, want_stars;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Levels are held at 1 or more, XP at 0 or more, and stars between 0 and 3; fractions are cut,
    // so 7.9 gives 7. The largest uint64 does not fit int64 and has to land on the ceiling, not
    // wrap to a negative level. The string "12" is not parsed and gives level 1; true and null
    // give 0 for XP and stars. Infinity goes to the limit on its side, and NaN, which compares
    // false with every bound, gives 0.
    const std::vector<Case> cases = {
        {0, -40, 5, 1, 0, 3},
        {7.9, 12.7, 2.2, 7, 12, 2},
        {1e300, 1e300, -1e300, PetInstanceData::LEVEL_CEILING, PetInstanceData::XP_CEILING, 0},
        {Json(uint64_t(18446744073709551615ull)), Json(int64_t(INT64_MAX)), 1, PetInstanceData::LEVEL_CEILING,
         PetInstanceData::XP_CEILING, 1},
        {"12", true, Json(), 1, 0, 0},
        {Json(inf), Json(-inf), Json(std::nan("")), PetInstanceData::LEVEL_CEILING, 0, 0},
    };
    for (const Case& c : cases) {
        const PetRef p = PetInstanceData::from_dict(pet_json("A", c.level, c.xp, c.stars));
        EXPECT_EQ(p->level, c.want_level) << c.level.dump();
        EXPECT_EQ(p->current_xp, c.want_xp) << c.xp.dump();
        EXPECT_EQ(p->star_level, c.want_stars) << c.stars.dump();
    }
}

TEST(PetCollectionLoad, WritingAndReadingBackKeepsEverythingInOrder) {
    PetCollectionData col;
    // Pets are listed Z before A and the active ids A before Z, so sorting either list, or
    // deriving one order from the other, would break the comparisons below.
    col.load_from_dict(Json{{"eggs", {Json{{"egg_id", "e2"}, {"species_id", "ghost_kind"}}}},
                            {"pets", {pet_json("Z", 40, 5000, 1), pet_json("A", 3)}},
                            {"active_pet_ids", {"A", "Z"}}});
    col.pets[0]->species_id = "no_such_species"; // unknown species stay and are written back
    const Json written = col.to_dict();
    const auto back = PetCollectionData::from_dict(written);
    // Comparing whole dictionaries covers the eggs and every written pet field, not only the ones
    // checked by name below.
    EXPECT_EQ(back->to_dict(), written);
    ASSERT_EQ(back->pets.size(), 2u);
    EXPECT_EQ(back->pets[0]->instance_id, "Z");
    EXPECT_EQ(back->pets[0]->species_id, "no_such_species");
    EXPECT_EQ(back->active_pet_ids, (std::vector<std::string>{"A", "Z"}));
    // A dictionary handed out does not change with the collection.
    col.pets.clear();
    EXPECT_EQ(written["pets"].size(), 2u);
}

TEST(PetDisplayName, NicknameSpeciesIdOrPet) {
    const auto species = PetCatalog::get_species("minotaur_combat");
    ASSERT_NE(species, nullptr);
    // Each line takes away the source used by the line before: first the nickname, then the
    // species object, then the species id. What remains at the end is a fixed word, so the name is
    // never blank.
    EXPECT_EQ(make_pet("a", "minotaur_combat", 1, 0, 0, "阿牛")->get_display_name(species.get()), "阿牛");
    EXPECT_EQ(make_pet("a", "minotaur_combat", 1)->get_display_name(species.get()), species->display_name);
    EXPECT_EQ(make_pet("a", "minotaur_combat", 1)->get_display_name(nullptr), "minotaur_combat");
    EXPECT_EQ(make_pet("a", "", 1)->get_display_name(nullptr), "宠物");
}

// ---------------------------------------------------------------------------------------------- operations

class PetOperations : public ::testing::Test {
protected:
    // One collection, one counter and one eight-slot bag are built anew for each test. The counter
    // is connected in SetUp, before any test body runs, so its totals cover the whole test.
    PetCollectionData col;
    Counter counter;
    std::shared_ptr<InventoryData> bag = make_inventory(8);
    void SetUp() override { counter.watch(col); }
    // The pet goes straight into the vector, which announces nothing, so setting up a test leaves
    // the counter at 0. The returned reference is the same object the collection holds.
    PetRef add(const PetRef& p) {
        col.pets.push_back(p);
        return p;
    }
};

TEST_F(PetOperations, FeedingEatsUntilOneLevelIsGained) {
    // Level 5 holds 400 XP; level 6 needs 480.
    struct Case {
        const char* name;
        int64_t food;
        int64_t want_level, want_xp, want_food_left;
    };
    // One unit of food is worth 50 XP. With three units, 400 + 50 = 450 is still under 480, then
    // 500 passes it, so feeding stops with one unit left. XP is a running total: the pet keeps 500
    // after levelling and is not charged the 480.
    for (const Case& c : std::vector<Case>{{"three units: 450, then 500 and level 6", 3, 6, 500, 1},
                                           {"one unit: eaten, no level", 1, 5, 450, 0}}) {
        // Each row needs its own collection and bag, or the food and the level left by the first
        // row would change the second.
        PetCollectionData fresh;
        auto inv = make_inventory(4);
        put(inv, 1, CHOW, c.food);
        fresh.pets.push_back(make_pet("p", "minotaur_combat", 5, 400));
        // An empty string means the feeding was accepted; the second row shows that this does not
        // promise a level.
        EXPECT_EQ(fresh.upgrade_pet(inv, "p"), "") << c.name;
        EXPECT_EQ(fresh.pets[0]->level, c.want_level) << c.name;
        EXPECT_EQ(fresh.pets[0]->current_xp, c.want_xp) << c.name;
        EXPECT_EQ(count(inv, CHOW), c.want_food_left) << c.name;
    }
}

TEST_F(PetOperations, FeedingAPendingLevelEatsNothingAndRefusalsChangeNothing) {
    // A fused 1-star pet at level 100 already holding the XP for 101.
    add(make_pet("fused", "minotaur_combat", 100, xp_for(101), 1));
    // Food must be in the bag even for a level that will cost none; the same pet is accepted below
    // once two units are there.
    EXPECT_EQ(col.upgrade_pet(bag, "fused"), "背包中没有宠物食物");
    EXPECT_EQ(counter.changes, 0);
    put(bag, 0, CHOW, 2);
    EXPECT_EQ(col.upgrade_pet(bag, "fused"), "");
    EXPECT_EQ(col.pets[0]->level, 101);
    // Both units are still there: the XP already held reaches level 101, so the level is granted
    // before any food is taken.
    EXPECT_EQ(count(bag, CHOW), 2);
    EXPECT_EQ(counter.changes, 1);
    // This pet has the level the fused one started from but no star, so its cap is 100 and it is
    // refused although the bag holds food.
    add(make_pet("capped", "minotaur_combat", 100, xp_for(100)));
    EXPECT_EQ(col.upgrade_pet(bag, "capped"), "该宠物已满级");
    add(make_pet("odd", "no_such_species", 3));
    EXPECT_EQ(col.upgrade_pet(bag, "odd"), "宠物数据异常");
    EXPECT_EQ(col.upgrade_pet(nullptr, "fused"), "无效背包");
    EXPECT_EQ(col.upgrade_pet(bag, "nobody"), "请选择宠物");
    // The four refusals since the last check announced nothing; the single change is still the
    // granted level.
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(PetOperations, HatchingFromTheBackpack) {
    put(bag, 0, MINOTAUR_EGG, 2);
    put(bag, 1, WEAK_INCUBATOR, 2);
    // The roll is replaced by a fixed number so that success and failure do not depend on chance.
    col.hatch_roll = [] { return 0.5; }; // above the 10 % chance
    EXPECT_EQ(col.hatch_inventory_egg(bag, item(MINOTAUR_EGG).get()), nullptr);
    EXPECT_EQ(col.last_hatch_message, "孵化失败（成功率 10%），宠物蛋与孵化道具已消耗");
    // A failed roll still costs one egg and one incubation item, and because the bag changed it is
    // announced like a success.
    EXPECT_EQ(count(bag, MINOTAUR_EGG), 1);
    EXPECT_EQ(count(bag, WEAK_INCUBATOR), 1);
    EXPECT_EQ(counter.changes, 1) << "a failed roll spent items";
    // The comparison includes the limit: a roll equal to 0.1 hatches at a 10 % chance, where a
    // strict comparison would fail.
    col.hatch_roll = [] { return 0.1; }; // the chance itself succeeds
    const PetRef pet = col.hatch_inventory_egg(bag, item(MINOTAUR_EGG).get());
    ASSERT_NE(pet, nullptr);
    EXPECT_EQ(pet->species_id, "minotaur_combat");
    EXPECT_EQ(pet->level, 1);
    EXPECT_EQ(pet->nickname, PetCatalog::get_species("minotaur_combat")->display_name);
    // Success clears the message, so the text of the earlier failure does not linger beside the
    // new pet.
    EXPECT_TRUE(col.last_hatch_message.empty());
    EXPECT_EQ(count(bag, MINOTAUR_EGG), 0);
    EXPECT_EQ(count(bag, WEAK_INCUBATOR), 0);
    // Egg and incubation item are both used up by now, and the missing incubation item is the one
    // reported: it is looked for before the egg.
    EXPECT_EQ(col.get_hatch_inventory_error(bag, item(MINOTAUR_EGG).get()), "缺少孵化道具");
}

TEST_F(PetOperations, HatchRefusalsComeInOrderAndSpendNothing) {
    put(bag, 0, MINOTAUR_EGG, 1);
    put(bag, 1, WEAK_INCUBATOR, 1);
    // Fills the collection exactly to its cap. A usable egg and incubation item lie in the bag, so
    // the full collection is the only reason left to refuse.
    for (int i = 0; i < PetCollectionData::MAX_PETS; ++i)
        add(make_pet(std::string("p").append(std::to_string(i)), "stone_combat", 1));
    EXPECT_EQ(col.get_hatch_inventory_error(bag, item(MINOTAUR_EGG).get()), "宠物栏已满，请先丢弃部分宠物");
    // The hatch itself makes the same check before it takes anything; a caller that skipped the
    // error query would lose no items.
    EXPECT_EQ(col.hatch_inventory_egg(bag, item(MINOTAUR_EGG).get()), nullptr);
    EXPECT_EQ(col.transfer_egg_from_inventory(bag, item(MINOTAUR_EGG).get()), "宠物栏已满，请先丢弃部分宠物");
    EXPECT_EQ(count(bag, MINOTAUR_EGG), 1);
    EXPECT_EQ(count(bag, WEAK_INCUBATOR), 1);
    EXPECT_EQ(counter.changes, 0);
    col.pets.clear();
    // The item given is in the bag but is not an egg, so it is refused for its kind.
    EXPECT_EQ(col.get_hatch_inventory_error(bag, item(WEAK_INCUBATOR).get()), "无法识别该宠物蛋");
    EXPECT_EQ(col.get_hatch_inventory_error(nullptr, item(MINOTAUR_EGG).get()), "请选择宠物蛋");
    // This one is a real egg and an incubation item is at hand, so the check gets as far as the
    // stock of that egg, which is zero.
    EXPECT_EQ(col.get_hatch_inventory_error(bag, item(CASTER_HEAL_EGG).get()), "背包中没有该宠物蛋");
}

TEST_F(PetOperations, IncubationSlotsFillAndHatch) {
    // Eight eggs against six slots: six transfers succeed, the seventh is refused, and two eggs
    // stay in the bag.
    put(bag, 0, MINOTAUR_EGG, 8);
    for (int i = 0; i < PetCollectionData::MAX_EGGS; ++i)
        EXPECT_EQ(col.transfer_egg_from_inventory(bag, item(MINOTAUR_EGG).get()), "");
    EXPECT_EQ(col.transfer_egg_from_inventory(bag, item(MINOTAUR_EGG).get()), "孵化槽已满（最多 6 个）");
    EXPECT_EQ(count(bag, MINOTAUR_EGG), 2);
    // The id is copied, not referenced, because the egg that owns it leaves the collection during
    // the hatch and the id is needed afterwards.
    const std::string first = col.eggs[0]->egg_id;
    // Both eggs came from the same stack, so the id has to be made per transfer and not taken from
    // the item.
    EXPECT_NE(first, col.eggs[1]->egg_id);
    EXPECT_EQ(col.get_hatch_slot_error(bag, first), "缺少孵化道具");
    put(bag, 1, WEAK_INCUBATOR, 2);
    col.hatch_roll = [] { return 1.0; };
    EXPECT_EQ(col.hatch_slot_egg(bag, first), nullptr);
    EXPECT_EQ(col.get_egg_by_id(first), nullptr) << "a failed hatch empties its slot";
    col.hatch_roll = [] { return 0.0; };
    // The failed egg has been removed, so index 0 now holds the egg that was second.
    const std::string second = col.eggs[0]->egg_id;
    ASSERT_NE(col.hatch_slot_egg(bag, second), nullptr);
    // Six slots less one failed and one successful hatch leaves four.
    EXPECT_EQ(col.eggs.size(), 4u);
    // The two hatches used both incubation items, and their absence is reported before the unknown
    // egg id is even considered.
    EXPECT_EQ(col.get_hatch_slot_error(bag, "gone"), "缺少孵化道具");
}

// A save holding more than the slots and the cap allow (seven eggs, 101 pets, the last one active) reads
// back whole, run after run; only filling a slot and hatching refuse while the collection is over them.
TEST_F(PetOperations, ASaveOverTheSlotsAndTheCapReadsBackWholeAndOnlyTheOperationsRefuse) {
    Json eggs = Json::array(), pets = Json::array();
    // Built by appending: GCC 12's optimiser warns falsely on `"p" + std::to_string(i)` here.
    auto id = [](char prefix, int i) {
        std::string text(1, prefix);
        text += std::to_string(i);
        return text;
    };
    for (int i = 0; i < PetCollectionData::MAX_EGGS + 1; ++i)
        eggs.push_back(Json{{"egg_id", id('e', i)}, {"species_id", "minotaur_combat"}});
    for (int i = 0; i < PetCollectionData::MAX_PETS + 1; ++i) pets.push_back(pet_json(id('p', i)));
    // The active list begins with p100, the pet beyond the cap of 100. A load that trimmed the
    // pets would lose it and its place in the active list as well.
    Json saved{{"eggs", eggs}, {"pets", pets}, {"active_pet_ids", {"p100", "p3"}}};
    // Each run loads what the run before wrote, so a loss of one entry per pass would add up. The
    // sizes also show that loading replaces the contents: appending would double them in the
    // second run.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        col.load_from_dict(saved);
        ASSERT_EQ(col.eggs.size(), 7u);
        ASSERT_EQ(col.pets.size(), 101u);
        EXPECT_EQ(col.eggs.back()->egg_id, "e6");
        EXPECT_EQ(col.pets.back()->instance_id, "p100");
        EXPECT_EQ(col.active_pet_ids, (std::vector<std::string>{"p100", "p3"}));
        saved = col.to_dict();
    }
    EXPECT_EQ(counter.changes, 0);
    put(bag, 0, MINOTAUR_EGG, 1);
    // Slots and pets are both over their limits here, and the slots are reported first. Only after
    // the eggs are cleared does the full pet list show as the reason.
    EXPECT_EQ(col.transfer_egg_from_inventory(bag, item(MINOTAUR_EGG).get()), "孵化槽已满（最多 6 个）");
    col.eggs.clear();
    EXPECT_EQ(col.transfer_egg_from_inventory(bag, item(MINOTAUR_EGG).get()), "宠物栏已满，请先丢弃部分宠物");
    EXPECT_EQ(count(bag, MINOTAUR_EGG), 1);
    EXPECT_EQ(col.pets.size(), 101u);
}

TEST_F(PetOperations, InheritanceMovesWhatFitsAndDropsTheSource) {
    // The target is two levels below its cap of 100: its room is the XP for level 101 less what it holds.
    add(make_pet("src", "caster_combat", 120, 500000, 2));
    add(make_pet("dst", "minotaur_support", 98, xp_for(98)));
    const PetCollectionData::InheritResult r = col.inherit_pet_xp("src", "dst");
    EXPECT_EQ(r.error, "");
    // The target takes only the XP up to level 101 and the source keeps the rest, so the two
    // amounts always add up to the 500000 it began with.
    EXPECT_EQ(r.transferred, xp_for(101) - xp_for(98));
    EXPECT_EQ(r.remaining, 500000 - r.transferred);
    // The level stops at the cap of 100 although the XP now reaches the mark for 101; the surplus
    // stays as XP.
    EXPECT_EQ(col.pets[1]->level, 100);
    EXPECT_EQ(col.pets[1]->current_xp, xp_for(101));
    // The expected level is worked out separately by climbing from 1 while the next level's XP is
    // still covered. The source can lose levels this way, since its level has to match the XP it
    // has left.
    int64_t supported = 1; // the level the rest supports, within the source's cap of 200 at 2 stars
    while (supported < 200 && xp_for(supported + 1) <= r.remaining) ++supported;
    EXPECT_EQ(col.pets[0]->level, supported);
    EXPECT_EQ(counter.changes, 1);

    struct Refusal {
        const char* source;
        const char* target;
        const char* text;
    };
    add(make_pet("empty", "stone_combat", 1, 0));
    // It holds just the XP for level 100, so there would be room up to the mark for 101, yet it is
    // refused: being at the cap decides, not the room.
    add(make_pet("capped", "stone_combat", 100, xp_for(100)));
    // The order of the checks shows in these rows. The target dst is at its cap by now, yet a
    // source without XP is reported as such, so the source is judged before the target's cap. The
    // last row repeats the transfer that worked above and fails because dst is full.
    for (const Refusal& c : std::vector<Refusal>{{"", "dst", "请选择继承目标"},
                                                 {"src", "src", "不能将经验继承给自己"},
                                                 {"src", "ghost", "宠物不存在"},
                                                 {"empty", "dst", "没有可继承的经验"},
                                                 {"src", "capped", "该宠物已满级，无法继承经验"},
                                                 {"src", "dst", "该宠物已满级，无法继承经验"}}) {
        const auto result = col.inherit_pet_xp(c.source, c.target);
        EXPECT_EQ(result.error, c.text) << c.source << " -> " << c.target;
        EXPECT_EQ(result.transferred, 0);
    }
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(PetOperations, ActivePetsAtMostTwoInActivationOrder) {
    for (const char* id : {"a", "b", "c"}) add(make_pet(id, "stone_combat", 1));
    EXPECT_EQ(col.toggle_active_pet("a"), "");
    EXPECT_EQ(col.toggle_active_pet("b"), "");
    // A third pet is turned away; it does not push out the oldest active one.
    EXPECT_EQ(col.toggle_active_pet("c"), "最多选择 2 只出战宠物");
    EXPECT_EQ(col.active_pet_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(col.toggle_active_pet("a"), "");
    EXPECT_EQ(col.active_pet_ids, (std::vector<std::string>{"b"}));
    EXPECT_EQ(col.toggle_active_pet("ghost"), "宠物不存在");
    EXPECT_TRUE(col.discard_pet("b"));
    EXPECT_TRUE(col.active_pet_ids.empty()) << "a discarded active pet leaves the active list";
    EXPECT_FALSE(col.discard_pet("b"));
    // Four changes count: a on, b on, a off, and the discard of b. Refusing c, the unknown id and
    // the second discard add nothing.
    EXPECT_EQ(counter.changes, 4);
}

TEST_F(PetOperations, FusionTakesThreeDifferentInactiveCappedTwins) {
    // The three materials differ in XP, and only the first has a nickname, so the result shows
    // which value was taken from which pet.
    add(make_pet("t1", "minotaur_combat", 100, xp_for(100) + 5, 0, "一"));
    add(make_pet("t2", "minotaur_combat", 100, xp_for(101) + 10));
    add(make_pet("t3", "minotaur_combat", 100, xp_for(100)));
    add(make_pet("low", "minotaur_combat", 99, xp_for(99)));
    // Written directly to the list, so making t3 active is not counted as a change.
    col.active_pet_ids = {"t3"};
    struct Case {
        const char* name;
        std::vector<std::string> ids;
    };
    // Each row breaks one condition. Naming t1 twice gives three ids but only two pets, so
    // counting the ids is not enough.
    for (const Case& c : std::vector<Case>{{"an active pet", {"t1", "t2", "t3"}},
                                           {"a missing pet", {"t1", "t2", "ghost"}},
                                           {"only two", {"t1", "t2"}},
                                           {"one pet twice", {"t1", "t2", "t1"}},
                                           {"a pet below its cap", {"t1", "t2", "low"}}}) {
        EXPECT_EQ(col.fuse_pets_for_star_upgrade(c.ids), nullptr) << c.name;
        EXPECT_EQ(col.pets.size(), 4u) << c.name;
    }
    EXPECT_EQ(counter.changes, 0);
    col.active_pet_ids.clear();
    const PetRef fused = col.fuse_pets_for_star_upgrade({"t1", "t2", "t3"});
    ASSERT_NE(fused, nullptr);
    EXPECT_EQ(fused->star_level, 1);
    // The level stays at 100 even though the XP taken over from t2 is beyond the mark for 101;
    // fusion itself grants no level.
    EXPECT_EQ(fused->level, 100);
    EXPECT_EQ(fused->current_xp, xp_for(101) + 10) << "the highest XP of the three";
    EXPECT_EQ(fused->nickname, "一") << "the only nickname among the materials";
    // Three of the four pets are used up and one is added: the low pet and the fused one remain.
    EXPECT_EQ(col.pets.size(), 2u);
    EXPECT_EQ(col.pets.back(), fused);
    EXPECT_FALSE(col.is_active(fused->instance_id));
    // The XP beyond level 100 turns into levels at the next feeding, now that the cap is 150.
    put(bag, 0, CHOW, 1);
    EXPECT_EQ(col.upgrade_pet(bag, fused->instance_id), "");
    EXPECT_EQ(fused->level, 101);
    EXPECT_EQ(count(bag, CHOW), 1) << "the pending level needed no food";
}

TEST(PetInventoryQueries, OneEntryPerKindInBackpackOrder) {
    // Slot 3 is left empty at first, so the lists also have to pass over a gap to reach the later
    // stacks.
    auto bag = make_inventory(6);
    put(bag, 0, CHOW, 3);
    put(bag, 1, MINOTAUR_EGG, 1);
    put(bag, 2, DELICACY, 2);
    put(bag, 4, CHOW, 5);
    put(bag, 5, MINOTAUR_EGG, 2);
    const auto foods = PetCollectionData::list_inventory_pet_foods(bag);
    ASSERT_EQ(foods.size(), 2u);
    EXPECT_EQ(foods[0].item->get_source_path(), CHOW);
    // Stacks of one kind are added up: 3 from slot 0 and 5 from slot 4. The entry keeps the place
    // of its first stack, ahead of the delicacy in slot 2.
    EXPECT_EQ(foods[0].quantity, 8);
    EXPECT_EQ(foods[1].quantity, 2);
    const auto eggs = PetCollectionData::list_inventory_pet_eggs(bag);
    ASSERT_EQ(eggs.size(), 1u);
    EXPECT_EQ(eggs[0].quantity, 3);
    EXPECT_EQ(PetCollectionData::format_incubator_stock(bag), "无");
    put(bag, 3, WEAK_INCUBATOR, 4);
    EXPECT_EQ(PetCollectionData::format_incubator_stock(bag), "温养灵液×4");
    // A missing bag gives an empty list, so a caller can loop over the result without a check of
    // its own.
    EXPECT_TRUE(PetCollectionData::list_inventory_incubators(nullptr).empty());
}
