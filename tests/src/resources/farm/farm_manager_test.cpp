/*
 * Drives the farm service through planting, harvesting, feeding, collecting, slaughter, expansion,
 * clock faults and the assistants' runs, inside the scene tree that FarmWorld builds. Tests stock
 * the backpack, script the random draws, move the fake clock and then compare views, record
 * entries and item counts. Most farm actions answer with an empty string on success and with the
 * player's message on refusal, so the exact Chinese texts are part of what is checked. A draw must
 * be queued before the action that uses it. Each start() replaces the tree and the backpack, so
 * pointers taken from the former tree must not be used after it.
 */
#include <gtest/gtest.h>

#include "engine/scene/timer.hpp"
#include "farm_test_support.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/services/quest_manager.hpp"
#include "src/scenes/entities/npc/npc_service_links.hpp"
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

using namespace farm_test;

namespace {
// Fills every still empty slot with a full stack of coal, so only the room set up by the test is left.
void fill_rest(const std::shared_ptr<InventoryData>& inv) {
    // Taken by reference so that the new stack lands in the inventory itself. Call this last when
    // arranging: a slot still empty at that moment is lost as room.
    for (auto& slot : inv->slot_datas)
        if (!slot) slot = std::make_shared<SlotData>(item(COAL), 99);
}

// Shortcuts to common starting states. The planting and feeding helpers overwrite backpack slots 9
// and 8 and empty them again, so they need a backpack of at least ten slots, and a test should put
// its own stacks there only afterwards.
class FarmService : public FarmWorld {
protected:
    // Wheat takes 300 seconds at the normal crop speed, so the clock moves exactly to the moment
    // of ripeness. That time passes for the whole farm, hens and livestock included.
    void plant_ripe_wheat(int64_t plot = 0) {
        put(backpack, 9, WHEAT_SEED, 1);
        ASSERT_EQ(farm()->plant_seed(plot, "wheat", backpack), "");
        backpack->slot_datas[9] = nullptr;
        clock.pass(300);
    }
    // Leaves the clock alone, so a test counts the laying time from this call. Two hens fed one
    // after the other lay in step.
    void feed_hen(int64_t slot = 0) {
        put(backpack, 8, WHEAT, 1);
        ASSERT_EQ(farm()->feed_animal_slot("chicken", slot, backpack), "");
        backpack->slot_datas[8] = nullptr;
    }
    // Writes the entry straight into the record, which skips the price that place_livestock takes.
    // Growth is set to the species' full duration, so the animal is adult at once without being
    // fed, and fed_until equal to T0 gives it no meal.
    void add_adult(int64_t slot, const char* species) {
        FarmLivestockEntry e;
        e.slot = slot;
        e.species = species;
        e.born_at = T0;
        e.fed_until = T0;
        e.last_growth_tick = T0;
        e.growth_elapsed = FarmLivestockCatalog::get_grow_duration_sec(species);
        farm()->farm.add_livestock(e);
    }
};
} // namespace

// The speed multiplier divides the growing time: 300 / 1.4 = 214.2857 seconds, which the view
// reports unrounded.
TEST_F(FarmService, WheatAtCropTierTwoRipensAfter214Seconds) {
    // The fake names itself with FarmWorkbenchRates::NODE_NAME in its constructor. The tree owns
    // it from here on, so the raw pointer lasts only as long as this tree.
    auto* bench = tree->get_root()->add_child(std::make_unique<FakeWorkbench>());
    static_cast<FakeWorkbench*>(bench)->crop = 1.4;
    put(backpack, 0, WHEAT_SEED, 2);
    ASSERT_EQ(farm()->plant_seed(0, "wheat", backpack), "");
    EXPECT_EQ(count(backpack, WHEAT_SEED), 1);
    EXPECT_NEAR(farm()->get_plot_view(0).grow_duration_sec, 214.2857, 1e-3);
    // Each third of the growth is one stage, 214.2857 / 3 = 71.43 seconds. The steps stand on both
    // sides of the limits: 70 is still stage 0 and 72 is stage 1, 143 is just past 142.86, and 214
    // is not yet ripe because the fraction is kept.
    const struct {
        int64_t at;
        int64_t stage;
        bool ready;
    } steps[] = {{70, 0, false}, {72, 1, false}, {143, 2, false}, {214, 2, false}, {215, 3, true}};
    // The table holds times since planting while pass() takes a difference, so the second step
    // moves the clock by 72 - 70 = 2 seconds.
    int64_t passed = 0;
    for (const auto& s : steps) {
        clock.pass(s.at - passed);
        passed = s.at;
        const FarmPlotView view = farm()->get_plot_view(0);
        EXPECT_EQ(view.stage, s.stage) << s.at;
        EXPECT_EQ(view.ready, s.ready) << s.at;
    }
    EXPECT_EQ(farm()->plant_seed(0, "wheat", backpack), "该地块已有作物");
    // Plots count from 0 and a new farm has three, so index 3 is the first locked one.
    EXPECT_EQ(farm()->plant_seed(3, "wheat", backpack), "地块未解锁");
}

