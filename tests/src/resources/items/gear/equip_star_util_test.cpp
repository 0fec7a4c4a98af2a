// Star levels: the multiplier table and its rounding, the texts, the upgrade key, the builder that keeps
// the best affix of three materials, and the names that a refresh and a reload must leave alone.
#include <gtest/gtest.h>

#include "engine/core/rng.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_test_fixture.hpp"

namespace {

using namespace item_test;

TEST(EquipStarNumbers, WholeStatsRoundHalfAwayAndNeverFallBelowOne) {
    struct Case {
        int64_t value, star, expected;
    };
    // The multipliers are 1.15, 1.34 and 1.57. 10 at one star is 11.5 and rounds up to 12; 7 is
    // 8.05 and stays at 8; -4 at two stars would be -5.36 and is lifted to 1. Levels 4 and 5 count
    // as 3, and -2 counts as 0, which leaves 10 unchanged.
    const Case cases[] = {
        {10, 1, 12}, {100, 1, 115}, {7, 1, 8}, {1, 1, 1},  {0, 1, 1},   {10, 3, 16},  {100, 3, 157}, {7, 3, 11},
        {1, 3, 2},   {0, 3, 1},     {0, 0, 1}, {-4, 2, 1}, {10, 5, 16}, {10, -2, 10}, {100, 4, 157}, {100, 2, 134},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EquipStarUtil::apply_star_to_int(c.value, c.star), c.expected) << c.value << " at " << c.star;
    // Fractional stats are neither rounded nor lifted: zero stays zero, where a whole stat would
    // become 1.
    EXPECT_DOUBLE_EQ(EquipStarUtil::apply_star_to_float(0.0, 3), 0.0);
    EXPECT_DOUBLE_EQ(EquipStarUtil::apply_star_to_float(1.6, 1), 1.6 * 1.15);
    EXPECT_DOUBLE_EQ(EquipStarUtil::apply_star_to_float(1.6, 3), 1.6 * 1.57);
}

TEST(EquipStarNumbers, TheTableClampsLevelsButTheIncrementFractionDoesNot) {
    // Total bonus by star level; the step of each level is the difference to the one before: 34 -
    // 15 = 19 and 57 - 34 = 23.
    const double percents[] = {0, 15, 34, 57};
    for (int s = 0; s <= 3; ++s) EXPECT_NEAR(EquipStarUtil::get_total_bonus_percent(s), percents[s], 1e-9) << s;
    EXPECT_NEAR(EquipStarUtil::get_total_bonus_percent(5), 57.0, 1e-9);
    EXPECT_NEAR(EquipStarUtil::get_total_bonus_percent(-2), 0.0, 1e-9);
    EXPECT_NEAR(EquipStarUtil::get_star_increment_percent(2), 19.0, 1e-9);
    EXPECT_NEAR(EquipStarUtil::get_star_increment_percent(3), 23.0, 1e-9);
    // There is no fourth star in the table, so its step in percent is zero, while the fraction
    // below goes on by the same growth of 0.04: 0.15, 0.19, 0.23, 0.27.
    EXPECT_EQ(EquipStarUtil::get_star_increment_percent(4), 0.0);
    EXPECT_NEAR(EquipStarUtil::get_star_increment_fraction(4), 0.27, 1e-12);
    EXPECT_EQ(EquipStarUtil::get_star_increment_fraction(0), 0.0);
}

TEST(EquipStarTexts, LabelsSuffixesAndTheQualityLine) {
    EXPECT_EQ(EquipStarUtil::format_star_label(2), "2★ ");
    EXPECT_EQ(EquipStarUtil::format_star_label(0), "无★"); // no translator: the key itself
    EXPECT_EQ(EquipStarUtil::format_star_suffix(3), " ★★★");
    EXPECT_EQ(EquipStarUtil::format_star_suffix(0), "");
    EXPECT_EQ(EquipStarUtil::append_star_to_name("长剑", 1), "长剑 ★");
    // An empty name stays empty, so stars never stand alone as a name.
    EXPECT_EQ(EquipStarUtil::append_star_to_name("", 2), "");
    EXPECT_EQ(EquipStarUtil::format_star_stat_line(2), "品质 : ★★（属性 +34%）");
    // The stars are drawn as many as given, but the bonus beside them stops at the three-star
    // value of 57%.
    EXPECT_EQ(EquipStarUtil::format_star_stat_line(5), "品质 : ★★★★★（属性 +57%）");
    EXPECT_EQ(EquipStarUtil::format_star_stat_line(0), "");
}

class EquipStarItems : public ItemTest {
protected:
    // Makes a one-star wrapper around the packaged sword. The bonus list gets one entry of 0.3 per
    // quench, so the count and the list agree.
    std::shared_ptr<ItemDataAffixedTool> wrapper(const std::string& affix, double power, int64_t quenches,
                                                 int64_t enhance = 0) {
        auto w = std::make_shared<ItemDataAffixedTool>();
        // This is the loaded template itself and not a copy, so anything that writes to the base
        // would change it for every other user.
        w->base_tool = load_as<ItemDataTool>(SWORD);
        w->template_item_path = SWORD;
        w->affix_id = affix;
        w->affix_power_mult = power;
        w->forged_quench_count = quenches;
        w->forged_quench_bonuses.assign(static_cast<size_t>(quenches), 0.3);
        w->enhance_level = enhance;
        w->star_level = 1;
        return w;
    }
};

TEST_F(EquipStarItems, TheUpgradeKeyNamesTemplateAndClampedStars) {
    auto sword = copy_of(SWORD);
    // Levels outside the range are clamped in the key, 5 to 3 and -2 to 0, so such an item matches
    // others at the nearest real level.
    sword->star_level = 5;
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(sword.get()), std::string("star_fusion:") + SWORD + ":3");
    sword->star_level = -2;
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(sword.get()), std::string("star_fusion:") + SWORD + ":0");
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(nullptr), "");
    // A key alone does not mean that an item can be upgraded: iron gets one here and is still
    // refused below.
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(load(IRON).get()), std::string("star_fusion:") + IRON + ":0");
    // Affix, enhance level and quenches do not change the key.
    auto a = wrapper("sharp", 1.6, 2, 7), b = wrapper("", 1.0, 0);
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(a.get()), EquipStarUtil::get_fusion_match_key(b.get()));
    // Three stars is the top, so upgrading ends there; at two stars there is still one step left.
    sword->star_level = 3;
    EXPECT_FALSE(EquipStarUtil::can_star_upgrade_item(sword.get()));
    sword->star_level = 2;
    EXPECT_TRUE(EquipStarUtil::can_star_upgrade_item(sword.get()));
    EXPECT_FALSE(EquipStarUtil::can_star_upgrade_item(load(IRON).get()));
}

