/*
 * Drives the Bloodfiend's attack state by hand, frame by frame, and checks its choice of attack,
 * drain ultimate, volleys, shift and depth scaling. Arena builds the boss from its registered
 * scene, gives the target a health component and puts it 200 px to the right. Tests then enter
 * ATTACK through switch_state and pass time with frames(), which updates the attack without
 * stepping the tree. Entering ATTACK picks the attack kind, and a fresh boss picks the ultimate,
 * so tests of other kinds first set the ultimate's timer to 100. Apart from the ultimate, each
 * entry uses up one place in a cycle of six, even when it is broken off at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"
#include "src/scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = EnemyBossBloodfiend::AttackKind;
using Phase = EnemyBossBloodfiend::AttackPhase;

namespace {

// The world owns the boss and the target, so both pointers live as long as the Arena. Each test
// builds its own, which starts the pick cycle afresh.
struct Arena {
    World w;
    EnemyBossBloodfiend* boss = nullptr;
    HealthComponent* target_hp = nullptr;

    explicit Arena(int64_t target_health = 100) {
        auto* hc = w.target->make_child<HealthComponent>();
        hc->set_name(HealthComponent::NODE_NAME);
        hc->set_max_health(target_health);
        hc->set_current_health(target_health);
        target_hp = hc;
        std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossBloodfiend::SCENE_PATH);
        // The plain pointer is taken before add_child receives ownership, because made is empty
        // after the move. The boss flag is likewise set before the node enters the tree.
        boss = dynamic_cast<EnemyBossBloodfiend*>(made.get());
        boss->set_is_boss(true);
        w.level->add_child(std::move(made));
        w.target->set_position({200, 0});
        w.tree.advance(0.4);
        boss->stop_movement();
    }
    // n is an upper limit: the loop stops as soon as the boss leaves ATTACK, so a generous count
    // is harmless. The flush after each update carries out queued deletions, which the attack code
    // would otherwise leave pending because the tree is not stepped.
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n && boss->active_state == State::ATTACK; ++i) {
            boss->_update_state_attack(dt);
            w.tree.flush_end_of_frame();
        }
    }
    // Projectiles already queued for deletion are still children until the flush, so they are left
    // out of the count.
    int shots() const {
        int n = 0;
        for (Node* c : w.level->get_children())
            if (dynamic_cast<EnemyProjectile*>(c) != nullptr && !c->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST(BloodfiendCycle, AFreshBossOpensWithTheUltimateThenRunsTheSixPickCycle) {
    Arena a;
    EXPECT_DOUBLE_EQ(a.boss->attack_cooldown, 0.7);
    a.boss->attack_cooldown = 5.0;
    ASSERT_TRUE(a.boss->can_start_attack()); // the ultimate ignores the cooldown
    a.boss->switch_state(State::ATTACK);
    EXPECT_EQ(a.boss->get_attack_kind(), Kind::ULTIMATE);
    // The ultimate takes no place in the cycle, so the first ordinary pick still starts at index
    // 0.
    EXPECT_EQ(a.boss->get_attack_cycle_index(), 0);
    a.boss->switch_state(State::IDLE);
    a.boss->set_ultimate_cooldown_timer(100.0);
    struct Case {
        double shift_timer;
        Kind kind;
    };
    // The sixth pick is a shift only when its own cooldown has run out.
    for (const Case& c :
         {Case{0, Kind::RANGED}, Case{0, Kind::RANGED_MOVE}, Case{0, Kind::RANGED}, Case{0, Kind::RANGED_MOVE},
          Case{0, Kind::RANGED}, Case{1.0, Kind::RANGED}, Case{0, Kind::RANGED}, Case{0, Kind::RANGED_MOVE},
          Case{0, Kind::RANGED}, Case{0, Kind::RANGED_MOVE}, Case{0, Kind::RANGED}, Case{0, Kind::SHIFT}}) {
        // The timer is zero for eleven of the twelve picks, which shows that a ready shift is
        // still not chosen before the sixth place. With 1.0 left, the first round's sixth pick
        // falls back to RANGED and the cycle simply moves on.
        a.boss->set_shift_cooldown_timer(c.shift_timer);
        a.boss->switch_state(State::ATTACK);
        EXPECT_EQ(a.boss->get_attack_kind(), c.kind) << a.boss->get_attack_cycle_index();
        a.boss->switch_state(State::IDLE);
    }
}

TEST(BloodfiendDrain, ThirtyPercentInTicksOfFiveHealsTenTimes) {
    Arena a;
    HealthComponent* hp = a.boss->health_component;
    // Leaves 1000 points of room, so the expected 300 points of healing are not cut off at full
    // health.
    hp->set_current_health(hp->get_max_health() - 1000);
    const int64_t boss_before = hp->get_current_health();
    a.boss->switch_state(State::ATTACK);
    ASSERT_EQ(a.boss->get_attack_kind(), Kind::ULTIMATE);
    BloodDrainBeam* beam = a.boss->get_beam();
    ASSERT_NE(beam, nullptr);
    EXPECT_FALSE(beam->is_drain_active());
    a.frames(121); // the 2 s windup (and a frame of float slack)
    ASSERT_EQ(a.boss->get_attack_phase(), Phase::ULTIMATE_CAST);
    // 30 % of 100 health is a budget of 30, paid in six ticks of 5. Each point drained heals ten,
    // hence 300 for the boss and 70 left to the target.
    EXPECT_EQ(a.boss->get_drain_budget(), 30);
    EXPECT_EQ(a.boss->drain_tick_amount(), 5);
    EXPECT_EQ(a.target_hp->get_current_health(), 95); // the first tick at once
    EXPECT_TRUE(beam->is_drain_active());
    int frames = 0;
    while (a.boss->active_state == State::ATTACK && frames < 200) {
        a.frames(1);
        ++frames;
    }
    // The first tick has already fallen inside the 121 frames above, so five gaps remain, and 1.5
    // s over five gaps is 0.3 s each.
    EXPECT_NEAR(frames / 60.0, 1.5, 0.05); // the sixth tick ends the cast
    EXPECT_EQ(a.target_hp->get_current_health(), 70);
    EXPECT_EQ(hp->get_current_health(), boss_before + 300);
    EXPECT_DOUBLE_EQ(a.boss->get_ultimate_cooldown_timer(), 18.0);
    a.w.tree.flush_end_of_frame();
    // The beam pointer taken earlier must not be used any more, so the boss is asked again.
    EXPECT_EQ(a.boss->get_beam(), nullptr);
}

TEST(BloodfiendDrain, ATargetAtOneHealthLosesItInTheFirstTick) {
    Arena a(1);
    a.boss->switch_state(State::ATTACK);
    a.frames(121);
    // 30 % of one health is less than a whole point, yet the tick still takes one. The target's
    // death ends the cast early, and the full cooldown is charged all the same.
    EXPECT_EQ(a.target_hp->get_current_health(), 0);
    EXPECT_NE(a.boss->active_state, State::ATTACK);
    EXPECT_DOUBLE_EQ(a.boss->get_ultimate_cooldown_timer(), 18.0);
}

TEST(BloodfiendDrain, LeavingTheRangeByTheWindupsEndCancelsWithoutCooldown) {
    Arena a;
    a.boss->switch_state(State::ATTACK);
    a.frames(60);
    a.w.target->set_position({351, 0}); // beyond the drain range as the windup ends
    // 60 + 61 frames again make the 2 s windup plus one frame. The target moved away halfway
    // through, and what counts is where it stands when the windup ends.
    a.frames(61);
    EXPECT_NE(a.boss->active_state, State::ATTACK);
    EXPECT_EQ(a.target_hp->get_current_health(), 100);
    EXPECT_DOUBLE_EQ(a.boss->get_ultimate_cooldown_timer(), 0.0);
    a.w.tree.flush_end_of_frame();
    EXPECT_EQ(a.boss->get_beam(), nullptr);
    a.w.target->set_position({300, 0});
    // With the timer still at zero, coming back to 300 px is enough to make the ultimate available
    // again.
    EXPECT_TRUE(a.boss->is_ultimate_ready());
}

TEST(BloodfiendVolley, EightAimedShotsOverTheVolleyAndAFarTargetWaitsAtMostTheRepositionTime) {
    Arena a;
    a.boss->set_ultimate_cooldown_timer(100.0);
    a.boss->switch_state(State::ATTACK);
    ASSERT_EQ(a.boss->get_attack_kind(), Kind::RANGED);
    // 0.45 s is 27 frames at 60 per second, plus one for float slack.
    a.frames(28); // the 0.45 s windup
    ASSERT_EQ(a.boss->get_attack_phase(), Phase::FIRING);
    a.frames(200);
    // Shots do not fly or expire here, because frames() never steps the tree, so the whole volley
    // can be counted at the end.
    EXPECT_EQ(a.shots(), 8);
    a.boss->switch_state(State::IDLE);
    // A target beyond 360 px: the windup re-checks every 0.09 s and fires after about 1.26 s anyway.
    a.w.target->set_position({2000, 0});
    a.boss->switch_state(State::ATTACK);
    ASSERT_EQ(a.boss->get_attack_kind(), Kind::RANGED_MOVE);
    int frames = 0;
    // The limit of 200 frames keeps a windup that never ends from hanging the test; it would give
    // 3.33 s and fail the check below.
    while (a.boss->get_attack_phase() == Phase::WINDUP && frames < 200) {
        a.frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0, 1.26, 0.05);
}

TEST(BloodfiendShift, ItSlidesAwayAndStopsItsMarginShortOfAWall) {
    Arena a;
    auto* wall = a.w.level->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_position({-100, 0});
    auto* shape = wall->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({10, 600});
    shape->set_shape(box);
    a.w.tree.step(1);
    // Comes after the step, so any movement during it is overwritten and the slide starts exactly
    // at the origin.
    a.boss->set_global_position({0, 0});
    a.boss->set_ultimate_cooldown_timer(100.0);
    // Five attacks started and broken off use up the first five picks, which leaves the sixth, the
    // only one that can be a shift.
    for (int i = 0; i < 5; ++i) {
        a.boss->switch_state(State::ATTACK);
        a.boss->switch_state(State::IDLE);
    }
    a.boss->set_shift_cooldown_timer(0.0);
    a.boss->switch_state(State::ATTACK);
    ASSERT_EQ(a.boss->get_attack_kind(), Kind::SHIFT);
    // The cooldown is charged when the shift starts, not when it ends.
    EXPECT_DOUBLE_EQ(a.boss->get_shift_cooldown_timer(), 5.5);
    const Vector2 to = a.boss->get_shift_target_position();
    EXPECT_LT(to.x, 0.0f);                  // away from the target on the right
    // The wall is 10 px wide and centred on -100, so its near face is at -95 and the bound comes
    // to -110. A slide of 120 px straight left would end at -120 and fail.
    EXPECT_GE(to.x, -95.0f - 14.0f - 1.0f); // no deeper than the wall's face less the margin allows
    a.frames(60);
    EXPECT_NE(a.boss->active_state, State::ATTACK);
    EXPECT_NEAR(a.boss->get_global_position().x, to.x, 0.01f);
}

TEST(BloodfiendDepth, SkillsGrowWithDepthUpToTheirCeilings) {
    struct Case {
        int64_t depth;
        double speed;
        int64_t locked, moving;
        double locked_gap, moving_gap, ratio, heal, shift;
    };
    // Growth is linear from depth 1: speed gains 1.5 a level, so 50 levels give 120 + 75 = 195. At
    // depth 151 some values hit a limit: the locked gap would fall to 0.03 but stops at 0.05, the
    // ratio would reach 0.75 but stops at 0.5, and healing would reach 28 but stops at 18. Speed,
    // volley counts and shift distance are still growing there.
    for (const Case& c : {Case{1, 120, 8, 6, 0.18, 0.2, 0.3, 10, 120}, Case{51, 195, 12, 10, 0.13, 0.15, 0.45, 16, 220},
                          Case{151, 345, 20, 18, 0.05, 0.05, 0.5, 18, 420}}) {
        // A new boss for each row, so that scaling starts from base values and not from the
        // previous row's results.
        Arena a;
        a.boss->apply_dungeon_depth_scaling(c.depth);
        EXPECT_NEAR(a.boss->projectile_speed, c.speed, 1e-9) << c.depth;
        EXPECT_EQ(a.boss->locked_volley_count, c.locked) << c.depth;
        EXPECT_EQ(a.boss->move_attack_volley_count, c.moving) << c.depth;
        EXPECT_NEAR(a.boss->locked_fire_interval_sec, c.locked_gap, 1e-9) << c.depth;
        EXPECT_NEAR(a.boss->move_attack_fire_interval_sec, c.moving_gap, 1e-9) << c.depth;
        EXPECT_NEAR(a.boss->ultimate_lifesteal_ratio, c.ratio, 1e-9) << c.depth;
        EXPECT_NEAR(a.boss->ultimate_heal_mult, c.heal, 1e-9) << c.depth;
        EXPECT_NEAR(a.boss->shift_distance, c.shift, 1e-9) << c.depth;
        EXPECT_EQ(a.boss->dungeon_depth, c.depth) << c.depth;
    }
}

} // namespace
