/*
 * Checks how two enemy kinds attack and move: the normal enemy's hit area follows its attack
 * animation's time, and the bat flies straight at its target and stops within reach. The swing
 * tests seek the animation and call the attack update directly, so no frame timing blurs the
 * window's edges. The other tests let the scene clock run and look at state, cooldown, position or
 * velocity afterwards.
 */
#include <gtest/gtest.h>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_bat/enemy_bat.hpp"
#include "src/scenes/entities/enemies/enemy_normal/enemy_normal.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// Unlike the tests that call it, this leaves the target where the world put it during the half
// second, so each caller moves the target itself before the part it measures.
template <class T>
T* ready_kind(World& w, Vector2 at) {
    auto e = std::make_unique<T>();
    e->set_position(at);
    T* added = w.level->add_child(std::move(e));
    w.tree.advance(0.5);
    return added;
}

TEST(EnemyNormalSwing, TheHitAreaIsOnStrictlyInsideTheWindowOfAnimationTime) {
    World w;
    auto* e = ready_kind<EnemyNormal>(w, {0, 0});
    w.target->set_position({1000, 0});
    e->switch_state(State::ATTACK);
    // The animation must outlast the window's end at 0.4 s, or the window could not be seen
    // closing.
    ASSERT_GT(e->animation_player->get_animation("attack")->get_length(), 0.4);
    struct Case {
        double at;
        bool open;
    };
    // Both edges are closed: 0.2 and 0.4 themselves give no hit, 0.3 does.
    for (const Case& c : {Case{0.19, false}, Case{0.2, false}, Case{0.3, true}, Case{0.4, false}, Case{0.45, false}}) {
        e->animation_player->seek(c.at, true);
        // A zero delta re-evaluates the window at the sought time without moving on; the flush
        // after it lets the hit area's switch take effect before it is read.
        e->_update_state_attack(0.0);
        w.tree.flush_end_of_frame();
        EXPECT_EQ(e->is_hit_window_open(), c.open) << c.at;
        EXPECT_EQ(e->hit_area->is_switched_on(), c.open) << c.at;
    }
}

TEST(EnemyNormalSwing, AStaggerMidSwingSwitchesTheHitAreaOff) {
    World w;
    auto* e = ready_kind<EnemyNormal>(w, {0, 0});
    w.target->set_position({1000, 0});
    e->switch_state(State::ATTACK);
    e->animation_player->seek(0.3, true);
    e->_update_state_attack(0.0);
    w.tree.flush_end_of_frame();
    ASSERT_TRUE(e->hit_area->is_switched_on());
    e->take_damage(1, false);
    w.tree.step(1);
    EXPECT_EQ(e->active_state, State::HURT);
    EXPECT_FALSE(e->hit_area->is_switched_on());
    EXPECT_FALSE(e->is_hit_window_open());
}

TEST(EnemyNormalSwing, ASwingEndsInIdleAndTheCooldownHoldsTheNext) {
    World w;
    auto* e = ready_kind<EnemyNormal>(w, {0, 0});
    w.target->set_position({10, 0});
    w.tree.step(1);
    EXPECT_EQ(e->active_state, State::ATTACK);
    w.tree.advance(0.55);
    EXPECT_NE(e->active_state, State::ATTACK);
    EXPECT_GT(e->attack_cooldown, 0.0);
}

TEST(EnemyBatFlight, FliesStraightThroughWhatAPathWouldGoRoundAndHaltsInReach) {
    World w;
    auto* bat = ready_kind<EnemyBat>(w, {0, 0});
    EXPECT_FALSE(bat->navigation_agent->is_avoidance_enabled());
    w.target->set_position({200, 0});
    const float before = bat->get_global_position().distance_to(w.target->get_global_position());
    w.tree.advance(1.0);
    const Vector2 at = bat->get_global_position();
    EXPECT_LT(at.distance_to(w.target->get_global_position()), before - 20.0f);
    EXPECT_NEAR(at.y, 0.0f, 0.5f); // a straight line, no path
    // At 0.8 of the attack range the target is already in reach, so a direct move call has to give
    // zero velocity.
    w.target->set_position({at.x + float(bat->attack_range) * 0.8f, 0});
    bat->move(w.target->get_global_position());
    EXPECT_TRUE(bat->get_velocity().is_zero_approx());
}

} // namespace
