/*
 * Checks the farm's fixed data and the rules built on it: crop records, growth-stage art, bait
 * drops, livestock rows and the prices of plots, pens and livestock places. Lookups are run
 * against tables of inputs and expected values, so a change to a catalog number needs its row here
 * changed too. The bait test scripts its random draws to reach chosen branches. Prices are
 * compared as one line of text built by describe(). The last test pays a price in a running farm
 * world and shows that it is checked in full before anything is taken.
 */
#include <gtest/gtest.h>

#include "farm_test_support.hpp"
#include "src/resources/farm/farm_bait_drops.hpp"
#include "src/resources/farm/farm_catalog.hpp"
#include "src/resources/farm/farm_crop_visuals.hpp"
#include "src/resources/farm/farm_expand_cost.hpp"
#include "src/resources/farm/farm_livestock_catalog.hpp"
#include "src/resources/items/item_display.hpp"

using namespace farm_test;

namespace {
// "wood 32, iron 32, diamond 16, 3000 coins" as the entries read.
std::string describe(const FarmCost& cost) {
    std::string out;
    for (const auto& e : cost) {
        if (!out.empty()) out += ", ";
        // A missing item reads as "?". It holds no slash, so find_last_of gives npos, npos + 1
        // wraps to 0 and the whole "?" is kept.
        const std::string path = e.item ? e.item->get_template_path() : "?";
        // Only the last part of the path is kept, and a "c" marks an amount taken from the coins:
        // 3000 of them reads "coin 3000c".
        out += path.substr(path.find_last_of('/') + 1) + " " + std::to_string(e.amount) + (e.from_coins ? "c" : "");
    }
    return out;
}
} // namespace

TEST(FarmCatalog, CropsPensAndStages) {
    const auto crops = FarmCatalog::get_all_crops();
    // This must stop the test on a mismatch, because the loop below uses the same index on the
    // six-entry order array. The order of the crops is part of what is checked.
    ASSERT_EQ(crops.size(), 6u);
    const char* order[] = {"wheat", "potato", "carrot", "onion", "tomato", "lettuce"};
    for (size_t i = 0; i < crops.size(); ++i) {
        EXPECT_EQ(crops[i]->id, order[i]);
        ASSERT_TRUE(crops[i]->crop_item) << order[i];
        ASSERT_TRUE(crops[i]->seed_item) << order[i];
        for (int stage = 0; stage < 4; ++stage)
            EXPECT_FALSE(FarmCropVisuals::get_stage_texture(order[i], stage)->is_placeholder()) << order[i] << stage;
    }
    EXPECT_FALSE(FarmCropVisuals::get_soil_texture()->is_placeholder());
    // Records are built anew: a change to one leaves the catalog as it is.
    auto a = FarmCatalog::get_crop("wheat");
    a->grow_duration_sec = 1.0;
    EXPECT_EQ(FarmCatalog::get_crop("wheat")->grow_duration_sec, 300.0);
    EXPECT_EQ(FarmCatalog::get_crop(""), nullptr);
    EXPECT_EQ(FarmCatalog::get_pen("cow"), nullptr);
    // A species without a pen record still gets a default of 1 slot, so the slot count cannot be
    // used to tell whether a pen exists.
    EXPECT_EQ(FarmCatalog::get_default_pen_slots("cow"), 1);
    EXPECT_EQ(FarmCatalog::get_crop_for_seed(item(WHEAT_SEED).get())->id, "wheat");
    EXPECT_EQ(FarmCatalog::get_crop_for_crop_item(item(POTATO).get())->id, "potato");
    // Seeds and harvested crops have separate lookups: harvested wheat is no seed, so this gives
    // null.
    EXPECT_EQ(FarmCatalog::get_crop_for_seed(item(WHEAT).get()), nullptr);
    // Stages count from 0 and the files from 01. A stage out of range is held to the nearest end,
    // so 9 gives file 04 and -1 gives file 01.
    EXPECT_EQ(FarmCropVisuals::get_stage_texture_path("wheat", 9), "res://assets/Elements/Crops/wheat_04");
    EXPECT_EQ(FarmCropVisuals::get_stage_texture_path("wheat", -1), "res://assets/Elements/Crops/wheat_01");
    // An unknown crop gives null and not a placeholder, so callers have to check for it.
    EXPECT_EQ(FarmCropVisuals::get_stage_texture("beans", 0), nullptr);

    // Progress alone gets no further than stage 2, even at 1.0. Only the ready flag gives stage 3,
    // and it does so at a progress of 0.2 too; negative progress counts as stage 0.
    const struct {
        double progress;
        bool ready;
        int64_t stage;
    } stages[] = {{0.0, false, 0}, {0.34, false, 1}, {0.99, false, 2},
                  {1.0, false, 2}, {0.2, true, 3},   {-1.0, false, 0}};
    for (const auto& s : stages)
        EXPECT_EQ(FarmCropVisuals::stage_from_progress(s.progress, s.ready), s.stage) << s.progress << s.ready;
}

