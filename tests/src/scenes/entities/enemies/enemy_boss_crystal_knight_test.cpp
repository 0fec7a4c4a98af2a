/*
 * Exercises the crystal knight's attack rotation, its bullet patterns, its jump and its depth
 * scaling. Most tests take a knight from ready_knight, step through the rotation by entering and
 * leaving ATTACK, then run the chosen attack with direct calls to its update. The rotation index
 * and the pattern alternation persist in the knight, so a test must use up earlier slots to reach
 * the jump. The volley geometry is a static function and is tested without a World.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = CrystalKnight::AttackKind;
using Phase = CrystalKnight::AttackPhase;
using Pattern = CrystalKnight::RangedPattern;

namespace {

// The level owns the knight after add_child, and the returned pointer is a plain reference into
// it. The pointer is taken first because the moved unique_ptr is empty afterwards.
CrystalKnight* ready_knight(World& w) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(CrystalKnight::SCENE_PATH);
    auto* k = dynamic_cast<CrystalKnight*>(made.get());
    EXPECT_NE(k, nullptr);
    if (k == nullptr) return nullptr;
    k->set_is_boss(true);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    k->stop_movement();
    return k;
}

// One call uses up one slot of the rotation unless the knight answers with a swing. The kind is
// read before the return to IDLE, which also lets the next call enter ATTACK afresh.
Kind attack_at(World& w, CrystalKnight* k, float d) {
    w.target->set_position(k->get_global_position() + Vector2(d, 0));
    k->switch_state(State::ATTACK);
    const Kind kind = k->get_attack_kind();
    k->switch_state(State::IDLE);
    return kind;
}

TEST(CrystalKnightCycle, FiveSlotsByDistanceWithSwingsOutsideTheCycle) {
    World w;
    auto* k = ready_knight(w);
    struct Case {
        float d;
        Kind kind;
    };
    // Slots 0-2 ranged, slot 3 jump (dash under 85 px), slot 4 dash (jump beyond 340 px); 44 px swings.
    for (const Case& c :
         {Case{200, Kind::RANGED}, Case{44, Kind::MELEE}, Case{200, Kind::RANGED}, Case{45, Kind::RANGED},
          Case{80, Kind::CHARGE}, Case{350, Kind::JUMP}, Case{200, Kind::RANGED}, Case{200, Kind::RANGED},
          Case{200, Kind::RANGED}, Case{85, Kind::JUMP}, Case{340, Kind::CHARGE}, Case{400, Kind::JUMP},
          Case{400, Kind::JUMP}}) {
        // The index in the failure message is read after the attack, so it already points one past
        // the slot that was used. The final two rows use slots 0 and 1, yet at 400 px the knight
        // jumps instead of shooting.
        EXPECT_EQ(attack_at(w, k, c.d), c.kind) << c.d << " slot " << k->get_attack_cycle_index();
    }
    // Thirteen attacks less the one swing at 44 px make 12. The index is a running count that does
    // not wrap at 5, so the slot is its remainder.
    EXPECT_EQ(k->get_attack_cycle_index(), 12);
}

TEST(CrystalKnightRanged, PatternsAlternateAcrossOtherAttacksAndARingPairTurns) {
    World w;
    auto* k = ready_knight(w);
    w.target->set_position({200, 0});
    std::vector<Pattern> seen;
    // At 200 px these five attacks are three ranged ones, a jump and a dash. The sixth, after the
    // loop, is slot 0 again and must continue the alternation where the third shot left it.
    for (int i = 0; i < 5; ++i) {
        k->switch_state(State::ATTACK);
        if (k->get_attack_kind() == Kind::RANGED) seen.push_back(k->get_ranged_pattern());
        k->switch_state(State::IDLE);
    }
    k->switch_state(State::ATTACK);
    ASSERT_EQ(k->get_attack_kind(), Kind::RANGED);
    seen.push_back(k->get_ranged_pattern());
    EXPECT_EQ(seen, (std::vector<Pattern>{Pattern::CIRCLE_CROSS, Pattern::LOCKED_CROSS, Pattern::CIRCLE_CROSS,
                                          Pattern::LOCKED_CROSS}));
    // The fourth ranged attack is a locked cross: run a circle cross on a fresh knight instead.
    World w2;
    auto* k2 = ready_knight(w2);
    w2.target->set_position({200, 0});
    k2->switch_state(State::ATTACK);
    ASSERT_EQ(k2->get_ranged_pattern(), Pattern::CIRCLE_CROSS);
    // The bound of 300 steps is 5 s of attack time, which stops the loop if the knight never
    // leaves ATTACK.
    for (int i = 0; i < 300 && k2->active_state == State::ATTACK; ++i) {
        k2->_update_state_attack(1.0 / 60.0);
        w2.tree.flush_end_of_frame();
    }
    std::vector<EnemyProjectile*> shots;
    for (Node* n : w2.level->get_children())
        if (auto* p = dynamic_cast<EnemyProjectile*>(n)) shots.push_back(p);
    // Four rings of 12 shots, expected in the order they were launched, so index r * 12 is the
    // first shot of ring r.
    ASSERT_EQ(shots.size(), 48u);
    // Shots in a ring are 30 degrees apart, and the second ring of a pair is turned by half of
    // that, 15. The second pair starts 18 degrees on, giving 18 and 18 + 15 = 33.
    const double offsets[] = {0.0, 15.0, 18.0, 33.0};
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(Math::rad_to_deg(shots[size_t(r * 12)]->direction.angle()), offsets[r], 1e-3) << r;
}

TEST(CrystalKnightRanged, OnlyAFiveBulletVolleyFliesStraightAtTheTarget) {
    for (int64_t b : {3, 4, 5}) {
        Vector2 dirs[5];
        const int n = CrystalKnight::locked_cross_directions(0.0, 0, b, 38.0, 12.0, dirs);
        ASSERT_EQ(n, int(b));
        bool straight = false;
        // The base angle is 0, so a shot straight at the target has angle 0.
        for (int i = 0; i < n; ++i) straight = straight || std::abs(dirs[i].angle()) < 1e-5f;
        EXPECT_EQ(straight, b == 5) << b;
    }
    Vector2 dirs[5];
    CrystalKnight::locked_cross_directions(0.0, 5, 5, 38.0, 12.0, dirs);
    // The last direction is the straight one, so it shows the turn alone: volley 5 times 12
    // degrees is 60.
    EXPECT_NEAR(Math::rad_to_deg(dirs[4].angle()), 60.0, 1e-3); // turned 12 degrees a volley
}

TEST(CrystalKnightJump, ACutShortJumpRestoresTheMaskHeightAndHitShape) {
    World w;
    auto* k = ready_knight(w);
    // Saved before the jump so that the whole mask can be compared afterwards, not just the bits
    // the jump clears.
    const uint32_t mask = k->get_collision_mask();
    w.target->set_position({300, 0});
    // Three ranged attacks use up slots 0 to 2. Slot 3 at 300 px is a jump because the target is
    // not closer than 85 px.
    for (int i = 0; i < 3; ++i) attack_at(w, k, 300); // to slot 3
    k->switch_state(State::ATTACK);
    ASSERT_EQ(k->get_attack_kind(), Kind::JUMP);
    // A single 3 s step is longer than the longest jump windup of 2 s, so the knight is in flight
    // after it whatever windup was drawn.
    k->_update_state_attack(3.0);
    ASSERT_EQ(k->get_attack_phase(), Phase::JUMP);
    EXPECT_EQ(k->get_collision_mask() & Enemy::ENVIRONMENT_COLLISION_MASK, 0u);
    for (int i = 0; i < 20; ++i) k->_update_state_attack(1.0 / 60.0);
    // Height is shown by moving the visuals towards negative y, hence the minus sign. Twenty steps
    // are a third of a second, well inside the flight.
    EXPECT_GT(-k->visuals->get_position().y, 1.0f);
    k->switch_state(State::IDLE); // as when the player dies mid-flight
    EXPECT_EQ(k->get_collision_mask(), mask);
    EXPECT_FLOAT_EQ(k->visuals->get_position().y, 0.0f);
    EXPECT_FLOAT_EQ(k->get_melee_hit_shape()->get_scale().x, 1.0f);
}

TEST(CrystalKnightJump, ItLandsWithTheGrownHitThenTheShapeIsBack) {
    World w;
    auto* k = ready_knight(w);
    for (int i = 0; i < 3; ++i) attack_at(w, k, 300);
    w.target->set_position({300, 0});
    k->switch_state(State::ATTACK);
    ASSERT_EQ(k->get_attack_kind(), Kind::JUMP);
    k->_update_state_attack(3.0);
    // Flight time is distance over jump speed: 300 px at 360 px/s is about 0.833 s.
    EXPECT_NEAR(k->get_jump_duration(), 300.0 / 360.0, 1e-3);
    bool grown = false;
    for (int i = 0; i < 200 && k->active_state == State::ATTACK; ++i) {
        k->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
        // The enlarged shape counts only while the landing hit is switched on, so growth at
        // another moment would not satisfy the test.
        if (k->get_attack_phase() == Phase::LANDING && k->hit_area->is_switched_on())
            grown = grown || k->get_melee_hit_shape()->get_scale().x == 2.2f;
    }
    EXPECT_TRUE(grown);
    EXPECT_NEAR(k->get_global_position().x, 300.0f, 0.5f);
    EXPECT_FLOAT_EQ(k->get_melee_hit_shape()->get_scale().x, 1.0f);
}

TEST(CrystalKnightDepth, TheTableOfCooldownsWindupsAndJumpSpeed) {
    struct Case {
        int64_t depth;
        double ranged, melee, charge, jump, cw_min, cw_max, jw_min, jw_max, jump_speed;
    };
    // At depth 20 the values fit a divisor of 2.9 with floors: the charge windup of 1.0 becomes
    // 0.345, but the jump windup minimum stops at 0.52 and the ranged cooldown, which would be
    // 0.724, at 1.0. By depth 40 the windups have reached their floors too. Jump speed is 450 in
    // both deep rows.
    for (const Case& c : {Case{1, 2.1, 0.95, 2.5, 2.8, 1.0, 1.5, 1.0, 2.0, 360},
                          Case{20, 1.0, 0.42, 0.95, 1.1, 1.0 / 2.9, 1.5 / 2.9, 0.52, 2.0 / 2.9, 450},
                          Case{40, 1.0, 0.42, 0.95, 1.1, 0.32, 0.46, 0.52, 0.64, 450}}) {
        World w;
        auto* k = ready_knight(w);
        k->apply_dungeon_depth_scaling(c.depth);
        EXPECT_NEAR(k->ranged_cooldown, c.ranged, 1e-9) << c.depth;
        EXPECT_NEAR(k->melee_attack_cooldown, c.melee, 1e-9) << c.depth;
        EXPECT_NEAR(k->charge_cooldown, c.charge, 1e-9) << c.depth;
        EXPECT_NEAR(k->jump_cooldown, c.jump, 1e-9) << c.depth;
        EXPECT_NEAR(k->charge_windup_min, c.cw_min, 1e-9) << c.depth;
        EXPECT_NEAR(k->charge_windup_max, c.cw_max, 1e-9) << c.depth;
        EXPECT_NEAR(k->jump_windup_min, c.jw_min, 1e-9) << c.depth;
        EXPECT_NEAR(k->jump_windup_max, c.jw_max, 1e-9) << c.depth;
        EXPECT_NEAR(k->get_effective_jump_speed(), c.jump_speed, 1e-9) << c.depth;
        EXPECT_NEAR(k->get_effective_charge_speed(), 480.0, 1e-9) << c.depth;
        // Scaling also refreshes the cooldown in use, which here must equal the ranged one.
        EXPECT_DOUBLE_EQ(k->attack_cooldown, k->ranged_cooldown);
    }
}

} // namespace
