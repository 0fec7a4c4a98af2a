// The special drops by depth: chances, quality fraction, material tiers, affix caps and weights, potion
// tiers and windows, the folder scan and the legendary weapon's seeded draws.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "engine/core/rng.hpp"
#include "src/resources/dungeon/dungeon_loot_tables.hpp"
#include "src/resources/forge/forge_catalog.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_templates.hpp"

namespace {

using DLT = DungeonLootTables;
using Cat = DLT::SpecialDropCategory;

// Checks the depth rules and the random drops of DungeonLootTables in two groups. The plain tests
// call functions whose results depend on their arguments alone and compare them with fixed
// figures, or read the packaged recipes and template folders. The tests on this fixture roll real
// drops, so they need registered item kinds and a seeded global generator, set before each test
// and cleared after it. The pure rules feed the rolls: a depth gives a chance, a tier window and
// an affix cap, and the rolled items are then judged with the same helpers, such as the tier read
// from a name.
struct DungeonLootRolls : ::testing::Test {
    RandomNumberGenerator rng{46};
    // The generator becomes the global one here, so rolls that take no generator argument draw
    // from seed 46 and repeat from run to run.
    void SetUp() override {
        ItemTemplates::ensure_kinds_registered();
        RandomNumberGenerator::set_global(&rng);
    }
    // The generator is a member and dies with the fixture, so the global pointer must be cleared
    // before it dangles.
    void TearDown() override { RandomNumberGenerator::set_global(nullptr); }
};

// Each row is one depth and holds the ordinary and the boss figure side by side. Rows sit on both
// sides of the steps and caps, so a shifted threshold fails at a named depth.
TEST(DungeonLootRules, ChancesQualityTiersAndCapsByDepth) {
    struct Case {
        int64_t depth;
        double elite, boss, q, q_boss;
        ForgeRecipe::MaterialTier tier, tier_boss;
        int cap, cap_boss, top_consumable;
    };
    // The elite chance starts at 0.08 and gains 0.018 a floor: floor 14 gives 0.08 + 13 * 0.018 =
    // 0.314, and floor 15 would give 0.332 but is held at 0.32. The boss chance gains 0.028 a
    // floor up to 0.68. Quality gains 0.045 a floor up to 0.85, and a boss leads it by 0.02 on
    // floor 1 and by 0.08 on floor 13. Depths below 1 count as floor 1, and INT64_MAX catches
    // arithmetic that overflows before it is capped.
    const Case cases[] = {
        {-5, 0.08, 0.32, 0.03, 0.05, ForgeRecipe::IRON, ForgeRecipe::IRON, 1, 2, 0},
        {0, 0.08, 0.32, 0.03, 0.05, ForgeRecipe::IRON, ForgeRecipe::IRON, 1, 2, 0},
        {1, 0.08, 0.32, 0.03, 0.05, ForgeRecipe::IRON, ForgeRecipe::IRON, 1, 2, 0},
        {2, 0.098, 0.348, 0.075, 0.101, ForgeRecipe::IRON, ForgeRecipe::IRON, 1, 2, 0},
        {5, 0.152, 0.432, 0.21, 0.254, ForgeRecipe::IRON, ForgeRecipe::SILVER, 2, 3, 1},
        {7, 0.188, 0.488, 0.3, 0.356, ForgeRecipe::SILVER, ForgeRecipe::SILVER, 2, 3, 2},
        {10, 0.242, 0.572, 0.435, 0.509, ForgeRecipe::SILVER, ForgeRecipe::GOLD, 3, 4, 3},
        {13, 0.296, 0.656, 0.57, 0.65, ForgeRecipe::SILVER, ForgeRecipe::GOLD, 4, 4, 4},
        {14, 0.314, 0.68, 0.615, 0.695, ForgeRecipe::SILVER, ForgeRecipe::GOLD, 4, 4, 4},
        {15, 0.32, 0.68, 0.66, 0.74, ForgeRecipe::GOLD, ForgeRecipe::GOLD, 4, 4, 4},
        {18, 0.32, 0.68, 0.795, 0.85, ForgeRecipe::GOLD, ForgeRecipe::GOLD, 4, 4, 5},
        {19, 0.32, 0.68, 0.84, 0.85, ForgeRecipe::GOLD, ForgeRecipe::GOLD, 4, 4, 5},
        {20, 0.32, 0.68, 0.85, 0.85, ForgeRecipe::GOLD, ForgeRecipe::GOLD, 4, 4, 5},
        {INT64_MAX, 0.32, 0.68, 0.85, 0.85, ForgeRecipe::GOLD, ForgeRecipe::GOLD, 4, 4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        EXPECT_NEAR(DLT::get_elite_special_drop_chance(c.depth), c.elite, 1e-9);
        EXPECT_NEAR(DLT::get_boss_special_drop_chance(c.depth), c.boss, 1e-9);
        EXPECT_NEAR(DLT::affix_quality_fraction(c.depth, false), c.q, 1e-9);
        EXPECT_NEAR(DLT::affix_quality_fraction(c.depth, true), c.q_boss, 1e-9);
        EXPECT_EQ(DLT::max_material_tier_for_depth(c.depth, false), c.tier);
        EXPECT_EQ(DLT::max_material_tier_for_depth(c.depth, true), c.tier_boss);
        EXPECT_EQ(DLT::loot_max_affix_tier(c.depth, false), c.cap);
        EXPECT_EQ(DLT::loot_max_affix_tier(c.depth, true), c.cap_boss);
        EXPECT_EQ(DLT::max_tier_index_for_depth(c.depth), c.top_consumable);
    }
}

TEST(DungeonLootRules, PotionTierWeightsAndWindows) {
    // ASSERT_EQ needs a function that returns void and leaves just this lambda when it fails. It
    // keeps the loop from indexing past a shorter result, while the calls below still run.
    auto expect_weights = [](int64_t depth, bool boss, std::vector<double> want) {
        SCOPED_TRACE("depth " + std::to_string(depth) + (boss ? " boss" : ""));
        const std::vector<double> got = DLT::potion_tier_weights(depth, boss);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << "tier " << i;
    };
    // The weights are relative and fall with the square of tier over top tier. On floor 10 the top
    // tier 3 weighs 0.72, a drop of 0.28, so tier 1 weighs 1 - 0.28 / 9 = 0.9689 and tier 2 weighs
    // 1 - 0.28 * 4 / 9 = 0.8756.
    expect_weights(0, false, {1.0});
    expect_weights(3, true, {1.0}); // a boss on floor 3 gains no tier
    expect_weights(4, false, {1.0, 0.2733});
    expect_weights(10, false, {1.0, 0.9689, 0.8756, 0.72});
    expect_weights(10, true, {1.0, 0.9886, 0.9545, 0.8976, 0.818});
    EXPECT_EQ(DLT::potion_top_tier(4, true), 2);
    // Weights do not sum to one, so a share needs the total: on floor 4, tier 1 comes up in about
    // 21 of 100 draws.
    EXPECT_NEAR(0.2733 / 1.2733, 0.2147, 1e-4);

    struct Window {
        int64_t depth;
        bool prefer;
        int bottom, top;
    };
    // Both ends are inclusive. The preference raises the top by one tier from floor 4 on: floor 4
    // goes from 0..1 to 0..2, with the bottom still at 0. By floor 9 the bottom has followed to 2.
    // On floor 16 the top is already 5, the highest tier, so the preference changes nothing.
    const Window windows[] = {{-3, true, 0, 0},  {1, true, 0, 0},   {3, true, 0, 0},  {4, false, 0, 1},
                              {4, true, 0, 2},   {6, true, 0, 2},   {7, false, 1, 2}, {9, true, 2, 3},
                              {10, false, 2, 3}, {16, false, 4, 5}, {16, true, 4, 5}, {500, true, 4, 5}};
    for (const Window& w : windows) {
        SCOPED_TRACE("depth " + std::to_string(w.depth));
        EXPECT_EQ(DLT::tier_window(w.depth, w.prefer), std::make_pair(w.bottom, w.top));
    }

    // The tier word counts at the start of the name alone: the last entry has it at the end and
    // gives 0. Names without a tier word, and the empty name, fall back to tier 0 too.
    const std::pair<const char*, int> names[] = {
        {"普通生命药水", 0}, {"高级疾风药水", 1}, {"极品生命药水", 2}, {"神圣力量药水", 3},
        {"耀眼铁壁药水", 4}, {"神秘疾风药水", 5}, {"重铸之石", 0},     {"", 0},
        {"药水高级", 0}};
    for (const auto& [name, tier] : names) EXPECT_EQ(DLT::tier_index_from_name(name), tier) << name;
}

// Legendary affixes stay rare by weight and not by a separate roll, so their share depends on how
// many ordinary candidates a recipe offers beside them.
TEST(DungeonLootRules, AffixWeightsGiveTheLegendaryShare) {
    // The sword recipe at the full cap: ordinary affixes weigh 50, legendary 2 (a boss 4).
    ItemTemplates::ensure_kinds_registered();
    bool seen_figure = false;
    // At floor 13 the affix cap is 4 for ordinary enemies and bosses alike, so the two passes over
    // a recipe differ in the legendary weight and not in the cap.
    for (const ForgeRecipeRef& recipe : DLT::eligible_recipes(Cat::WEAPON, 13, false)) {
        for (bool boss : {false, true}) {
            const auto candidates = DLT::affix_candidates(*recipe, 13, boss);
            // Two of these are sums of weights (total, legendary) and two are counts of candidates
            // (ordinary, legendary_count).
            int64_t total = 0, legendary = 0, ordinary = 0, legendary_count = 0;
            for (const auto& c : candidates) {
                total += c.weight;
                if (c.legendary) {
                    legendary += c.weight;
                    ++legendary_count;
                    EXPECT_EQ(c.weight, boss ? 4 : 2) << c.id;
                } else {
                    ++ordinary;
                    EXPECT_EQ(c.weight, 50) << c.id;
                }
            }
            EXPECT_EQ(total, ordinary * 50 + legendary_count * (boss ? 4 : 2));
            // With 8 ordinary and 6 legendary candidates the total is 8 * 50 + 6 * 2 = 412, a
            // legendary share of 12 / 412 or about 2.9 percent. A boss doubles the legendary
            // weight: 24 / 424, about 5.7 percent.
            if (ordinary == 8 && legendary_count == 6) {
                seen_figure = true;
                EXPECT_EQ(legendary, boss ? 24 : 12);
                EXPECT_EQ(total, boss ? 424 : 412);
            }
        }
    }
    // Without this flag the figures above could go unchecked once the recipes change and none has
    // that mix.
    EXPECT_TRUE(seen_figure) << "no weapon recipe with 8 ordinary and 6 legendary candidates at the full cap";
    // The walk takes the first candidate whose running sum exceeds r.
    const std::vector<DLT::AffixCandidate> walk = {{"a", 50, false}, {"b", 2, true}, {"c", 50, false}};
    // The running sums are 50, 52 and 102, so 0 to 49 give a, 50 and 51 give b, and 52 to 101 give
    // c. A value equal to the total, or an empty list, gives the empty id.
    EXPECT_EQ(DLT::pick_affix(walk, 0), "a");
    EXPECT_EQ(DLT::pick_affix(walk, 49), "a");
    EXPECT_EQ(DLT::pick_affix(walk, 50), "b");
    EXPECT_EQ(DLT::pick_affix(walk, 52), "c");
    EXPECT_EQ(DLT::pick_affix(walk, 102), "");
    EXPECT_EQ(DLT::pick_affix({}, 0), "");
}

TEST(DungeonLootRules, RecipesByCategoryAndTier) {
    ItemTemplates::ensure_kinds_registered();
    EXPECT_TRUE(DLT::eligible_recipes(Cat::POTION, 20, true).empty());
    // One floor for each material tier of an ordinary drop: iron at 1, silver at 7, gold at 15.
    // The comparison below relies on the enum values rising in that order.
    for (int64_t depth : {1, 7, 15}) {
        for (const ForgeRecipeRef& r : DLT::eligible_recipes(Cat::EQUIP, depth, false)) {
            EXPECT_FALSE(r->is_weapon);
            EXPECT_LE(r->tier, DLT::max_material_tier_for_depth(depth, false));
        }
    }
    // Floor 14 is the last one before gold. Finding silver shows that the list is filled, so the
    // missing gold means something.
    std::set<ForgeRecipe::MaterialTier> at14;
    for (const ForgeRecipeRef& r : DLT::eligible_recipes(Cat::EQUIP, 14, false)) at14.insert(r->tier);
    EXPECT_EQ(at14.count(ForgeRecipe::GOLD), 0u);
    EXPECT_EQ(at14.count(ForgeRecipe::SILVER), 1u);
    for (const ForgeRecipeRef& r : DLT::eligible_recipes(Cat::WEAPON, 20, false)) EXPECT_TRUE(r->is_weapon);
}

// A chance of 0 must never drop and a chance of 1 must drop every time, so exact counts can be
// asked for instead of ranges. NaN needs its own case because comparisons with it are false, and
// an ordinary clamp can let it through.
TEST_F(DungeonLootRolls, SpecialDropChanceHeldToZeroAndOne) {
    int at_zero = 0, at_nan = 0, at_one = 0, over_one = 0;
    for (int i = 0; i < 300; ++i) {
        at_zero += DLT::roll_special_drop_at_chance(10, false, 0.0) != nullptr;
        at_nan += DLT::roll_special_drop_at_chance(10, false, std::nan("")) != nullptr;
        at_one += DLT::roll_special_drop_at_chance(10, false, 1.0) != nullptr;
        over_one += DLT::roll_special_drop_with_bonus(10, true, 5.0) != nullptr;
    }
    EXPECT_EQ(at_zero, 0);
    EXPECT_EQ(at_nan, 0);
    // Every roll that passes the chance makes an item with the packaged recipes and consumables.
    EXPECT_EQ(at_one, 300);
    EXPECT_EQ(over_one, 300);
    // Potions have no forge recipe, so the procedural path has nothing to build from and returns
    // null.
    EXPECT_EQ(DLT::roll_procedural_affixed_drop(Cat::POTION, 10, true), nullptr);
}

// A forged item is told from a template by its two paths: its own source path is empty, while the
// template path names what it was made from. Weapons and tools share one root folder and equipment
// has another; rfind with position 0 tests for that prefix.
TEST_F(DungeonLootRolls, AffixedDropsAreNewItemsOfTheirCategory) {
    for (Cat cat : {Cat::WEAPON, Cat::TOOL, Cat::EQUIP}) {
        for (int i = 0; i < 20; ++i) {
            std::shared_ptr<ItemData> a = DLT::roll_procedural_affixed_drop(cat, 12, false);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(a->get_source_path().empty()) << "a forged drop is a new item, never a template";
            EXPECT_FALSE(a->template_item_path.empty());
            if (cat == Cat::EQUIP)
                EXPECT_TRUE(a->template_item_path.rfind("res://resources/equip/", 0) == 0) << a->template_item_path;
            else
                EXPECT_TRUE(a->template_item_path.rfind("res://resources/tools/", 0) == 0) << a->template_item_path;
        }
    }
}

TEST_F(DungeonLootRolls, PotionsFollowTheDepthTiers) {
    // Floors 1 to 3: every potion of a special drop is tier 0, a boss's too; floor 20 never below tier 4
    // unless its tier has no template.
    for (int i = 0; i < 200; ++i) {
        std::shared_ptr<ItemData> p = DLT::pick_potion_for_depth(3, true);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(DLT::tier_index_from_name(p->name), 0) << p->name;
    }
    // The draw on floor 20 reaches from tier 0 to tier 5, since the weights thin out the upper
    // tiers but never shut out the lower ones. The set must hold all six, so 400 draws leave ample
    // room for each to appear.
    std::set<int> tiers;
    for (int i = 0; i < 400; ++i)
        if (auto p = DLT::pick_potion_for_depth(20, true)) tiers.insert(DLT::tier_index_from_name(p->name));
    EXPECT_EQ(tiers, (std::set<int>{0, 1, 2, 3, 4, 5}));
    // The range lookup, unlike the weighted draw above, cuts off the low tiers: the window of
    // floor 16 is 4..5.
    for (const auto& item : DLT::consumables_in_tier_range(16, false)) {
        const int t = DLT::tier_index_from_name(item->name);
        EXPECT_TRUE(t == 4 || t == 5) << item->name;
    }
}

// The picks are judged by value and not by identity, so templates of equal value cannot upset the
// result.
TEST_F(DungeonLootRolls, WeightedFolderPickKeepsToTheCheapOrTheValuableEnd) {
    const std::vector<std::shared_ptr<ItemData>> all = DLT::load_folder(DLT::AFFIXED_WEAPON_DIR);
    // Three templates are the least that leave something between the cheap end and the most
    // valuable one.
    ASSERT_GE(all.size(), 3u);
    std::vector<int64_t> values;
    for (const auto& item : all) values.push_back(DLT::sort_value(item.get()));
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The cheap end is the lowest 55 percent, rounded down but at least one: 20 templates give 11,
    // and 3 give floor(1.65) = 1.
    const size_t cheap = std::max<size_t>(1, size_t(std::floor(0.55 * double(n))));
    int top_hits = 0;
    for (int i = 0; i < 500; ++i) {
        std::shared_ptr<ItemData> got = DLT::load_weighted_affixed(DLT::AFFIXED_WEAPON_DIR, 1, false);
        ASSERT_NE(got, nullptr);
        EXPECT_FALSE(got->get_source_path().empty()) << "the cached template itself";
        const int64_t v = DLT::sort_value(got.get());
        if (v > values[cheap - 1]) {
            ++top_hits;
            EXPECT_EQ(v, values.back()) << "floor 1 reaches only the single most valuable one";
        }
    }
    EXPECT_GT(top_hits, 0);
    // At about 3 in 100, 500 picks give some 15 hits, so 40 leaves wide room for chance yet fails
    // if the valuable end becomes common.
    EXPECT_LT(top_hits, 40); // about 3 in 100
    EXPECT_EQ(DLT::load_weighted_affixed("res://resources/no_such_folder/", 5, false), nullptr);
}

TEST(DungeonLootRules, FolderScanIsSortedRecursiveAndCached) {
    ItemTemplates::ensure_kinds_registered();
    const std::vector<std::string> paths = DLT::scan_template_folder("res://resources/tools/affixed");
    ASSERT_FALSE(paths.empty());
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    for (const std::string& p : paths) {
        EXPECT_EQ(p.rfind("res://resources/tools/affixed/", 0), 0u) << p;
        EXPECT_EQ(p.find(".json"), std::string::npos) << p;
    }
    // The second call names the folder without a closing slash and must find the same list.
    EXPECT_EQ(DLT::scan_template_folder(DLT::AFFIXED_TOOL_DIR),
              DLT::scan_template_folder("res://resources/tools/affixed/gathering"));
    EXPECT_EQ(DLT::load_cached(paths.front()), DLT::load_cached(paths.front())) << "one template per path";
    // The missing path is asked for twice so that a remembered miss also comes back as null.
    EXPECT_EQ(DLT::load_cached("res://resources/items/consumables/没有这个"), nullptr);
    EXPECT_EQ(DLT::load_cached("res://resources/items/consumables/没有这个"), nullptr);
}

// The roll takes its generator as an argument, so equal seeds must give equal weapons whatever the
// rest of the game has drawn.
TEST(DungeonLootRules, LegendaryWeaponIsTheSameForOneSeedAndLeavesTheGlobalSourceAlone) {
    ItemTemplates::ensure_kinds_registered();
    RandomNumberGenerator global(7);
    RandomNumberGenerator::set_global(&global);
    // A global generator is installed just to be watched: a single stray draw would change its
    // state.
    const uint64_t before = global.get_state();
    for (uint64_t seed : {1ull, 2ull, 99ull, 123456789ull}) {
        RandomNumberGenerator a(seed), b(seed);
        std::shared_ptr<ItemData> x = DLT::roll_procedural_legendary_weapon(0, a);
        std::shared_ptr<ItemData> y = DLT::roll_procedural_legendary_weapon(0, b);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        auto* ax = dynamic_cast<ItemDataAffixedTool*>(x.get());
        auto* ay = dynamic_cast<ItemDataAffixedTool*>(y.get());
        ASSERT_NE(ax, nullptr);
        ASSERT_NE(ay, nullptr);
        EXPECT_EQ(ax->affix_id, ay->affix_id);
        EXPECT_EQ(ax->template_item_path, ay->template_item_path);
        EXPECT_TRUE(ToolAffix::is_legendary_affix(ax->affix_id)) << ax->affix_id;
        // Equal end states show that both rolls took the same number of draws, which equal items
        // alone would not prove.
        EXPECT_EQ(a.get_state(), b.get_state());
    }
    EXPECT_EQ(global.get_state(), before) << "the legendary weapon draws only on the caller's generator";
    // The generator is a local, so the global pointer must be cleared before the function returns.
    RandomNumberGenerator::set_global(nullptr);
}

} // namespace