TEST(FarmCatalog, SeedCraftGateWithoutTheLevelService) {
    // No progression service: the level counts as 1 and the gate names wheat's level 5.
    EXPECT_EQ(FarmCatalog::get_seed_craft_block_reason(FarmCatalog::get_crop("wheat").get()),
              "制种需要等级 5（当前 1）");
    // A null crop also gets a reason text, so it reads as blocked.
    EXPECT_EQ(FarmCatalog::get_seed_craft_block_reason(nullptr), "未知作物");
}

TEST(FarmCatalog, BaitWalkByWeight) {
    // The draw counts from 1 and is walked down the weights, which the edges below show to be 450,
    // 120, 35, 8 and 2, together 615. So 450 still falls in row 0 and 451 in row 1, and a draw
    // past the total lands in the last row.
    const auto& rows = FarmBaitDrops::bait_roll_table();
    const struct {
        int64_t drawn;
        size_t row;
    } walk[] = {{1, 0},   {450, 0}, {451, 1}, {570, 1}, {571, 2}, {605, 2},
                {606, 3}, {613, 3}, {614, 4}, {615, 4}, {999, 4}};
    for (const auto& w : walk) EXPECT_EQ(FarmBaitDrops::pick_row(rows, w.drawn), w.row) << w.drawn;
    // A weight of 0 still counts as 1.
    const std::vector<FarmBaitDrops::Row> zero = {{"a", 0}, {"b", 0}};
    EXPECT_EQ(FarmBaitDrops::pick_row(zero, 1), 0u);
    EXPECT_EQ(FarmBaitDrops::pick_row(zero, 2), 1u);
    // Above 12 % nothing drops; at it the weighted draw over 615 decides.
    ScriptedRandom rng;
    // The first draw decides whether there is any bait. At 0.13 the answer is an empty path, and
    // no whole number needs to be scripted.
    rng.reals = {0.13};
    EXPECT_STREQ(FarmBaitDrops::roll_harvest_bait_path(rng), "");
    rng.reals = {0.12};
    // 572 lies between 571 and 605, the range of row 2, so the third bait is expected.
    rng.ints = {572};
    EXPECT_STREQ(FarmBaitDrops::roll_harvest_bait_path(rng), "res://resources/items/bait/珍贵鱼饵");
}

TEST(FarmCatalog, LivestockRows) {
    // The goat stands for an unknown species: it yields the fallback of 8 and has no meat item,
    // scene or icon. The meat column therefore also serves as the expectation for the icon.
    const struct {
        const char* id;
        int64_t yield;
        bool meat;
        const char* scene;
    } rows[] = {{"pig", 64, true, "res://scenes/entities/animal/pig/pig"},
                {"cow", 64, true, "res://scenes/entities/animal/cow/cow"},
                {"sheep", 32, true, "res://scenes/entities/animal/sheep/sheep"},
                {"chicken", 16, true, "res://scenes/entities/animal/chicken/chicken"},
                {"goat", 8, false, ""}};
    for (const auto& r : rows) {
        EXPECT_EQ(FarmLivestockCatalog::get_meat_yield(r.id), r.yield) << r.id;
        EXPECT_EQ(FarmLivestockCatalog::get_meat_item(r.id) != nullptr, r.meat) << r.id;
        EXPECT_EQ(FarmLivestockCatalog::get_scene(r.id), r.scene) << r.id;
        EXPECT_EQ(FarmLivestockCatalog::get_species_icon(r.id) != nullptr, r.meat) << r.id;
    }
    EXPECT_EQ(FarmLivestockCatalog::get_species_display_name("goat"), "goat");
    EXPECT_FALSE(FarmLivestockCatalog::is_valid_species(""));
    // A negative stock is shown as 0 in the message, so the player does not read "-3".
    EXPECT_EQ(FarmLivestockCatalog::format_feed_shortage_message("sheep", -3), "缺少生菜（需要 2，当前 0）");
    EXPECT_EQ(FarmLivestockCatalog::format_place_cost_label("cow"), "200金 + 小麦x5");
    // The icon is one 16 x 16 cell of the 96 x 128 sheet.
    EXPECT_EQ(FarmLivestockCatalog::get_species_icon("pig")->get_size(), Vector2(16, 16));
}

