/*
 * Turns player figures into the texts of the stats panel and checks the panel that shows them. The
 * text tests need no scene: they pass numbers or a filled snapshot to PlayerStatsText and compare
 * strings. The panel tests run in a player world that starts without a player, so a panel can be
 * opened first and bound later. They follow the open flag on the manager, which has to agree with
 * the panel's visibility, and the panel's place in two view sizes.
 */
#include <gtest/gtest.h>

#include "engine/render/viewport.hpp"
#include "engine/ui/label.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/components/player_stats_component.hpp"
#include "src/resources/services/text_format.hpp"
#include "src/scenes/entities/player/player_test_support.hpp"
#include "src/scenes/ui/player_stats_panel/player_stats_panel.hpp"
#include "src/scenes/ui/touch_drag_scroll_container/touch_drag_scroll_container.hpp"

using namespace player_test;

namespace {

// Both formats keep at least one decimal and at most the two shown here. Zero seconds reads as a
// dash, while a zero factor is a real value and reads ×0.0. The factor stops at 1, so 2.55 gives
// ×1.0.
TEST(PlayerStatsText, ValueTextsFollowTheirFormats) {
    const struct {
        double v;
        const char* seconds;
        const char* factor;
    } cases[] = {{3.0, "3.0s", "×1.0"},
                 {2.55, "2.55s", "×1.0"},
                 {0.0, "-", "×0.0"},
                 {0.8, "0.8s", "×0.8"},
                 {0.75, "0.75s", "×0.75"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PlayerStatsText::seconds(c.v), c.seconds) << c.v;
        EXPECT_EQ(PlayerStatsText::cooldown_factor(c.v), c.factor) << c.v;
    }
    EXPECT_EQ(PlayerStatsText::percent(-3), "0%");
    // 12.5 is exact in binary, so this pins halves as rounding up; rounding to the even number
    // would give 12%.
    EXPECT_EQ(PlayerStatsText::percent(12.5), "13%");
    // The rows' patterns read through the one formatter: places beyond the values keep their marks.
    EXPECT_EQ(TextFormat::fill("a %d %d %%", {"7"}), "a 7 %d %");
}

// Each total is split by subtraction: 45 reduction with 30 from equipment leaves 15 for the rest,
// and 25 attack speed with 10 from equipment leaves 15 for buffs. The critical factor is 45 / 30 =
// 1.5. Units differ between fields: attack_damage_percent is a fraction, so 0.2 reads +20%, while
// the attack speed, move speed and roll fields already hold whole percents.
TEST(PlayerStatsText, RowsBreakValuesIntoTheirSources) {
    PlayerStatSnapshot s;
    s.damage_reduction_percent = 45;
    s.equip_damage_reduction_percent = 30;
    s.permanent_attack_flat = 3;
    s.permanent_attack_bonus = 2.5;
    s.weapon_name = "长剑";
    s.weapon_base_damage = 20;
    s.attack_damage_flat = 5;
    s.attack_damage_percent = 0.2;
    s.final_attack_damage = 30;
    s.crit_attack_damage = 45;
    s.weapon_attack_speed_mult = 1.5;
    s.attack_speed_bonus_percent = 25;
    s.equip_attack_speed_bonus_percent = 10;
    s.move_speed_bonus_percent = 0;
    s.roll_reload_reduction_percent = 15;
    PlayerStatsRowTexts t = PlayerStatsText::rows(s);
    EXPECT_EQ(t.damage_reduction, "45%");
    EXPECT_EQ(t.damage_reduction_bonus, "装备 30% · 其他 15%");
    EXPECT_EQ(t.permanent_attack, "+3 · +2.5");
    EXPECT_EQ(t.attack, "30");
    EXPECT_EQ(t.attack_bonus, "基础 20 · 增益 +5 · 增益 +20%");
    EXPECT_EQ(t.crit_damage_bonus, "倍率 ×1.5");
    EXPECT_EQ(t.attack_speed, "×1.50");
    EXPECT_EQ(t.attack_speed_bonus, "装备 +10% · 增益 +15%");
    EXPECT_EQ(t.move_speed_bonus, "");
    EXPECT_EQ(t.roll_bonus, "缩减 -15%");
    // Flat bonuses show one decimal at most, with the half rounded up, and none for a whole number
    // such as the +5 above.
    s.attack_damage_flat = 2.25;
    EXPECT_EQ(PlayerStatsText::rows(s).attack_bonus, "基础 20 · 增益 +2.3 · 增益 +20%");

    PlayerStatSnapshot bare; // bare hands, all defaults
    t = PlayerStatsText::rows(bare);
    // Three kinds of nothing are kept apart: a figure that does not exist reads as a dash, a sum
    // that is zero reads 0, and a note with no sources is an empty string.
    EXPECT_EQ(t.weapon, "徒手");
    EXPECT_EQ(t.weapon_base, "-");
    EXPECT_EQ(t.attack, "-");
    EXPECT_EQ(t.crit_damage, "-");
    EXPECT_EQ(t.attack_bonus, "");
    EXPECT_EQ(t.crit_damage_bonus, "");
    EXPECT_EQ(t.attack_speed, "×1");
    EXPECT_EQ(t.permanent_attack, "0");
    EXPECT_EQ(t.permanent_health, "0");
    EXPECT_EQ(t.roll, "-");
    EXPECT_EQ(t.health, "0 / 0");
}

// A player body whose buff hooks do nothing and whose cooldown multiplier is fixed, so the panel's
// ×0.75 can be traced to this class.
class CombatBody : public FakeBody {
    QM_CLASS(CombatBody, FakeBody)
public:
    void set_defence(int64_t d) override { FakeBody::set_defence(d); }
    void set_defence_buff_bonus(int64_t) override {}
    void refresh_stats_from_buffs() override {}
    double get_skill_cooldown_multiplier() const override { return 0.75; }
};

class StatsPanel : public PlayerWorld {
protected:
    PlayerStatsPanel* panel = nullptr;
    void SetUp() override {
        PlayerWorld::SetUp();
        Viewport::main().reset();
        start(false);
        // Added after the world has started; the step that follows lets the panel get ready before
        // a test toggles it.
        panel = tree->get_root()->make_child<PlayerStatsPanel>();
        tree->step(1);
    }
    void TearDown() override {
        // The layout test leaves the shared viewport at 480x270, so it is reset before the world
        // goes down.
        Viewport::main().reset();
        PlayerWorld::TearDown();
    }
    // The label is used without a null check, so the name must be one the panel has.
    std::string text(const char* name) { return panel->get_value_label(name)->get_text(); }
};

TEST_F(StatsPanel, OpensWithoutAPlayerThenBindsAndFillsOnceOneExists) {
    EXPECT_FALSE(panel->is_visible());
    panel->toggle_panel();
    EXPECT_TRUE(panel->is_visible());
    EXPECT_TRUE(manager->is_player_stats_panel_open);
    EXPECT_FALSE(panel->is_bound());

    auto* body = tree->get_root()->make_child<CombatBody>();
    // The stats component is in place before the manager learns of the player, so the panel never
    // meets a half-built body.
    body->make_child<PlayerStatsComponent>();
    manager->set_player(body);
    tree->step(2);
    ASSERT_TRUE(panel->is_bound()) << "it retries every frame while open";
    EXPECT_EQ(text("SkillCdValue"), "×0.75");
    EXPECT_EQ(text("WeaponValue"), "徒手");
    // Bare hands give an empty bonus text, and the row hides its label for it.
    EXPECT_FALSE(panel->get_value_label("AttackBonus")->is_visible());

    panel->toggle_panel();
    EXPECT_FALSE(panel->is_visible());
    EXPECT_FALSE(manager->is_player_stats_panel_open);
    // Hidden by another route (the inventory opening) clears the flag too.
    panel->toggle_panel();
    // Calls hide directly, so the flag has to follow visibility and cannot be cleared in
    // toggle_panel alone.
    panel->hide();
    EXPECT_FALSE(manager->is_player_stats_panel_open);
}

TEST_F(StatsPanel, SitsAtTheLeftEdgeCentredAndScrollsInLowViews) {
    const struct {
        Vector2i view;
        // The upper limits are the view height less 12 at both edges: 720 - 24 = 696 and 270 - 24
        // = 246.
        float min_h, max_h;
    } cases[] = {{{1280, 720}, 200.0f, 696.0f}, {{480, 270}, 200.0f, 246.0f}};
    for (const auto& c : cases) {
        Viewport::main().set_size(c.view);
        panel->toggle_panel();
        tree->step(1);
        const Rect2 r = panel->get_rect();
        EXPECT_FLOAT_EQ(r.position.x, 12.0f);
        EXPECT_FLOAT_EQ(r.size.x, 320.0f);
        EXPECT_GE(r.size.y, c.min_h);
        EXPECT_LE(r.size.y, c.max_h);
        EXPECT_NEAR(r.position.y, (c.view.y - r.size.y) / 2.0f, 0.5f);
        // Closed again at the end of each pass, so the next toggle opens the panel in the new view
        // instead of closing it.
        panel->toggle_panel();
    }
    // Still holds the low view's result: of the 246 allowed, 16 and 32 go to what surrounds the
    // scroll area, leaving 198.
    EXPECT_FLOAT_EQ(panel->get_content_scroll()->get_custom_minimum_size().y, 246.0f - 16.0f - 32.0f);
}

} // namespace
