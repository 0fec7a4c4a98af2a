/*
 * Drives the stone statue boss through its attacks and checks how it picks one, what changes on
 * the way and that everything is put back at the end. The tests build the boss from its scene,
 * place the target at a chosen distance and switch to ATTACK, which picks the attack from that
 * distance, so the target must stand in place first. From there most of them call the state update
 * by hand with chosen time steps, to stop inside a windup, flight, dash or landing. The scaling
 * tests start no attack and compare the stats after a single call.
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
#include "src/scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;
using Kind = EnemyBossStoneStatue::AttackKind;
using Phase = EnemyBossStoneStatue::AttackPhase;

namespace {

// The cast is checked before use, and after the move the level owns the statue, so the returned
// pointer is only borrowed. Boss flag and position are set before add_child, so the statue enters
// the tree with them. stop_movement then drops any motion picked up during the 0.4 s.
EnemyBossStoneStatue* ready_statue(World& w, Vector2 at = {0, 0}) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(EnemyBossStoneStatue::SCENE_PATH);
    auto* s = dynamic_cast<EnemyBossStoneStatue*>(made.get());
    EXPECT_NE(s, nullptr);
    if (s == nullptr) return nullptr;
    s->set_is_boss(true);
    s->set_position(at);
    w.level->add_child(std::move(made));
    w.tree.advance(0.4);
    s->stop_movement();
    return s;
}

// The rectangle is centred on `at`: {150, 0} with size {10, 400} spans x 145 to 155. The last step
// runs one frame with the body in place.
StaticBody2D* wall(World& w, Vector2 at, Vector2 size) {
    auto* body = w.level->make_child<StaticBody2D>();
    body->set_collision_layer(PhysicsLayers::WALLS);
    body->set_position(at);
    auto* shape = body->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size(size);
    shape->set_shape(box);
    w.tree.step(1);
    return body;
}

// Starts an attack with the target `distance` px to the right and answers the kind it chose.
Kind attack_at(World& w, EnemyBossStoneStatue* s, float distance) {
    w.target->set_position(s->get_global_position() + Vector2(distance, 0));
    s->switch_state(State::ATTACK);
    const Kind k = s->get_attack_kind();
    // Back to IDLE, so that the next call enters ATTACK afresh and chooses again; the cycle index
    // carries over between calls.
    s->switch_state(State::IDLE);
    return k;
}

// One statue runs all the cases, so their order matters. The edges belong to the nearer band: 44
// is still melee, 340 still middle. The middle cases 340, 200, 44.5 and 300 give jump, charge,
// jump, charge. Had 341 used a turn too, 200 would have come out as a jump.
TEST(StoneStatueChoice, TheDistanceBandsAndTheMiddleTurn) {
    World w;
    auto* s = ready_statue(w);
    struct Case {
        float distance;
        Kind kind;
    };
    // The middle turn advances only in the middle band: melee and far jumps between leave it.
    for (const Case& c :
         {Case{44.0f, Kind::MELEE}, Case{340.0f, Kind::JUMP}, Case{341.0f, Kind::JUMP}, Case{200.0f, Kind::CHARGE},
          Case{10.0f, Kind::MELEE}, Case{900.0f, Kind::JUMP}, Case{44.5f, Kind::JUMP}, Case{300.0f, Kind::CHARGE}}) {
        EXPECT_EQ(attack_at(w, s, c.distance), c.kind) << c.distance;
    }
    EXPECT_EQ(s->get_attack_cycle_index(), 4);
}

TEST(StoneStatueChoice, ABossAttacksFromAfarWithAClearViewAndChasesBehindAWall) {
    World w;
    auto* s = ready_statue(w);
    s->attack_cooldown = 0.0;
    w.target->set_position({4200, 0});
    EXPECT_TRUE(s->can_start_attack());
    w.target->set_position({4300, 0});
    EXPECT_FALSE(s->can_start_attack());
    // 300 px is well inside the distance accepted above, so the refusal comes from the wall across
    // the line of sight.
    w.target->set_position({300, 0});
    wall(w, {150, 0}, {10, 400});
    EXPECT_FALSE(s->can_start_attack());
}

TEST(StoneStatueMelee, TheHitAreaIsOnInsideTheWindowOfClipTime) {
    World w;
    auto* s = ready_statue(w);
    w.target->set_position({30, 0});
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_attack_phase(), Phase::MELEE);
    ASSERT_GE(s->animation_player->get_animation("attack")->get_length(), 0.48);
    // The times below are clip time: at this speed the window from 0.24 to 0.48 lasts about 0.17 s
    // of real time.
    EXPECT_DOUBLE_EQ(s->animation_player->get_speed_scale(), 1.38);
    for (auto [at, open] :
         {std::pair{0.2, false}, std::pair{0.24, true}, std::pair{0.47, true}, std::pair{0.48, false}}) {
        // The zero delta leaves the clip where seek put it, so its position alone decides. The
        // flush lets a switch deferred to the end of the frame take effect before the area is
        // read.
        s->animation_player->seek(at, true);
        s->_update_state_attack(0.0);
        w.tree.flush_end_of_frame();
        EXPECT_EQ(s->hit_area->is_switched_on(), open) << at;
    }
}

// Runs the attack frame by frame until it leaves ATTACK or `frames` ran out.
void run(World& w, EnemyBossStoneStatue* s, int frames, const std::function<void()>& each = {}) {
    // The state is tested before each step, so the callback also runs after the step that leaves
    // ATTACK. The tree itself is not stepped; just the attack update and the deferred work run.
    for (int i = 0; i < frames && s->active_state == State::ATTACK; ++i) {
        s->_update_state_attack(1.0 / 60.0);
        w.tree.flush_end_of_frame();
        if (each) each();
    }
}

TEST(StoneStatueJump, ItPassesOverAWallAndLandsWithTheGrownHitShapeThenTheMaskIsBack) {
    World w;
    auto* s = ready_statue(w);
    const uint32_t mask = s->get_collision_mask();
    // Without a wall bit in the mask to begin with, the check that the flight clears it would
    // prove nothing.
    ASSERT_NE(mask & Enemy::ENVIRONMENT_COLLISION_MASK, 0u);
    wall(w, {100, -10}, {10, 300});
    w.target->set_position({400, 0});
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_attack_kind(), Kind::JUMP);
    s->_update_state_attack(1.0); // the windup ends
    ASSERT_EQ(s->get_attack_phase(), Phase::JUMP);
    EXPECT_EQ(s->get_collision_mask() & Enemy::ENVIRONMENT_COLLISION_MASK, 0u);
    // The flight time is distance over jump speed: 400 px at 360 px/s is about 1.11 s, some 67 of
    // the 200 frames allowed below.
    EXPECT_NEAR(s->get_jump_duration(), 400.0 / 360.0, 1e-3);
    float highest = 0.0f;
    bool landed_hit = false;
    run(w, s, 200, [&] {
        highest = std::max(highest, -s->visuals->get_position().y);
        if (s->get_attack_phase() == Phase::LANDING && s->hit_area->is_switched_on()) {
            landed_hit = true;
            EXPECT_FLOAT_EQ(s->get_melee_hit_shape()->get_scale().x, 2.2f);
        }
    });
    // Shows that the scale check in the callback ran at least once; with no landing hit it would
    // be skipped silently.
    EXPECT_TRUE(landed_hit);
    EXPECT_NEAR(highest, 44.0f, 1.0f);
    EXPECT_NE(s->active_state, State::ATTACK);
    EXPECT_NEAR(s->get_global_position().x, 400.0f, 0.5f);
    EXPECT_EQ(s->get_collision_mask(), mask);
    EXPECT_FLOAT_EQ(s->get_melee_hit_shape()->get_scale().x, 1.0f);
    EXPECT_FLOAT_EQ(s->visuals->get_position().y, 0.0f);
    EXPECT_FALSE(s->hit_area->is_switched_on());
}

TEST(StoneStatueJump, EveryWayOutOfAFlightRestoresMaskHeightAndShape) {
    for (State out : {State::IDLE, State::DEAD}) {
        World w;
        auto* s = ready_statue(w);
        const uint32_t mask = s->get_collision_mask();
        w.target->set_position({400, 0});
        s->switch_state(State::ATTACK);
        s->_update_state_attack(1.0);
        // Half a second into a flight of about 1.11 s, so the statue is still high in the air.
        run(w, s, 30);
        ASSERT_EQ(s->get_attack_phase(), Phase::JUMP);
        ASSERT_GT(-s->visuals->get_position().y, 1.0f);
        // Death is reached through damage equal to the health left, not by a direct switch, so the
        // cleanup is tested on the path of a real kill.
        if (out == State::DEAD)
            s->take_damage(s->health_component->get_current_health(), false);
        else
            s->switch_state(State::IDLE);
        w.tree.step(1);
        EXPECT_NE(s->active_state, State::ATTACK);
        // A death switches every collision off afterwards; any other way out gives the walls back.
        if (out != State::DEAD) {
            EXPECT_EQ(s->get_collision_mask(), mask);
        }
        EXPECT_FLOAT_EQ(s->visuals->get_position().y, 0.0f) << int(out);
        EXPECT_FLOAT_EQ(s->get_melee_hit_shape()->get_scale().x, 1.0f) << int(out);
        EXPECT_FALSE(s->hit_area->is_switched_on()) << int(out);
        EXPECT_FALSE(s->get_charge_hit_area()->is_switched_on()) << int(out);
    }
}

TEST(StoneStatueJump, WithoutATargetItJumpsOnTheSpotAndAnArenaHoldsTheLanding) {
    World w;
    auto* s = ready_statue(w);
    // The arguments are position and size, so the right edge lies at -100 + 250 = 150, well short
    // of the target at 600.
    s->set_arena_bounds({-100, -100}, {250, 200});
    w.target->set_position({600, 0});
    s->switch_state(State::ATTACK);
    s->_update_state_attack(1.0);
    EXPECT_LE(s->get_target_jump_position().x, 150.0f);
    s->switch_state(State::IDLE);
    w.target->queue_free();
    w.tree.step(1);
    s->set_player(nullptr);
    s->_enter_state_attack();
    s->_update_state_attack(1.0);
    // A jump on the spot covers 0 px, which would take 0 s; the duration has a floor of 0.08 s.
    EXPECT_NEAR(s->get_jump_duration(), 0.08, 1e-9);
    EXPECT_EQ(s->get_target_jump_position(), s->get_global_position());
}

TEST(StoneStatueCharge, TheSecondMiddleAttackDashesAndAWallEndsItAtOnce) {
    World w;
    auto* s = ready_statue(w);
    EXPECT_EQ(attack_at(w, s, 200.0f), Kind::JUMP);
    wall(w, {30, -10}, {10, 200});
    w.target->set_position({200, 0});
    s->switch_state(State::ATTACK);
    ASSERT_EQ(s->get_attack_kind(), Kind::CHARGE);
    s->_update_state_attack(1.0);
    ASSERT_EQ(s->get_attack_phase(), Phase::DASH);
    EXPECT_DOUBLE_EQ(s->get_effective_charge_speed(), 480.0);
    // Five frames at 480 px/s make 40 px, enough to pass x = 30 if the wall did not stop the dash.
    run(w, s, 5);
    EXPECT_NE(s->active_state, State::ATTACK);
    EXPECT_LT(s->get_global_position().x, 30.0f);
    EXPECT_FALSE(s->get_charge_hit_area()->is_switched_on());
}

// Unscaled scene: speed 34, damage 20, health 1400, coins 30.
TEST(StoneStatueDepthScaling, TheWorkedRowsAndTheFloors) {
    // With n = depth - 1, the rows fit health x (1 + 0.5n), damage x (1 + 0.25n) and coins + n x
    // loot: depth 5 with loot 2 gives 1400 x 3 = 4200, 20 x 2 = 40 and 30 + 8 = 38. Intervals are
    // divided by 1 + 0.1n down to a floor: at depth 20, 0.95 / 2.9 is about 0.33, so 0.42 holds.
    // Depths below 1 count as 1.
    struct Row {
        int64_t depth;
        int64_t loot;
        int64_t health;
        int64_t damage;
        int64_t speed;
        int64_t coins;
        double jump_speed;
        double melee_cd, charge_cd, jump_cd, cw_min, cw_max, jw_min, jw_max;
    };
    const Row rows[] = {
        {1, 1, 1400, 20, 34, 30, 360.0, 0.95, 2.5, 2.8, 0.3, 0.46, 0.26, 0.4},
        {-3, 1, 1400, 20, 34, 30, 360.0, 0.95, 2.5, 2.8, 0.3, 0.46, 0.26, 0.4},
        {5, 2, 4200, 40, 45, 38, 450.0, 0.95 / 1.4, 2.5 / 1.4, 2.0, 0.3 / 1.4, 0.46 / 1.4, 0.26 / 1.4, 0.4 / 1.4},
        {20, 2, 14700, 115, 85, 68, 450.0, 0.42, 0.95, 1.1, 0.14, 0.24, 0.12, 0.2},
        {29, 1, 21000, 160, 85, 58, 450.0, 0.42, 0.95, 1.1, 0.14, 0.24, 0.12, 0.2},
    };
    for (const Row& r : rows) {
        World w;
        auto* s = ready_statue(w);
        ASSERT_TRUE(s->apply_dungeon_depth_scaling(r.depth, r.loot));
        EXPECT_EQ(s->health_component->get_max_health(), r.health) << r.depth;
        EXPECT_DOUBLE_EQ(s->health_bar->get_max(), double(r.health)) << r.depth;
        EXPECT_EQ(s->attack_damage, r.damage) << r.depth;
        // Both hit areas hold a damage value of their own, so the scaling has to reach them as
        // well as attack_damage.
        EXPECT_EQ(s->hit_area->damage, r.damage) << r.depth;
        EXPECT_EQ(s->get_charge_hit_area()->damage, r.damage) << r.depth;
        EXPECT_EQ(s->speed, r.speed) << r.depth;
        EXPECT_EQ(s->coin_drop_amount, r.coins) << r.depth;
        EXPECT_DOUBLE_EQ(s->get_effective_charge_speed(), 480.0) << r.depth;
        EXPECT_NEAR(s->get_effective_jump_speed(), r.jump_speed, 1e-9) << r.depth;
        EXPECT_NEAR(s->melee_attack_cooldown, r.melee_cd, 1e-9) << r.depth;
        EXPECT_NEAR(s->charge_cooldown, r.charge_cd, 1e-9) << r.depth;
        EXPECT_NEAR(s->jump_cooldown, r.jump_cd, 1e-9) << r.depth;
        EXPECT_NEAR(s->charge_windup_min, r.cw_min, 1e-9) << r.depth;
        EXPECT_NEAR(s->charge_windup_max, r.cw_max, 1e-9) << r.depth;
        EXPECT_NEAR(s->jump_windup_min, r.jw_min, 1e-9) << r.depth;
        EXPECT_NEAR(s->jump_windup_max, r.jw_max, 1e-9) << r.depth;
        EXPECT_DOUBLE_EQ(s->attack_cooldown, s->melee_attack_cooldown) << r.depth;
        EXPECT_NEAR(s->get_scale().x, 1.4f, 1e-5f) << r.depth;
        EXPECT_EQ(s->dungeon_depth, 1) << r.depth;
    }
}

TEST(StoneStatueDepthScaling, AnyDepthGivesFiniteCappedValues) {
    World w;
    auto* s = ready_statue(w);
    ASSERT_TRUE(s->apply_dungeon_depth_scaling(std::numeric_limits<int64_t>::max(), 2));
    // A health value that overflowed into the negative would fail here, while the next line holds
    // it to the cap.
    EXPECT_GE(s->health_component->get_max_health(), 1);
    EXPECT_LE(s->health_component->get_max_health(), EnemyDamageScaling::MAX_SCALED_STAT);
    EXPECT_LE(s->attack_damage, EnemyDamageScaling::MAX_SCALED_STAT);
    EXPECT_LE(s->coin_drop_amount, EnemyDamageScaling::MAX_SCALED_STAT);
    EXPECT_DOUBLE_EQ(s->jump_cooldown, 1.1);
    EXPECT_DOUBLE_EQ(s->get_effective_jump_speed(), 450.0);
}

} // namespace