TEST(FarmExpandCost, PriceRows) {
    // The second column is the number already owned. The rows on both sides of a switch matter
    // most: 8 plots still ask for wood, iron and coins, while 9 ask for diamonds and two rarer
    // materials instead. Pens switch in the same way between 4 and 5.
    const struct {
        const char* kind;
        int64_t now;
        const char* price;
    } rows[] = {
        {"plot", 3, "wood 32, iron 32, diamond 16, coin 3000c"},
        {"plot", 8, "wood 112, iron 112, diamond 56, coin 13000c"},
        {"plot", 9, "diamond 41, 钛铁矿 9, 月银晶 6"},
        {"plot", 11, "diamond 101, 钛铁矿 27, 月银晶 16"},
        {"plot", 15, "diamond 293, 钛铁矿 87, 月银晶 52"},
        {"pen", 2, "wood 64, iron 32, diamond 32, coin 6000c"},
        {"pen", 4, "wood 128, iron 64, diamond 64, coin 12000c"},
        {"pen", 5, "diamond 48, 自然金 10, 钻核 6"},
        {"pen", 7, "diamond 120, 自然金 30, 钻核 16"},
        {"pen", 8, "diamond 168, 自然金 43, 钻核 22"},
        {"livestock", 0, "wood 64, iron 32, diamond 32, coin 6000c"},
        {"livestock", 6, "diamond 80, 自然金 19, 钻核 10"},
    };
    for (const auto& r : rows) {
        const std::string kind = r.kind;
        // Any kind other than "plot" and "pen" is priced as livestock, so a misspelt kind in the
        // table would be compared with livestock prices.
        const FarmCost cost = kind == "plot"  ? FarmExpandCost::get_plot_expand_entries(r.now)
                              : kind == "pen" ? FarmExpandCost::get_pen_expand_entries("chicken", r.now)
                                              : FarmExpandCost::get_livestock_expand_entries(r.now);
        EXPECT_EQ(describe(cost), r.price) << r.kind << " " << r.now;
    }
}

// Adds nothing to FarmWorld; it gives the price tests a suite name of their own.
class FarmPrices : public FarmWorld {};

TEST_F(FarmPrices, CheckAndPaymentAcrossBoxAndBackpack) {
    start(10, 10);
    // The list is gathered before the stacks are placed and still sees them later, so it refers to
    // the inventories and does not hold a snapshot of their contents.
    auto list = farm()->farm_inventories(backpack);
    const FarmCost first_plot = FarmExpandCost::get_plot_expand_entries(3);
    put(box, 0, "res://resources/items/wood", 20);
    put(backpack, 0, "res://resources/items/wood", 15, true); // a locked stack counts and pays
    put(backpack, 1, "res://resources/items/iron", 40);
    put(backpack, 2, "res://resources/items/diamond", 16);
    // One coin short, with the materials all at hand, so the error can only be about the coins.
    manager()->coins = 2999;
    EXPECT_EQ(FarmExpandCost::get_pay_error_inventories(list, first_plot), "金币不足（需要 3000，当前 2999）");
    EXPECT_FALSE(FarmExpandCost::pay_inventories(list, first_plot));
    EXPECT_EQ(count(box, "res://resources/items/wood"), 20); // nothing taken
    manager()->coins = 3000;
    ASSERT_TRUE(FarmExpandCost::pay_inventories(list, first_plot));
    // Of the 32 wood, the box gives its 20 first and the backpack the other 12 of its 15, which
    // leaves 3.
    EXPECT_EQ(count(box, "res://resources/items/wood"), 0);
    EXPECT_EQ(count(backpack, "res://resources/items/wood"), 3);
    EXPECT_EQ(manager()->coins, 0);
    // With wood and iron both short only the wood is reported; no inventory at all is "背包无效".
    EXPECT_EQ(FarmExpandCost::get_pay_error_inventories(list, first_plot), "木材不足（需要 32，当前 3）");
    // The missing inventories are reported even though the cost is empty. With inventories
    // present, an empty cost can be paid, as the next line shows.
    EXPECT_EQ(FarmExpandCost::get_pay_error_inventories({}, {}), "背包无效");
    EXPECT_TRUE(FarmExpandCost::can_pay_inventories(list, {}));
}