TEST_F(EquipStarItems, TheBestAffixWinsByPowerThenQuenchesAndTheHighestEnhanceLevelIsKept) {
    // Both affixes have a power of 1.6, so the quenches decide: three beat two and "heavy" wins.
    // The enhance level is chosen separately, and the 7 comes from the losing "sharp" piece. All
    // three materials have one star, so the result has two.
    const auto none = wrapper("", 1.0, 0, 0);
    const auto two = wrapper("sharp", 1.6, 2, 7);
    const auto three = wrapper("heavy", 1.6, 3, 3);
    auto out = EquipStarUtil::build_upgraded_item_from_materials({none, two, three});
    ASSERT_NE(out, nullptr);
    auto result = std::dynamic_pointer_cast<ItemDataAffixedTool>(out);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->affix_id, "heavy");
    EXPECT_DOUBLE_EQ(result->affix_power_mult, 1.6);
    EXPECT_EQ(result->forged_quench_count, 3);
    EXPECT_EQ(result->star_level, 2);
    EXPECT_EQ(result->enhance_level, 7);
    EXPECT_EQ(result->template_item_path, SWORD);
    // The result is built on a copy: the packaged template and the materials stay as they were.
    const auto templ = load_as<ItemDataTool>(SWORD);
    EXPECT_NE(result->base_tool, templ);
    EXPECT_EQ(templ->star_level, 0);
    EXPECT_EQ(templ->affix_id, "");
    // The material that lent its enhance level is untouched as well.
    EXPECT_EQ(two->star_level, 1);
    EXPECT_EQ(two->affix_id, "sharp");
}

