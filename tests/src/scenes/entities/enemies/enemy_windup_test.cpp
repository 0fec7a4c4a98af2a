/*
 * Checks the shared steps of an enemy's special attack on a real charger: the wind-up starts,
 * ticks down while the body stands, and a dash may follow. The caller owns the timer and passes it
 * by reference; tick and dash_step reduce it and return true once it has run out.
 */
#include "src/scenes/entities/enemies/enemy_windup.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/animation_player.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

EnemyCharger* ready_charger(World& w) {
    auto* c = w.level->add_child(std::make_unique<EnemyCharger>());
    w.tree.advance(0.5);
    return c;
}

} // namespace

TEST(EnemyWindup, BeginStartsTheCooldownStopsTheBodyAndPlaysTheClipOrItsFallback) {
    struct Case {
        const char* clip;
        const char* fallback;
        const char* playing; // the current animation after begin
    };
    // The fallback plays only when the clip is missing. With neither available, the walk started
    // beforehand simply goes on.
    for (const Case& c : {Case{"confused", "idle", "confused"}, Case{"no_such_clip", "idle", "idle"},
                          Case{"no_such_clip", nullptr, "walk"}}) {
        SCOPED_TRACE(c.clip);
        World w;
        EnemyCharger* e = ready_charger(w);
        ASSERT_NE(e->animation_player, nullptr);
        e->animation_player->play("walk");
        e->set_velocity({40.0f, 0.0f});
        const double length = EnemyWindup::begin(*e, 3.5, 0.4, 0.6, c.clip, c.fallback);
        // The length is drawn between the two bounds, so only the range can be checked.
        EXPECT_GE(length, 0.4);
        EXPECT_LE(length, 0.6);
        EXPECT_DOUBLE_EQ(e->attack_cooldown, 3.5);
        EXPECT_EQ(e->get_velocity(), Vector2());
        EXPECT_EQ(e->animation_player->get_current_animation(), c.playing);
        ASSERT_NE(e->alert_sprite, nullptr);
        EXPECT_TRUE(e->alert_sprite->is_visible());
    }
}

TEST(EnemyWindup, TickStandsTheBodyUntilTheTimeIsNoLongerAboveZero) {
    World w;
    EnemyCharger* e = ready_charger(w);
    double timer = 0.25;
    e->set_velocity({40.0f, 0.0f});
    // 0.25 and 0.125 are exact in binary, so the second tick lands on exactly 0, which already
    // counts as finished.
    EXPECT_FALSE(EnemyWindup::tick(*e, timer, 0.125));
    EXPECT_EQ(e->get_velocity(), Vector2());
    EXPECT_DOUBLE_EQ(timer, 0.125);
    EXPECT_TRUE(EnemyWindup::tick(*e, timer, 0.125));
    EXPECT_DOUBLE_EQ(timer, 0.0);
    // A timer that is not a number never holds the body.
    double bad = std::numeric_limits<double>::quiet_NaN();
    // Comparing NaN with zero is false, so "not above zero" ends the wind-up at once instead of
    // holding the enemy forever.
    EXPECT_TRUE(EnemyWindup::tick(*e, bad, 0.1));
}

TEST(EnemyWindup, ReversedBoundsAreSwappedAndOrderedOnesKept) {
    double lo = 0.9, hi = 0.3;
    EnemyWindup::order_bounds(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.3);
    EXPECT_DOUBLE_EQ(hi, 0.9);
    // A second call on ordered bounds must not swap them back.
    EnemyWindup::order_bounds(lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.3);
    EXPECT_DOUBLE_EQ(hi, 0.9);
}

TEST(EnemyWindup, ADashStepSlidesTheBodyUntilItsTimeRunsOutAndAKnockbackHoldsIt) {
    World w;
    EnemyCharger* e = ready_charger(w);
    const Vector2 start = e->get_global_position();
    double timer = 0.1;
    EXPECT_FALSE(EnemyWindup::dash_step(*e, {200.0f, 0.0f}, timer, 0.05));
    EXPECT_GT(e->get_global_position().x, start.x);
    // The two steps of 0.05 use up the 0.1, so this one reports the end.
    EXPECT_TRUE(EnemyWindup::dash_step(*e, {200.0f, 0.0f}, timer, 0.05));

    // While a knockback steers the body the dash does not move it; its time still runs.
    const Vector2 held = e->get_global_position();
    e->pushback_force = {500.0f, 0.0f};
    // Makes sure the push is strong enough to take over; otherwise the next check would test an
    // ordinary dash.
    ASSERT_TRUE(e->_is_knockback_steering());
    timer = 0.1;
    EXPECT_FALSE(EnemyWindup::dash_step(*e, {200.0f, 0.0f}, timer, 0.05));
    EXPECT_EQ(e->get_global_position(), held);
    EXPECT_DOUBLE_EQ(timer, 0.05);
}