TEST_F(FarmService, HarvestGivesCropsAndClearsThePlot) {
    plant_ripe_wheat();
    // The queued integer is the crop amount. The reals are used in order, first for the seed and
    // then for the bait, so swapping them would change what the harvest gives.
    rng.ints = {3};
    rng.reals = {0.2, 0.99}; // a seed back, no bait
    ASSERT_EQ(farm()->harvest_plot(0, backpack), "");
    EXPECT_EQ(count(backpack, WHEAT), 3);
    EXPECT_EQ(count(backpack, WHEAT_SEED), 1);
    EXPECT_TRUE(farm()->last_harvest_seed_granted);
    EXPECT_TRUE(farm()->get_plot_view(0).empty);
    EXPECT_EQ(farm()->harvest_plot(0, backpack), "该地块是空的");
    EXPECT_EQ(farm()->harvest_all_plots(backpack), "暂无可收取作物");
}

TEST_F(FarmService, HenLaysUpToSixEggsOneFeedingAtATime) {
    feed_hen();
    // One feeding gives an egg per full 180 seconds up to six, reached at 6 * 180 = 1080. The
    // limits are inclusive, 179 giving none and 180 giving one, and another hour after the sixth
    // egg adds nothing.
    const struct {
        int64_t after;
        int64_t eggs;
    } steps[] = {{179, 0}, {180, 1}, {1079, 5}, {1080, 6}, {4680, 6}};
    int64_t passed = 0;
    for (const auto& s : steps) {
        clock.pass(s.after - passed);
        passed = s.after;
        EXPECT_EQ(farm()->get_animal_slot_view("chicken", 0).pending_qty, s.eggs) << s.after;
    }
    put(backpack, 8, WHEAT, 1);
    // Waiting eggs block the next feeding even though wheat is at hand; they have to be collected
    // first.
    EXPECT_EQ(farm()->feed_animal_slot("chicken", 0, backpack), "请先收取产物");
    EXPECT_EQ(farm()->feed_animal_slot("chicken", 5, backpack), "栏位未解锁");
}

TEST_F(FarmService, SixEggsIntoRoomForFourLeaveTwo) {
    feed_hen();
    clock.pass(1080);
    // A stack holds 99, so 95 eggs leave room for four, and the coal closes every other slot.
    // Collecting part of the eggs counts as success; only a collection that can place none is
    // refused.
    put(backpack, 0, EGG, 95);
    fill_rest(backpack);
    ASSERT_EQ(farm()->collect_animal_slot("chicken", 0, backpack), "");
    EXPECT_EQ(farm()->last_collect_qty, 4);
    EXPECT_EQ(count(backpack, EGG), 99);
    EXPECT_EQ(farm()->get_animal_slot_view("chicken", 0).pending_qty, 2);
    EXPECT_EQ(farm()->collect_animal_slot("chicken", 0, backpack), FarmManager::STORAGE_FULL_MSG);
}

