// The legendary affixes' numbers and effect lines.
#include <gtest/gtest.h>

#include <limits>

#include "src/resources/items/gear/tool_affix.hpp"

namespace {

// Every line at power 1 without quenches and at power 2 with no count given (four quenches estimated).
TEST(ToolAffixLegendary, EffectLinesAtPowerOneAndTwo) {
    struct Case {
        const char* id;
        const char* at_one;
        const char* at_two;
    };
    const Case cases[] = {
        {"blood_drink", "吸血效率 15%", "吸血效率 30%"},
        {"venom", "每次攻击叠加毒伤 3/秒，最多 100 层（300/秒）\n持续 10 秒",
         "每次攻击叠加毒伤 6/秒，最多 100 层（600/秒）\n持续 10 秒"},
        {"flame", "灼烧 100/秒，持续 3 秒（共 300 点）", "灼烧 200/秒，持续 6 秒（共 1200 点）"},
        {"thunder", "触发概率 12%，额外伤害 80", "触发概率 24%，额外伤害 160"},
        {"scatter", "每次射击发射 3 发子弹（额外 2 发 50% 伤害）", "每次射击发射 3 发子弹（额外 2 发 50% 伤害）"},
        {"pierce", "可穿透所有敌人", "可穿透所有敌人"},
        {"ricochet", "可弹射 3 次", "可弹射 3 次"},
        {"multishot", "同时射击 3 个目标（最高 9 个）", "同时射击 6 个目标（最高 9 个）"},
        {"sword_qi", "剑气飞行 100 像素，造成 75% 伤害", "剑气飞行 140 像素，造成 105% 伤害"},
        {"flying_sword", "每次 1 把，最多 8 把\n命中 75% 伤害后折返归位",
         "每次 1 把，最多 8 把\n命中 95% 伤害后折返归位"},
        {"staff_afterglow", "法球持续 1 秒，半径 8 像素\n每跳 35% 伤害", "法球持续 1 秒，半径 16 像素\n每跳 70% 伤害"},
        {"staff_split", "每次分裂 3 发法杖弹（50% 伤害，同时最多 15 发）",
         "每次分裂 3 发法杖弹（72% 伤害，同时最多 15 发）"},
        {"spear_lunge", "每段攻击同战技突进，伤害 150%", "每段攻击同战技突进，伤害 200%"},
        {"spear_blossom", "按顺序间隔戳出 3 枪（扇形轮换）\n枪 24% 伤害",
         "按顺序间隔戳出 3 枪（扇形轮换）\n枪 28% 伤害"},
        {"fortune", "双倍掉落概率 10%（最高 100%）", "双倍掉落概率 30%（最高 100%）"},
        {"cleave", "一击砍倒概率 10%（最高 100%）", "一击砍倒概率 30%（最高 100%）"},
        {"double_hook", "双钩概率 10%（最高 50%）", "双钩概率 18%（最高 50%）"},
        {"soul_hook", "钩击伤害 10\n锁定敌人并定身，收杆拉至身前（Boss 免疫定身）",
         "钩击伤害 20\n锁定敌人并定身，收杆拉至身前（Boss 免疫定身）"},
        {"grappling_hook", "锁定箱子范围 200 像素\n收杆将玩家拉至箱子位置（无视阻挡）",
         "锁定箱子范围 200 像素\n收杆将玩家拉至箱子位置（无视阻挡）"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolAffix::get_legendary_effect_stats(c.id, 1.0, 0), c.at_one) << c.id;
        EXPECT_EQ(ToolAffix::get_legendary_effect_stats(c.id, 2.0, -1), c.at_two) << c.id;
        // A power below 1 (or not a number at all) reads as power 1.
        EXPECT_EQ(ToolAffix::get_legendary_effect_stats(c.id, 0.0, 0), c.at_one) << c.id;
        EXPECT_EQ(ToolAffix::get_legendary_effect_stats(c.id, std::numeric_limits<double>::quiet_NaN(), 0), c.at_one)
            << c.id;
    }
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("sharp"), "");
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats(""), "");
}

TEST(ToolAffixLegendary, QuenchScaledLinesAtFifteenQuenches) {
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("sword_qi", 1.0, 15), "剑气飞行 250 像素\n造成 188% 挥砍伤害");
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("flying_sword", 1.0, 15),
              "每次飞出 1 把（最多 8 把）\n命中 150% 伤害后折返归位");
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("spear_lunge", 1.0, 15), "每段攻击同战技突进\n伤害 150%");
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("spear_blossom", 1.0, 15),
              "按顺序间隔戳出 3 枪（扇形轮换）\n枪 24% 伤害");
    // The power-scaled lines ignore the quench count.
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("thunder", 1.0, 15), "触发概率 12%，额外伤害 80");
    // Counts above 15 read as 15; a count given wins over the power; a negative count asks the power.
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("sword_qi", 1.0, 20), "剑气飞行 250 像素\n造成 188% 挥砍伤害");
    EXPECT_EQ(ToolAffix::resolve_sword_qi_quench_count(20, 1.0), 15);
    EXPECT_EQ(ToolAffix::resolve_sword_qi_quench_count(-1, 1.25), 1);
    EXPECT_EQ(ToolAffix::resolve_flying_sword_quench_count(0, 5.5), 0);
    EXPECT_EQ(ToolAffix::resolve_spear_quench_count(-7, 5.5), 15);
}

