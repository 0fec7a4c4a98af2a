// The fishing tables: rarity lookups, catch ranges, the fish roll with bait and quest boosts, catch chances,
// sizes, values and butchery amounts, bait, rods, swordfish scaling, the leaderboard's grams and the
// monster meat drops. The fish, bait and rods are the packaged templates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/resource_loader.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/fishing/fish_catalog.hpp"
#include "src/resources/fishing/fish_leaderboard.hpp"
#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/fishing/fishing_swordfish_service.hpp"
#include "src/resources/items/bait/bait_effects.hpp"
#include "src/resources/items/bait/item_data_bait.hpp"
#include "src/resources/items/fish/item_data_fish.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/ingredients/enemy_ingredient_drops.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/tools/fishing/fishing_rod_catalog.hpp"

namespace {

// A fish with nothing but its rarity set. Its sizes stay at the class defaults, which is what
// makes the rarity's own range apply in the tests below.
std::shared_ptr<ItemDataFish> fish_of(int64_t rarity) {
    auto f = std::make_shared<ItemDataFish>();
    f->rarity = rarity;
    return f;
}

std::shared_ptr<ItemDataBait> bait_of(int64_t rarity) {
    auto b = std::make_shared<ItemDataBait>();
    b->rarity = rarity;
    return b;
}

// A scripted quest service.
struct FakeQuests : FishQuestSource {
    // The one quest that counts as active; objectives are handed out for this id alone, while
    // ready answers for whichever id is asked.
    std::string active;
    bool ready = false;
    std::vector<std::string> objectives;
    bool is_active(const std::string& id) const override { return id == active; }
    bool is_ready(const std::string&) const override { return ready; }
    bool objective_item_paths(const std::string& id, std::vector<std::string>& out) const override {
        if (id != active) return false;
        out = objectives;
        return true;
    }
};

class FishingTables : public ::testing::Test {
protected:
    // Tests change loaded templates, such as the god fish's roll weight, so the cache is emptied
    // before and after each test to keep such a change from reaching the next one. The kinds are
    // registered before a test loads a template.
    void SetUp() override {
        ResourceLoader::clear_cache();
        ItemTemplates::ensure_kinds_registered();
    }
    void TearDown() override { ResourceLoader::clear_cache(); }
    // The fixed seed repeats the same rolls on each run, and a new fixture per test starts the
    // sequence afresh, so the order of the tests does not matter.
    RandomNumberGenerator rng{1234};
};

TEST_F(FishingTables, RarityLookupsOutsideTheTableAnswerTheDefaults) {
    struct Row {
        int64_t tier;
        double value;
        int64_t weight;
        double catch_mult;
        const char* name;
    };
    // Tiers 0 to 4 have a row in the table. Outside it, on either side, the multipliers are
    // neutral and the weight is 1, not 0, so a fish with a damaged rarity can still be rolled.
    const Row rows[] = {{0, 1.0, 50, 1.0, "普通"}, {2, 7.0, 14, 0.72, "珍贵"}, {4, 45.0, 2, 0.45, "传说"},
                        {-1, 1.0, 1, 1.0, "未知"}, {5, 1.0, 1, 1.0, "未知"},   {99, 1.0, 1, 1.0, "未知"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tier);
        EXPECT_DOUBLE_EQ(FishRarity::get_value_multiplier(r.tier), r.value);
        EXPECT_EQ(FishRarity::get_roll_weight(r.tier), r.weight);
        EXPECT_DOUBLE_EQ(FishRarity::get_catch_chance_multiplier(r.tier), r.catch_mult);
        EXPECT_EQ(FishRarity::display_name(r.tier), r.name); // no translator: the source text
    }
    EXPECT_EQ(FishRarity::get_display_color(7), (Color{1, 1, 1, 1}));
    EXPECT_GT(FishRarity::LEGENDARY, FishRarity::EPIC);
}

TEST_F(FishingTables, CatchRangesFallBackToTheRarityOrDoubleTheConfiguredMaximum) {
    // With no sizes configured, both ranges come from the rarity, and their maxima are used as
    // they stand, without doubling.
    auto legendary = fish_of(FishRarity::LEGENDARY);
    EXPECT_TRUE(legendary->uses_default_size_range());
    EXPECT_DOUBLE_EQ(legendary->get_catch_weight_min_kg(), 2.0);
    EXPECT_DOUBLE_EQ(legendary->get_catch_weight_max_kg(), 200.0);
    EXPECT_DOUBLE_EQ(legendary->get_catch_length_min_cm(), 80.0);
    EXPECT_DOUBLE_EQ(legendary->get_catch_length_max_cm(), 550.0);

    auto custom = fish_of(FishRarity::COMMON);
    // Weight and length are judged apart: the configured 4 kg doubles to 8, while the untouched
    // lengths still take the rarity's range. The ratio of a 4 kg fish is then (4 - 1) / (8 - 1) =
    // 3/7.
    custom->weight_min_kg = 1.0, custom->weight_max_kg = 4.0; // lengths left at the defaults
    EXPECT_DOUBLE_EQ(custom->get_catch_weight_max_kg(), 8.0);
    EXPECT_DOUBLE_EQ(custom->get_catch_length_max_cm(), 65.0); // the rarity's length range
    EXPECT_NEAR(FishEconomy::get_weight_ratio(custom.get(), 4.0), 3.0 / 7.0, 1e-12);

    auto degenerate = fish_of(FishRarity::COMMON);
    // A range without width cannot place a weight, so the ratio is the middle, 0.5, instead of a
    // division by zero or a negative span.
    degenerate->weight_min_kg = 5.0, degenerate->weight_max_kg = 2.0; // doubled max 4 is not above 5
    EXPECT_DOUBLE_EQ(FishEconomy::get_weight_ratio(degenerate.get(), 4.5), 0.5);

    // The rarity has no range to offer here, so the class defaults show through: 0.1 kg as the
    // minimum and 1.0 kg doubled as the maximum.
    auto damaged = fish_of(9); // no rarity row: configured minimum and twice the configured maximum
    EXPECT_DOUBLE_EQ(damaged->get_catch_weight_min_kg(), 0.1);
    EXPECT_DOUBLE_EQ(damaged->get_catch_weight_max_kg(), 2.0);
}

TEST_F(FishingTables, AMiddleSizedFishAndAnItemThatIsNoFish) {
    auto fish = fish_of(FishRarity::COMMON); // 0.08-3.0 kg, 8-65 cm, base value 5
    // The midpoints, 1.54 kg and 36.5 cm, put both ratios at one half, so the score is 0.5 and the
    // catch is worth exactly the base value.
    const double w = (0.08 + 3.0) / 2, l = (8.0 + 65.0) / 2;
    EXPECT_DOUBLE_EQ(FishEconomy::compute_size_score(fish.get(), w, l), 0.5);
    EXPECT_EQ(FishEconomy::raw_size_grade(0.5), std::string("中型"));
    EXPECT_EQ(FishEconomy::compute_catch_value(fish.get(), w, l), 5);
    EXPECT_EQ(ButcheryEconomy::compute_meat_amount(fish.get(), w, l), 4);
    EXPECT_DOUBLE_EQ(ButcheryEconomy::compute_butchery_duration_sec(fish.get(), w, l), 3.75);
    EXPECT_EQ(ButcheryEconomy::format_meat_preview(fish.get(), w, l), "预计获得鱼肉 x4");

    // A plain ItemData passes through the same functions: it keeps its own value, scores 0 for
    // size, counts as middling in weight and yields no meat. Its butchery time is that of a
    // middle-sized fish.
    ItemData ore;
    ore.value = 12;
    EXPECT_EQ(FishEconomy::compute_catch_value(&ore, 1, 1), 12);
    EXPECT_DOUBLE_EQ(FishEconomy::compute_size_score(&ore, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(FishEconomy::get_weight_ratio(&ore, 1), 0.5);
    EXPECT_DOUBLE_EQ(FishEconomy::get_hook_sprite_weight_mult(&ore, 1), 1.05);
    EXPECT_DOUBLE_EQ(ButcheryEconomy::compute_butchery_duration_sec(&ore, 1, 1), 3.75);
    EXPECT_EQ(ButcheryEconomy::compute_meat_amount(&ore, 1, 1), 0);
    EXPECT_TRUE(FishCatalog::roll_catch_stats(rng, &ore).empty);
    EXPECT_EQ(FishEconomy::compute_catch_value(nullptr, 1, 1), 0);
}

TEST_F(FishingTables, CatchChancesByTierAndRodFloorAndCap) {
    // The base chance of 0.5 times the tier's multiplier: tier 2 gives 0.5 x 0.72 = 0.36, tier 4
    // gives 0.5 x 0.45 = 0.225.
    const double plain[] = {0.5, 0.44, 0.36, 0.29, 0.225};
    // The same chances times 4, capped at 0.95: tier 3 would reach 1.16 and is cut, while tier 4
    // stays under the cap at 0.9.
    const double legendary_rod[] = {0.95, 0.95, 0.95, 0.95, 0.9};
    for (int64_t t = 0; t < 5; ++t) {
        SCOPED_TRACE(t);
        auto f = fish_of(t);
        EXPECT_NEAR(FishCatalog::get_catch_chance(f.get(), 0.5, 1.0, nullptr), plain[t], 1e-12);
        EXPECT_NEAR(FishCatalog::get_catch_chance(f.get(), 0.5, 4.0, nullptr), legendary_rod[t], 1e-12);
        // The floor of 60 % of base x multiplier acts only below a rod multiplier of 0.6.
        EXPECT_NEAR(FishCatalog::get_catch_chance(f.get(), 0.5, 0.1, nullptr), plain[t] * 0.6, 1e-12);
    }
    // No fish means nothing to lose, and the answer is 1.0, above the 0.95 at which a real fish is
    // capped.
    EXPECT_DOUBLE_EQ(FishCatalog::get_catch_chance(nullptr, 0.5, 3.0, nullptr), 1.0);
}

TEST_F(FishingTables, RollWeightsUnderEachBaitTier) {
    // One row per bait, the first for none, and one column per fish tier. With rare bait, row 3,
    // the weights 14, 6 and 2 are multiplied by 1.55, 3.0 and 4.5: 21.7 rounds to 22, then 18 and
    // 9. Better bait also thins out the common fish, from 50 down to 6.
    const int64_t expected[6][5] = {{50, 28, 14, 6, 2},  {50, 32, 19, 9, 4},   {38, 34, 24, 13, 6},
                                    {23, 22, 22, 18, 9}, {13, 14, 17, 23, 14}, {6, 8, 12, 25, 24}};
    for (int bait = -1; bait < 5; ++bait) {
        // Row 0 is the case without bait, so the row index is the bait's rarity plus one.
        auto b = bait >= 0 ? bait_of(bait) : nullptr;
        for (int64_t t = 0; t < 5; ++t)
            EXPECT_EQ(FishCatalog::get_roll_weight(fish_of(t).get(), b.get(), nullptr), expected[bait + 1][t])
                << "bait " << bait << " fish " << t;
    }
    // A bait of another kind counts as none; a multiplier of 1 or less is ignored, one above it acts.
    ItemData not_bait;
    EXPECT_EQ(FishCatalog::get_roll_weight(fish_of(4).get(), &not_bait, nullptr), 2);
    auto half = fish_of(0);
    // Had 0.5 acted, the weight would be 25; it stays at the tier's 50. With 1.5 it rises to 75.
    half->roll_weight_mult = 0.5;
    EXPECT_EQ(FishCatalog::get_roll_weight(half.get(), nullptr, nullptr), 50);
    half->roll_weight_mult = 1.5;
    EXPECT_EQ(FishCatalog::get_roll_weight(half.get(), nullptr, nullptr), 75);
}

TEST_F(FishingTables, TheLegendaryRodQuestBoostsTheGodFishUntilThePlayerHoldsWhatItAsks) {
    auto god = ItemTemplates::load_as<ItemDataFish>(FishCatalog::fish_path(FishCatalog::GOD_FISH), "test");
    ASSERT_NE(god, nullptr);
    god->roll_weight_mult = 3.0; // a quest boost takes the place of the fish's own multiplier
    FakeQuests quests;
    quests.active = "fishing_guy_legendary_rod";
    // The boost needs the fish's own template path among the objectives; the diamond before it
    // shows that the list may also hold things that are no fish.
    quests.objectives = {"res://resources/items/diamond", god->get_template_path()};
    // The tier's weight 2 times the quest's 380, which makes 760. The fish's own 3.0 is left out;
    // multiplied in as well, it would give 2280.
    EXPECT_EQ(FishCatalog::get_roll_weight(god.get(), nullptr, &quests), 2 * 380);
    EXPECT_NEAR(FishCatalog::get_catch_chance(god.get(), 0.5, 1.0, &quests), 0.48, 1e-12);
    quests.ready = true; // asked anew: the boost stops at once
    // Without the boost the fish's own multiplier is back: 2 x 3 = 6. The catch chance falls to
    // the plain 0.225 of its tier.
    EXPECT_EQ(FishCatalog::get_roll_weight(god.get(), nullptr, &quests), 6);
    EXPECT_NEAR(FishCatalog::get_catch_chance(god.get(), 0.5, 1.0, &quests), 0.225, 1e-12);
    god->roll_weight_mult = 1.0;

    auto bass = ItemTemplates::load_item(FishCatalog::fish_path("鲈鱼"), "test");
    quests.active = "fishing_guy_bass_5";
    quests.ready = false;
    quests.objectives = {bass->get_template_path()};
    // Each quest has its own factor. The bass rolls at its tier's 28 times 160 = 4480, and its
    // catch chance rises from the tier's 0.44 to 0.72.
    EXPECT_EQ(FishCatalog::get_roll_weight(bass.get(), nullptr, &quests), 28 * 160);
    EXPECT_NEAR(FishCatalog::get_catch_chance(bass.get(), 0.5, 1.0, &quests), 0.72, 1e-12);
}

TEST_F(FishingTables, PoolsHoldTheirFishInOrderAndARollWalksThem) {
    const auto water = FishCatalog::get_all_fish();
    const auto lava = FishCatalog::get_lava_fish();
    // The sizes and the end pieces depend on the packaged fish: a fish added to a pool, or moved
    // to its front or back, has to be followed here.
    ASSERT_EQ(water.size(), 39u);
    ASSERT_EQ(lava.size(), 6u);
    for (const auto& f : water) EXPECT_TRUE(ItemDataFish::is_fish_item(f.get())) << f->name;
    EXPECT_EQ(water.front()->name, "白条");
    EXPECT_EQ(lava.back()->name, "炎狱巨鲶");
    for (int i = 0; i < 50; ++i) {
        // The flag true chooses the lava pool. The search below compares pointers, so a roll has
        // to return the very object the pool holds, not an equal copy.
        auto f = FishCatalog::roll_random_fish(rng, nullptr, true, nullptr);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(std::find(lava.begin(), lava.end(), f), lava.end());
    }
    EXPECT_EQ(FishCatalog::roll_from_pool(rng, {}, nullptr, nullptr), nullptr);
}

TEST_F(FishingTables, CatchStatsAreSnappedAndBaitPushesThemUpTheRange) {
    auto exact = fish_of(FishRarity::COMMON);
    // The maximum is halved because the catch range doubles it again. Minimum and maximum then
    // meet, and the roll can give one value, which leaves just the snapping to be seen: 1.2346 kg
    // becomes 1.23 and 40.27 cm becomes 40.3.
    exact->weight_min_kg = 1.2346, exact->weight_max_kg = 1.2346 / 2; // a range of one point
    exact->length_min_cm = 40.27, exact->length_max_cm = 40.27 / 2;
    const FishCatchStats s = FishCatalog::roll_catch_stats(rng, exact.get());
    EXPECT_DOUBLE_EQ(s.weight_kg, 1.23);
    EXPECT_DOUBLE_EQ(s.length_cm, 40.3);
    EXPECT_EQ(FishCatalog::format_catch_stats(s.weight_kg, s.length_cm), "体重 1.23 kg · 体长 40.3 cm");

    struct Case {
        int64_t bait;
        double floor;
    };
    for (const Case c : {Case{FishRarity::LEGENDARY, 0.72}, Case{FishRarity::COMMON, 0.1}}) {
        auto bait = bait_of(c.bait);
        double lowest = 1.0;
        // The bait lifts the lower end of the roll. The lowest of 400 rolls has to lie on or above
        // that floor, and close enough to it, within 0.02, to show that the floor is no higher
        // than stated.
        for (int i = 0; i < 400; ++i) lowest = std::min(lowest, BaitEffects::roll_biased_unit(rng, c.bait));
        EXPECT_GE(lowest, c.floor);
        EXPECT_LT(lowest, c.floor + 0.02);
        auto f = fish_of(FishRarity::RARE);
        // The floor carries over to the finished weight. The slack of 0.001 is there because
        // weights snap to 0.01 kg and may land a little below the exact ratio.
        for (int i = 0; i < 50; ++i)
            EXPECT_GE(FishEconomy::get_weight_ratio(f.get(),
                                                    FishCatalog::roll_catch_stats(rng, f.get(), bait.get()).weight_kg),
                      c.floor - 0.001);
    }
}

TEST_F(FishingTables, BaitLinesAndTheBestBaitOfAnInventory) {
    EXPECT_EQ(BaitEffects::format_rarity_bonus_line(FishRarity::RARE), "珍贵鱼概率 ×1.55 · 史诗 ×3.0 · 传说 ×4.5");
    EXPECT_EQ(BaitEffects::format_stat_bonus_line(FishRarity::RARE), "体重/体长偏向 +38%");
    // A bait without a guaranteed catch gives an empty line, so the caller has no text to show;
    // the legendary one is the bait that names it.
    EXPECT_EQ(BaitEffects::format_catch_bonus_line(FishRarity::RARE), "");
    EXPECT_EQ(BaitEffects::format_catch_bonus_line(FishRarity::LEGENDARY), "收线必中");
    EXPECT_FALSE(BaitEffects::guarantees_catch(FishRarity::EPIC));
    EXPECT_DOUBLE_EQ(BaitEffects::get_stat_roll_bias(9), 0.0);

    InventoryData bag;
    bag.resize_slot_count(16);
    auto rare = bait_of(FishRarity::RARE), legendary = bait_of(FishRarity::LEGENDARY);
    // Rarity goes before position and stack size: the rare bait in slot 7 loses to the legendary
    // one in slot 12. Between two equal baits the lower slot wins, so the single one in slot 3
    // goes before the four in slot 12.
    bag.slot_datas[7] = std::make_shared<SlotData>(rare, 5);
    bag.slot_datas[3] = std::make_shared<SlotData>(legendary, 1);
    bag.slot_datas[3]->is_locked = true; // a lock does not matter
    bag.slot_datas[12] = std::make_shared<SlotData>(legendary, 4);
    int signals = 0;
    bag.inventory_updated.connect([&](InventoryData*) { ++signals; });
    EXPECT_EQ(BaitInventoryUtil::find_best_bait_slot_index(&bag), 3);
    // The bait is returned although its stack is used up, so the caller can still read its rarity.
    // One consumption sends one update.
    EXPECT_EQ(BaitInventoryUtil::try_consume_best_bait(&bag), legendary);
    EXPECT_EQ(bag.slot_datas[3], nullptr); // the last one of its stack: the slot empties
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(BaitInventoryUtil::find_best_bait_slot_index(&bag), 12);
    EXPECT_EQ(BaitInventoryUtil::find_best_bait_slot_index(nullptr), -1);
    InventoryData empty;
    EXPECT_EQ(BaitInventoryUtil::try_consume_best_bait(&empty), nullptr);
}

TEST_F(FishingTables, RodBonusesByRarityAndStarsAndWhatCountsAsARod) {
    auto legendary = ItemTemplates::load_as<ItemDataFishingRod>(FishingRodCatalog::ROD_传说鱼竿, "test");
    ASSERT_NE(legendary, nullptr);
    EXPECT_DOUBLE_EQ(ItemDataFishingRod::get_fishing_speed_mult(legendary.get()), 1.5);
    // Rarity doubles the chance and three stars double it again; the product 4.0 is the rod
    // multiplier used in the catch chance test above.
    EXPECT_DOUBLE_EQ(ItemDataFishingRod::get_fishing_catch_chance_mult(legendary.get()) *
                         ItemDataFishingRod::get_star_catch_chance_mult(3),
                     4.0);
    EXPECT_DOUBLE_EQ(ItemDataFishingRod::get_star_bite_time_mult(3), 0.5);
    // Stars are clamped at both ends: five count as three, and a negative number counts as none.
    EXPECT_DOUBLE_EQ(ItemDataFishingRod::get_star_bite_time_mult(5), 0.5);
    EXPECT_DOUBLE_EQ(ItemDataFishingRod::get_star_catch_chance_mult(-2), 1.0);

    ItemDataTool wrapper; // an affixed copy remembers its template
    wrapper.template_item_path = FishingRodCatalog::ROD_史诗鱼竿;
    EXPECT_TRUE(ItemDataFishingRod::is_fishing_rod(&wrapper));
    // The rarity is found through the remembered path, since the wrapper is a plain tool and not a
    // rod object.
    EXPECT_EQ(ItemDataFishingRod::get_rod_rarity(&wrapper), FishRarity::EPIC);
    ItemDataTool odd; // in the rods' folder, but no rod template there
    // Being a rod is decided by the folder, the rarity by a known template, so this tool is a rod
    // of the lowest rarity. Without a path, as with the next one, it is no rod at all.
    odd.template_item_path = "res://resources/tools/fishing/木棍";
    EXPECT_TRUE(ItemDataFishingRod::is_fishing_rod(&odd));
    EXPECT_EQ(ItemDataFishingRod::get_rod_rarity(&odd), FishRarity::COMMON);
    ItemDataTool bare;
    EXPECT_FALSE(ItemDataFishingRod::is_fishing_rod(&bare));
    EXPECT_EQ(ItemDataFishingRod::get_rod_rarity(&bare), FishRarity::COMMON);

    EXPECT_EQ(ItemDataFishingRod::format_speed_bonus_line(0), "钓鱼速度：标准");
    EXPECT_EQ(ItemDataFishingRod::format_catch_bonus_line(0), "起鱼概率：标准");
    EXPECT_EQ(ItemDataFishingRod::format_speed_bonus_line(1), "钓鱼速度：+13%");
    EXPECT_EQ(ItemDataFishingRod::format_catch_bonus_line(4), "起鱼概率：+100%");
    EXPECT_EQ(ItemDataFishingRod::format_star_catch_bonus_line(0), "");
    // Two of three stars give two thirds of the full effect, rounded: +100 % becomes +67 %, and
    // the bite time's -50 % becomes -33 %.
    EXPECT_EQ(ItemDataFishingRod::format_star_catch_bonus_line(2), "升星起鱼概率：+67%");
    EXPECT_EQ(ItemDataFishingRod::format_star_bite_time_line(2), "升星咬钩时间：- 33%");
    EXPECT_EQ(FishingRodCatalog::get_all_rods().size(), 5u);
}

TEST_F(FishingTables, SwordfishFactorsAtTellingTiers) {
    struct Row {
        int64_t tier;
        double health, damage, speed, loot, cooldown, cap;
        int64_t abs_cap;
    };
    // Each tier above 1 adds 0.15 health, 0.05 speed and 0.08 loot: tier 10 has 1 + 9 x 0.15 =
    // 2.35 health. Past tier 31 damage also gains 0.005 times the square of the excess: tier 41
    // has 7.0 + 0.005 x 100 = 7.5. Cooldown loses 0.01 a tier down to 0.55, reached before tier
    // 50. The speed caps stop at 4.5 and 150, and tiers above 200 count as 200.
    const Row rows[] = {{1, 1.0, 1.0, 1.0, 1.0, 1.0, 2.5, 70},
                        {10, 2.35, 2.35, 1.45, 1.72, 0.91, 2.68, 77},
                        {31, 5.5, 5.5, 2.5, 3.4, 0.7, 3.1, 94},
                        {41, 7.0, 7.5, 3.0, 4.2, 0.6, 3.3, 102},
                        {50, 8.35, 10.155, 3.45, 4.92, 0.55, 3.48, 109},
                        {101, 16.0, 40.5, 6.0, 9.0, 0.55, 4.5, 150},
                        {200, 30.85, 173.655, 10.95, 16.92, 0.55, 4.5, 150},
                        {9999, 30.85, 173.655, 10.95, 16.92, 0.55, 4.5, 150}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tier);
        const auto f = FishingSwordfishService::factors_for_tier(r.tier);
        EXPECT_NEAR(f.health, r.health, 1e-9);
        EXPECT_NEAR(f.damage, r.damage, 1e-9);
        EXPECT_NEAR(f.speed, r.speed, 1e-9);
        EXPECT_NEAR(f.loot, r.loot, 1e-9);
        EXPECT_NEAR(f.cooldown, r.cooldown, 1e-9);
        EXPECT_NEAR(f.speed_mult_cap, r.cap, 1e-9);
        EXPECT_EQ(f.absolute_speed_cap, r.abs_cap);
    }
    EXPECT_EQ(FishingSwordfishService::tier_for(1, 1, 1), 1);
    EXPECT_EQ(FishingSwordfishService::tier_for(3, 7, 250), 200);
    // Extreme input must not wrap round: a huge first argument ends at the top tier, and the
    // negative and zero ones beside it do not pull it down. With no positive argument the tier is
    // 1.
    EXPECT_EQ(FishingSwordfishService::tier_for(INT64_MAX, -5, 0), 200);
    EXPECT_EQ(FishingSwordfishService::tier_for(-3, 0, -9), 1);
    // No advert service: the plain chance.
    EXPECT_DOUBLE_EQ(FishingSwordfishService::get_encounter_chance(), 0.15 / 1.5);
}

TEST_F(FishingTables, CatchWeightsBecomeWholeGramsAndADesktopSubmitsNothing) {
    EXPECT_EQ(FishLeaderboard::weight_kg_to_score(1.23), 1230);
    // 0.4 g would round to 0, but a fish with a weight scores at least one gram; a weight of zero
    // stays 0, and a score of 0 is not submitted.
    EXPECT_EQ(FishLeaderboard::weight_kg_to_score(0.0004), 1);
    EXPECT_EQ(FishLeaderboard::weight_kg_to_score(0.0), 0);
    auto store = std::make_shared<FakeStoreServices>();
    store->set_plugin_present(true);
    StoreServices::set(store);
    // The plugin is present, so the empty call list comes from the platform name alone.
    OS::set_name_override("Linux");
    FishLeaderboard::submit_score_grams(1230);
    EXPECT_TRUE(store->calls().empty());
    OS::set_name_override("Android");
    FishLeaderboard::submit_score_grams(0);
    EXPECT_TRUE(store->calls().empty());
    FishLeaderboard::submit_score_grams(1230); // no scene tree: handed over at once
    EXPECT_EQ(store->calls().size(), 1u);
    // The name override and the store are global and would otherwise reach the tests that run
    // afterwards.
    OS::set_name_override("");
    StoreServices::set(nullptr);
}

TEST_F(FishingTables, MonsterMeatByKindAndChance) {
    struct Row {
        bool elite, boss;
        double chance;
    };
    // A boss that is also elite drops at the boss's 0.1; the two chances are neither added nor
    // replaced by the elite's 0.05.
    for (const Row r : {Row{false, false, 0.03}, Row{true, false, 0.05}, Row{false, true, 0.1}, Row{true, true, 0.1}})
        EXPECT_DOUBLE_EQ(EnemyIngredientDrops::drop_chance(r.elite, r.boss), r.chance);
    EXPECT_EQ(EnemyIngredientDrops::scene_name_of("res://scenes/entities/enemies/enemy_shooter/enemy_shooter"),
              "enemy_shooter");
    for (int i = 0; i < 20; ++i) {
        EXPECT_STREQ(EnemyIngredientDrops::pick_item_path(rng, "enemy_shooter"), EnemyIngredientDrops::FISH);
        EXPECT_STREQ(EnemyIngredientDrops::pick_item_path(rng, "enemy_unheard_of"), EnemyIngredientDrops::UNKNOWN_MEAT);
        EXPECT_STREQ(EnemyIngredientDrops::pick_item_path(rng, ""), EnemyIngredientDrops::UNKNOWN_MEAT);
        // Held as a std::string so that == below compares the text and not two addresses. The
        // giant's drop varies between two items, hence the repeated draws.
        const std::string giant = EnemyIngredientDrops::pick_item_path(rng, "enemy_giant");
        EXPECT_TRUE(giant == EnemyIngredientDrops::BEEF || giant == EnemyIngredientDrops::UNKNOWN_MEAT);
    }
    // A drop is handed on as a path, so each name has to lead to a packaged template.
    EXPECT_TRUE(ItemTemplates::template_exists(EnemyIngredientDrops::UNKNOWN_MEAT));
    EXPECT_TRUE(ItemTemplates::template_exists(EnemyIngredientDrops::FISH));
}

TEST_F(FishingTables, ADamagedSavedFishHasNoFishStats) {
    auto fish = fish_of(0);
    // Each pair has one bad half and one good one: both sizes must be finite and above zero, or
    // the slot counts as having none. Its catch value is then 0, not the fish's base value.
    const double bad[][2] = {{std::nan(""), 10.0}, {1.0, -3.0}, {0.0, 10.0}, {INFINITY, 10.0}};
    for (const auto& b : bad) {
        SlotData slot(fish, 1);
        slot.fish_weight_kg = b[0];
        slot.fish_length_cm = b[1];
        EXPECT_FALSE(slot.has_fish_stats()) << b[0] << " " << b[1];
        EXPECT_EQ(FishCatalog::get_catch_value(&slot), 0);
    }
}

} // namespace