// The gives after a take or before a record change are all or nothing: a locked part-filled stack is
// counted as room but takes nothing, and no action may lose or double what it moves.
TEST_F(FarmService, AShortGiveLeavesRecordAndInventoriesAsTheyWere) {
    // The steps are functions so that they run after the loop's start(). They reach the backpack
    // through this, which finds the new one; a backpack captured by value would be the one from
    // before.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::string()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"harvest keeps the ripe crop",
         [this] {
             // Both stacks of 97 look like room for two each, enough for the four crops drawn. The
             // locked one takes nothing, so only two would fit and the harvest has to be undone:
             // 97 + 97 = 194 wheat stay.
             this->plant_ripe_wheat();
             put(this->backpack, 0, WHEAT, 97, true);
             put(this->backpack, 1, WHEAT, 97);
             fill_rest(this->backpack);
             this->rng.ints = {4};
         },
         [this] { return this->farm()->harvest_plot(0, this->backpack); },
         [this] {
             EXPECT_EQ(count(this->backpack, WHEAT), 194);
             EXPECT_TRUE(this->farm()->get_plot_view(0).ready);
         }},
        {"a slot collection keeps its eggs",
         [this] {
             this->feed_hen();
             this->clock.pass(1080);
             // Unlike the open stack of 95 in the test above, this locked one cannot take even
             // part of the eggs, so all six must remain with the hen.
             put(this->backpack, 0, EGG, 95, true);
             fill_rest(this->backpack);
         },
         [this] { return this->farm()->collect_animal_slot("chicken", 0, this->backpack); },
         [this] {
             EXPECT_EQ(count(this->backpack, EGG), 95);
             EXPECT_EQ(this->farm()->get_animal_slot_view("chicken", 0).pending_qty, 6);
         }},
        {"a pen collection keeps its eggs",
         [this] {
             this->feed_hen(0);
             this->feed_hen(1);
             this->clock.pass(1080);
             // The stacks seem to have room for 9 + 2 = 11 of the twelve eggs, but only the open
             // one accepts any. Neither hen may lose eggs, and the two that would fit must not
             // stay in the backpack.
             put(this->backpack, 0, EGG, 90, true);
             put(this->backpack, 1, EGG, 97);
             fill_rest(this->backpack);
         },
         [this] { return this->farm()->collect_animal_products("chicken", this->backpack); },
         [this] {
             EXPECT_EQ(count(this->backpack, EGG), 187);
             EXPECT_EQ(this->farm()->get_animal_slot_view("chicken", 0).pending_qty, 6);
             EXPECT_EQ(this->farm()->get_animal_slot_view("chicken", 1).pending_qty, 6);
         }},
        {"seed crafting puts the crops back where they were and keeps no seed",
         [this] {
             put(this->backpack, 0, WHEAT, 5);
             put(this->backpack, 1, WHEAT_SEED, 98, true);
             put(this->backpack, 2, WHEAT_SEED, 98);
             fill_rest(this->backpack);
         },
         [this] { return this->farm()->craft_seed_from_crop_qty("wheat", this->backpack, 10); },
         [this] {
             EXPECT_EQ(count(this->backpack, WHEAT_SEED), 196);
             // Checks the slot and not just the total, because the crops must return to the place
             // they were taken from. The assertion comes first since an emptied slot is null and
             // the next lines read through it.
             ASSERT_TRUE(this->backpack->slot_datas[0]);
             EXPECT_EQ(this->backpack->slot_datas[0]->get_quantity(), 5);
             EXPECT_EQ(this->backpack->slot_datas[0]->get_item_data()->name, "小麦");
         }},
        {"a slaughter keeps the animal and places no meat",
         [this] {
             this->add_adult(0, "pig");
             // Counted room is 49 + 15 = 64, of which the locked stack's 49 cannot be used. The
             // pork total must stay at 50 + 84 = 134, with the animal still in its slot.
             put(this->backpack, 0, PORK, 50, true);
             put(this->backpack, 1, PORK, 84);
             fill_rest(this->backpack);
         },
         [this] { return this->farm()->slaughter_livestock(0, this->backpack).reason; },
         [this] {
             EXPECT_EQ(count(this->backpack, PORK), 134);
             ASSERT_NE(this->farm()->farm.get_livestock_entry(0), nullptr);
         }},
    };
    for (const Case& c : cases) {
        // A new tree and a new backpack for each case, so that stacks and locks from one case
        // cannot affect the next. The fake clock is not set back and keeps the time earlier cases
        // have passed.
        start();
        auto* level = static_cast<FakeLevel*>(tree->get_root()->add_child(std::make_unique<FakeLevel>()));
        level->level = 10;
        c.arrange();
        EXPECT_EQ(c.act(), FarmManager::STORAGE_FULL_MSG) << c.name;
        c.check();
    }
}

