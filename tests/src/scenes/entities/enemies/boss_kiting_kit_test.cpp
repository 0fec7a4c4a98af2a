#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/boss_kiting_kit.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

struct Field {
    World w;
    DevGrunt* boss = nullptr;
    BossKitingTuning tuning;
    std::unique_ptr<BossKitingKit> kit;

    Field() {
        boss = w.spawn({0, 0});
        w.target->set_position({100, 0});
        w.tree.advance(0.5);
        boss->stop_movement();
        boss->update_facing_direction();
        kit = std::make_unique<BossKitingKit>(*boss, tuning);
    }
    void wall(Vector2 centre, Vector2 size) {
        auto* body = w.level->make_child<StaticBody2D>();
        body->set_collision_layer(PhysicsLayers::WALLS);
        body->set_position(centre);
        auto* shape = body->make_child<CollisionShape2D>();
        auto box = std::make_shared<RectangleShape2D>();
        box->set_size(size);
        shape->set_shape(box);
        w.tree.step(1);
        boss->set_global_position({0, 0});
    }
};

double deg(Vector2 v) { return Math::rad_to_deg(std::atan2(v.y, v.x)); }

TEST(KitingProbes, TheMostOpenLaneDecidesAndAHitLaneKeepsTheMargin) {
    Field f;
    EXPECT_DOUBLE_EQ(f.kit->_compute_safe_dodge_distance({-1, 0}, 130.0), 130.0);
    EXPECT_DOUBLE_EQ(f.kit->_compute_safe_dodge_distance({-1, 0}, 0.0), 0.0);
    f.wall({-60, 0}, {10, 400}); // face at x = -55
    EXPECT_NEAR(f.kit->_compute_safe_dodge_distance({-1, 0}, 130.0), 55.0 - 14.0, 0.5);
    // A short wall that covers only the middle lane: an outer lane is open.
    Field g;
    g.wall({-60, 0}, {10, 8});
    EXPECT_DOUBLE_EQ(g.kit->_compute_safe_dodge_distance({-1, 0}, 130.0), 130.0);
}

// A boss standing by a wall has an outer lane that starts inside it. That lane is blocked where it starts:
// read as open, it would make the way along the wall look free, and the boss would dodge or back off into
// the wall.
TEST(KitingProbes, ALaneStartingInsideAWallIsBlockedThere) {
    Field f;
    // The outer lane of a westward probe starts at (0, 16.8) with the default 48 px radius; this wall runs
    // west from beside the boss and holds that start, while the middle and the other outer lane meet a
    // wall face 40 px off.
    f.wall({-100, 30}, {210, 30});
    f.wall({-45, -10}, {10, 40});
    EXPECT_NEAR(f.kit->_compute_safe_dodge_distance({-1, 0}, 130.0), 40.0 - 14.0, 0.5);
}

TEST(KitingDodge, OpenFieldWallBehindAndCorner) {
    {
        Field f; // open field: one of the two samples 11.4 degrees off straight away, the earlier on a tie
        const Vector2 d = f.kit->_pick_dodge_direction();
        EXPECT_NEAR(std::abs(std::remainder(deg(d) - 180.0, 360.0)), 11.4, 0.01);
        EXPECT_NEAR(deg(d), 180.0 - 11.4 - 360.0 * (deg(d) < 0), 0.01);
        f.kit->_begin_dodge_slide();
        EXPECT_NEAR(f.kit->_dodge_target_position.distance_to(f.kit->_dodge_start_position), 130.0f, 0.01f);
        EXPECT_DOUBLE_EQ(f.kit->_dodge_cooldown_timer, 2.2);
    }
    {
        Field f; // a wall right behind, more room below than above: sideways, downward
        f.wall({-20, 0}, {8, 400});
        f.wall({0, -70}, {400, 8});
        ASSERT_TRUE(f.kit->_is_retreat_direction_blocked(f.kit->_get_flee_direction_from_player()));
        EXPECT_FALSE(f.kit->_is_cornered());
        const Vector2 d = f.kit->_pick_dodge_direction();
        EXPECT_NEAR(d.x, 0.0f, 1e-4);
        EXPECT_GT(d.y, 0.9f);
    }
    {
        Field f; // walls behind and on both sides: out past the target, not along the wall
        f.wall({-20, 0}, {8, 400});
        f.wall({0, -20}, {400, 8});
        f.wall({0, 20}, {400, 8});
        f.w.target->set_position({100, 0});
        ASSERT_TRUE(f.kit->_is_cornered());
        const Vector2 d = f.kit->_pick_dodge_direction();
        EXPECT_GT(d.x, 0.9f);
        EXPECT_GT(f.kit->_resolve_combat_move_direction({-1, 0}).x, 0.9f);
    }
}

TEST(KitingDodge, ABlockedSlideHasNoLengthButStartsTheCooldown) {
    Field f;
    f.boss->set_arena_bounds({-300, -300}, {600, 600});
    f.kit->begin_slide({1, 0}, 1000.0, 0.36);
    EXPECT_FLOAT_EQ(f.kit->_dodge_target_position.x, 300.0f); // clamped onto the arena's edge
    f.boss->set_arena_bounds({0, 0}, {0, 0});
    // A box whose faces all lie within the margin of every lane (one lane: radius 0).
    f.tuning.boss_collision_radius = 0.0;
    f.wall({-13, 0}, {8, 400});
    f.wall({0, -13}, {400, 8});
    f.wall({0, 13}, {400, 8});
    f.wall({13, 0}, {8, 400});
    f.kit->_begin_dodge_slide();
    EXPECT_NEAR(f.kit->_dodge_target_position.distance_to(f.kit->_dodge_start_position), 0.0f, 0.01f);
    EXPECT_DOUBLE_EQ(f.kit->_dodge_cooldown_timer, 2.2);
    int frames = 0;
    while (!f.kit->_update_dodge_attack(1.0 / 60.0) && frames < 100) ++frames;
    EXPECT_NEAR(frames / 60.0, 0.36, 0.02);
}

TEST(KitingStep, BacksOffClosesInAndDriftsInTheBand) {
    struct Case {
        float target_x;
        float vx_sign;
        float share; // of the move speed
    };
    for (const Case& c : {Case{60, -1, 1.0f}, Case{150, -1, 0.85f}, Case{400, 1, 1.0f}}) {
        Field f;
        f.w.target->set_position({c.target_x, 0});
        f.boss->update_facing_direction();
        f.kit->_update_combat_movement(1.0, 1.0 / 60.0);
        const Vector2 v = f.boss->get_velocity();
        EXPECT_GT(v.x * c.vx_sign, 0.0f) << c.target_x;
        EXPECT_NEAR(v.length(), float(f.boss->get_move_speed()) * c.share, 0.01f) << c.target_x;
    }
}

TEST(KitingStep, PressedIntoACornerItIsPushedOutAfterBeingStuck) {
    Field f;
    f.w.target->set_position({60, 0});
    f.wall({-16, 0}, {8, 400});
    f.wall({0, -16}, {400, 8});
    f.wall({0, 16}, {400, 8});
    for (int i = 0; i < 40; ++i) {
        f.kit->_update_combat_movement(1.0, 1.0 / 60.0);
        f.w.tree.step(1);
    }
    EXPECT_GT(f.boss->get_global_position().x, 0.5f); // out past the target's side, not into the wall
}

} // namespace