TEST_F(EquipStarItems, WithoutAffixesTheResultIsPlainWithTheFirstMaterialsQuenches) {
    // Three plain copies at zero stars. The quenches come from the first, the enhance level of 4
    // from the second, and the result has one star.
    auto a = copy_of(SWORD), b = copy_of(SWORD), c = copy_of(SWORD);
    a->forged_quench_count = 2;
    a->forged_quench_bonuses = {0.25, 0.2};
    b->enhance_level = 4;
    auto out = EquipStarUtil::build_upgraded_item_from_materials({a, b, c});
    auto tool = std::dynamic_pointer_cast<ItemDataTool>(out);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->affix_id, "");
    EXPECT_DOUBLE_EQ(tool->affix_power_mult, 1.0);
    EXPECT_EQ(tool->forged_quench_bonuses, (std::vector<double>{0.25, 0.2}));
    EXPECT_EQ(tool->enhance_level, 4);
    EXPECT_EQ(tool->star_level, 1);
    // The tool's scene path must survive the rebuild.
    EXPECT_EQ(tool->tool_scene_path, "res://scenes/tools/sword_scene/sword");
}

TEST_F(EquipStarItems, EqualScoresAreACoinFlipForEachLaterCandidate) {
    // With equal power and quenches, each later candidate replaces the current best on a coin
    // flip. The last therefore wins half the time, about 200 of 400 runs, and the first two a
    // quarter each. An even choice among three would give about 133, below the lower limit of 160.
    int third = 0;
    const int runs = 400;
    for (int seed = 0; seed < runs; ++seed) {
        // The builder draws from the global generator; a fresh seed for each run makes the whole
        // count repeatable.
        RandomNumberGenerator::global().set_seed(static_cast<uint64_t>(seed));
        auto out = EquipStarUtil::build_upgraded_item_from_materials(
            {wrapper("sharp", 1.5, 1), wrapper("light", 1.5, 1), wrapper("heavy", 1.5, 1)});
        ASSERT_NE(out, nullptr);
        if (EquipStarUtil::resolve_affix_id(out.get()) == "heavy") ++third;
    }
    EXPECT_GT(third, runs * 2 / 5);
    EXPECT_LT(third, runs * 3 / 5);
}

TEST_F(EquipStarItems, AThreeStarItemStaysAtThreeAndAMissingTemplateBuildsNothing) {
    auto top = copy_of(SWORD);
    top->star_level = 3;
    // The single-item builder does not go past the top either: the piece is built, but its level
    // stays at 3 instead of becoming 4.
    auto out = EquipStarUtil::build_upgraded_item(top.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->star_level, 3);

    auto lost = copy_of(SWORD);
    // The key is made from the path text alone, so it exists even though nothing can be loaded
    // from there. Building needs the template itself and returns null.
    lost->template_item_path = "res://resources/tools/weapons/gone";
    EXPECT_EQ(EquipStarUtil::get_fusion_match_key(lost.get()), "star_fusion:res://resources/tools/weapons/gone:0");
    EXPECT_EQ(EquipStarUtil::build_upgraded_item(lost.get()), nullptr);
    EXPECT_EQ(EquipStarUtil::build_upgraded_item(load(IRON).get()), nullptr); // not gear
    EXPECT_EQ(EquipStarUtil::build_upgraded_item(nullptr), nullptr);
}