// The characters and the quests reach the farm through their links: the lady's chooser, the species' names,
// the quests' farm minimums.
TEST_F(FarmService, TheCharactersAndTheQuestsReadTheFarmThroughTheirLinks) {
    start();
    auto* link = autoload<FarmAssistLink>(FarmAssistLink::NODE_NAME);
    // Looked up under the farm manager's own node name, so the quests read the live farm. The
    // comparisons below are against the record itself, not against fixed numbers.
    auto* quests = autoload<QuestFarmSource>(FarmManager::NODE_NAME);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->get_unlocked_plot_count(), farm()->farm.unlocked_plot_count);
    EXPECT_EQ(quests->get_unlocked_livestock_slot_count(), farm()->farm.get_unlocked_livestock_slots());
    EXPECT_EQ(quests->get_unlocked_pen_slot_count("chicken"), farm()->farm.get_unlocked_pen_slots("chicken"));
    EXPECT_FALSE(quests->get_pen_display_name("chicken").empty());
    EXPECT_EQ(quests->get_pen_display_name("no_such_pen"), "");
    const auto entries = link->list_lady_assist_species_select_entries();
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        EXPECT_NE(e.item, nullptr) << e.key;
        EXPECT_EQ(link->get_species_display_name(e.key), e.custom_name);
    }
    int changes = 0;
    // Connected through the link but emitted on the farm, which shows that a listener who knows
    // only the link hears the farm's change, and hears it once.
    link->daughter_farm_assist_preference_changed_signal().connect([&] { ++changes; });
    farm()->daughter_farm_assist_preference_changed.emit();
    EXPECT_EQ(changes, 1);
}

// Placing a pig costs 120 coins and 3 potatoes and leaves it fed for 900 seconds, a quarter of its
// growth. The 5000 seconds after that add nothing because the meal has run out. Three more
// feedings add a quarter each: 0.25 + 3 * 0.25 = 1, an adult.
TEST_F(FarmService, PigGrowsOnlyWhileFed) {
    manager()->coins = 500;
    put(backpack, 0, POTATO, 20);
    ASSERT_EQ(farm()->place_livestock("pig", backpack), "");
    EXPECT_EQ(manager()->coins, 380);
    EXPECT_EQ(count(backpack, POTATO), 17);
    clock.pass(900);
    EXPECT_DOUBLE_EQ(farm()->get_livestock_view(0).growth_progress, 0.25);
    clock.pass(5000);
    EXPECT_DOUBLE_EQ(farm()->get_livestock_view(0).growth_progress, 0.25);
    for (int feeding = 0; feeding < 3; ++feeding) {
        ASSERT_EQ(farm()->feed_livestock(0, backpack), "") << feeding;
        EXPECT_EQ(farm()->feed_livestock(0, backpack), "已喂食，饱食中");
        // Longer than the 900 seconds a meal lasts, so the pig is hungry again at the next round;
        // a shorter wait would have that feeding refused.
        clock.pass(2000);
    }
    EXPECT_TRUE(farm()->get_livestock_view(0).adult);
    EXPECT_EQ(farm()->feed_livestock(0, backpack), "已成年，请前往屠宰台");
    ASSERT_EQ(farm()->list_slaughterable_livestock().size(), 1u);
}

