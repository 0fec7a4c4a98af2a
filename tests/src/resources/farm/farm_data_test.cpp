#include "src/resources/farm/farm_data.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "farm_test_support.hpp"

using namespace farm_test;

namespace {
class FarmRecord : public ::testing::Test {
protected:
    FakeFarmClock clock;
    void SetUp() override {
        FarmTrustedTime::set_source(&clock);
        FarmTrustedTime::begin_session(0, false);
    }
};
} // namespace

TEST_F(FarmRecord, LoadsClampAndCleanWhatTheSaveHolds) {
    const struct {
        const char* name;
        Json saved;
        int64_t plots, pen_slots, livestock_slots, livestock_entries;
    } cases[] = {
        {"empty", Json::object(), 3, 2, 2, 0},
        {"not a dictionary", Json::array({1, 2}), 3, 2, 2, 0},
        {"counts too high",
         Json{{"unlocked_plot_count", 40}, {"unlocked_pen_slots", {{"chicken", 20}}}, {"unlocked_livestock_slots", 12}},
         16, 9, 8, 0},
        {"counts too low",
         Json{{"unlocked_plot_count", 1}, {"unlocked_pen_slots", {{"chicken", 0}}}, {"unlocked_livestock_slots", -4}},
         3, 2, 2, 0},
        {"texts and booleans count as missing",
         Json{{"unlocked_plot_count", "9"},
              {"unlocked_pen_slots", {{"chicken", true}}},
              {"unlocked_livestock_slots", false}},
         3, 2, 2, 0},
        {"out-of-range numbers count as missing",
         Json{{"unlocked_plot_count", 1e300}, {"unlocked_livestock_slots", -1e300}}, 3, 2, 2, 0},
        {"reals are read", Json{{"unlocked_plot_count", 5.0}, {"unlocked_livestock_slots", 4.0}}, 5, 2, 4, 0},
        {"livestock: one per slot, in range, of a known species",
         Json{{"livestock",
               {{{"slot", 1}, {"species", "pig"}, {"growth_elapsed", 10.0}},
                {{"slot", 1}, {"species", "cow"}},
                {{"slot", 7}, {"species", "pig"}},
                {{"slot", 0}, {"species", "dragon"}},
                "not an entry"}}},
         3, 2, 2, 1},
    };
    for (const auto& c : cases) {
        FarmData farm;
        int notices = 0;
        farm.farm_changed.connect([&notices] { ++notices; });
        farm.load_from_dict(c.saved);
        EXPECT_EQ(farm.unlocked_plot_count, c.plots) << c.name;
        EXPECT_EQ(farm.get_unlocked_pen_slots("chicken"), c.pen_slots) << c.name;
        EXPECT_EQ(farm.get_unlocked_livestock_slots(), c.livestock_slots) << c.name;
        EXPECT_EQ(farm.count_livestock(), c.livestock_entries) << c.name;
        EXPECT_EQ(int64_t(farm.animals.size()), c.pen_slots) << c.name;
        EXPECT_EQ(notices, 1) << c.name;
    }
}

TEST_F(FarmRecord, EntryValuesAreHeldToSaneRanges) {
    Json saved = {{"time_anchor_unix", -50},
                  {"starter_granted", "yes"},
                  {"plots", {{{"index", 0}, {"crop_id", "beans"}, {"planted_at", -9}}, {{"crop_id", "wheat"}}}},
                  {"animals",
                   {{{"pen_id", "chicken"}, {"slot", 0}, {"pending_qty", 40}, {"fed_until", "soon"}},
                    {{"pen_id", "chicken"}, {"slot", 1}, {"pending_qty", -3}}}},
                  {"livestock", {{{"slot", 0}, {"species", "pig"}, {"growth_elapsed", -5.0}, {"born_at", 1e300}}}}};
    FarmData farm;
    farm.load_from_dict(saved);
    EXPECT_EQ(farm.time_anchor_unix, 0);
    EXPECT_FALSE(farm.starter_granted);
    // A plot of an unknown crop stays (it shows empty); a plot without an index stays, as index -1.
    ASSERT_EQ(farm.plots.size(), 2u);
    EXPECT_EQ(farm.get_plot(0)->crop_id, "beans");
    EXPECT_EQ(farm.get_plot(0)->planted_at, 0);
    EXPECT_EQ(farm.plots[1].index, -1);
    // The waiting eggs are kept as saved, also past the six a hen lays; a negative count is none.
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_qty, 40);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_count(), 40);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->fed_until, 0);
    EXPECT_EQ(farm.get_animal_slot("chicken", 1)->pending_count(), 0);
    EXPECT_EQ(farm.pending_products("chicken"), 40);
    EXPECT_EQ(farm.get_livestock_entry(0)->growth_elapsed, 0.0);
    EXPECT_EQ(farm.get_livestock_entry(0)->born_at, 0);
    EXPECT_FALSE(farm.get_livestock_entry(0)->has_last_growth_tick);
    // New hen slots are stamped with the farm clock and never fed.
    FarmData fresh;
    fresh.load_from_dict(Json::object());
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->last_produce_at, T0);
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->fed_until, 0);
}

