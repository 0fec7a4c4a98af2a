/*
 * Drives the element mage by hand and checks which attack it picks, how a cast runs and ends, and
 * how its numbers grow with depth. Entering ATTACK makes the boss choose a kind and spend one slot
 * of its cycle, so the tests reach a given slot by switching between ATTACK and IDLE. The dodge
 * timer is the second lever: zero makes a dodge available, a large value takes it out of the
 * choice. Once a cast is under way, run() feeds the boss fixed frames until it leaves ATTACK.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = EnemyBossElementMage::AttackKind;
using Phase = EnemyBossElementMage::AttackPhase;

namespace {

// The level takes ownership of the node, so the returned pointer is only borrowed and must not
// outlive the World. The boss flag is set before the node enters the level. The target ends up 250
// px away, far enough that slot 0 does not turn into a reactive dodge.
EnemyBossElementMage* ready_mage(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossElementMage::SCENE_PATH);
    auto* m = dynamic_cast<EnemyBossElementMage*>(made.get());
    EXPECT_NE(m, nullptr);
    if (m == nullptr) return nullptr;
    m->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    m->stop_movement();
    w.target->set_position({250, 0});
    return m;
}

// Nodes queued for deletion can still sit in the child list, so they are skipped; a spent
// projectile would otherwise inflate the count.
template <class T>
int count(World& w) {
    int n = 0;
    for (Node* c : w.level->get_children())
        if (dynamic_cast<T*>(c) != nullptr && !c->is_queued_for_deletion()) ++n;
    return n;
}

// Processes the boss alone rather than stepping the tree, so the end-of-frame work has to be
// flushed by hand. Leaving ATTACK ends the loop, which makes seconds an upper bound: 0.6 gives at
// most 36 frames.
void run(World& w, EnemyBossElementMage* m, double seconds) {
    for (int i = 0; i < int(seconds * 60.0) && m->active_state == State::ATTACK; ++i) {
        m->_process(1.0 / 60.0);
        w.tree.flush_end_of_frame();
    }
}

TEST(ElementMageCycle, TheEightSlotsWithDodgesWhenReady) {
    World w;
    auto* m = ready_mage(w);
    struct Case {
        double dodge_timer;
        Kind kind;
    };
    // Slot 0 normal (no reactive dodge at 250 px), 1 dodge, 2 elemental, 3 dodge when ready, 4 normal,
    // 5 normal without dodge, 6 dodge (elemental on cooldown), 7 normal.
    for (const Case& c : {Case{0, Kind::NORMAL}, Case{0, Kind::DODGE}, Case{0, Kind::ELEMENTAL}, Case{0, Kind::DODGE},
                          Case{0, Kind::NORMAL}, Case{5, Kind::NORMAL}, Case{0, Kind::DODGE}, Case{0, Kind::NORMAL}}) {
        // Set afresh for each pick, so that an earlier dodge in the list cannot decide a later
        // row.
        m->kit()._dodge_cooldown_timer = c.dodge_timer;
        m->switch_state(State::ATTACK);
        EXPECT_EQ(m->get_attack_kind(), c.kind) << m->get_attack_cycle_index();
        EXPECT_DOUBLE_EQ(m->attack_cooldown, 2.2);
        m->switch_state(State::IDLE);
    }
    EXPECT_DOUBLE_EQ(m->get_elemental_cooldown_timer(), 12.0); // committed when the cast was left
    // A target within 1.35 x retreat range makes slot 0 a reactive dodge.
    m->kit()._dodge_cooldown_timer = 0.0;
    // Eight picks have brought the cycle back to slot 0. With 250 px outside the limit and 150 px
    // inside it, the retreat range must lie between about 111 and 185 px.
    w.target->set_position({150, 0});
    m->switch_state(State::ATTACK);
    EXPECT_EQ(m->get_attack_kind(), Kind::DODGE);
}

// Slots 0 and 2 give a normal and an elemental attack in the plain cycle; here both become dodges,
// so low health outranks the slot. The index still has to move on each time, or the last pick
// would not stand at slot 4.
TEST(ElementMageCycle, AtLowHealthADodgeComesFirstAndStillAdvancesTheCycle) {
    World w;
    auto* m = ready_mage(w);
    m->heal_hp_threshold_ratio = 0.1; // no heal at 30 %
    m->health_component->set_current_health(m->health_component->get_max_health() * 3 / 10);
    for (int i = 0; i < 4; ++i) {
        m->kit()._dodge_cooldown_timer = 0.0;
        const int64_t before = m->get_attack_cycle_index();
        m->switch_state(State::ATTACK);
        EXPECT_EQ(m->get_attack_kind(), Kind::DODGE) << i;
        EXPECT_EQ(m->get_attack_cycle_index(), before + 1);
        m->switch_state(State::IDLE);
    }
    // With its dodge cooling down the cycle decides again (slot 4: a normal scatter).
    m->kit()._dodge_cooldown_timer = 5.0;
    m->switch_state(State::ATTACK);
    EXPECT_EQ(m->get_attack_kind(), Kind::NORMAL);
}

TEST(ElementMageElemental, WavesEverySecondAndAFifthOfTheDamageWhileCasting) {
    World w;
    auto* m = ready_mage(w);
    m->kit()._dodge_cooldown_timer = 100.0;
    // Without a dodge to use, two attacks spend slots 0 and 1 and leave the elemental slot next.
    for (int i = 0; i < 2; ++i) {
        m->switch_state(State::ATTACK);
        m->switch_state(State::IDLE);
    }
    m->switch_state(State::ATTACK);
    ASSERT_EQ(m->get_attack_kind(), Kind::ELEMENTAL);
    HealthComponent* hc = m->health_component;
    struct Hit {
        int64_t amount, taken;
    };
    // A fifth of 1 is 0.2, yet one point is lost: the reduction does not round a small hit down to
    // nothing.
    for (const Hit& h : {Hit{10, 2}, Hit{1, 1}, Hit{100, 20}}) {
        const int64_t before = hc->get_current_health();
        m->take_damage(h.amount);
        EXPECT_EQ(before - hc->get_current_health(), h.taken) << h.amount;
    }
    w.target->set_position({250, 0});
    // 0.85 s of lead-in, 8 s of waves and a small margin. Frame rounding at the edges decides
    // whether an eighth or a ninth wave is the last.
    run(w, m, 0.85 + 8.0 + 0.2);
    EXPECT_GE(m->get_waves_fired(), 8);
    EXPECT_LE(m->get_waves_fired(), 9);
    EXPECT_GE(count<ElementOrbProjectile>(w), 5);
    run(w, m, 2.0);
    EXPECT_NE(m->active_state, State::ATTACK);
    EXPECT_DOUBLE_EQ(m->get_elemental_cooldown_timer(), 12.0);
    const int64_t before = hc->get_current_health();
    m->take_damage(10);
    EXPECT_EQ(before - hc->get_current_health(), 10);
}

TEST(ElementMageHeal, HalfHealthBreaksOffTheCastAndRegeneratesOverTime) {
    World w;
    auto* m = ready_mage(w);
    m->kit()._dodge_cooldown_timer = 100.0;
    for (int i = 0; i < 2; ++i) {
        m->switch_state(State::ATTACK);
        m->switch_state(State::IDLE);
    }
    m->switch_state(State::ATTACK);
    ASSERT_EQ(m->get_attack_kind(), Kind::ELEMENTAL);
    HealthComponent* hc = m->health_component;
    hc->set_current_health(hc->get_max_health() / 2);
    m->_update_state_attack(1.0 / 60.0);
    EXPECT_EQ(m->get_attack_kind(), Kind::HEAL);
    EXPECT_EQ(m->get_attack_phase(), Phase::HEAL_CAST);
    EXPECT_DOUBLE_EQ(m->get_elemental_cooldown_timer(), 12.0); // committed at the interruption
    const int64_t start = hc->get_current_health();
    run(w, m, 1.7);
    EXPECT_NE(m->active_state, State::ATTACK);
    EXPECT_TRUE(m->is_regenerating());
    EXPECT_NE(m->get_heal_effect(), nullptr);
    EXPECT_DOUBLE_EQ(m->get_heal_cooldown_timer(), 28.0);
    // Healing outlasts the attack state, so the whole tree is stepped from here, 660 frames or 11
    // s. Refilling the dodge timer each frame keeps dodges out of that time.
    for (int i = 0; i < 11 * 60; ++i) m->_process(0.0), m->kit()._dodge_cooldown_timer = 100.0, w.tree.step(1);
    EXPECT_FALSE(m->is_regenerating());
    // A tick restores 10 health. The starting value was read before the cast finished, so ticks
    // during run() count too.
    const int64_t ticks = (hc->get_current_health() - start) / 10;
    EXPECT_GE(ticks, 21);
    EXPECT_LE(ticks, 22);
    w.tree.flush_end_of_frame();
    EXPECT_EQ(m->get_heal_effect(), nullptr);
}

TEST(ElementMageScatter, ShotCountsAreClampedToOneAndTwenty) {
    // A new World for each row, because count() looks at the whole level and would include earlier
    // shots.
    for (auto [asked, fired] :
         {std::pair<int64_t, int>{1, 1}, std::pair<int64_t, int>{3, 3}, std::pair<int64_t, int>{25, 20}}) {
        World w;
        auto* m = ready_mage(w);
        m->normal_shot_count = asked;
        m->kit()._dodge_cooldown_timer = 100.0;
        m->switch_state(State::ATTACK);
        ASSERT_EQ(m->get_attack_kind(), Kind::NORMAL);
        run(w, m, 0.6);
        EXPECT_EQ(count<EnemyProjectile>(w), fired) << asked;
    }
}

TEST(ElementMageDepth, Depth70) {
    World w;
    auto* m = ready_mage(w);
    const int64_t hp = m->health_component->get_max_health();
    m->apply_dungeon_depth_scaling(70);
    // 35.5 is 1 + 69 × 0.5: half the base health for each depth after the first.
    EXPECT_EQ(m->health_component->get_max_health(), std::llround(double(hp) * 35.5));
    EXPECT_EQ(m->normal_shot_count, 7);
    EXPECT_NEAR(m->projectile_speed, 253.0, 1e-9);
    EXPECT_NEAR(m->orb_speed, 432.5, 1e-9);
    EXPECT_NEAR(m->kiting.dodge_distance, 280.0, 1e-9);
    EXPECT_NEAR(m->elemental_damage_mult, 1.75, 1e-9);
    // 10 per tick times the same 35.5, so healing keeps pace with the larger health pool.
    EXPECT_EQ(m->heal_per_tick, 355);
    EXPECT_NEAR(m->normal_cooldown, 1.1, 1e-9);
    EXPECT_NEAR(m->elemental_cooldown, 2.5, 1e-9);
    EXPECT_NEAR(m->kiting.dodge_cooldown, 1.2, 1e-9);
    EXPECT_NEAR(m->heal_cooldown, 16.0, 1e-9);
    EXPECT_NEAR(m->attack_cooldown, 0.385, 1e-9);
    EXPECT_EQ(m->dungeon_depth, 70);
}

} // namespace
