/*
 * Steps the Caster's attack state by hand and inspects the projectiles it leaves in the level,
 * along with its range rules, chase movement and depth scaling. Each entry into ATTACK takes the
 * next of three patterns, circle cross, random and carousel, and then passes through windup,
 * firing and recovery. To reach a given pattern, tests enter and leave ATTACK until its turn
 * comes. The tree is not stepped after setup, so shots stay in the level with their launch
 * direction until clear_shots removes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Pattern = EnemyBossCaster::PatternType;
using Phase = EnemyBossCaster::AttackPhase;

namespace {

// The level owns the returned boss. The target is moved to 150 px only after the 0.4 s of
// settling; that is inside the 220 px attack range and at a distance where the chase neither
// retreats nor closes in.
EnemyBossCaster* ready_caster(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossCaster::SCENE_PATH);
    auto* c = dynamic_cast<EnemyBossCaster*>(made.get());
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return nullptr;
    c->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    c->stop_movement();
    w.target->set_position({150, 0});
    return c;
}

// The shots in the level, in firing order.
std::vector<EnemyProjectile*> shots(World& w) {
    std::vector<EnemyProjectile*> out;
    // Tests index the result by firing order, which rests on the level listing its children in the
    // order they were added.
    for (Node* n : w.level->get_children())
        if (auto* p = dynamic_cast<EnemyProjectile*>(n); p != nullptr && !p->is_queued_for_deletion()) out.push_back(p);
    return out;
}

// queue_free only marks a shot, and the flush deletes it. Pointers from an earlier call to shots()
// are invalid afterwards.
void clear_shots(World& w) {
    for (EnemyProjectile* p : shots(w)) p->queue_free();
    w.tree.flush_end_of_frame();
}

// Screen axes apply, with y growing downward, so 90 is straight down and -90 straight up. Results
// lie between -180 and 180, which is why differences are wrapped with std::remainder.
double angle_deg(const EnemyProjectile* p) { return Math::rad_to_deg(std::atan2(p->direction.y, p->direction.x)); }

// Runs ATTACK frame by frame until it leaves, counting frames.
int run_attack(World& w, EnemyBossCaster* c, double dt, int max_frames = 2000) {
    // The caller picks dt, so a coarse step can run a whole pattern in few frames. max_frames only
    // guards against an attack that never ends.
    int frames = 0;
    while (c->active_state == State::ATTACK && frames < max_frames) {
        c->_update_state_attack(dt);
        w.tree.flush_end_of_frame();
        ++frames;
    }
    return frames;
}

TEST(CasterCycle, PatternsComeStrictlyInTurnAndABrokenWindupIsNotRepeated) {
    World w;
    auto* c = ready_caster(w);
    // The fourth entry repeats the first, which shows the cycle wrapping after three. The broken
    // windup below is then the fifth attack and gets RANDOM.
    const Pattern expected[] = {Pattern::CIRCLE_CROSS, Pattern::RANDOM, Pattern::CAROUSEL, Pattern::CIRCLE_CROSS};
    for (Pattern p : expected) {
        // Starting an attack sets the cooldown to 2.8, so it has to be cleared before
        // can_start_attack can say yes again.
        c->attack_cooldown = 0.0;
        ASSERT_TRUE(c->can_start_attack());
        c->switch_state(State::ATTACK);
        EXPECT_EQ(c->get_current_pattern(), p);
        EXPECT_DOUBLE_EQ(c->attack_cooldown, 2.8);
        c->switch_state(State::IDLE);
    }
    // The target walks out of range during the windup: CHASE at once with the cooldown cleared, and the
    // next attack takes the next pattern.
    c->attack_cooldown = 0.0;
    c->switch_state(State::ATTACK);
    ASSERT_EQ(c->get_current_pattern(), Pattern::RANDOM);
    w.target->set_position({221, 0});
    // 0.1 s is well short of the 0.75 s windup, so the target, one pixel out of range, is noticed
    // while the attack can still be called off.
    c->_update_state_attack(0.1);
    EXPECT_EQ(c->active_state, State::CHASE);
    EXPECT_DOUBLE_EQ(c->attack_cooldown, 0.0);
    w.target->set_position({150, 0});
    c->switch_state(State::ATTACK);
    EXPECT_EQ(c->get_current_pattern(), Pattern::CAROUSEL);
}

TEST(CasterCycle, RangeAndSightGateTheStartButNotTheFiring) {
    World w;
    auto* c = ready_caster(w);
    c->attack_cooldown = 0.0;
    w.target->set_position({220, 0});
    // The range limit is inclusive: exactly 220 px is allowed, half a pixel more is not.
    EXPECT_TRUE(c->can_start_attack());
    w.target->set_position({220.5f, 0});
    EXPECT_FALSE(c->can_start_attack());
    w.target->set_position({150, 0});
    c->switch_state(State::ATTACK);
    c->_update_state_attack(0.8); // the windup ends
    ASSERT_EQ(c->get_attack_phase(), Phase::FIRING);
    w.target->set_position({900, 0});
    // Once firing has begun, distance no longer matters, so all four rings go out with the target
    // 900 px away.
    run_attack(w, c, 1.0 / 60.0);
    EXPECT_EQ(c->get_circle_wave_index(), 4); // the pattern completed out of range
}

TEST(CasterPatterns, CircleCrossFiresInterleavedRingsOnTheGap) {
    World w;
    auto* c = ready_caster(w);
    c->attack_cooldown = 0.0;
    c->switch_state(State::ATTACK);
    // One update of exactly the windup's length reaches FIRING but releases nothing yet; the first
    // ring belongs to the next update, which the loop counts as frame 0.
    c->_update_state_attack(0.75);
    ASSERT_EQ(c->get_attack_phase(), Phase::FIRING);
    std::vector<int> rings_at_frame;
    int frame = 0;
    while (c->get_attack_phase() == Phase::FIRING && frame < 200) {
        const int before = int(c->get_circle_wave_index());
        c->_update_state_attack(0.01);
        if (c->get_circle_wave_index() != before) rings_at_frame.push_back(frame);
        ++frame;
    }
    // Rings at the first frame and then every 0.28 s (28 frames of 0.01 s); recover in the fourth ring's frame.
    ASSERT_EQ(rings_at_frame.size(), 4u);
    EXPECT_EQ(rings_at_frame[0], 0);
    // One frame of tolerance, since adding up steps of 0.01 can tip a ring into a neighbouring
    // frame.
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(rings_at_frame[i] - rings_at_frame[i - 1], 28, 1);
    EXPECT_EQ(c->get_attack_phase(), Phase::RECOVER);
    // The full recovery time is still there, so none of the last ring's frame is taken off it.
    EXPECT_NEAR(c->get_phase_timer(), 1.1, 1e-9);
    const std::vector<EnemyProjectile*> s = shots(w);
    // Two crosses of two rings with 16 bullets each: 2 x 2 x 16 = 64.
    ASSERT_EQ(s.size(), 64u);
    // Sixteen bullets stand 22.5 degrees apart, so the second ring of a cross is turned by half of
    // that, 11.25. The second cross starts at 18, and its other ring at 18 + 11.25 = 29.25. Index
    // ring * 16 picks the first bullet of each ring.
    const double offsets[] = {0.0, 11.25, 18.0, 29.25};
    for (int ring = 0; ring < 4; ++ring) EXPECT_NEAR(angle_deg(s[size_t(ring * 16)]), offsets[ring], 1e-3) << ring;
    EXPECT_EQ(s[0]->damage, c->attack_damage);
    EXPECT_DOUBLE_EQ(s[0]->speed, 80.0);
    EXPECT_EQ(s[0]->get_source_enemy(), c);
}

TEST(CasterPatterns, CountEdgesFireAtLeastOneCrossOfOneBullet) {
    World w;
    auto* c = ready_caster(w);
    struct Case {
        int64_t crosses, bullets;
        size_t fired;
    };
    // Both counts are raised to at least one, and a cross is two rings: 0 crosses of 16 give 1 x 2
    // x 16 = 32, -3 crosses of 4 give 8, and one cross of 0 bullets gives 2.
    for (const Case& k : {Case{0, 16, 32}, Case{-3, 4, 8}, Case{1, 0, 2}}) {
        clear_shots(w);
        c->circle_cross_count = k.crosses;
        c->circle_bullet_count = k.bullets;
        c->switch_state(State::IDLE);
        c->attack_cooldown = 0.0;
        // The circle cross comes up when the index is a multiple of three, so after the first case
        // two attacks are started and dropped to get round to it again.
        while (c->get_pattern_cycle_index() % 3 != 0) {
            c->switch_state(State::ATTACK);
            c->switch_state(State::IDLE);
        }
        c->switch_state(State::ATTACK);
        ASSERT_EQ(c->get_current_pattern(), Pattern::CIRCLE_CROSS);
        run_attack(w, c, 0.05);
        EXPECT_EQ(shots(w).size(), k.fired) << k.crosses << " " << k.bullets;
    }
}

TEST(CasterPatterns, ALongFrameFiresEveryBulletThatFellDue) {
    World w;
    auto* c = ready_caster(w);
    c->switch_state(State::ATTACK); // circle
    c->switch_state(State::IDLE);
    c->switch_state(State::ATTACK); // random
    ASSERT_EQ(c->get_current_pattern(), Pattern::RANDOM);
    c->_update_state_attack(0.75);
    c->_update_state_attack(0.5); // 0.5 s: the shots at 0, 0.07, ... 0.49 fall due
    // Eight shots because the one at time 0 counts too: 0.49 / 0.07 = 7 gaps.
    EXPECT_EQ(c->get_random_fired(), 8);
    // Five seconds would be time for some 70 more shots, but the pattern stops at its total of 14
    // and goes on to recovery within the same call.
    c->_update_state_attack(5.0);
    EXPECT_EQ(c->get_random_fired(), 14);
    EXPECT_EQ(c->get_attack_phase(), Phase::RECOVER);
    EXPECT_EQ(shots(w).size(), 14u);
}

TEST(CasterPatterns, TheRandomSprayLeansTowardTheTarget) {
    World w;
    auto* c = ready_caster(w);
    c->random_angle_jitter_deg = 0.0;
    // With full bias and no jitter the random part vanishes, so each angle must be the target's
    // direction itself.
    c->random_toward_player_bias = 1.0;
    w.target->set_position({0, 150}); // straight down: +90 degrees
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(std::remainder(c->random_angle() - Math::PI / 2, Math::TAU), 0.0, 1e-5);
    c->random_toward_player_bias = 0.4;
    double mean_off = 0.0;
    for (int i = 0; i < 400; ++i) mean_off += std::abs(std::remainder(c->random_angle() - Math::PI / 2, Math::TAU));
    // Uniform angles lie pi/2 off on average; pulled 40 % of the way, 0.6 x that.
    EXPECT_NEAR(mean_off / 400.0, 0.6 * Math::PI / 2, 0.12);
}

TEST(CasterPatterns, TheCarouselSweepsAFullTurnFromTheTargetsDirection) {
    World w;
    auto* c = ready_caster(w);
    w.target->set_position({0, -150}); // straight up
    // Uses up the circle cross and the random pattern, so the next attack is the carousel.
    for (int i = 0; i < 2; ++i) {
        c->switch_state(State::ATTACK);
        c->switch_state(State::IDLE);
    }
    c->switch_state(State::ATTACK);
    ASSERT_EQ(c->get_current_pattern(), Pattern::CAROUSEL);
    EXPECT_NEAR(c->get_carousel_base_angle(), -Math::PI / 2, 1e-6);
    w.target->set_position({150, 0}); // the base angle is fixed at the windup's start
    const int frames = run_attack(w, c, 0.07);
    EXPECT_GT(frames, 27);
    const std::vector<EnemyProjectile*> s = shots(w);
    ASSERT_EQ(s.size(), 28u);
    // 28 bullets have 27 gaps between them, so the sweep is divided by 27 (about 13.33 degrees a
    // step) and the last bullet points the same way as the first.
    EXPECT_NEAR(angle_deg(s.front()), -90.0, 1e-3);
    EXPECT_NEAR(angle_deg(s.back()), -90.0, 1e-3);
    EXPECT_NEAR(std::remainder(angle_deg(s[1]) - angle_deg(s[0]), 360.0), 360.0 / 27.0, 1e-3);

    clear_shots(w);
    // A single bullet has no gap to divide the turn by. It must leave along the base angle, now 0
    // degrees because the target stands to the right.
    c->carousel_bullet_count = 1;
    for (int i = 0; i < 2; ++i) {
        c->switch_state(State::ATTACK);
        c->switch_state(State::IDLE);
    }
    c->switch_state(State::ATTACK);
    ASSERT_EQ(c->get_current_pattern(), Pattern::CAROUSEL);
    run_attack(w, c, 0.07);
    ASSERT_EQ(shots(w).size(), 1u);
    EXPECT_NEAR(angle_deg(shots(w)[0]), 0.0, 1e-3);
}

TEST(CasterPatterns, WithoutAProjectileSceneThePatternStillEndsOnTime) {
    World w;
    auto* c = ready_caster(w);
    c->projectile_scene.clear();
    c->switch_state(State::ATTACK);
    run_attack(w, c, 0.05);
    // The wave counter advances even when no projectile can be made, so the pattern does not
    // depend on its shots to finish.
    EXPECT_EQ(c->get_circle_wave_index(), 4);
    EXPECT_TRUE(shots(w).empty());
}

TEST(CasterMovement, ItBacksAwayClosesInAndHoldsBetween) {
    World w;
    auto* c = ready_caster(w);
    // All three distances below are within attack range, so a running cooldown is needed to keep
    // the boss in CHASE.
    c->attack_cooldown = 10.0;
    c->switch_state(State::CHASE);
    struct Case {
        float x;
        bool moves;
        float toward_x_sign;
    };
    for (const Case& k : {Case{100, true, -1.0f}, Case{150, false, 0.0f}, Case{200, true, 1.0f}}) {
        w.target->set_position({k.x, 0});
        c->_update_state_chase(0.016);
        EXPECT_EQ(c->has_pending_move(), k.moves) << k.x;
        if (k.moves) {
            // Multiplying by the expected sign lets one check serve both directions: at 100 px the
            // move must point to negative x, away from the target, and at 200 px toward it.
            const float dx = c->get_pending_move_target().x - c->get_global_position().x;
            EXPECT_GT(dx * k.toward_x_sign, 0.0f) << k.x;
        }
    }
}

TEST(CasterDepth, Depth31HoldsTheCooldownAtItsFloor) {
    World w;
    auto* c = ready_caster(w);
    c->apply_dungeon_depth_scaling(31);
    // Scaling shortens the 2.8 s pause between attacks, but not below 1.35 s.
    EXPECT_DOUBLE_EQ(c->attack_cooldown_sec, 1.35);
    EXPECT_EQ(c->dungeon_depth, 1); // the spawner sets the member
}

} // namespace
