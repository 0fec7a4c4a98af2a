/*
 * Checks the minotaur's two attacks, its depth scaling, its death and its facing. Entering ATTACK
 * fixes the choice by distance: a combo whose hit area follows the clip's time, or a charge that
 * goes from windup to dash. Many tests call _update_state_attack with a chosen delta, so a phase
 * can be passed in one call or held still with a delta of zero. The end of the frame is flushed
 * before hit areas are read, so a deferred switch has taken effect by then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/custom_health_bar.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_minotaur/enemy_boss_minotaur.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Phase = EnemyBossMinotaur::ChargePhase;

namespace {

// The level owns the boss and the caller borrows it. Of the half second, 0.4 s go to the scale-in
// and 0.1 s to the first cooldown, which is why later tests expect a cooldown 0.1 s below its full
// value.
EnemyBossMinotaur* ready_boss(World& w, Vector2 at = {0, 0}, bool boss = true) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossMinotaur::SCENE_PATH);
    auto* m = dynamic_cast<EnemyBossMinotaur*>(made.get());
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return nullptr;
    m->set_is_boss(boss);
    m->set_position(at);
    w.level->add_child(std::move(made));
    w.tree.advance(0.5); // the spawn scale-in
    return m;
}

TEST(MinotaurAttack, TheDistanceAtTheStartPicksComboOrCharge) {
    struct Case {
        float distance;
        Phase phase;
        double cooldown;
    };
    // The combo limit is inclusive: 72 px is still melee, 72.1 px is a charge. Switching the state
    // directly skips can_start_attack, so neither the running cooldown nor 3000 px stands in the
    // way.
    for (const Case& c : {Case{10.0f, Phase::MELEE, 1.35}, Case{72.0f, Phase::MELEE, 1.35},
                          Case{72.1f, Phase::WINDUP, 4.0}, Case{3000.0f, Phase::WINDUP, 4.0}}) {
        World w;
        auto* m = ready_boss(w);
        w.target->set_position(m->get_position() + Vector2(c.distance, 0));
        m->switch_state(State::ATTACK);
        EXPECT_EQ(m->get_charge_phase(), c.phase) << c.distance;
        EXPECT_DOUBLE_EQ(m->attack_cooldown, c.cooldown) << c.distance;
        if (c.phase == Phase::WINDUP) {
            // The windup length varies within these bounds, so only the range can be checked.
            EXPECT_GE(m->get_phase_timer(), 1.5);
            EXPECT_LE(m->get_phase_timer(), 2.0);
            EXPECT_EQ(m->animation_player->get_current_animation(), "confused");
        } else {
            EXPECT_EQ(m->animation_player->get_current_animation(), "attack");
        }
    }
}

// Needs a target, a finished cooldown and a distance inside the limit, and takes away one at a
// time. The limit itself lies between 3000 and 3400 px.
TEST(MinotaurAttack, ABossChargesFromAThirdOfItsAggroRangeAndOnlyOnceTheFirstCooldownRanOut) {
    World w;
    auto* m = ready_boss(w);
    EXPECT_DOUBLE_EQ(m->aggro_range, Enemy::BOSS_AGGRO_RANGE);
    // The first attack waits one charge cooldown after the 0.4 s scale-in (0.1 s of it ran already).
    EXPECT_NEAR(m->attack_cooldown, 3.9, 1e-6);
    w.target->set_position({3000, 0});
    EXPECT_FALSE(m->can_start_attack());
    m->attack_cooldown = 0.0;
    EXPECT_TRUE(m->can_start_attack());
    w.target->set_position({3400, 0});
    EXPECT_FALSE(m->can_start_attack());
    // Clearing the pointer and freeing the node together leave the boss with no target at all.
    m->set_player(nullptr);
    w.target->queue_free();
    w.tree.step(1);
    EXPECT_FALSE(m->can_start_attack());
}

TEST(MinotaurCombo, TheHitAreaIsOnInsideBothWindowsOfTheClipsOwnTime) {
    World w;
    auto* m = ready_boss(w);
    w.target->set_position({40, 0});
    m->switch_state(State::ATTACK);
    // A shorter clip could not be sought to 1.45 s, and the last row would then test another
    // moment.
    ASSERT_GE(m->animation_player->get_animation("attack")->get_length(), 1.45);
    struct Case {
        double at;
        bool open;
    };
    // The windows are half open: from 0.4 up to but not including 0.58, and from 1.0 up to but not
    // including 1.45.
    for (const Case& c : {Case{0.39, false}, Case{0.4, true}, Case{0.57, true}, Case{0.58, false}, Case{0.9, false},
                          Case{1.0, true}, Case{1.44, true}, Case{1.45, false}}) {
        m->animation_player->seek(c.at, true);
        // A delta of zero adds no time, so the position just sought is the only thing that
        // decides. The charge area must stay off throughout, as it belongs to the other attack.
        m->_update_state_attack(0.0);
        w.tree.flush_end_of_frame();
        EXPECT_EQ(m->hit_area->is_switched_on(), c.open) << c.at;
        EXPECT_FALSE(m->get_charge_hit_area()->is_switched_on()) << c.at;
    }
    // The clip ends: the area goes off and the boss stands in IDLE.
    w.tree.advance(1.0);
    EXPECT_NE(m->active_state, State::ATTACK);
    EXPECT_FALSE(m->hit_area->is_switched_on());
}

TEST(MinotaurCharge, ItDashesAtWhereTheTargetStoodWhenTheWindupEndedAndStopsAfterTheDash) {
    World w;
    auto* m = ready_boss(w);
    w.target->set_position({0, 300});
    m->switch_state(State::ATTACK);
    ASSERT_EQ(m->get_charge_phase(), Phase::WINDUP);
    // A sidestep during the windup: the dash goes where the target stands at its end.
    w.target->set_position({300, 0});
    // 2.5 s is longer than the longest windup of 2 s, so one call ends it whatever length was
    // drawn.
    m->_update_state_attack(2.5);
    ASSERT_EQ(m->get_charge_phase(), Phase::DASH);
    EXPECT_NEAR(m->get_charge_direction().x, 1.0f, 1e-5f);
    EXPECT_NEAR(m->get_charge_direction().y, 0.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(m->get_effective_charge_speed(), 480.0);
    const float x0 = m->get_global_position().x;
    for (int i = 0; i < 10 && m->active_state == State::ATTACK; ++i) {
        m->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
        if (m->active_state == State::ATTACK) {
            EXPECT_TRUE(m->get_charge_hit_area()->is_switched_on());
        }
    }
    // Ten frames at 480 px/s are 80 px.
    EXPECT_NEAR(m->get_global_position().x - x0, 480.0f * 10.0f / 60.0f, 1.0f);
    for (int i = 0; i < 30 && m->active_state == State::ATTACK; ++i) m->_update_state_attack(1.0 / 60.0);
    w.tree.flush_end_of_frame();
    EXPECT_NE(m->active_state, State::ATTACK);
    EXPECT_FALSE(m->get_charge_hit_area()->is_switched_on());
    // A dash lasts 0.35 s, which is 168 px. The extra 9 px allow for one more frame of 8 px and
    // rounding.
    EXPECT_LE(m->get_global_position().x - x0, 480.0f * 0.35f + 9.0f);
}

// The wall's near face is at x = 25. An open dash would run for about 21 frames, so leaving ATTACK
// within three can only come from the collision.
TEST(MinotaurCharge, ADashIntoAWallEndsOnItsFirstFrame) {
    World w;
    auto* m = ready_boss(w);
    auto* wall = w.level->make_child<StaticBody2D>();
    wall->set_collision_layer(PhysicsLayers::WALLS);
    wall->set_position({30, -12});
    auto* shape = wall->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({10, 200});
    shape->set_shape(box);
    // Lets the physics take in the new wall before the dash runs into it.
    w.tree.step(1);
    w.target->set_position({300, -12});
    m->switch_state(State::ATTACK);
    m->_update_state_attack(2.5);
    ASSERT_EQ(m->get_charge_phase(), Phase::DASH);
    for (int i = 0; i < 3 && m->active_state == State::ATTACK; ++i) m->_update_state_attack(1.0 / 60.0);
    EXPECT_NE(m->active_state, State::ATTACK);
    EXPECT_LT(m->get_global_position().x, 30.0f);
}

// The worked rows of the depth scaling, from the unscaled scene values (speed 42, damage 16, health 900,
// coins 25).
TEST(MinotaurDepthScaling, TheWorkedRowsAndTheFloors) {
    struct Row {
        int64_t depth;
        int64_t loot;
        int64_t health;
        int64_t damage;
        int64_t speed;
        int64_t coins;
        double melee_cd;
        double charge_cd;
        double windup_min;
        double windup_max;
    };
    // With n depths after the first, health is 900 × (1 + 0.5n), and speed is 42 × (1 + 0.08n),
    // rounded and capped at 105. Times divide by 1 + 0.1n down to a floor: at depth 16 the combo
    // would get 1.35 / 2.5 = 0.54 and stays at 0.55. Coins are 25 + n × loot, so depth 5 with loot
    // 2 gives 33, the same as depth 9 with loot 1. Damage is 16 × (1 + 0.25n) up to the row for
    // 31, and more than that at 66.
    const Row rows[] = {
        {1, 1, 900, 16, 42, 25, 1.35, 4.0, 1.5, 2.0},
        {0, 1, 900, 16, 42, 25, 1.35, 4.0, 1.5, 2.0},
        {-7, 1, 900, 16, 42, 25, 1.35, 4.0, 1.5, 2.0},
        {5, 2, 2700, 32, 55, 33, 1.35 / 1.4, 4.0 / 1.4, 1.5 / 1.4, 2.0 / 1.4},
        {9, 1, 4500, 48, 69, 33, 0.75, 4.0 / 1.8, 1.5 / 1.8, 2.0 / 1.8},
        {16, 1, 7650, 76, 92, 40, 0.55, 4.0 / 2.5, 0.6, 0.8},
        {31, 1, 14400, 136, 105, 55, 0.55, 1.25, 0.375, 0.5},
        {66, 1, 30150, 374, 105, 90, 0.55, 1.25, 0.2, 0.35},
    };
    for (const Row& r : rows) {
        World w;
        auto* m = ready_boss(w);
        ASSERT_TRUE(m->apply_dungeon_depth_scaling(r.depth, r.loot));
        EXPECT_EQ(m->health_component->get_max_health(), r.health) << r.depth;
        // The boss is also filled up to the new maximum, not left at its old health.
        EXPECT_EQ(m->health_component->get_current_health(), r.health) << r.depth;
        EXPECT_EQ(m->attack_damage, r.damage) << r.depth;
        // Both hit areas hold their own damage value, so scaling has to reach them as well as the
        // boss.
        EXPECT_EQ(m->hit_area->damage, r.damage) << r.depth;
        EXPECT_EQ(m->get_charge_hit_area()->damage, r.damage) << r.depth;
        EXPECT_EQ(m->speed, r.speed) << r.depth;
        EXPECT_EQ(m->coin_drop_amount, r.coins) << r.depth;
        EXPECT_NEAR(m->melee_attack_cooldown, r.melee_cd, 1e-9) << r.depth;
        EXPECT_NEAR(m->charge_cooldown, r.charge_cd, 1e-9) << r.depth;
        EXPECT_NEAR(m->charge_windup_min, r.windup_min, 1e-9) << r.depth;
        EXPECT_NEAR(m->charge_windup_max, r.windup_max, 1e-9) << r.depth;
        EXPECT_DOUBLE_EQ(m->attack_cooldown, m->charge_cooldown) << r.depth;
        EXPECT_DOUBLE_EQ(m->get_effective_charge_speed(), 480.0) << r.depth;
        EXPECT_NEAR(m->get_scale().x, 1.35f, 1e-5f) << r.depth;
        EXPECT_EQ(m->dungeon_depth, 1) << "the spawner sets the depth member, not the scaling";
        // Scaled after entering: the bar shows the new maximum.
        EXPECT_DOUBLE_EQ(m->health_bar->get_max(), double(r.health)) << r.depth;
    }
}

TEST(MinotaurDepthScaling, AnyDepthOfAnEditedSaveGivesFiniteCappedValues) {
    // The loot factor is at its maximum too, so multiplying it by the depth in plain 64-bit
    // integers would overflow. The lower bounds of 1 would catch a result that wrapped to a
    // negative number.
    for (int64_t depth : {int64_t(1) << 40, std::numeric_limits<int64_t>::max()}) {
        World w;
        auto* m = ready_boss(w);
        ASSERT_TRUE(m->apply_dungeon_depth_scaling(depth, std::numeric_limits<int64_t>::max()));
        EXPECT_GE(m->health_component->get_max_health(), 1);
        EXPECT_LE(m->health_component->get_max_health(), EnemyDamageScaling::MAX_SCALED_STAT);
        EXPECT_GE(m->attack_damage, 1);
        EXPECT_LE(m->attack_damage, EnemyDamageScaling::MAX_SCALED_STAT);
        EXPECT_GE(m->coin_drop_amount, 1);
        EXPECT_LE(m->coin_drop_amount, EnemyDamageScaling::MAX_SCALED_STAT);
        EXPECT_TRUE(std::isfinite(m->charge_cooldown));
        EXPECT_DOUBLE_EQ(m->melee_attack_cooldown, 0.55);
        EXPECT_DOUBLE_EQ(m->charge_windup_max, 0.35);
        // The 1 leaves room for rounding.
        EXPECT_LE(m->speed, int64_t(42 * Enemy::MAX_MOVE_SPEED_MULT + 1));
    }
}

// Covers the opposite order to the table above: the values are scaled first, and setup on entering
// must keep them instead of restoring the scene's own. The first cooldown comes from the scaled
// 4.0 / 1.8 = 2.22 s, less the 0.1 s already run.
TEST(MinotaurDepthScaling, ScaledBeforeEnteringTheSetUpShowsTheScaledBar) {
    World w;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossMinotaur::SCENE_PATH);
    auto* m = dynamic_cast<EnemyBossMinotaur*>(made.get());
    ASSERT_NE(m, nullptr);
    m->set_is_boss(true);
    ASSERT_TRUE(m->apply_dungeon_depth_scaling(9));
    w.level->add_child(std::move(made));
    w.tree.advance(0.5);
    EXPECT_EQ(m->health_component->get_max_health(), 4500);
    EXPECT_DOUBLE_EQ(m->health_bar->get_max(), 4500.0);
    EXPECT_EQ(m->hit_area->damage, 48);
    EXPECT_EQ(m->get_charge_hit_area()->damage, 48);
    EXPECT_NEAR(m->attack_cooldown, 4.0 / 1.8 - 0.1, 1e-6);
}

TEST(MinotaurDeath, KillingItMidDashSwitchesTheChargeOffAndItDiesOnce) {
    World w;
    auto* m = ready_boss(w);
    w.target->set_position({300, 0});
    m->switch_state(State::ATTACK);
    m->_update_state_attack(2.5);
    // The first call only ends the windup; this frame of the dash is what turns the charge area
    // on.
    m->_update_state_attack(1.0 / 60.0);
    w.tree.flush_end_of_frame();
    ASSERT_TRUE(m->get_charge_hit_area()->is_switched_on());
    // Takes exactly the health that is left, so this one hit kills.
    m->take_damage(m->health_component->get_current_health(), false);
    w.tree.step(1);
    EXPECT_EQ(m->active_state, State::DEAD);
    EXPECT_EQ(m->get_charge_phase(), Phase::NONE);
    EXPECT_FALSE(m->get_charge_hit_area()->is_switched_on());
    EXPECT_FALSE(m->hit_area->is_switched_on());
    EXPECT_EQ(w.deaths, 1);
    // The id is saved while the boss still exists. Within the next 3 s the node is freed, and m
    // must not be touched after that.
    const ObjectID id = m->get_instance_id();
    w.tree.advance(3.0);
    EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
    EXPECT_GT(w.count_pickups(), 0);
}

// The drawing is mirrored through the sign of its x scale, whereas the hit area is rotated towards
// the target.
TEST(MinotaurFacing, TheLeftFacingArtIsMirroredForATargetOnTheRight) {
    World w;
    auto* m = ready_boss(w);
    w.target->set_position({100, 0});
    m->update_facing_direction();
    EXPECT_FLOAT_EQ(m->visuals->get_scale().x, -1.0f);
    w.target->set_position({-100, 0});
    m->update_facing_direction();
    EXPECT_FLOAT_EQ(m->visuals->get_scale().x, 1.0f);
    // Half a turn may come out as plus or minus pi, and both point left, so the sign is dropped.
    EXPECT_NEAR(std::abs(m->hit_area->get_rotation()), 3.14159f, 1e-4f);
}

} // namespace
