/*
 * Drives the corruption boss by hand and compares the attack, damage, healing, velocity and tuning
 * it ends up with against worked values. Tests put a boss from ready_lord into their own World,
 * place the target, then switch states or call one update with a chosen time step. Entering ATTACK
 * is what picks the attack kind, so tests go back to IDLE before they ask for another pick. Combo
 * position and dash lockout live in the boss and carry over between picks, so the order of rows in
 * the cycle tests matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = EnemyBossCorruption::AttackKind;
using Phase = EnemyBossCorruption::AttackPhase;

namespace {

// Keeps a raw pointer to the boss while the level takes ownership, so the pointer is good only as
// long as the World lives. The check is EXPECT and not ASSERT because gtest's fatal asserts need a
// function that returns void.
EnemyBossCorruption* ready_lord(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossCorruption::SCENE_PATH);
    auto* c = dynamic_cast<EnemyBossCorruption*>(made.get());
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return nullptr;
    c->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    c->stop_movement();
    return c;
}

// Places the target d px to the right of where the boss stands now, enters ATTACK and copies the
// kind before leaving it. No time passes, so boss timers read the same before and after apart from
// what the attack itself sets.
Kind attack_at(World& w, EnemyBossCorruption* c, float d) {
    w.target->set_position(c->get_global_position() + Vector2(d, 0));
    c->switch_state(State::ATTACK);
    const Kind k = c->get_attack_kind();
    c->switch_state(State::IDLE);
    return k;
}

TEST(CorruptionCycle, TheComboOrderSurvivesDashesAndTheTripleDashStartsAt180) {
    World w;
    auto* c = ready_lord(w);
    // With the random dash off, distance alone decides between swing and dash.
    c->surprise_dash_chance = 0.0;
    struct Case {
        float d;
        Kind kind;
        int64_t dashes;
    };
    // The rows run on one boss in sequence. Swings at 179, 50, 100 and 10 px give ATTACK1,
    // ATTACK2, ATTACK3 and ATTACK1 again, while the dashes at 180 and 900 px leave the combo where
    // it was. Three dashes are planned in the swing rows too.
    for (const Case& k : {Case{179, Kind::ATTACK1, 3}, Case{180, Kind::CHARGE, 3}, Case{50, Kind::ATTACK2, 3},
                          Case{900, Kind::CHARGE, 3}, Case{100, Kind::ATTACK3, 3}, Case{10, Kind::ATTACK1, 3}}) {
        w.target->set_position(c->get_global_position() + Vector2(k.d, 0));
        c->switch_state(State::ATTACK);
        EXPECT_EQ(c->get_attack_kind(), k.kind) << k.d;
        EXPECT_EQ(c->get_planned_charge_dashes(), k.dashes) << k.d;
        EXPECT_DOUBLE_EQ(c->attack_cooldown, k.kind == Kind::CHARGE ? 3.2 : 1.1) << k.d;
        c->switch_state(State::IDLE);
    }
}

TEST(CorruptionCycle, ASurpriseDashLocksTheNextOneOutForSixSeconds) {
    World w;
    auto* c = ready_lord(w);
    c->surprise_dash_chance = 1.0;
    EXPECT_EQ(attack_at(w, c, 150), Kind::CHARGE);
    EXPECT_DOUBLE_EQ(c->get_surprise_dash_cooldown_timer(), 6.0);
    // 150 px is swing range, so the first pick was a dash by chance alone. The lockout now forces
    // a swing even at chance 1.0, and it is ATTACK1 because the dash used up no combo step.
    EXPECT_EQ(attack_at(w, c, 150), Kind::ATTACK1);
    c->switch_state(State::HURT); // the timer does not run in HURT
    c->_update_state_hurt(3.0);
    EXPECT_DOUBLE_EQ(c->get_surprise_dash_cooldown_timer(), 6.0);
    c->switch_state(State::IDLE);
    // A cooldown of 100 outlasts the 6 s idle step, so that step cannot launch an attack which
    // would disturb the dash timer.
    c->attack_cooldown = 100.0;
    c->_update_state_idle(6.0);
    EXPECT_DOUBLE_EQ(c->get_surprise_dash_cooldown_timer(), 0.0);
    EXPECT_EQ(attack_at(w, c, 150), Kind::CHARGE);
}

TEST(CorruptionCombos, WindowsAndHeavyFactorsInClipTime) {
    World w;
    auto* c = ready_lord(w);
    struct Case {
        Kind kind;
        double t;
        bool open;
        double factor;
    };
    // A window includes its opening time and excludes its closing time: ATTACK1 is closed at 0.19,
    // open at 0.2, and closed at 2.05.
    for (const Case& k : {Case{Kind::ATTACK1, 0.19, false, 1.0}, Case{Kind::ATTACK1, 0.2, true, 1.0},
                          Case{Kind::ATTACK1, 0.32, false, 1.0}, Case{Kind::ATTACK1, 1.31, true, 1.0},
                          Case{Kind::ATTACK1, 1.75, true, 1.6}, Case{Kind::ATTACK1, 2.05, false, 1.0},
                          Case{Kind::ATTACK2, 0.3, true, 1.0}, Case{Kind::ATTACK2, 0.45, false, 1.0},
                          Case{Kind::ATTACK2, 0.71, true, 1.0}, Case{Kind::ATTACK3, 0.5, true, 1.0},
                          Case{Kind::ATTACK3, 0.7, false, 1.0}, Case{Kind::ATTACK3, 2.0, true, 1.55},
                          Case{Kind::ATTACK3, 2.45, false, 1.0}}) {
        // Starting from 0.0 shows that the call writes the factor even when the window is closed,
        // where 1.0 is expected.
        double factor = 0.0;
        EXPECT_EQ(c->in_combo_window(k.kind, k.t, factor), k.open) << int(k.kind) << " " << k.t;
        EXPECT_DOUBLE_EQ(factor, k.factor) << int(k.kind) << " " << k.t;
    }
    // The clips must last at least until their final window closes, or the closing times in the
    // table would never be reached.
    EXPECT_GE(c->animation_player->get_animation("attack1")->get_length(), 2.05);
    EXPECT_GE(c->animation_player->get_animation("attack3")->get_length(), 2.45);
    // In the heavy window the area deals the base damage times the factor, and the base outside it.
    w.target->set_position({30, 0});
    c->surprise_dash_chance = 0.0;
    c->switch_state(State::ATTACK);
    ASSERT_EQ(c->get_attack_kind(), Kind::ATTACK1);
    c->animation_player->seek(1.8, true);
    // A zero time step makes the boss evaluate the window at the clip time just sought. A base of
    // 11, for example, would give 17.6 and round to 18.
    c->_update_state_attack(0.0);
    EXPECT_EQ(c->hit_area->damage, std::llround(double(c->get_melee_base_damage()) * 1.6));
    // 0.25 lies in an open window with factor 1.0, so the heavy damage set a moment ago must be
    // replaced by the base.
    c->animation_player->seek(0.25, true);
    c->_update_state_attack(0.0);
    EXPECT_EQ(c->hit_area->damage, c->get_melee_base_damage());
}

TEST(CorruptionLifeSteal, HealsTheHealthRemovedTimesItsFactor) {
    struct Case {
        int64_t depth;
        int64_t dealt;
        int64_t healed;
    };
    for (const Case& k : {Case{1, 10, 10}, Case{60, 10, 128}, Case{1, 0, 0}}) {
        World w;
        auto* c = ready_lord(w);
        c->apply_dungeon_depth_scaling(k.depth);
        HealthComponent* hc = c->health_component;
        // The gap of 1000 leaves room for the largest heal in the table: 10 dealt at depth 60 with
        // factor 12.8 gives 128. It is opened after scaling so that it is measured from the
        // maximum in force at that depth.
        hc->set_current_health(hc->get_max_health() - 1000);
        const int64_t before = hc->get_current_health();
        c->apply_attack_lifesteal_from_player_hit(k.dealt);
        EXPECT_EQ(hc->get_current_health() - before, k.healed) << k.depth;
    }
    World w;
    auto* c = ready_lord(w);
    // Only 3 points are missing and the heal would be 10, so health must stop at the maximum.
    c->health_component->set_current_health(c->health_component->get_max_health() - 3);
    c->apply_attack_lifesteal_from_player_hit(10);
    EXPECT_EQ(c->health_component->get_current_health(), c->health_component->get_max_health());
}

TEST(CorruptionMovement, TheLineUpMatchesHeightThenKeepsTheStandOff) {
    struct Case {
        Vector2 target;
        Vector2 dir;
        float share;
    };
    // With 5 px of height difference the boss counts as lined up: at 100 px it closes in at 85%
    // speed, at 50 px it stands still. With 30 px of height difference it moves only vertically at
    // 87%, and at 200 px it goes at full speed.
    for (const Case& k : {Case{{100, 5}, {1, 0}, 0.85f}, Case{{50, 5}, {0, 0}, 0.0f}, Case{{20, -30}, {0, -1}, 0.87f},
                          Case{{200, 0}, {1, 0}, 1.0f}}) {
        World w;
        auto* c = ready_lord(w);
        c->set_global_position({0, 0});
        w.target->set_position(k.target);
        c->_update_lateral_align(1.0);
        const Vector2 v = c->get_velocity();
        const float s = float(c->get_move_speed());
        EXPECT_NEAR(v.x, k.dir.x * s * k.share, 0.01f) << k.target.x << "," << k.target.y;
        EXPECT_NEAR(v.y, k.dir.y * s * k.share, 0.01f) << k.target.x << "," << k.target.y;
    }
}

TEST(CorruptionDepth, TheTableOfCooldownsChancesHeaviesAndLifeSteal) {
    struct Case {
        int64_t depth;
        double melee, charge, wmin, wmax, chance, heavy1, heavy3, steal;
    };
    // The rows fit a divisor of 1 + 0.1 per depth beyond the first, with floors. At depth 20 it is
    // 2.9, so the charge cooldown is 3.2 / 2.9 = 1.103, while melee would be 0.379 and stops at
    // 0.48. Chance grows by 0.0015, the heavy factors by 0.006 and life steal by 0.2 per depth.
    // The heavy factors stop at 1.95: at depth 60 the first would be 1.954.
    for (const Case& k : {Case{1, 1.1, 3.2, 0.35, 0.55, 0.22, 1.6, 1.55, 1.0},
                          Case{20, 0.48, 3.2 / 2.9, 0.16, 0.26, 0.2485, 1.714, 1.664, 4.8},
                          Case{60, 0.48, 1.05, 0.16, 0.26, 0.3085, 1.95, 1.904, 12.8},
                          Case{69, 0.48, 1.05, 0.16, 0.26, 0.322, 1.95, 1.95, 14.6}}) {
        World w;
        auto* c = ready_lord(w);
        c->apply_dungeon_depth_scaling(k.depth);
        EXPECT_NEAR(c->melee_attack_cooldown, k.melee, 1e-4) << k.depth;
        EXPECT_NEAR(c->charge_cooldown, k.charge, 1e-4) << k.depth;
        EXPECT_NEAR(c->charge_windup_min, k.wmin, 1e-9) << k.depth;
        EXPECT_NEAR(c->charge_windup_max, k.wmax, 1e-9) << k.depth;
        EXPECT_NEAR(c->surprise_dash_chance, k.chance, 1e-9) << k.depth;
        EXPECT_NEAR(c->attack1_heavy_damage_mult, k.heavy1, 1e-9) << k.depth;
        EXPECT_NEAR(c->attack3_heavy_damage_mult, k.heavy3, 1e-9) << k.depth;
        EXPECT_NEAR(c->attack_lifesteal_damage_mult, k.steal, 1e-9) << k.depth;
        // Dash speed is expected to stay at 480 at each tested depth.
        EXPECT_NEAR(c->get_effective_charge_speed(), 480.0, 1e-9) << k.depth;
        EXPECT_EQ(c->dungeon_depth, k.depth);
        EXPECT_EQ(c->get_melee_base_damage(), c->attack_damage);
    }
}

} // namespace
