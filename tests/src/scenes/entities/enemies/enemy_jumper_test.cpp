/*
 * Drives a jumping enemy through its charge attack in a small simulated world: wind-up, leap over
 * obstacles, landing hit, and a hit taken in mid-flight. The tests place the enemy and its target,
 * pin the wind-up time, force the ATTACK state and then advance the scene clock by hand, so phases
 * are read at chosen moments. Advances are sized from distance divided by jump speed, so a change
 * to that speed moves the moments at which the checks hold.
 */
#include <gtest/gtest.h>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Phase = EnemyJumper::ChargePhase;

namespace {

// The target is parked 5000 px away before the half second runs, so a test begins its own attack
// through switch_state once it has placed the target.
EnemyJumper* ready_jumper(World& w, Vector2 at) {
    auto e = std::make_unique<EnemyJumper>();
    e->set_position(at);
    EnemyJumper* j = w.level->add_child(std::move(e));
    w.target->set_position({5000, 0});
    w.tree.advance(0.5);
    return j;
}

// The position is the wall's centre and the size its full extent: at x 50 with width 30 it covers
// 35 to 65. The layer has to match the enemies' environment mask for the wall to count as an
// obstacle.
void wall_at(World& w, Vector2 at, Vector2 size) {
    auto* wall = w.level->make_child<StaticBody2D>();
    wall->set_collision_layer(Enemy::ENVIRONMENT_COLLISION_MASK);
    wall->set_position(at);
    auto* shape = wall->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(size);
    shape->set_shape(box);
}

TEST(EnemyJumperLeap, JumpSpeedCompoundsToItsCap) {
    EnemyJumper j;
    j.multiply_jump_speed(1.2);
    j.multiply_jump_speed(1.2);
    EXPECT_NEAR(j.get_effective_jump_speed(), 360.0, 1e-9);
    j.multiply_jump_speed(1.2);
    EXPECT_NEAR(j.get_effective_jump_speed(), 380.0, 1e-9);
}

TEST(EnemyJumperLeap, LeapsOverAWallToWhereThePlayerStoodAndLandsWithAShortDoubledHit) {
    World w;
    EnemyJumper* j = ready_jumper(w, {0, 0});
    wall_at(w, {50, 0}, {6, 60});
    w.target->set_position({90, 0});
    // Equal minimum and maximum leave the wind-up no spread, so 0.12 s is surely past its 0.1 s.
    j->jump_windup_min = j->jump_windup_max = 0.1;
    j->switch_state(State::ATTACK);
    w.tree.advance(0.12);
    ASSERT_EQ(j->get_charge_phase(), Phase::JUMP);
    EXPECT_TRUE(j->is_passing_obstacles());
    EXPECT_NEAR(j->get_jump_duration(), 90.0 / 250.0, 0.02);
    w.target->set_position({0, 0}); // moved away: the leap still goes to where it stood
    w.tree.advance(0.2);
    EXPECT_LT(j->visuals->get_position().y, -10.0f); // only the drawing rises
    w.tree.advance(0.2);
    EXPECT_EQ(j->get_charge_phase(), Phase::LANDING);
    EXPECT_NEAR(j->get_global_position().x, 90.0f, 0.5f);
    EXPECT_FALSE(j->is_passing_obstacles());
    EXPECT_FLOAT_EQ(j->hit_collision_shape->get_scale().x, 2.0f);
    w.tree.flush_end_of_frame();
    w.tree.step(2);
    EXPECT_TRUE(j->hit_area->is_switched_on());
    w.tree.advance(0.2); // past the landing's 0.15 s: no hurt by contact
    EXPECT_FALSE(j->hit_area->is_switched_on());
}

TEST(EnemyJumperLeap, A300PxLeapTakes1Point2Seconds) {
    World w;
    EnemyJumper* j = ready_jumper(w, {0, 0});
    w.target->set_position({300, 0});
    j->jump_windup_min = j->jump_windup_max = 0.05;
    j->switch_state(State::ATTACK);
    w.tree.advance(0.07);
    EXPECT_NEAR(j->get_jump_duration(), 1.2, 1e-6);
}

TEST(EnemyJumperLeap, ALandingPointOutsideTheRoomIsClampedToItsEdge) {
    World w;
    EnemyJumper* j = ready_jumper(w, {50, 50});
    j->set_arena_bounds({0, 0}, {100, 100});
    w.target->set_position({140, 50});
    j->jump_windup_min = j->jump_windup_max = 0.05;
    j->switch_state(State::ATTACK);
    w.tree.advance(0.07);
    EXPECT_FLOAT_EQ(j->get_target_jump_position().x, 100.0f);
}

// At 100 px/s the 95 px leap lasts about 0.95 s, so 0.45 s in, the jumper hangs above the wall
// that spans 35 to 65. Ending the leap there must not leave the body inside the wall.
TEST(EnemyJumperLeap, AHitMidFlightInsideAWallStepsBackAlongTheLineToAFreePoint) {
    World w;
    EnemyJumper* j = ready_jumper(w, {0, 0});
    wall_at(w, {50, 0}, {30, 60});
    w.target->set_position({95, 0});
    j->jump_windup_min = j->jump_windup_max = 0.05;
    j->jump_speed = 100.0;
    j->switch_state(State::ATTACK);
    w.tree.advance(0.07);
    ASSERT_EQ(j->get_charge_phase(), Phase::JUMP);
    w.tree.advance(0.45); // over the wall's middle now
    ASSERT_GT(j->get_global_position().x, 38.0f);
    ASSERT_LT(j->get_global_position().x, 62.0f);
    j->take_damage(1, false);
    w.tree.step(1);
    EXPECT_EQ(j->active_state, State::HURT);
    EXPECT_FALSE(j->is_passing_obstacles());
    EXPECT_LT(j->get_global_position().x, 35.0f); // out on the take-off side, not pushed through
    EXPECT_FLOAT_EQ(j->visuals->get_position().y, 0.0f);
}

} // namespace