TEST(ToolAffixLegendary, GettersCurvesAndEdges) {
    // Flame at power 1.25: tick 37.5, 125 per second, 3.75 s shown as 3.8, 13 ticks of 38.
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_burn_tick_damage(1.25), 37.5);
    EXPECT_EQ(ToolAffix::get_legendary_burn_dps(1.25), 125);
    EXPECT_EQ(ToolAffix::get_legendary_burn_tick_count(1.25), 13);
    EXPECT_EQ(ToolAffix::get_legendary_burn_total_damage(1.25), 494);
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("flame", 1.25), "灼烧 125/秒，持续 3.8 秒（共 494 点）");
    // Venom at 1.25 rounds the stack damage and the maximum apart.
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("venom", 1.25),
              "每次攻击叠加毒伤 4/秒，最多 100 层（375/秒）\n持续 10 秒");
    // Multishot: 4 targets at 1.25, the cap 9 from power 3 on, and the line drops its maximum.
    EXPECT_EQ(ToolAffix::get_legendary_multishot_count(1.25), 4);
    EXPECT_EQ(ToolAffix::get_legendary_multishot_count(3.0), 9);
    EXPECT_EQ(ToolAffix::get_legendary_multishot_count(40.0), 9);
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("multishot", 3.0), "同时射击 9 个目标");
    // Fortune reaches 1 exactly at the top power; at 5.4 the line still names the maximum.
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_fortune_chance(5.5), 1.0);
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_fortune_chance(9.0), 1.0);
    EXPECT_NEAR(ToolAffix::get_legendary_fortune_chance(3.0), 0.5, 1e-12);
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("fortune", 5.5), "双倍掉落概率 100%");
    EXPECT_EQ(ToolAffix::get_legendary_effect_stats("fortune", 5.4), "双倍掉落概率 98%（最高 100%）");
    // Whole percents round down, with a tiny allowance.
    EXPECT_EQ(ToolAffix::format_legendary_chance_pct(ToolAffix::get_legendary_double_hook_chance(2.0)), 18);
    EXPECT_EQ(ToolAffix::format_legendary_chance_pct(0.29999999999), 30);
    EXPECT_EQ(ToolAffix::format_legendary_chance_pct(7.0), 100);
    EXPECT_EQ(ToolAffix::format_legendary_chance_pct(-1.0), 0);
    // Caps beyond the forge's range.
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_blood_drink_ratio(6.0), 0.9);
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_blood_drink_ratio(7.0), 1.0);
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_lightning_chance(9.0), 1.0);
    // Quench curves: 8 quenches, and the blossom never grows.
    EXPECT_NEAR(ToolAffix::get_legendary_sword_qi_travel_distance(8), 180.0, 1e-9);
    EXPECT_NEAR(ToolAffix::get_legendary_sword_qi_damage_ratio(8), 1.35, 1e-9);
    EXPECT_NEAR(ToolAffix::get_legendary_spear_lunge_dash_px(8), 27.6, 1e-9);
    EXPECT_NEAR(ToolAffix::get_legendary_spear_lunge_dash_px(15), 36.0, 1e-9);
    for (int64_t q : {0, 7, 15, 40}) {
        EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_spear_blossom_spread_deg(q), 1.0);
        EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_spear_blossom_damage_ratio(q), 0.2);
        EXPECT_EQ(ToolAffix::get_legendary_spear_blossom_count(q), 3);
    }
    // The quench estimate and the split ratio follow the forge constants.
    struct Est {
        double power;
        int64_t quenches;
    };
    for (const Est& e : {Est{1.0, 0}, Est{1.25, 1}, Est{2.0, 4}, Est{5.5, 15}, Est{0.2, 0}, Est{50.0, 15}}) {
        EXPECT_EQ(ToolAffix::estimate_sword_qi_quench_count(e.power), e.quenches) << e.power;
    }
    // The top power is what fifteen quenches at the best bonus give: 1 + 0.3 x 15.
    EXPECT_DOUBLE_EQ(ToolAffix::LEGENDARY_FORTUNE_MAX_POWER_MULT, 5.5);
    // The split ratio rises from 50 % at power 1 to 150 % at 5.5: 72.2 % at power 2, 100 % at 3.25.
    EXPECT_NEAR(ToolAffix::get_legendary_staff_split_damage_ratio(2.0), 0.7222222222222222, 1e-12);
    EXPECT_NEAR(ToolAffix::get_legendary_staff_split_damage_ratio(3.25), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_staff_split_damage_ratio(1.0), 0.5);
    EXPECT_DOUBLE_EQ(ToolAffix::get_legendary_staff_split_damage_ratio(5.5), 1.5);
    EXPECT_EQ(ToolAffix::get_legendary_soul_hook_damage(1.0), 10);
    EXPECT_EQ(ToolAffix::format_duration(3.0), "3");
    EXPECT_EQ(ToolAffix::format_duration(3.75), "3.8");
}

} // namespace
