// The texts a skill record gives the screens: accumulated bonus lines by rank, the next-rank preview, the
// type and branch names, and the amount and percentage rounding; with the records of the packaged table
// and with small hand-made records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/resources/skills/skill_definition.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"

namespace {

using Lines = std::vector<std::string>;

// The table is built on the first call and kept in a function-local static, so the tests of this
// file share the same records. The returned reference owns a share of a common record, and a test
// that changed a field through it would change it for the tests after it.
SkillDefinitionRef packaged(const std::string& id) {
    static const std::vector<SkillDefinitionRef> all = SkillTreeCatalog::build_definitions();
    for (const SkillDefinitionRef& d : all)
        if (d->id == id) return d;
    // ADD_FAILURE marks the test as failed but does not leave the function, so an empty record is
    // returned and callers can still dereference the result.
    ADD_FAILURE() << "no packaged skill " << id;
    return std::make_shared<SkillDefinition>();
}

TEST(SkillDefinition, BonusLinesByRank) {
    struct Case {
        const char* id;
        int64_t rank;
        Lines lines;
    };
    // Percentages are rounded on the accumulated total, not rank by rank: iron_will shows 1 % at
    // rank 1 but 2 % at rank 3 and 6 % at rank 8, where adding up rounded ranks would give 3 % and
    // 8 %. The rows also fix the order of the lines, with the unlock text after the numbers.
    const Case cases[] = {
        {"thorn_skin", 3, {"生命上限 +18", "护甲 +3"}},
        {"iron_will", 1, {"生命上限 +8", "减伤 +1%"}},
        {"iron_will", 3, {"生命上限 +24", "减伤 +2%"}},
        {"iron_will", 8, {"生命上限 +64", "减伤 +6%"}},
        {"blood_hunt", 1, {"生命上限 +5", "伤害 +2%", "吸血 +1%"}},
        {"blood_hunt", 3, {"生命上限 +15", "伤害 +6%", "吸血 +2%"}}, // 1.5 goes up
        {"basic_strength", 3, {"攻击 +0.6"}},
        {"basic_strength", 5, {"攻击 +1"}},
        {"basic_strength", 1000, {"攻击 +200"}},
        {"survivor_crown", 2, {"生命上限 +20", "攻击 +4", "伤害 +2%"}},
        {"farm_gateway", 2, {"种植速度 +2%", "养殖速度 +2%", "解锁种植与养殖分支"}},
        {"basic_vigor", 3, {"生命回复 +1.5"}},
        {"lumber_master", 10, {"采集效率 +5"}}, // rank 10 of an 8-rank skill: ten ranks' worth
        {"mist_heart", 0, {}},
        {"mist_heart", -2, {}},
    };
    // The trace names the row, since a mismatch between two lists of lines does not tell which
    // skill and rank gave it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.rank));
        EXPECT_EQ(packaged(c.id)->get_rank_bonus_lines(c.rank), c.lines);
    }
}

TEST(SkillDefinition, NextRankPreview) {
    struct Case {
        const char* id;
        const char* preview;
    };
    // The preview has its own wording: health is "生命" here and "生命上限" in the bonus lines. An
    // unlock text follows the numbers in brackets, as for farm_gateway.
    const Case cases[] = {
        {"thorn_skin", "下级：生命 +6，护甲 +1"},
        {"iron_will", "下级：生命 +8，减伤 +1%"},
        {"basic_strength", "下级：攻击 +0.2"},
        {"survivor_crown", "下级：生命 +10，攻击 +2，伤害 +1%"},
        {"farm_gateway", "下级：种植速度 +1%，养殖速度 +1%（解锁种植与养殖分支）"},
        {"shadow_roll", "下级：移速 +2%，翻滚冷却 -4%"},
        {"full_auto_soul", "下级：伤害 +2%，战技冷却 -6%"},
    };
    for (const Case& c : cases) EXPECT_EQ(packaged(c.id)->get_next_rank_preview_line(), c.preview) << c.id;
}