TEST_F(EquipStarItems, APlainAffixedPieceCarriesThePrefixOnceThroughRefreshesUpgradesAndAReload) {
    auto helmet = std::static_pointer_cast<ItemDataEquip>(copy_of(HELMET));
    helmet->affix_id = "sturdy";
    // Taken before any refresh, while the name field still holds the plain name, so it carries the
    // prefix exactly once.
    const std::string expected = helmet->get_display_name(); // prefix + "铁盔"
    ASSERT_NE(expected, "铁盔");
    // Refreshing writes the prefixed name into the item. The second call would put the prefix on
    // twice if it started from that stored name.
    EquipStarUtil::refresh_item_presentation(helmet.get());
    EquipStarUtil::refresh_item_presentation(helmet.get());
    EXPECT_EQ(helmet->name, expected);
    EXPECT_EQ(ItemDisplay::get_item_name(helmet.get()), expected);

    auto upgraded = EquipStarUtil::build_upgraded_item_from_materials({helmet, helmet, helmet});
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(upgraded->name, expected);
    EXPECT_EQ(ItemDisplay::get_item_name(upgraded.get()), expected);

    // Saving and loading is another chance to add the prefix again, so the name is compared once
    // more after a round trip.
    auto reloaded = ItemPersistence::deserialize_item(ItemPersistence::serialize_item(upgraded));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->name, expected);
    EXPECT_EQ(ItemDisplay::get_item_name(reloaded.get()), expected);
    // A refreshed copy and one not refreshed are the same item.
    auto fresh = std::static_pointer_cast<ItemDataEquip>(copy_of(HELMET));
    // Same affix but never refreshed, so its name field differs from the helmet's; the match must
    // not depend on that field.
    fresh->affix_id = "sturdy";
    EXPECT_TRUE(ItemLockUtil::items_match(fresh.get(), helmet.get()));
    // The packaged template keeps its own name.
    EXPECT_EQ(load(HELMET)->name, "铁盔");
}

TEST_F(EquipStarItems, ResolversFollowTheWrapperThenItsBase) {
    auto w = wrapper("", 1.0, 0);
    // A duplicate, because the affix set on the next lines must not end up in the shared template.
    auto base = std::static_pointer_cast<ItemDataTool>(load_as<ItemDataTool>(SWORD)->duplicate_item(true));
    base->affix_id = "light";
    base->affix_power_mult = 1.4;
    w->base_tool = base;
    // Without a template path and with an empty affix of its own, the wrapper can get its answer
    // only from the base tool.
    w->template_item_path.clear();
    EXPECT_EQ(EquipStarUtil::resolve_affix_id(w.get()), "light");
    EXPECT_DOUBLE_EQ(EquipStarUtil::resolve_affix_power_mult(w.get()), 1.4);
    // Once the wrapper has an affix and a power of its own, these win over the base's "light" and
    // 1.4.
    w->affix_id = "sharp";
    w->affix_power_mult = 2.0;
    EXPECT_EQ(EquipStarUtil::resolve_affix_id(w.get()), "sharp");
    EXPECT_DOUBLE_EQ(EquipStarUtil::resolve_affix_power_mult(w.get()), 2.0);
    EXPECT_EQ(EquipStarUtil::resolve_template_path(load(SWORD).get()), SWORD);
    // An item that is not gear has the neutral multiplier of 1.
    EXPECT_EQ(EquipStarUtil::resolve_affix_power_mult(load(IRON).get()), 1.0);
    auto target = copy_of(SWORD);
    auto source = copy_of(SWORD);
    // The level is clamped while it is copied: 9 on the source arrives as 3.
    source->star_level = 9;
    EquipStarUtil::copy_star_from_source(target.get(), source.get());
    EXPECT_EQ(target->star_level, 3);
}

} // namespace
