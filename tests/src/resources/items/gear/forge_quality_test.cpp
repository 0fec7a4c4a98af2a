// Forge quality: scores and tiers, the affix pools a score unlocks (with the legendary gate), the roll
// that avoids the previous affix, quench bonuses read from old or damaged data, and forged and reforged
// items that never change the packaged template they wrap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/rng.hpp"
#include "gear_test_scenes.hpp"
#include "src/resources/items/gear/forge_quality.hpp"
#include "src/resources/items/gear/forge_recipe.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_test_fixture.hpp"

namespace {

using namespace item_test;
using namespace gear_test;

// SetUp writes an item under each of these two paths, so the sword and axe recipes lead to
// templates with known fields.
constexpr const char* FORGE_SWORD = "res://resources/tools/weapons/forge_sword";
constexpr const char* FORGE_AXE = "res://resources/tools/forge_axe";

bool has(const std::vector<std::string>& pool, const std::string& id) {
    return std::find(pool.begin(), pool.end(), id) != pool.end();
}

// The score adds 12 per quench to the strikes, as 40 + 4 x 12 = 88 shows, so quenches alone can
// lift a tier: 0 strikes with 2 quenches make 24, which is tier 2.
TEST(ForgeScore, ScoresFallIntoFiveTiers) {
    struct Case {
        int64_t strikes, quenches;
        int tier;
    };
    // Eight rows sit in pairs on both sides of a threshold: 7 and 8, 21 and 22, 39 and 40, 79 and
    // 80. The row with 4 strikes and 3 quenches lands on 4 + 36 = 40, the first score of tier 3,
    // so a lighter quench weight would fail it.
    const Case cases[] = {{7, 0, 0},  {8, 0, 1},  {21, 0, 1}, {22, 0, 2}, {39, 0, 2}, {40, 0, 3},
                          {79, 0, 3}, {80, 0, 4}, {10, 0, 1}, {40, 4, 4}, {0, 2, 2},  {4, 3, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ForgeQuality::get_tier_for_score(ForgeQuality::compute_score(c.strikes, c.quenches)), c.tier)
            << c.strikes << "+" << c.quenches;
    EXPECT_EQ(ForgeQuality::compute_score(40, 4), 88);
    EXPECT_EQ(ForgeQuality::get_tier_label(7, 0), "凡品");
    EXPECT_EQ(ForgeQuality::get_tier_label(40, 4), "传说");
}

// The recipes live in the fixture because the pool builder takes a recipe by pointer; they stay
// valid for the whole test.
class ForgePools : public ItemTest {
protected:
    ForgeRecipe sword{"w_sword", FORGE_SWORD, true};
    ForgeRecipe axe{"w_axe", FORGE_AXE, true};
    ForgeRecipe gloves{"e_iron_gloves", "", false};
    ForgeRecipe helmet{"e_iron_helmet", "", false};
    ForgeRecipe armour{"e_iron_armor", "", false};

    void SetUp() override {
        ItemTest::SetUp();
        // Registering the scenes also forgets cached class answers, so nothing another test
        // learned about a scene path carries over into these pools.
        register_test_scenes();
        write(FORGE_SWORD, item("ItemDataTool", "长剑", {{"tool_scene_path", SWORD_SCENE}}));
        write(FORGE_AXE, item("ItemDataTool", "斧头", {{"tool_scene_path", AXE_SCENE}, {"efficiency", 3.0}}));
        // The braces above set three fields and leave the category out, so it is filled in here.
        // Without it the three armour recipes would not differ by slot, and their legendaries
        // could not be told apart.
        gloves.category = ForgeRecipe::GLOVES;
        helmet.category = ForgeRecipe::HELMET;
        armour.category = ForgeRecipe::ARMOR;
    }
    // Every id seen over many pools of one score.
    std::set<std::string> seen(int64_t strikes, const ForgeRecipe& recipe, int pools = 300) {
        std::set<std::string> ids;
        for (int i = 0; i < pools; ++i) {
            for (const auto& id : ForgeQuality::build_affix_pool(strikes, 0, &recipe)) ids.insert(id);
        }
        return ids;
    }
};

TEST_F(ForgePools, LowScoresGiveRowOneAndNoLegendaryBelowEighty) {
    RandomNumberGenerator::global().set_seed(7);
    // Vector equality also fixes the order, so the lowest score must give exactly these two ids,
    // with sharp first.
    EXPECT_EQ(ForgeQuality::build_affix_pool(0, 0, &sword), (std::vector<std::string>{"sharp", "light"}));
    // With no quenches the strikes are the score, so 79 is the last value below the legendary gate
    // at 80.
    for (const auto& id : seen(79, sword)) EXPECT_FALSE(ToolAffix::is_legendary_affix(id)) << id;
    // Both recipes carry the same true flag, so that flag alone cannot decide which affix family a
    // recipe gets.
    EXPECT_FALSE(ForgeQuality::recipe_uses_tool_affixes(&sword));
    EXPECT_TRUE(ForgeQuality::recipe_uses_tool_affixes(&axe));
}

TEST_F(ForgePools, ArmourSlotsGetTheirOwnLegendaries) {
    RandomNumberGenerator::global().set_seed(11);
    // The three samples take their numbers one after another from the same seeded generator, so
    // swapping them or changing the pool count changes what each one draws. The checks on absent
    // ids depend on the large sample in seen().
    const auto g = seen(80, gloves), h = seen(80, helmet), a = seen(80, armour);
    EXPECT_TRUE(g.count("collector"));
    EXPECT_FALSE(g.count("bright"));
    EXPECT_TRUE(h.count("bright"));
    EXPECT_FALSE(h.count("collector"));
    EXPECT_FALSE(a.count("collector"));
    EXPECT_FALSE(a.count("bright"));
    EXPECT_TRUE(a.count("aegis"));
}

TEST_F(ForgePools, TheAxeRollsToolAffixesAndOnlyItsOwnLegendary) {
    RandomNumberGenerator::global().set_seed(3);
    int with_cleave = 0;
    const int pools = 500;
    for (int i = 0; i < pools; ++i) {
        // Score 80 is the first at which legendaries can enter. The ordinary ids must be in all
        // 500 pools, while cleave comes and goes and is therefore counted instead of required.
        const auto pool = ForgeQuality::build_affix_pool(80, 0, &axe);
        for (const char* id : {"sturdy", "handy", "refined", "sharp", "light"}) EXPECT_TRUE(has(pool, id)) << id;
        for (const char* id : {"fortune", "double_hook", "soul_hook", "grappling_hook", "heavy", "flame"})
            EXPECT_FALSE(has(pool, id)) << id;
        with_cleave += has(pool, "cleave") ? 1 : 0;
    }
    // Each legendary candidate enters with chance 0.2.
    EXPECT_GT(with_cleave, pools / 10);
    EXPECT_LT(with_cleave, pools * 3 / 10);
}

TEST_F(ForgePools, AStrikeNeverRepeatsTheExcludedAffixWhenAnotherIsPossible) {
    for (int seed = 0; seed < 50; ++seed) {
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        // At score 10 the candidates are sharp and light, so excluding sharp leaves one possible
        // answer. That is why an exact result can be expected from a random roll under all fifty
        // seeds.
        EXPECT_EQ(ForgeQuality::roll_affix_on_strike(10, 0, &sword, "sharp"), "light");
        // The roll comes before the comparison pool is built, so nothing the builder draws can
        // influence it. Scores 40 and 79 share tier 3, below the legendary gate, which makes the
        // pool at 79 a fair reference for a roll at 40.
        const std::string rolled = ForgeQuality::roll_affix_on_strike(40, 0, &sword);
        EXPECT_TRUE(has(ForgeQuality::build_affix_pool(79, 0, &sword), rolled)) << rolled;
    }
}

TEST(ForgeQuench, SavedBonusesAreCleanedPaddedAndCapped) {
    // These three stored fields can contradict each other in a save. The list comes first, the
    // count can lengthen it, and the power multiplier serves as the source in the rows where count
    // and list hold nothing.
    struct Case {
        const char* what;
        int64_t count;
        std::vector<double> stored;
        double power;
        std::vector<double> expected;
    };
    const double nan = std::nan("");
    // The estimates split the power above 1 into steps of 0.2: 1.6 leaves 0.6 and gives three
    // bonuses, 1.05 leaves less than one step and still gives one, and 1.001 is treated as no
    // quench. A stored bonus is held to 0.2 to 0.3, so 0.5 becomes 0.3 and 0.1 becomes 0.2. The
    // cap of 15 also bounds the padding, so a damaged count of a billion cannot size the list.
    const Case cases[] = {
        {"padded to the count", 3, {0.25}, 1.0, {0.25, 0.2, 0.2}},
        {"estimated from 1.6", 0, {}, 1.6, {0.2, 0.2, 0.2}},
        {"estimated from 1.05", 0, {}, 1.05, {0.2}},
        {"no quench at 1.001", 0, {}, 1.001, {}},
        {"a longer list is not cut to the count", 1, {0.21, 0.22}, 1.0, {0.21, 0.22}},
        {"non-finite counts 0.2, others held", 3, {nan, 0.5, 0.1}, 1.0, {0.2, 0.3, 0.2}},
        {"a negative count counts 0", -3, {}, 1.0, {}},
        {"a huge count pads 15", 1000000000, {}, 1.0, std::vector<double>(15, 0.2)},
        {"twenty bonuses keep the first 15", 0, std::vector<double>(20, 0.25), 1.0, std::vector<double>(15, 0.25)},
    };
    for (const Case& c : cases) {
        ItemDataTool tool;
        tool.forged_quench_count = c.count;
        tool.forged_quench_bonuses = c.stored;
        tool.affix_power_mult = c.power;
        // Exact comparison of doubles works here because padding and clamping return the bounds
        // themselves, and no NaN may remain, since NaN never equals itself.
        EXPECT_EQ(ForgeQuality::resolve_item_quench_bonuses(&tool), c.expected) << c.what;
    }
    EXPECT_TRUE(ForgeQuality::resolve_item_quench_bonuses(nullptr).empty());
}

TEST(ForgeQuench, ApplyRerollAndTexts) {
    ItemDataTool tool;
    // Applying the list sets all three fields together: the count is its length and the power is 1
    // + 0.2 + 0.3 = 1.5.
    ForgeQuality::apply_quench_metadata(&tool, {0.2, 0.3});
    EXPECT_DOUBLE_EQ(tool.affix_power_mult, 1.5);
    EXPECT_EQ(tool.forged_quench_count, 2);
    // The two formatters take different inputs: this one a multiplier, from which 1 is subtracted,
    // the next one a bare bonus.
    EXPECT_EQ(ForgeQuality::format_affix_power_bonus_pct(1.5), "+50.00%");
    EXPECT_EQ(ForgeQuality::format_quench_bonus_pct(0.3), "+30.00%");
    EXPECT_EQ(ForgeQuality::format_item_quench_detail(&tool), "淬火×2 词条强化 +50.00%");
    // Scaling clamps each bonus on its own. Up, 0.2 becomes 0.22 while 0.3 x 1.1 = 0.33 is held at
    // 0.3; down, 0.2 x 0.9 = 0.18 is held at 0.2 while 0.3 becomes 0.27.
    const auto up = ForgeQuality::scale_quench_bonuses({0.2, 0.3}, 1.1);
    const auto down = ForgeQuality::scale_quench_bonuses({0.2, 0.3}, 0.9);
    EXPECT_NEAR(up[0], 0.22, 1e-12);
    EXPECT_DOUBLE_EQ(up[1], 0.3);
    EXPECT_DOUBLE_EQ(down[0], 0.2);
    EXPECT_NEAR(down[1], 0.27, 1e-12);
    for (int seed = 0; seed < 40; ++seed) {
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        const double b = ForgeQuality::roll_quench_power_bonus();
        EXPECT_GE(b, 0.2);
        EXPECT_LE(b, 0.3);
        ItemDataTool rerolled;
        // Starting from 0.25 keeps the clamp out of play: factors from 0.9 to 1.1 reach 0.225 to
        // 0.275, inside the allowed 0.2 to 0.3. Two equal bonuses then stay equal only if they
        // share the factor.
        ForgeQuality::apply_quench_metadata(&rerolled, {0.25, 0.25});
        ASSERT_TRUE(ForgeQuality::reroll_item_quench_strength(&rerolled));
        // One common factor: both bonuses move together and stay in range.
        EXPECT_DOUBLE_EQ(rerolled.forged_quench_bonuses[0], rerolled.forged_quench_bonuses[1]);
        EXPECT_NEAR(rerolled.affix_power_mult, 1.0 + 2 * rerolled.forged_quench_bonuses[0], 1e-12);
        EXPECT_GE(rerolled.forged_quench_bonuses[0], 0.225 - 1e-12);
        EXPECT_LE(rerolled.forged_quench_bonuses[0], 0.275 + 1e-12);
    }
    ItemData potion;
    ItemDataTool plain;
    // A reroll needs a tool that has been quenched, so an ordinary item, a null pointer and an
    // unquenched tool are all refused.
    EXPECT_FALSE(ForgeQuality::can_reroll_quench_strength(&potion));
    EXPECT_FALSE(ForgeQuality::can_reroll_quench_strength(nullptr));
    EXPECT_FALSE(ForgeQuality::can_reroll_quench_strength(&plain));
    EXPECT_EQ(ForgeQuality::format_affix_name("", true), "无词条");
    EXPECT_EQ(ForgeQuality::format_affix_name("sharp", true), "锋利的武器");
    EXPECT_EQ(ForgeQuality::get_affix_hint("", true, {}), "尚未获得词条（敲满本段 10 次后，每次敲击随机获取）");
    const std::string hint = ForgeQuality::get_affix_hint("sharp", true, {0.25, 0.25});
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(hint.rfind("当前词条：锋利的武器\n", 0), 0u) << hint;
    EXPECT_NE(hint.find("\n淬火×2 词条强化 +50.00%"), std::string::npos) << hint;
}

class ForgeItems : public ItemTest {};

TEST_F(ForgeItems, AForgedProductNeverWritesThroughToItsTemplate) {
    const ForgeRecipe recipe{"w_sword", SWORD, true};
    auto plain = ForgeQuality::build_result_item(&recipe, "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->template_item_path, SWORD);
    EXPECT_FALSE(plain->is_template());
    EXPECT_DOUBLE_EQ(std::static_pointer_cast<ItemDataTool>(plain)->affix_power_mult, 1.0);

    auto made = ForgeQuality::build_result_item(&recipe, "sharp", {0.25, 0.25});
    auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(made);
    ASSERT_NE(wrapper, nullptr);
    // The builder already folds the bonuses into the power, 1 + 0.25 + 0.25, before the metadata
    // is applied below.
    EXPECT_DOUBLE_EQ(wrapper->affix_power_mult, 1.5);
    ForgeQuality::apply_quench_metadata(made.get(), {0.25, 0.25});
    made->star_level = 2;
    made->enhance_level = 4;
    EXPECT_EQ(wrapper->forged_quench_count, 2);
    // The template is read after all writes to the product, because an earlier read could not
    // reveal a write that leaked through.
    const auto templ = load_as<ItemDataTool>(SWORD);
    EXPECT_EQ(templ->name, "长剑");
    EXPECT_EQ(templ->affix_id, "");
    EXPECT_EQ(templ->forged_quench_count, 0);
    EXPECT_EQ(templ->star_level, 0);
    EXPECT_NE(wrapper->name, templ->name); // the wrapper's own name carries the prefix

    // The recipe's false flag asks for armour while its path leads to a tool; the mismatch gives
    // null instead of a wrapper of the wrong kind.
    const ForgeRecipe wrong{"e_iron_helmet", SWORD, false};
    EXPECT_EQ(ForgeQuality::build_result_item(&wrong, "sturdy"), nullptr); // a tool is no armour
    const ForgeRecipe missing{"w_gone", "res://resources/tools/gone", true};
    EXPECT_EQ(ForgeQuality::build_result_item(&missing, ""), nullptr);
}

TEST_F(ForgeItems, AReforgeKeepsStarsEnhanceAndLook) {
    // The source is a copy, so giving it stars and an affix leaves the packaged sword alone for
    // the comparison below.
    auto source = std::static_pointer_cast<ItemDataTool>(copy_of(SWORD));
    source->star_level = 2;
    source->enhance_level = 5;
    source->runtime_skin_frame = 3;
    source->affix_id = "light";
    auto out = ForgeQuality::build_reforge_item(source.get(), "heavy", {0.3});
    auto wrapper = std::dynamic_pointer_cast<ItemDataAffixedTool>(out);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->star_level, 2);
    EXPECT_EQ(wrapper->enhance_level, 5);
    EXPECT_EQ(wrapper->runtime_skin_frame, 3);
    EXPECT_EQ(wrapper->affix_id, "heavy");
    // The new wrapper must not sit on the source as it was: its light affix would then remain
    // underneath heavy.
    EXPECT_EQ(wrapper->base_tool->affix_id, ""); // back to the pristine base
    EXPECT_EQ(wrapper->template_item_path, SWORD);
    // The temporary pointer from load() lives until the end of the full expression, so the raw
    // pointer is valid during the call. Iron is not gear, and it gives null just as a missing
    // source does.
    EXPECT_EQ(ForgeQuality::build_reforge_item(load(IRON).get(), "heavy"), nullptr);
    EXPECT_EQ(ForgeQuality::build_reforge_item(nullptr, ""), nullptr);
}

TEST_F(ForgeItems, ASavedItemWithDamagedQuenchDataComesBackInAgreement) {
    const ForgeRecipe recipe{"w_sword", SWORD, true};
    auto made = ForgeQuality::build_result_item(&recipe, "sharp", {0.25});
    ForgeQuality::apply_quench_metadata(made.get(), {0.25});
    Json entry = ItemPersistence::serialize_item(made);
    ASSERT_TRUE(entry.is_object());
    // The three fields now disagree: a count of 5, three listed values of which one is not a
    // number, and a power that matches neither.
    entry["forged_quench_count"] = 5;
    entry["forged_quench_bonuses"] = "0.5,nan,0.25";
    entry["affix_power_mult"] = 9.0;
    auto back = ItemPersistence::deserialize_item(entry);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->forged_quench_count, 5);
    // The size must hold before the loop, since the sum below is compared with a five-bonus total.
    ASSERT_EQ(back->forged_quench_bonuses.size(), 5u);
    double power = 1.0;
    for (double b : back->forged_quench_bonuses) {
        EXPECT_GE(b, 0.2);
        EXPECT_LE(b, 0.3);
        power += b;
    }
    // The stored 9.0 is dropped for the power recomputed from the repaired list: 0.5 is held at
    // 0.3, nan becomes 0.2, 0.25 stays, and two entries of 0.2 are added, so 1 + 1.15 = 2.15.
    EXPECT_NEAR(ForgeQuality::read_item_affix_power_mult(back.get()), power, 1e-12);
    EXPECT_NEAR(power, 1.0 + 0.3 + 0.25 + 3 * 0.2, 1e-12);
}

} // namespace
