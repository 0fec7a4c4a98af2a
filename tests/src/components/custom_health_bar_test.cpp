/*
 * Checks the health bar in three settings: the colour computed from a ratio, bars used without a
 * scene tree, and one bar animated inside a tree. The animated test moves time forward by hand, so
 * the alpha and the follow bar are read at known moments. There a change sets the front value at
 * once, while the follow bar and the visibility catch up over later steps.
 */
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "src/components/custom_health_bar.hpp"

namespace {

void expect_color(Color got, Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-4);
    EXPECT_NEAR(got.g, want.g, 1e-4);
    EXPECT_NEAR(got.b, want.b, 1e-4);
    EXPECT_NEAR(got.a, want.a, 1e-4);
}

TEST(CustomHealthBarTest, TheGradientRunsFromRedThroughYellowToGreen) {
    // 0.85 lies halfway between the stops at 0.7 and 1.0, and 0.35 halfway between 0.0 and 0.7, so
    // both pin the blend between two stops. 1.7 and -2.0 show that a ratio beyond the ends is
    // clamped.
    const std::pair<double, Color> cases[] = {
        {1.0, CustomHealthBar::COLOR_HEALTH_FULL}, {0.7, CustomHealthBar::COLOR_HEALTH_MID},
        {0.0, CustomHealthBar::COLOR_HEALTH_LOW},  {0.85, Color{0.6f, 0.88f, 0.2f, 1.0f}},
        {0.35, Color{0.965f, 0.5f, 0.13f, 1.0f}},  {1.7, CustomHealthBar::COLOR_HEALTH_FULL},
        {-2.0, CustomHealthBar::COLOR_HEALTH_LOW},
    };
    for (auto [ratio, color] : cases) {
        SCOPED_TRACE(ratio);
        expect_color(CustomHealthBar::health_color_for_ratio(ratio), color);
    }
}

TEST(CustomHealthBarTest, ThePlayersBarIsColouredAndOnlyTheFrontBar) {
    CustomHealthBar bar;
    bar.use_health_color_gradient = true;
    bar.setup_health_bar(100);
    expect_color(bar.get_fill_color(), CustomHealthBar::COLOR_HEALTH_FULL);
    bar.change_value(70);
    expect_color(bar.get_fill_color(), CustomHealthBar::COLOR_HEALTH_MID);
    EXPECT_FALSE(bar.get_follow_bar()->has_theme_stylebox_override("fill"));
    bar.setup_health_bar(0);
    expect_color(bar.get_fill_color(), CustomHealthBar::COLOR_HEALTH_LOW);

    CustomHealthBar enemy_bar;
    enemy_bar.setup_health_bar(100);
    enemy_bar.change_value(10);
    EXPECT_FALSE(enemy_bar.has_theme_stylebox_override("fill")) << "enemies keep the theme's fill";
}

TEST(CustomHealthBarTest, AChangeShowsTheBarFollowsAndFadesOut) {
    SceneTree tree;
    auto* bar = tree.get_root()->make_child<CustomHealthBar>();
    bar->setup_health_bar(100);
    EXPECT_FLOAT_EQ(bar->get_modulate().a, 0.0f);
    EXPECT_DOUBLE_EQ(bar->get_follow_bar()->get_value(), 100);

    bar->change_value(40);
    EXPECT_DOUBLE_EQ(bar->get_value(), 40) << "the front bar jumps";
    // Progress is 0.1 / 0.12 = 0.833, and 0.5 * (1 - cos(0.833 * pi)) = 0.933, the alpha expected
    // below.
    tree.step(6); // 0.1 s
    // Fading in along the sine curve: most of the way at 0.1 of its 0.12 s (recorded value).
    EXPECT_NEAR(bar->get_modulate().a, 0.933f, 0.001f);
    EXPECT_GT(bar->get_follow_bar()->get_value(), 40);
    EXPECT_LT(bar->get_follow_bar()->get_value(), 100);
    const double midway = bar->get_follow_bar()->get_value();

    // A second change restarts the follow bar from where it is.
    bar->change_value(20);
    tree.step(1);
    // The upper bound is the value read before the second change: a restart from 100 would break
    // it.
    EXPECT_LE(bar->get_follow_bar()->get_value(), midway);
    EXPECT_GT(bar->get_follow_bar()->get_value(), 20);
    tree.advance(0.4);
    EXPECT_DOUBLE_EQ(bar->get_follow_bar()->get_value(), 20);
    EXPECT_FLOAT_EQ(bar->get_modulate().a, 1.0f);
    EXPECT_FALSE(bar->get_reset_visibility_timer()->is_stopped());

    // First the wait runs out, then the extra 0.3 s covers the fade itself.
    tree.advance(CustomHealthBar::RESET_VISIBILITY_WAIT_SEC + 0.3);
    EXPECT_FLOAT_EQ(bar->get_modulate().a, 0.0f);
}

TEST(CustomHealthBarTest, OutsideTheTreeAChangeOnlySetsTheValues) {
    CustomHealthBar bar;
    bar.setup_health_bar(50);
    bar.change_value(20);
    EXPECT_DOUBLE_EQ(bar.get_value(), 20);
    // No step has run, so the follow value must arrive with the call itself.
    EXPECT_DOUBLE_EQ(bar.get_follow_bar()->get_value(), 20);
    EXPECT_FLOAT_EQ(bar.get_modulate().a, 0.0f);
}

} // namespace