TEST_F(FarmService, CowIntoRoomForSixtyThreeStays) {
    add_adult(0, "cow");
    // 36 beef leave 99 - 36 = 63 places, one fewer than the 64 a cow gives, so the slaughter is
    // refused whole. Emptying slot 5 then lets the same animal through, and 36 + 64 = 100 beef
    // spread over two stacks.
    put(backpack, 0, BEEF, 36);
    fill_rest(backpack);
    const FarmSlaughterResult refused = farm()->slaughter_livestock(0, backpack);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.reason, FarmManager::STORAGE_FULL_MSG);
    EXPECT_NE(farm()->farm.get_livestock_entry(0), nullptr);
    backpack->slot_datas[5] = nullptr;
    const FarmSlaughterResult done = farm()->slaughter_livestock(0, backpack);
    EXPECT_TRUE(done.ok);
    EXPECT_EQ(done.meat_amount, 64);
    EXPECT_EQ(count(backpack, BEEF), 100);
    EXPECT_EQ(farm()->farm.get_livestock_entry(0), nullptr);
}

TEST_F(FarmService, TimeFixClearsWhatTheFutureLeftStuck) {
    feed_hen(0);
    feed_hen(1);
    clock.pass(720);
    ASSERT_EQ(farm()->get_animal_slot_view("chicken", 0).pending_qty, 4);
    // The clock stands at T0 + 720, so this planting lies 6480 seconds ahead. It goes straight
    // into the record, since plant_seed would use the present time.
    farm()->farm.set_plot(1, "wheat", T0 + 7200); // planted "in the future"
    EXPECT_TRUE(farm()->is_time_cheat_blocked());
    // The backpack holds no seed here, yet the answer is the time message: the clock is checked
    // before the seeds.
    EXPECT_EQ(farm()->plant_seed(0, "wheat", backpack), FarmManager::TIME_ANOMALY_MSG);
    const FarmTimeFixResult fixed = farm()->clear_time_stuck_farm();
    EXPECT_EQ(fixed.cleared_plots, 1);
    // The fix also drops eggs that were laid properly, 720 / 180 = 4 from each of the two hens,
    // and ends their feeding.
    EXPECT_EQ(fixed.cleared_pending, 8);
    EXPECT_EQ(fixed.reset_animals, 2);
    EXPECT_EQ(fixed.reset_livestock, 0);
    EXPECT_FALSE(farm()->is_time_cheat_blocked());
    EXPECT_FALSE(farm()->get_animal_slot_view("chicken", 0).fed);
}

TEST_F(FarmService, DaughterReplantsAlternatingOverTheSeedsAtHand) {
    FakeQuests quests;
    quests.daughter = true;
    farm()->set_quest_states(&quests);
    // The turned-in signal is what switches the assistant on here; the flag in the fake only
    // answers the question whether the quest is done.
    quests.turned_in.emit(FarmManager::DAUGHTER_FARM_ASSIST_QUEST_ID);
    // Planting alternates from wheat as long as both seeds last. With a single potato seed the
    // third plot gets wheat by turn, and the fourth gets wheat too because no potato seed is left.
    const struct {
        int64_t potato_seeds;
        std::vector<std::string> plots;
    } cases[] = {{3, {"wheat", "potato", "wheat", "potato"}}, {1, {"wheat", "potato", "wheat", "wheat"}}};
    for (const auto& c : cases) {
        farm()->farm.plots.clear();
        farm()->farm.unlocked_plot_count = 4;
        backpack = make_inventory(10);
        put(backpack, 0, WHEAT_SEED, 3);
        put(backpack, 1, POTATO_SEED, c.potato_seeds);
        farm()->run_daughter_farm_assist(backpack);
        for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(farm()->get_plot_view(i).crop_id, c.plots[size_t(i)]) << i;
    }
    // The fake lives on this test's stack while the tree is torn down later, so the farm must let
    // go of it first.
    farm()->set_quest_states(nullptr);
}

