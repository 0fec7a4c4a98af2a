/*
 * Flies the two sword projectiles through a small physics range and checks whom they hit and how
 * their flights end. The sword qi goes straight, hits each target once and ends at its travel
 * distance. The flying sword approaches, pierces and returns to its owner's hand, with time limits
 * on the way. Both are set up first, then added to the world, then placed, and need some frames
 * before they fly. A projectile can free itself during a step, so the tests keep its id and check
 * that before using the pointer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/scenes/effects/flying_sword/flying_sword.hpp"
#include "src/scenes/effects/sword_qi/sword_qi.hpp"
#include "src/scenes/tools/melee_test_support.hpp"

namespace {

using namespace melee_test;

// Runs the launch in its required order: setup, into the world, then placement. The world owns the
// qi afterwards, so the returned pointer is good only until the qi ends its flight and frees
// itself.
SwordQi* launch_qi(Range& r, Vector2 at, Vector2 dir, double travel, int64_t damage = 10) {
    auto made = std::make_unique<SwordQi>();
    SwordQi* qi = made.get();
    qi->setup(at, dir, damage, travel, r.wielder);
    r.world->add_child(std::move(made));
    qi->place_at_spawn(at, dir);
    return qi;
}

TEST(SwordQi, RevealsAfterItsPlacementFramesThenHitsEveryTargetInLineOnce) {
    Range r;
    FakeFighter* near_one = r.add_target({40.0f, 0.0f});
    FakeFighter* far_one = r.add_target({70.0f, 0.0f});
    SwordQi* qi = launch_qi(r, {0.0f, 0.0f}, {1.0f, 0.0f}, 100.0);
    EXPECT_FALSE(qi->is_visible());
    r.tree.step(1);
    EXPECT_FALSE(qi->is_ready_to_fly());
    r.tree.step(1);
    EXPECT_TRUE(qi->is_ready_to_fly());
    EXPECT_TRUE(qi->is_visible());
    r.tree.advance(1.0);
    EXPECT_EQ(near_one->damage_taken.size(), 1u);
    EXPECT_EQ(far_one->damage_taken.size(), 1u);
}

TEST(SwordQi, ATargetCirclingBackIsNotHitTwiceAndTheQiEndsAtItsTravel) {
    Range r;
    FakeFighter* target = r.add_target({30.0f, 0.0f});
    SwordQi* qi = launch_qi(r, {0.0f, 0.0f}, {1.0f, 0.0f}, 120.0);
    const ObjectID id = qi->get_instance_id();
    r.tree.step(12);
    ASSERT_EQ(target->damage_taken.size(), 1u);
    // Puts the target 20 px ahead of the qi, so the qi runs through it again. The count must stay
    // at 1 because hits are remembered for the whole flight.
    target->set_global_position(qi->get_global_position() + Vector2(20.0f, 0.0f));
    r.tree.step(6);
    EXPECT_EQ(target->damage_taken.size(), 1u);
    r.tree.advance(1.2);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

TEST(SwordQi, ReachingItsTravelInOneStepFinishesAfterSweepingThatStep) {
    Range r;
    FakeFighter* target = r.add_target({44.0f, 0.0f});
    SwordQi* qi = launch_qi(r, {0.0f, 0.0f}, {1.0f, 0.0f}, 32.0);
    // 1920 px/s over a 1/60 s step is 32 px. Two of the three steps below are placement frames, so
    // the flight begins and ends in the third, and the target is still hit because that step is
    // swept before the qi finishes.
    qi->speed = 32.0 * 60.0; // the whole travel in one physics step
    r.tree.step(3);
    EXPECT_TRUE(qi->is_finished());
    EXPECT_EQ(target->damage_taken.size(), 1u);
}

TEST(SwordQi, BadSetUpValuesAreRaisedToTheirFloors) {
    Range r;
    // A zero direction becomes +x, damage -3 becomes 1, and a travel of 5 is raised to
    // MIN_TRAVEL_DISTANCE.
    SwordQi* qi = launch_qi(r, {0.0f, 0.0f}, {0.0f, 0.0f}, 5.0, -3);
    EXPECT_EQ(qi->damage, 1);
    EXPECT_DOUBLE_EQ(qi->max_distance, SwordQi::MIN_TRAVEL_DISTANCE);
    EXPECT_FLOAT_EQ(qi->direction.x, 1.0f);
}

TEST(Projectile, TheSweepSamplesAtMostFourPixelsApartAndHitsEachTargetOncePerFlight) {
    Range r;
    // A thin row of targets a fast shot passes in one step.
    std::vector<FakeFighter*> row;
    for (int i = 0; i < 6; ++i) row.push_back(r.add_target({40.0f + float(i) * 9.0f, 0.0f}));
    SwordQi* qi = launch_qi(r, {0.0f, 0.0f}, {1.0f, 0.0f}, 400.0);
    r.tree.step(3);
    ASSERT_TRUE(qi->is_ready_to_fly());
    EXPECT_EQ(qi->sweep_hits(Vector2(80.0f, 0.0f), PhysicsLayers::ENEMY_HURT), 6);
    // sweep_hits returns new hits only, so repeating the sweep over the same six targets gives 0.
    EXPECT_EQ(qi->sweep_hits(Vector2(80.0f, 0.0f), PhysicsLayers::ENEMY_HURT), 0);
    for (FakeFighter* f : row) EXPECT_EQ(f->damage_taken.size(), 1u);
}

// Feeds the flying sword a seeded generator, so its random feel repeats from run to run. The sword
// class holds just a pointer to it, shared by all swords, so the destructor must clear it before
// the member dies. With two ranges alive, the later one's generator is in use.
struct FlightRange : Range {
    RandomNumberGenerator feel{11};
    FlightRange() { FlyingSword::set_feel_generator(&feel); }
    ~FlightRange() { FlyingSword::set_feel_generator(nullptr); }

    FlyingSword* launch(Node2D* target, Vector2 dir = {1.0f, 0.0f}, Node* owner = nullptr) {
        auto made = std::make_unique<FlyingSword>();
        FlyingSword* blade = made.get();
        blade->setup({0.0f, -9.0f}, target, dir, 10, 500.0, owner != nullptr ? owner : wielder);
        world->add_child(std::move(made));
        blade->place_at_spawn();
        tree.step(3);
        return blade;
    }
};

TEST(FlyingSword, WithoutATargetItFliesAbout200PxOutAndComesBackToTheHand) {
    FlightRange r;
    FlyingSword* blade = r.launch(nullptr);
    ASSERT_TRUE(blade->is_ready_to_fly());
    float farthest = 0.0f;
    const ObjectID id = blade->get_instance_id();
    // The cap of 600 steps ends the test even if the blade never comes back. The id is checked
    // again after the step, because the blade may have freed itself in it.
    for (int i = 0; i < 600 && ObjectDB::is_valid(id) && !blade->is_finished(); ++i) {
        r.tree.step(1);
        if (ObjectDB::is_valid(id)) farthest = std::max(farthest, blade->get_global_position().x);
    }
    // 200 px of outward flight, then the turn back.
    EXPECT_GT(farthest, 170.0f);
    EXPECT_LT(farthest, 290.0f);
    EXPECT_FALSE(ObjectDB::is_valid(id) && !blade->is_finished());
}

TEST(FlyingSword, AHitPiercesStraight52PxAndASecondEnemyBehindIsHitDuringThePierce) {
    FlightRange r;
    // Wide targets: the blade's aim point wanders up to 16 px to the side by design.
    FakeFighter* first = r.add_target({60.0f, -9.0f}, 18.0f);
    FakeFighter* second = r.add_target({100.0f, -9.0f}, 18.0f);
    FlyingSword* blade = r.launch(first);
    for (int i = 0; i < 120 && blade->get_mode() == FlyingSword::FlightMode::APPROACH_ENEMY; ++i) r.tree.step(1);
    ASSERT_EQ(blade->get_mode(), FlyingSword::FlightMode::PIERCE);
    EXPECT_EQ(first->damage_taken.size(), 1u);
    for (int i = 0; i < 120 && blade->get_mode() == FlyingSword::FlightMode::PIERCE; ++i) r.tree.step(1);
    EXPECT_EQ(blade->get_mode(), FlyingSword::FlightMode::RETURN_TO_HAND);
    EXPECT_GE(blade->get_pierced_distance(), FlyingSword::PIERCE_DISTANCE_PX);
    // At 500 px/s and a speed factor of at most 1.08, one step covers up to 9 px, so the pierce
    // overshoots its distance by less than 10.
    EXPECT_LT(blade->get_pierced_distance(), FlyingSword::PIERCE_DISTANCE_PX + 10.0);
    EXPECT_EQ(second->damage_taken.size(), 1u);
    r.tree.advance(3.0);
    EXPECT_EQ(first->damage_taken.size(), 1u); // once per flight, also on the way back
}

TEST(FlyingSword, AReturnThatCannotCatchTheHandSnapsAfterFourSecondsAndEveryFlightEndsByEight) {
    FlightRange r;
    FlyingSword* blade = r.launch(nullptr);
    for (int i = 0; i < 120 && blade->get_mode() != FlyingSword::FlightMode::RETURN_TO_HAND; ++i) r.tree.step(1);
    ASSERT_EQ(blade->get_mode(), FlyingSword::FlightMode::RETURN_TO_HAND);
    const ObjectID id = blade->get_instance_id();
    // The owner runs away faster than the blade flies.
    double t = 0.0;
    while (ObjectDB::is_valid(id) && !blade->is_finished() && t < 5.0) {
        // 20 px a step is 1200 px/s, more than twice the blade's top speed of 540, so only the
        // time limit can end the return.
        r.wielder->set_global_position(r.wielder->get_global_position() + Vector2(20.0f, 0.0f));
        r.tree.step(1);
        t += 1.0 / 60.0;
    }
    EXPECT_NEAR(t, FlyingSword::RETURN_MAX_SEC, 0.1);

    FlightRange lost;
    // An owner apart from the wielder, so it can be freed in mid-flight; the blade must then end
    // within 0.6 s.
    auto* owner = lost.world->make_child<Node2D>();
    FlyingSword* stray = lost.launch(nullptr, {1.0f, 0.0f}, owner);
    const ObjectID stray_id = stray->get_instance_id();
    owner->queue_free();
    lost.tree.advance(0.6);
    EXPECT_FALSE(ObjectDB::is_valid(stray_id) && !stray->is_finished());
}

TEST(FlyingSword, TheFeelIsDrawnFromTheInjectedGeneratorWithinItsRanges) {
    RandomNumberGenerator a(5), b(5);
    const FlyingSword::Feel fa = FlyingSword::draw_feel(a), fb = FlyingSword::draw_feel(b);
    EXPECT_DOUBLE_EQ(fa.speed_factor, fb.speed_factor);
    EXPECT_DOUBLE_EQ(fa.launch_angle_bias, fb.launch_angle_bias);
    for (int i = 0; i < 200; ++i) {
        const FlyingSword::Feel f = FlyingSword::draw_feel(a);
        EXPECT_GE(f.speed_factor, 0.92);
        EXPECT_LE(f.speed_factor, 1.08);
        EXPECT_LE(std::abs(f.launch_angle_bias), Math::deg_to_rad(22.0) + 1e-9);
        EXPECT_GE(f.hand_turn_rate, 5.8);
        EXPECT_LE(f.hand_turn_rate, 7.8);
    }
    FlightRange r;
    auto made = std::make_unique<FlyingSword>();
    // Setup alone applies the floors, before the blade enters any tree: damage 0 becomes 1, and
    // speed 10 is raised to MIN_SPEED before the drawn factor, at least 0.92, scales it.
    made->setup({}, nullptr, {}, 0, 10.0, r.wielder);
    EXPECT_GE(made->speed, FlyingSword::MIN_SPEED * 0.92 - 1e-9);
    EXPECT_EQ(made->damage, 1);
}

} // namespace
