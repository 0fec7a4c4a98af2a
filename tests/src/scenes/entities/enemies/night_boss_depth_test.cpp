/*
 * Instantiates each registered night boss, scales it by dungeon depth and compares damage, health
 * and coins with the expected factors. The first test scales every boss both before and after it
 * enters the level, since both orders must give the same numbers. The second feeds in depths far
 * beyond normal play and checks that the stats stay in range and the boss keeps running.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "src/components/custom_health_bar.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

// Depth scaling of the night bosses, before and after they enter the level: the same factors, finite and
// saturating whatever depth an edited save carries.

using enemy_test::World;

namespace {

const char* const NIGHT_BOSSES[] = {
    "res://scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster",
    "res://scenes/entities/enemies/enemy_boss_dark_warrior/enemy_boss_dark_warrior",
    "res://scenes/entities/enemies/enemy_boss_bloodfiend/enemy_boss_bloodfiend",
    "res://scenes/entities/enemies/enemy_boss_corruption/enemy_boss_corruption",
    "res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight",
    "res://scenes/entities/enemies/enemy_boss_element_mage/enemy_boss_element_mage",
    "res://scenes/entities/enemies/enemy_boss_cursed_spirit/enemy_boss_cursed_spirit",
};

struct DepthCase {
    int64_t depth;
    double damage; // the damage factor with the default tuning
    double health; // the health factor
};

// Depths of 1 and below leave the stats as they are. Health gains 0.5 per level past the first:
// depth 31 gives 1 + 30 x 0.5 = 16. Damage climbs faster the deeper it goes, by 7 from depth 31 to
// 51 and by 26 from there to 91.
constexpr DepthCase CASES[] = {
    {1, 1.0, 1.0}, {0, 1.0, 1.0}, {-7, 1.0, 1.0}, {31, 8.5, 16.0}, {51, 15.5, 26.0}, {91, 41.5, 46.0},
};

} // namespace

TEST(NightBossDepth, EveryBossScalesByTheTableBeforeAndAfterEnteringTheLevel) {
    int bosses = 0;
    for (const char* scene : NIGHT_BOSSES) {
        // Scenes that are not registered are skipped; the count at the end makes the test fail if
        // that leaves none.
        if (!SceneRegistry::has(scene)) continue;
        ++bosses;
        for (bool before_entry : {true, false}) {
            for (const DepthCase& c : CASES) {
                World w;
                std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
                auto* boss = dynamic_cast<Enemy*>(made.get());
                ASSERT_NE(boss, nullptr) << scene;
                boss->set_is_boss(true);
                // Found by its name among the direct children, which also works before the boss
                // has entered the tree.
                HealthComponent* hc = dynamic_cast<HealthComponent*>(boss->find_child("HealthComponent", false));
                ASSERT_NE(hc, nullptr) << scene;
                // The values before scaling are taken from each new boss, so the test holds
                // whatever stats a scene defines.
                const int64_t dmg0 = boss->attack_damage, hp0 = hc->get_max_health(), coins0 = boss->coin_drop_amount;
                if (before_entry) {
                    ASSERT_TRUE(boss->apply_dungeon_depth_scaling(c.depth, 2)) << scene;
                    // Ownership passes to the level, but the boss pointer stays valid because the
                    // object does not move.
                    w.level->add_child(std::move(made));
                } else {
                    w.level->add_child(std::move(made));
                    w.tree.advance(0.5);
                    ASSERT_TRUE(boss->apply_dungeon_depth_scaling(c.depth, 2)) << scene;
                }
                const std::string at =
                    std::string(scene) + " depth " + std::to_string(c.depth) + (before_entry ? " before" : " after");
                EXPECT_EQ(boss->attack_damage, std::max<int64_t>(1, std::llround(double(dmg0) * c.damage))) << at;
                EXPECT_EQ(hc->get_max_health(), std::max<int64_t>(1, std::llround(double(hp0) * c.health))) << at;
                EXPECT_EQ(hc->get_current_health(), hc->get_max_health()) << at;
                // Two coins are added per level past the first: depth 31 adds 60, and depth -7
                // counts as 1 and adds none.
                EXPECT_EQ(boss->coin_drop_amount,
                          std::max<int64_t>(1, coins0 + 2 * (std::max<int64_t>(1, c.depth) - 1)))
                    << at;
                // After entry the bar already exists and must take over the new maximum; not every
                // boss has one.
                if (!before_entry && boss->health_bar != nullptr) {
                    EXPECT_DOUBLE_EQ(boss->health_bar->get_max(), double(hc->get_max_health())) << at;
                }
            }
        }
    }
    EXPECT_GT(bosses, 0);
}

TEST(NightBossDepth, AHugeDepthSaturatesInsteadOfOverflowing) {
    for (const char* scene : NIGHT_BOSSES) {
        if (!SceneRegistry::has(scene)) continue;
        // The square of 3037000500 is just above the largest 64-bit integer, so even this smallest
        // depth would overflow if multiplied by itself.
        for (int64_t depth : {std::numeric_limits<int64_t>::max(), int64_t(1) << 40, int64_t(3037000500)}) {
            World w;
            std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
            auto* boss = dynamic_cast<Enemy*>(made.get());
            ASSERT_NE(boss, nullptr);
            boss->set_is_boss(true);
            w.level->add_child(std::move(made));
            w.tree.advance(0.5);
            // The coins per level are at their maximum too, so a plain product with the depth
            // would overflow. The lower bounds of 1 below would catch a result that wrapped to a
            // negative number.
            boss->apply_dungeon_depth_scaling(depth, std::numeric_limits<int64_t>::max());
            const std::string at = std::string(scene) + " depth " + std::to_string(depth);
            EXPECT_GE(boss->attack_damage, 1) << at;
            EXPECT_LE(boss->attack_damage, EnemyDamageScaling::MAX_SCALED_STAT) << at;
            EXPECT_GE(boss->health_component->get_max_health(), 1) << at;
            EXPECT_LE(boss->health_component->get_max_health(), EnemyDamageScaling::MAX_SCALED_STAT) << at;
            EXPECT_GE(boss->coin_drop_amount, 1) << at;
            EXPECT_GE(boss->get_move_speed(), 1) << at;
            // The 0.5 allows for rounding the cap up, as 62.5 becomes 63.
            EXPECT_LE(double(boss->get_move_speed()), double(boss->get_base_move_speed()) * 2.5 + 0.5) << at;
            // The boss still runs its machine afterwards.
            boss->attack_cooldown = 0.0;
            // With the cooldown at zero the boss is free to attack during these frames, so scaled
            // values pass through its normal logic.
            w.tree.step(30);
            EXPECT_TRUE(std::isfinite(boss->attack_cooldown)) << at;
        }
    }
}