TEST_F(FarmService, LadyPlacesTheSpeciesWithFewestAnimals) {
    FakeQuests quests;
    quests.lady = true;
    farm()->set_quest_states(&quests);
    quests.turned_in.emit(FarmManager::LADY_LIVESTOCK_ASSIST_QUEST_ID);
    farm()->set_lady_livestock_assist_species({"pig", "sheep"});
    // With one pig and one sheep present, the pig is placed first, and then the sheep is the rarer
    // with one against two. Without potatoes the pig cannot be paid for, so both free slots go to
    // sheep even though they become the more numerous.
    const struct {
        bool potatoes;
        std::vector<std::string> placed;
    } cases[] = {{true, {"pig", "sheep"}}, {false, {"sheep", "sheep"}}};
    for (const auto& c : cases) {
        farm()->farm.livestock.clear();
        farm()->farm.unlocked_livestock_slots = 4;
        add_adult(0, "pig");
        add_adult(1, "sheep");
        backpack = make_inventory(10);
        put(backpack, 0, POTATO, 10);
        put(backpack, 1, "res://resources/items/ingredients/生菜", 10);
        manager()->coins = 1000;
        if (!c.potatoes) backpack->slot_datas[0] = nullptr; // the pig's price cannot be paid
        farm()->run_lady_livestock_assist(backpack);
        ASSERT_EQ(farm()->get_livestock_count(), 4) << c.potatoes;
        EXPECT_EQ(farm()->farm.get_livestock_entry(2)->species, c.placed[0]);
        EXPECT_EQ(farm()->farm.get_livestock_entry(3)->species, c.placed[1]);
    }
    farm()->set_quest_states(nullptr);
}

TEST_F(FarmService, GrowthGoesOnWhileTheGameIsClosed) {
    put(backpack, 0, WHEAT_SEED, 1);
    ASSERT_EQ(farm()->plant_seed(0, "wheat", backpack), "");
    feed_hen(0);
    quit();
    // Three hours later: the crop is ripe and the hen laid its six eggs.
    clock.pass(3 * 3600);
    start();
    EXPECT_TRUE(farm()->get_plot_view(0).ready);
    EXPECT_EQ(farm()->get_animal_slot_view("chicken", 0).pending_qty, 6);
    EXPECT_FALSE(farm()->is_time_cheat_blocked());
    // Read after the restart, the anchor has moved up to the present farm time. It is copied out
    // as a number because the next restart is measured against it.
    const int64_t anchor = saved_farm()["time_anchor_unix"].get<int64_t>();
    EXPECT_EQ(anchor, T0 + 3 * 3600);
    quit();
    // Thirty days later: seven of them are credited, and the farm is not blocked.
    clock.pass(30 * 86400);
    start();
    // An absence is credited up to 7 * 86400 = 604800 seconds; the other 23 days are dropped
    // without counting as a clock fault.
    EXPECT_EQ(farm()->now_unix(), anchor + 7 * 86400);
    EXPECT_FALSE(farm()->is_time_cheat_blocked());
}

TEST_F(FarmService, AClockBehindTheSavedAnchorBlocksPlantingNotHarvesting) {
    plant_ripe_wheat(0);
    quit();
    // Only the device clock goes back, to T0 + 180, while the running counter stays. By that
    // reading the wheat would have had 180 of its 300 seconds, yet it still has to be harvestable.
    clock.sys -= 120;
    start();
    EXPECT_TRUE(farm()->is_time_cheat_blocked());
    put(backpack, 0, WHEAT_SEED, 1);
    EXPECT_EQ(farm()->plant_seed(1, "wheat", backpack), FarmManager::TIME_ANOMALY_MSG);
    rng.ints = {2};
    EXPECT_EQ(farm()->harvest_plot(0, backpack), "");
    EXPECT_EQ(count(backpack, WHEAT), 2);
}

TEST_F(FarmService, ExpansionsPayAndRaiseTheCounts) {
    put(backpack, 0, "res://resources/items/wood", 99);
    put(backpack, 1, "res://resources/items/iron", 99);
    put(backpack, 2, "res://resources/items/diamond", 99);
    manager()->coins = 6000;
    EXPECT_TRUE(farm()->can_expand_pen("chicken"));
    ASSERT_EQ(farm()->expand_pen("chicken", backpack), "");
    EXPECT_EQ(farm()->farm.get_unlocked_pen_slots("chicken"), 3);
    const FarmPenSlotView third = farm()->get_animal_slot_view("chicken", 2);
    EXPECT_TRUE(third.valid);
    EXPECT_FALSE(third.fed);
    // The pen took all 6000 coins, so the plot fails on its price. At sixteen plots the purse is
    // still empty but the limit is reported, so that check comes before the coins.
    EXPECT_EQ(farm()->expand_plot(backpack), "金币不足（需要 3000，当前 0）");
    farm()->farm.unlocked_plot_count = 16;
    EXPECT_FALSE(farm()->can_expand_plot());
    EXPECT_EQ(farm()->expand_plot(backpack), "农田已达上限");
}

