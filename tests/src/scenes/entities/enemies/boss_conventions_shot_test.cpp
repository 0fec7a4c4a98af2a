/*
 * Fires boss shots through the shared helper and checks what each one carries: direction, damage,
 * speed, source, parent and position. The shot becomes a sibling of the boss, so a boss without a
 * parent fires nothing and the caller gets null, as it does for an unusable scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/scenes/entities/enemies/boss_conventions.hpp"
#include "src/scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster.hpp"
#include "src/scenes/entities/enemies/enemy_projectile/enemy_projectile.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

TEST(BossShots, BadDirectionsFlyAlongXAndAShotNeedsAParentAndA2DScene) {
    World w;
    DevGrunt* boss = w.spawn({10, 20});
    w.tree.advance(0.5);
    struct Case {
        Vector2 dir;
        Vector2 expect;
    };
    // Directions are brought to length one, so (0, -3) becomes (0, -1). One that is too short,
    // such as (0.005, 0.005) with a length of about 0.007, or not finite falls back to +x, so the
    // shot still moves.
    for (const Case& c : {Case{{0, 0}, {1, 0}}, Case{{0.005f, 0.005f}, {1, 0}}, Case{{NAN, 1}, {1, 0}},
                          Case{{INFINITY, 0}, {1, 0}}, Case{{0, -3}, {0, -1}}}) {
        Node2D* shot = BossConventions::fire_shot(*boss, EnemyBossCaster::PROJECTILE_SCENE, {5, 5}, c.dir, 17, 90.0);
        auto* p = dynamic_cast<EnemyProjectile*>(shot);
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->direction.x, c.expect.x, 1e-6);
        EXPECT_NEAR(p->direction.y, c.expect.y, 1e-6);
        EXPECT_EQ(p->damage, 17);
        EXPECT_DOUBLE_EQ(p->speed, 90.0);
        EXPECT_EQ(p->get_source_enemy(), boss);
        EXPECT_EQ(p->get_parent(), boss->get_parent());
        EXPECT_EQ(p->get_global_position(), Vector2(5, 5));
    }
    // No scene, a scene whose root is not a 2D node, or a boss without a parent: nothing is fired.
    EXPECT_EQ(BossConventions::fire_shot(*boss, "", {0, 0}, {1, 0}, 1, 1.0), nullptr);
    EXPECT_EQ(BossConventions::fire_shot(*boss, "res://scenes/no/such/shot", {0, 0}, {1, 0}, 1, 1.0), nullptr);
    DevGrunt loose;
    EXPECT_EQ(BossConventions::fire_shot(loose, EnemyBossCaster::PROJECTILE_SCENE, {0, 0}, {1, 0}, 1, 1.0), nullptr);
    // Without a hand pivot shots leave from the boss itself.
    EXPECT_EQ(BossConventions::hand_position(*boss), boss->get_global_position());
}

} // namespace
