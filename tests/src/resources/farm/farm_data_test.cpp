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
    // A plot of an unknown crop stays (it shows empty); a plot without a place stays, inert.
    ASSERT_EQ(farm.plots.size(), 2u);
    EXPECT_EQ(farm.get_plot(0)->crop_id, "beans");
    EXPECT_EQ(farm.get_plot(0)->planted_at, 0);
    EXPECT_TRUE(farm.plots[1].inert);
    // The waiting eggs are kept as saved and held to 0..6 where they are used.
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_qty, 40);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_in_use(), 6);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->fed_until, 0);
    EXPECT_EQ(farm.get_animal_slot("chicken", 1)->pending_in_use(), 0);
    EXPECT_EQ(farm.pending_products("chicken"), 6);
    EXPECT_EQ(farm.get_livestock_entry(0)->growth_elapsed, 0.0);
    EXPECT_EQ(farm.get_livestock_entry(0)->born_at, 0);
    EXPECT_FALSE(farm.get_livestock_entry(0)->has_last_growth_tick);
    // New hen slots are stamped with the farm clock and never fed.
    FarmData fresh;
    fresh.load_from_dict(Json::object());
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->last_produce_at, T0);
    EXPECT_EQ(fresh.get_animal_slot("chicken", 1)->fed_until, 0);
}

// Every plot and pen row that is a dictionary goes back as the save holds it, byte for byte: the rows
// that stand for no plot or hen of this farm stay inert (no lookup finds them, a planting or clearing of
// a plot leaves them), and a worked row changes only in the values the game changed.
TEST_F(FarmRecord, PlotAndPenRowsGoBackAsTheSaveHoldsThem) {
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
        Json{{"pen_id", "duck"}, {"slot", 0}, {"pending_qty", 2}},                       // a pen the farm lacks
        Json{{"pen_id", "chicken"}, {"slot", 0}, {"pending_qty", 40}, {"note", "keep"}}, // hen 0
    });
    FarmData farm;
    farm.load_from_dict(Json{{"plots", plots}, {"animals", animals}});
    // Only the last row of each list is a plot or a hen of this farm.
    ASSERT_NE(farm.get_plot(1), nullptr);
    EXPECT_EQ(farm.get_plot(1)->crop_id, "beans");
    for (const int64_t i : {-1, 2, 16}) EXPECT_EQ(farm.get_plot(i), nullptr) << i;
    ASSERT_NE(farm.get_animal_slot("chicken", 0), nullptr);
    EXPECT_EQ(farm.get_animal_slot("chicken", 0)->pending_qty, 40);
    EXPECT_EQ(farm.get_animal_slot("chicken", -3), nullptr);
    EXPECT_EQ(farm.pending_products("chicken"), 6) << "only hen 0's eggs, held to six";
    // Planting plot 2 and clearing the places the inert rows name leave them alone.
    farm.set_plot(2, "potato", T0);
    for (const int64_t i : {-1, 16}) farm.clear_plot(i);
    const Json saved = farm.to_dict();
    ASSERT_EQ(saved["plots"].size(), plots.size() + 1);
    for (size_t i = 0; i < plots.size(); ++i) EXPECT_EQ(saved["plots"][i].dump(), plots[i].dump()) << i;
    EXPECT_EQ(saved["plots"].back()["crop_id"], "potato");
    // The rows as saved, then hen 1, which the farm adds as its pen's second default slot.
    ASSERT_EQ(saved["animals"].size(), animals.size() + 1);
    for (size_t i = 0; i < animals.size(); ++i) EXPECT_EQ(saved["animals"][i].dump(), animals[i].dump()) << i;
    EXPECT_EQ(saved["animals"].back()["slot"], 1);
    // A worked hen row changes in what changed only.
    farm.get_animal_slot("chicken", 0)->fed_until = T0 + 60;
    Json hen = animals.back();
    hen["fed_until"] = T0 + 60;
    EXPECT_EQ(farm.to_dict()["animals"][animals.size() - 1].dump(), hen.dump());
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