TEST_F(FarmService, StewardPreferencesLoadFromTheProfileOrTheQuestState) {
    FakeQuests quests;
    quests.daughter = true;
    quests.lady = true;
    // Each preference reads its own key first, then for the daughter the older shared flag, then
    // the quests' state. In the last case planting follows its own key while the hens, lacking
    // one, follow the older flag. The species list keeps its order but drops the repeated sheep,
    // the unknown goat and the number.
    const struct {
        const char* name;
        Json keys;
        bool planting, pen, lady;
        std::vector<std::string> species;
    } cases[] = {
        {"no keys: the quests' state", Json::object(), true, true, true, {"pig", "cow", "sheep", "chicken"}},
        {"only the older flag, off",
         Json{{"daughter_farm_assist_requested", false}},
         false,
         false,
         true,
         {"pig", "cow", "sheep", "chicken"}},
        {"each key on its own",
         Json{{"daughter_farm_assist_requested", false},
              {"daughter_farm_assist_planting_requested", true},
              {"lady_livestock_assist_requested", false},
              {"lady_livestock_assist_species", {"sheep", "goat", "sheep", 3, "pig"}}},
         true,
         false,
         false,
         {"sheep", "pig"}},
    };
    farm()->set_quest_states(&quests);
    for (const auto& c : cases) {
        // All five keys are removed first, so that a key absent from the case is truly absent and
        // not left from the case before.
        Json& profile = store()->get_profile_mutable();
        for (const char* key : {"daughter_farm_assist_requested", "daughter_farm_assist_planting_requested",
                                "daughter_farm_assist_livestock_requested", "lady_livestock_assist_requested",
                                "lady_livestock_assist_species"})
            profile.erase(key);
        for (auto it = c.keys.begin(); it != c.keys.end(); ++it) profile[it.key()] = it.value();
        farm()->reload_from_profile();
        EXPECT_EQ(farm()->is_daughter_planting_assist_requested(), c.planting) << c.name;
        EXPECT_EQ(farm()->is_daughter_livestock_assist_requested(), c.pen) << c.name;
        EXPECT_EQ(farm()->is_lady_livestock_assist_requested(), c.lady) << c.name;
        EXPECT_EQ(farm()->get_lady_livestock_assist_species(), c.species) << c.name;
    }
    // Switching the planting off leaves her the hens; both off disables her.
    farm()->set_daughter_planting_assist_requested(false);
    farm()->set_daughter_livestock_assist_requested(true);
    EXPECT_TRUE(farm()->is_daughter_farm_assist_enabled());
    farm()->set_daughter_livestock_assist_requested(false);
    EXPECT_FALSE(farm()->is_daughter_farm_assist_enabled());
    EXPECT_FALSE(store()->get_profile()["daughter_farm_assist_livestock_requested"].get<bool>());
    farm()->set_quest_states(nullptr);
}

TEST_F(FarmService, TheAssistTimerStandsStillWhileTheGameIsPaused) {
    FakeQuests quests;
    quests.daughter = true;
    farm()->set_quest_states(&quests);
    quests.turned_in.emit(FarmManager::DAUGHTER_FARM_ASSIST_QUEST_ID);
    farm()->set_daughter_livestock_assist_requested(false); // the hens would eat the harvest
    // The timed run is given no backpack by the test, so it works on the inventory registered with
    // the player manager.
    manager()->register_player_inventory(backpack);
    plant_ripe_wheat(0);
    rng.ints = {2};
    tree->set_paused(true);
    // 3000 steps while paused are more than the 2760 that are enough for a run after resuming. A
    // timer that ran on during the pause would therefore already have harvested the plot.
    tree->step(60 * 50);
    EXPECT_TRUE(farm()->get_plot_view(0).ready); // nothing harvested while paused
    tree->set_paused(false);
    tree->step(60 * 46);
    EXPECT_EQ(count(backpack, WHEAT), 2);
    farm()->set_quest_states(nullptr);
}