TEST(SkillDefinition, RecordsWithoutBonuses) {
    SkillDefinition none;
    EXPECT_TRUE(none.get_rank_bonus_lines(4).empty());
    EXPECT_EQ(none.get_next_rank_preview_line(), "无属性加成");
    SkillDefinition effect_only;
    effect_only.unlock_effect_description = "解锁种植与养殖分支";
    // The unlock text counts as a bonus line from rank 1 on, so a skill not yet learned shows
    // nothing even though its text is set.
    EXPECT_TRUE(effect_only.get_rank_bonus_lines(0).empty());
    EXPECT_EQ(effect_only.get_rank_bonus_lines(1), Lines{"解锁种植与养殖分支"});
    // With no numbers before it the unlock text stands without the brackets it has behind bonuses.
    EXPECT_EQ(effect_only.get_next_rank_preview_line(), "下级：解锁种植与养殖分支");
    // A negative flat attack is still a line; a negative percentage is not.
    SkillDefinition odd;
    odd.attack_flat_per_rank = -0.5;
    odd.attack_percent_per_rank = -0.1;
    // Two ranks of -0.5 make -1, and the plus sign is a fixed part of the line, hence "+-1". The
    // -20 % of the same two ranks leaves no line.
    EXPECT_EQ(odd.get_rank_bonus_lines(2), Lines{"攻击 +-1"});
}

TEST(SkillDefinition, TypeBranchAndKindNames) {
    EXPECT_EQ(packaged("sword_art")->get_type_display_name(), "剑技·专属");
    EXPECT_EQ(packaged("stone_pick")->get_type_display_name(), "镐技·专属");
    EXPECT_EQ(packaged("basic_life")->get_type_display_name(), "基础");
    EXPECT_EQ(packaged("ranch_feed")->get_type_display_name(), "养殖");
    EXPECT_EQ(packaged("crop_seedling")->get_branch_display_name(), "农业");
    EXPECT_EQ(packaged("blade_awakening")->get_branch_display_name(), "战斗");
    EXPECT_EQ(packaged("mist_heart")->get_weapon_kind_display_name(), "通用");
    // Numbers outside the enumerations, above or below, fall back to the general name instead of
    // indexing past a list of names.
    EXPECT_EQ(SkillDefinition::type_name(99), "通用");
    EXPECT_EQ(SkillDefinition::branch_name(-1), "通用");
    EXPECT_EQ(SkillDefinition::weapon_kind_name(42), "通用");
    EXPECT_EQ(packaged("farm_gateway")->get_gateway_effect_description(), "解锁种植与养殖分支");
    EXPECT_EQ(packaged("mist_body")->get_gateway_effect_description(), "");
}

TEST(SkillDefinition, AmountsAndPercentages) {
    struct Amount {
        double v;
        const char* text;
    };
    // One decimal at most, and a whole result loses its ".0", also when rounding made it whole
    // (1.99999999). 0.2 * 3 lies slightly above 0.6 in binary and must not show it. 0.25 is exact
    // in binary and goes up to 0.3, where a plain "%.1f" commonly gives 0.2. Negative zero loses
    // its sign.
    const Amount amounts[] = {{2.0, "2"},        {200.0, "200"}, {0.6, "0.6"}, {1.5, "1.5"}, {0.2 * 3, "0.6"},
                              {1.99999999, "2"}, {0.25, "0.3"},  {0.04, "0"},  {-0.0, "0"},  {1234.56, "1234.6"}};
    for (const Amount& a : amounts) EXPECT_EQ(SkillDefinition::_format_bonus_amount(a.v), a.text) << a.v;
    struct Percent {
        double fraction;
        int64_t whole;
    };
    // Halves go away from zero: 0.005 gives 1 and -0.015 gives -2. Cutting off the fraction
    // instead would turn 0.008 into 0.
    const Percent percents[] = {{0.008, 1}, {0.005, 1}, {0.024, 2}, {0.005 * 3, 2}, {0.064, 6}, {0.0, 0}, {-0.015, -2}};
    for (const Percent& p : percents) EXPECT_EQ(SkillDefinition::whole_percent(p.fraction), p.whole) << p.fraction;
}

} // namespace