// Every plot and pen row that is a dictionary is read the same way and goes back as the save holds it,
// byte for byte: a place is read through integer conversion (a text holding a whole number as that number),
// one that is missing, another text or too large to be one reads as -1, every other number as it stands,
// so a hen row of any slot is found by that slot and its eggs count in the pen; a worked row changes only
// in the values the game changed.
TEST_F(FarmRecord, PlotAndPenRowsAreReadAlikeAndGoBackAsTheSaveHoldsThem) {
    const Json plots = Json::array({
        Json{{"crop_id", "wheat"}, {"planted_at", 5}},                          // no index
        Json{{"index", -1}, {"crop_id", "wheat"}},                              // a negative index
        Json{{"index", "2"}, {"crop_id", "wheat"}},                             // an index as text
        Json{{"index", 16}, {"crop_id", "carrot"}},                             // past the most plots
        Json{{"index", 1e300}, {"crop_id", "carrot"}},                          // a huge index
        Json{{"index", 1}, {"crop_id", "beans"}, {"planted_at", -9}, {"x", 1}}, // worked as plot 1
    });
    const Json animals = Json::array({
        Json{{"pen_id", "chicken"}, {"pending_qty", 4}},                                 // no slot
        Json{{"pen_id", "chicken"}, {"slot", -3}, {"pending_qty", 5}},                   // a negative slot
        Json{{"pen_id", "chicken"}, {"slot", 9}, {"fed_until", T0 + 9}},                 // past the pen's most
        Json{{"pen_id", "chicken"}, {"slot", "2"}, {"pending_qty", 3}},                  // a slot as text
        Json{{"pen_id", "duck"}, {"slot", 0}, {"pending_qty", 2}},                       // a pen the farm lacks
        Json{{"pen_id", "chicken"}, {"slot", 0}, {"pending_qty", 40}, {"note", "keep"}}, // hen 0
    });
    FarmData farm;
    farm.load_from_dict(Json{{"plots", plots}, {"animals", animals}});
    const struct {
        int64_t index;
        const char* crop; // "" for none
    } plot_cases[] = {{-1, "wheat"}, {1, "beans"}, {2, "wheat"}, {16, "carrot"}};
    for (const auto& c : plot_cases) {
        const FarmPlotEntry* plot = farm.get_plot(c.index);
        EXPECT_EQ(plot != nullptr ? plot->crop_id : "", c.crop) << c.index;
    }
    const struct {
        int64_t slot;
        int64_t pending; // -1: no row
    } hen_cases[] = {{-1, 4}, {-3, 5}, {9, 0}, {2, 3}, {0, 40}, {1, 0}};
    for (const auto& c : hen_cases) {
        const FarmPenEntry* hen = farm.get_animal_slot("chicken", c.slot);
        EXPECT_EQ(hen != nullptr ? hen->pending_qty : -1, c.pending) << c.slot;
    }
    EXPECT_EQ(farm.get_animal_slot("chicken", 9)->fed_until, T0 + 9);
    EXPECT_EQ(farm.pending_products("chicken"), 4 + 5 + 3 + 40) << "every chicken row, whatever its slot";
    EXPECT_EQ(farm.pending_products("duck"), 2);
    // Planting plot 0 adds its row; every saved row goes back as it was.
    farm.set_plot(0, "potato", T0);
    const Json saved = farm.to_dict();
    ASSERT_EQ(saved["plots"].size(), plots.size() + 1);
    for (size_t i = 0; i < plots.size(); ++i) EXPECT_EQ(saved["plots"][i].dump(), plots[i].dump()) << i;
    EXPECT_EQ(saved["plots"].back()["crop_id"], "potato");
    // The rows as saved, then hen 1, which the farm adds as its pen's second default slot.
    ASSERT_EQ(saved["animals"].size(), animals.size() + 1);
    for (size_t i = 0; i < animals.size(); ++i) EXPECT_EQ(saved["animals"][i].dump(), animals[i].dump()) << i;
    EXPECT_EQ(saved["animals"].back()["slot"], 1);
    // A worked hen row changes in what changed only, also one without a slot.
    farm.get_animal_slot("chicken", 0)->fed_until = T0 + 60;
    farm.get_animal_slot("chicken", -1)->pending_qty = 0;
    Json hen = animals.back();
    hen["fed_until"] = T0 + 60;
    Json slotless = animals.front();
    slotless["pending_qty"] = 0;
    const Json worked = farm.to_dict()["animals"];
    EXPECT_EQ(worked[animals.size() - 1].dump(), hen.dump());
    EXPECT_EQ(worked[0].dump(), slotless.dump());
}

TEST_F(FarmRecord, SavedFormRoundTripsAndBatchesNotifyOnce) {
    FarmData farm;
    farm.load_from_dict(Json::object());
    farm.set_plot(2, "wheat", T0 - 10);
    farm.add_livestock({1, "cow", T0, T0 + 900, 12.5, T0, true});
    const Json saved = farm.to_dict();
    EXPECT_EQ(saved.size(), 9u);
    auto again = FarmData::from_dict(saved);
    EXPECT_EQ(again->to_dict(), saved);

    int notices = 0;
    farm.farm_changed.connect([&notices] { ++notices; });
    farm.begin_batch_mutations();
    farm.begin_batch_mutations();
    farm.set_plot(0, "potato", T0);
    farm.clear_plot(2);
    farm.mark_changed();
    farm.end_batch_mutations();
    EXPECT_EQ(notices, 0);
    farm.end_batch_mutations();
    EXPECT_EQ(notices, 1);
    // Nothing to remove: no notice.
    EXPECT_FALSE(farm.remove_livestock(5));
    farm.clear_plot(9);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(farm.find_first_empty_livestock_slot(0), 0);
}
