#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/hurt_area_2d.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/entities/enemies/enemy_boss_element_mage/element_orb_projectile.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

// A target with a hurt area on the player-hurt layer that counts the hits it takes.
class HurtTarget : public PlayerBody {
public:
    HurtTarget() {
        hurt = make_child<HurtArea2D>();
        hurt->set_collision_layer(PhysicsLayers::PLAYER_HURT);
        auto* shape = hurt->make_child<CollisionShape2D>();
        auto c = std::make_shared<CircleShape2D>();
        c->set_radius(5.0f);
        shape->set_shape(c);
    }
    void _enter_tree() override { add_to_group(GameGroups::PLAYER); }
    void take_damage(int64_t amount, double, bool, Node*) override {
        ++hits;
        taken += amount;
    }
    HurtArea2D* hurt = nullptr;
    int hits = 0;
    int64_t taken = 0;
};

ElementOrbProjectile* launch(World& w, Node2D* target, Vector2 from, Vector2 dir, double speed, double travel = -1.0) {
    auto orb = std::make_unique<ElementOrbProjectile>();
    orb->setup(from, target, dir, 12, speed, nullptr, travel);
    return w.level->add_child(std::move(orb));
}

TEST(ElementOrb, SetupEdgesKeepTheirFallbacks) {
    World w;
    struct Case {
        Vector2 dir;
        double speed, travel;
        double min_speed, max_speed, expect_travel;
    };
    for (const Case& c :
         {Case{{0, 0}, 50, 0, 120 * 0.92, 120 * 1.08, 420}, Case{{NAN, 1}, 300, -5, 300 * 0.92, 300 * 1.08, 420},
          Case{{0, 3}, 260, 459, 260 * 0.92, 260 * 1.08, 459}}) {
        auto orb = std::make_unique<ElementOrbProjectile>();
        orb->setup({0, 0}, nullptr, c.dir, 0, c.speed, nullptr, c.travel);
        EXPECT_GE(orb->speed, c.min_speed - 1e-9);
        EXPECT_LE(orb->speed, c.max_speed + 1e-9);
        EXPECT_DOUBLE_EQ(orb->get_max_travel_px(), c.expect_travel);
        EXPECT_EQ(orb->damage, 1);
        const Vector2 expect = c.dir.y == 3 ? Vector2(0, 1) : Vector2(1, 0);
        EXPECT_NEAR(orb->get_fallback_direction().x, expect.x, 1e-6);
        EXPECT_NEAR(orb->get_fallback_direction().y, expect.y, 1e-6);
        // Entering turns the launch by the orb's own bias.
        auto* added = w.level->add_child(std::move(orb));
        EXPECT_NEAR(std::remainder(double(added->get_move_direction().angle()) - double(expect.angle()), Math::TAU),
                    added->get_launch_angle_bias(), 1e-5);
    }
}

TEST(ElementOrb, AFastOrbSweepsItsPathAndHitsOnce) {
    World w;
    auto* t = w.level->add_child(std::make_unique<HurtTarget>());
    t->set_position({100, 0});
    w.tree.step(1);
    // 432 px/s is 7.2 px a step: the 4 px sweep samples every step three times.
    // A finished orb frees itself at the end of its frame: it is watched through a weak reference.
    WeakRef<ElementOrbProjectile> orb(launch(w, t, {0, 0}, {1, 0}, 432.0));
    auto finished = [](const WeakRef<ElementOrbProjectile>& o) { return o.get() == nullptr || o.get()->is_finished(); };
    for (int i = 0; i < 120 && !finished(orb); ++i) w.tree.step(1);
    EXPECT_EQ(t->hits, 1);
    EXPECT_TRUE(finished(orb));
    w.tree.step(30);
    EXPECT_EQ(t->hits, 1);
}

TEST(ElementOrb, ItEndsAtItsLongestTravelAndTurnsBackWithoutATarget) {
    World w;
    // Its travel is read while it lives: a finished orb frees itself at the end of its frame.
    WeakRef<ElementOrbProjectile> orb(launch(w, nullptr, {0, 0}, {1, 0}, 260.0, 100.0));
    double travelled = 0.0;
    for (int i = 0; i < 120 && orb.get() != nullptr && !orb.get()->is_finished(); ++i) {
        travelled = orb.get()->get_outbound_traveled();
        w.tree.step(1);
    }
    if (orb.get() != nullptr) travelled = orb.get()->get_outbound_traveled();
    EXPECT_TRUE(orb.get() == nullptr || orb.get()->is_finished());
    EXPECT_NEAR(travelled, 100.0, 6.0);
    // A target that vanishes mid-flight: the orb turns back toward its launch direction.
    auto* t = w.level->add_child(std::make_unique<HurtTarget>());
    t->set_position({0, 200});
    auto* orb2 = launch(w, t, {0, 0}, {1, 0}, 200.0, 2000.0);
    w.tree.step(20);
    const float toward = orb2->get_move_direction().y;
    EXPECT_GT(toward, 0.2f); // it was homing down toward the target
    t->queue_free();
    w.tree.step(90);
    EXPECT_LT(
        std::abs(std::remainder(
            double(orb2->get_move_direction().angle()) - double(orb2->get_fallback_direction().angle()), Math::TAU)),
        0.2);
}

TEST(ElementOrb, ItHomesBesideTheTargetWithinItsLateralOffset) {
    World w;
    auto* t = w.level->add_child(std::make_unique<HurtTarget>());
    t->set_position({200, 0});
    auto* orb = launch(w, t, {0, 0}, {0, 1}, 200.0, 2000.0);
    const Vector2 dest = orb->approach_destination();
    EXPECT_LE(dest.distance_to({200, 0}), 16.0f + 1e-3f);
    EXPECT_NEAR(dest.distance_to({200, 0}), std::abs(orb->get_aim_lateral_offset()), 1e-3);
}

} // namespace
