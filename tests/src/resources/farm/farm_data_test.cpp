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
    // A plot of an unknown crop stays (it shows empty); a plot without a place is dropped.
    ASSERT_EQ(farm.plots.size(), 1u);
    EXPECT_EQ(farm.plots[0].crop_id, "beans");
    EXPECT_EQ(farm.plots[0].planted_at, 0);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_qty, 6);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->fed_until, 0);
    EXPECT_EQ(farm.get_animal_slot("chicken", 1)->pending_qty, 0);
    EXPECT_EQ(farm.get_livestock_entry(0)->growth_elapsed, 0.0);
    EXPECT_EQ(farm.get_livestock_entry(0)->born_at, 0);
    EXPECT_FALSE(farm.get_livestock_entry(0)->has_last_growth_tick);
    // New hen slots are stamped with the farm clock and never fed.
    FarmData fresh;
    fresh.load_from_dict(Json::object());
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->last_produce_at, T0);
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->fed_until, 0);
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
