/*
 * Tests the cursed spirit's attack rotation, ultimate, dodge roll and limits, and then its ground
 * circles and homing shots on their own. Boss tests enter ATTACK to have a curse chosen and use
 * run to play it, then count the nodes it left in the level. Circle and shot tests add the node
 * directly and advance the tree, since no boss is needed. Low health brings the ultimate ahead of
 * other choices once, so tests at low health must account for it first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_ground_hazard.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/curse_projectile.hpp"
#include "src/scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Curse = EnemyBossCursedSpirit::CurseAttack;

namespace {

// A player body that counts the ticks it takes.
class TickTarget : public PlayerBody {
public:
    // Joins the player group itself; the base class's own _enter_tree is not called from here.
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
    void take_damage(int64_t amount, double, bool, Node*) override {
        ++hits;
        last = amount;
    }
    int hits = 0;
    int64_t last = 0;
};

// Besides placing the boss, it fixes two inputs of the attack choice: the target stands at 250 px,
// and a dodge cooldown of 1000 s keeps dodges out of the rotation. Tests that want dodges must
// clear that timer.
EnemyBossCursedSpirit* ready_spirit(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossCursedSpirit::SCENE_PATH);
    auto* s = dynamic_cast<EnemyBossCursedSpirit*>(made.get());
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    s->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    s->stop_movement();
    w.target->set_position({250, 0});
    s->kit()._dodge_cooldown_timer = 1000.0;
    return s;
}

template <class T>
int count(World& w) {
    int n = 0;
    // A node queued for deletion stays in the child list until the end-of-frame flush, so it is
    // skipped here to count only live ones.
    for (Node* c : w.level->get_children())
        if (dynamic_cast<T*>(c) != nullptr && !c->is_queued_for_deletion()) ++n;
    return n;
}

// Plays the current attack in steps of 1/60 s and stops early once the boss leaves ATTACK. The
// step count is truncated, so 0.2 s is 12 steps. The tree is flushed but not advanced between
// steps.
void run(World& w, EnemyBossCursedSpirit* s, double seconds) {
    for (int i = 0; i < int(seconds * 60.0) && s->active_state == State::ATTACK; ++i) {
        s->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
    }
}

TEST(CursedSpiritCycle, TheRotationAndWhatEachAttackLaunches) {
    World w;
    auto* s = ready_spirit(w);
    struct Case {
        Curse kind;
        int shots, circles;
    };
    // Eight curses make one round, and the ninth row shows it starting over with NOVA. GROUND and
    // WALL leave circles, the others shots.
    for (const Case& c : {Case{Curse::NOVA, 10, 0}, Case{Curse::RAIN, 5, 0}, Case{Curse::SPIRAL, 12, 0},
                          Case{Curse::GROUND, 0, 2}, Case{Curse::LANCE, 4, 0}, Case{Curse::WALL, 0, 3},
                          Case{Curse::HOMING, 3, 0}, Case{Curse::BOLT, 2, 0}, Case{Curse::NOVA, 10, 0}}) {
        // Leftovers of the previous curse are removed so that the counts belong to one attack.
        // Freeing inside the loop leaves the list intact because removal waits for the flush.
        for (Node* n : w.level->get_children())
            if (dynamic_cast<CurseProjectile*>(n) || dynamic_cast<CurseGroundHazard*>(n)) n->queue_free();
        w.tree.flush_end_of_frame();
        s->switch_state(State::ATTACK);
        EXPECT_EQ(s->get_curse_kind(), c.kind);
        run(w, s, 2.0);
        EXPECT_EQ(count<CurseProjectile>(w), c.shots) << int(c.kind);
        EXPECT_EQ(count<CurseGroundHazard>(w), c.circles) << int(c.kind);
        s->switch_state(State::IDLE);
    }
}

TEST(CursedSpiritUltimate, OnceAt55PercentInvulnerableWithTheShotCap) {
    World w;
    auto* s = ready_spirit(w);
    HealthComponent* hc = s->health_component;
    // Rounding down keeps health at or below 55%: a maximum of 999 gives 549, not 550.
    hc->set_current_health(int64_t(std::floor(double(hc->get_max_health()) * 0.55)));
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_curse_kind(), Curse::ULTIMATE);
    EXPECT_TRUE(s->is_ultimate_invincible());
    EXPECT_DOUBLE_EQ(s->attack_cooldown, 2.9);
    const int64_t before = hc->get_current_health();
    // A large hit during the ultimate must change nothing; the hit of 10 after it must count in
    // full.
    s->take_damage(500);
    EXPECT_EQ(hc->get_current_health(), before);
    run(w, s, 1.35); // the windup: the ring and the first batch
    EXPECT_EQ(count<CurseGroundHazard>(w), 6);
    run(w, s, 0.2); // the second and third batch: 40 shots against the cap of 30
    // The boss's own tally and the nodes in the level must agree on the cap, so both are checked.
    EXPECT_EQ(s->live_curse_projectiles(), 30);
    EXPECT_EQ(count<CurseProjectile>(w), 30);
    run(w, s, 1.0);
    EXPECT_NE(s->active_state, State::ATTACK);
    EXPECT_FALSE(s->is_ultimate_invincible());
    s->take_damage(10);
    EXPECT_EQ(hc->get_current_health(), before - 10);
    s->switch_state(State::ATTACK);
    EXPECT_NE(s->get_curse_kind(), Curse::ULTIMATE); // once per life
}

TEST(CursedSpiritDodge, TheRollChanceByTheCase) {
    struct Case {
        float target_x;
        bool low;
        double chance;
    };
    for (const Case& c : {Case{100, false, 0.3}, Case{250, true, 0.6}, Case{250, false, 0.0}}) {
        World w;
        auto* s = ready_spirit(w);
        if (c.low) {
            // A quarter of full health is also below the 55% mark, so the ultimate would be picked
            // before a dodge could be rolled. It is spent first.
            s->health_component->set_current_health(s->health_component->get_max_health() / 4);
            s->switch_state(State::ATTACK); // the ultimate comes first, once
            ASSERT_EQ(s->get_curse_kind(), Curse::ULTIMATE);
            s->switch_state(State::IDLE);
        }
        w.target->set_position({c.target_x, 0});
        int dodges = 0;
        for (int i = 0; i < 2000; ++i) {
            // The timer is cleared before each pick, as a running cooldown would rule the dodge
            // out and spoil the measured rate.
            s->kit()._dodge_cooldown_timer = 0.0;
            if (s->_pick_curse_attack() == Curse::DODGE) ++dodges;
        }
        // With 2000 picks at chance 0.6 the standard deviation is about 0.011, so a margin of 0.04
        // leaves more than three of them.
        EXPECT_NEAR(dodges / 2000.0, c.chance, 0.04) << c.target_x << " " << c.low;
    }
}

TEST(CursedSpiritCaps, ATwelfthCircleLeavesAndTheOldestGoes) {
    World w;
    auto* s = ready_spirit(w);
    // Fourteen circles are requested against a limit of 12, so two must have gone by the end.
    for (int i = 0; i < 14; ++i) {
        s->_spawn_curse_ground({float(i * 10), 300.0f});
        w.tree.flush_end_of_frame();
    }
    EXPECT_EQ(count<CurseGroundHazard>(w), 12);
}

TEST(CursedSpiritDepth, Depth90CountsAndSpeeds) {
    World w;
    auto* s = ready_spirit(w);
    s->apply_dungeon_depth_scaling(90);
    // For comparison, the unscaled rotation launches 2 bolts, 10 nova shots, 5 rain, 12 spiral, 4
    // lances and 3 homing shots.
    EXPECT_EQ(s->bolt_count, 7);
    EXPECT_EQ(s->nova_count, 18);
    EXPECT_EQ(s->rain_count, 16);
    EXPECT_EQ(s->spiral_count, 23);
    EXPECT_EQ(s->lance_count, 10);
    EXPECT_EQ(s->homing_count, 11);
    EXPECT_EQ(s->wall_count, 5);
    EXPECT_EQ(s->ultimate_nova_count, 31);
    EXPECT_EQ(s->ultimate_spiral_count, 21);
    EXPECT_EQ(s->ultimate_ground_count, 7);
    EXPECT_EQ(s->ground_count, 3);
    EXPECT_NEAR(s->ground_radius, 81.15, 1e-9);
    EXPECT_NEAR(s->bolt_speed, 256.8, 1e-9);
    EXPECT_NEAR(s->lance_speed, 598.0, 1e-9);
    EXPECT_NEAR(s->kiting.dodge_distance, 280.0, 1e-9);
    EXPECT_NEAR(s->kiting.dodge_cooldown, 1.2, 1e-9);
    EXPECT_DOUBLE_EQ(s->bolt_cooldown, 1.4);
}

TEST(CurseCircle, PhasesTicksAndTheRim) {
    struct Case {
        double interval;
        int ticks;
    };
    // The first tick lands as the circle becomes active, then one follows per interval within 1.6
    // s. An interval of 0.5 gives ticks at 0, 0.5, 1.0 and 1.5, which is 4; 0.3 gives 6; 5.0
    // leaves only the first.
    for (const Case& c : {Case{0.5, 4}, Case{0.3, 6}, Case{5.0, 1}}) {
        World w;
        auto* t = w.level->add_child(std::make_unique<TickTarget>());
        t->set_position({50, 0}); // exactly on the rim
        auto circle = std::make_unique<CurseGroundHazard>();
        circle->setup(50.0, 0.55, 1.6, 14, c.interval, 0);
        auto* added = w.level->add_child(std::move(circle));
        EXPECT_EQ(added->get_phase(), CurseGroundHazard::PHASE_FUSE);
        // Half a second is still inside the 0.55 s fuse, so no damage may arrive yet.
        w.tree.advance(0.5);
        EXPECT_EQ(t->hits, 0);
        w.tree.advance(2.3);
        EXPECT_EQ(t->hits, c.ticks) << c.interval;
        EXPECT_EQ(t->last, 14);
    }
    World w;
    auto circle = std::make_unique<CurseGroundHazard>();
    // Unusable values are replaced: a negative radius, a zero fuse or interval and a NaN duration
    // fall back to defaults, and the negative damage gives way to the last argument, 33.
    circle->setup(-1.0, 0.0, NAN, -3, 0.0, 33);
    EXPECT_DOUBLE_EQ(circle->get_radius(), 72.0);
    EXPECT_DOUBLE_EQ(circle->get_fuse_sec(), 0.55);
    EXPECT_DOUBLE_EQ(circle->get_active_sec(), 1.6);
    EXPECT_EQ(circle->get_damage_per_tick(), 33);
    EXPECT_DOUBLE_EQ(circle->get_tick_interval(), 0.5);
    auto* added = w.level->add_child(std::move(circle));
    // Fuse 0.55 plus active 1.6 plus 0.5 at the end makes 2.65 s, so the circle must be gone after
    // 2.7 s.
    EXPECT_NEAR(added->get_lifetime_total(), 2.65, 1e-9);
    w.tree.advance(2.7);
    w.tree.flush_end_of_frame();
    EXPECT_EQ(count<CurseGroundHazard>(w), 0);
}

TEST(CurseCircle, TheSimplifiedCircleSkipsItsFadeAndGlow) {
    World w;
    auto circle = std::make_unique<CurseGroundHazard>();
    circle->setup(50.0, 0.55, 1.6, 14, 0.5, 0);
    circle->set_simplified(true);
    auto* added = w.level->add_child(std::move(circle));
    EXPECT_NEAR(added->get_lifetime_total(), 2.35, 1e-9);
    EXPECT_FALSE(added->get_glow()->is_visible());
    // Fuse and active time end at 2.15 s and the node lives until 2.35 s, so 2.2 s falls where the
    // circle is done but still exists.
    w.tree.advance(2.2);
    EXPECT_EQ(added->get_phase(), CurseGroundHazard::PHASE_DONE);
    EXPECT_DOUBLE_EQ(added->glow_strength(), 0.0);
}

TEST(CurseShot, AHomingShotTurnsAtItsRate) {
    World w;
    w.target->set_position({-300, 0});
    auto shot = std::make_unique<CurseProjectile>();
    shot->direction = {1, 0};
    // A shot that does not move keeps the target at exactly 180 degrees, so the angle depends on
    // the turn rate alone.
    shot->speed = 0.0;
    shot->homing_turn_rate = Math::PI / 2;
    auto* added = w.level->add_child(std::move(shot));
    w.tree.advance(1.0);
    EXPECT_NEAR(std::abs(std::atan2(added->direction.y, added->direction.x)), Math::PI / 2, 0.05);
    // The half turn needs 2 s at 90 degrees per second. The extra 0.05 s shows that the shot stops
    // at the target's bearing. The absolute value accepts a turn to either side.
    w.tree.advance(1.05);
    EXPECT_NEAR(std::abs(std::atan2(added->direction.y, added->direction.x)), Math::PI, 0.05);
}

} // namespace
