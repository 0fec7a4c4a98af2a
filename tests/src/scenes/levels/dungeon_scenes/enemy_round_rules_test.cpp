// The numbers of a room's round: counts, elite chances, the weighted kind pick, the boss bands, the round
// table's taming of bad rows, and the depth scaling of real monster scenes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/scene_registry.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/enemy_charger/enemy_charger.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_jumper/enemy_jumper.hpp"
#include "src/scenes/levels/dungeon_scenes/dungeon_round_table.hpp"
#include "src/scenes/levels/dungeon_scenes/enemy_manager.hpp"

namespace {

// Checks the arithmetic that sets up a dungeon room's round, mostly through static functions, with
// no scene tree and no physics frames. A depth first becomes a step count b, which is the depth
// minus one, and the counts, chances and monster stats grow from b. The kind pick and the boss
// lookup read the packaged round table instead, while one test parses its own broken text.
// Expected values are worked out from these default settings, so a changed default shows up here
// as a failed number.
const DungeonRoundSettings DEFAULTS;

TEST(EnemyRoundRules, CountsGrowWithDepthAndReachTheRoomCap) {
    struct Case {
        int64_t depth, min, max;
    };
    // The minimum grows by one a step and the maximum by two: depth 12 is 11 steps, so 5 + 11 = 16
    // and 7 + 22 = 29. The last row shows that a negative depth counts as depth 1.
    const Case cases[] = {{1, 5, 7}, {2, 6, 9}, {12, 16, 29}, {26, 30, 57}, {-7, 5, 7}};
    for (const Case& c : cases) {
        const auto r = EnemyManager::round_count_range(DEFAULTS, EnemyDamageScaling::scaled_depth(c.depth) - 1);
        EXPECT_EQ(r.min, c.min) << c.depth;
        EXPECT_EQ(r.max, c.max) << c.depth;
    }
    // An edited best depth saturates instead of overflowing.
    const auto huge = EnemyManager::round_count_range(DEFAULTS, INT64_MAX / 2);
    // A signed wrap would turn the minimum negative, and a maximum below the minimum would leave
    // no range to draw a count from.
    EXPECT_GT(huge.min, 0);
    EXPECT_GE(huge.max, huge.min);
}

TEST(EnemyRoundRules, EliteRoomChanceRisesToItsCeiling) {
    struct Case {
        int64_t scaled_depth;
        double chance;
    };
    // The chance is 0.22 plus 0.06 for each step past depth 1. Depth 11 gives 0.82; depth 12 would
    // give 0.88 and is held at 0.85. Depth 0 counts as depth 1.
    const Case cases[] = {{1, 0.22}, {2, 0.28}, {11, 0.82}, {12, 0.85}, {40, 0.85}, {INT64_MAX, 0.85}, {0, 0.22}};
    for (const Case& c : cases) EXPECT_NEAR(EnemyManager::elite_room_chance(DEFAULTS, c.scaled_depth), c.chance, 1e-9);
}

TEST(EnemyRoundRules, TheRunningSumPicksTheKindAndAFullShooterCapSkipsIt) {
    const DungeonRoundTable& table = DungeonRoundTable::get();
    ASSERT_EQ(table.kinds.size(), 7u);
    const int normal = table.kind_index("normal"), shooter = table.kind_index("shooter");
    // Weights stand in the order of the table's kinds, so the index that pick_kind returns can be
    // compared with kind_index.
    const auto& depth2 = table.pool_for(2)->weights;
    EXPECT_EQ(EnemyManager::pool_total(depth2), 100);
    // Normal weighs 80 and shooter 20, so rolls 0 to 79 fall to normal and 80 is the shooter's
    // first. An off-by-one in the running sum would show at this edge.
    EXPECT_EQ(EnemyManager::pick_kind(depth2, 79), normal);
    EXPECT_EQ(EnemyManager::pick_kind(depth2, 80), shooter);
    // With the shooters at their cap the pool is normal only.
    EXPECT_EQ(EnemyManager::pool_total(depth2, shooter), 80);
    // A skipped kind must be left out of both the total and the pick: the roll then runs only to
    // 79, and each value lands on normal.
    for (int64_t r = 0; r < 80; ++r) EXPECT_EQ(EnemyManager::pick_kind(depth2, r, shooter), normal);
    // The bands of the table.
    struct Band {
        int64_t depth, total;
    };
    // Weights need not add up to 100, so a roll has to be drawn against pool_total. The depths sit
    // on both sides of the changes at 15 and 20, and 500 still finds a pool.
    for (const Band& b :
         {Band{1, 100}, Band{4, 100}, Band{14, 100}, Band{15, 115}, Band{19, 115}, Band{20, 130}, Band{500, 130}})
        EXPECT_EQ(EnemyManager::pool_total(table.pool_for(b.depth)->weights), b.total) << b.depth;
    // An empty pool gives the first kind.
    EXPECT_EQ(EnemyManager::pick_kind({0, 0, 0}, 0), 0);
}

TEST(EnemyRoundRules, BossesChangeEveryTenFloorsOnTheUnscaledDepth) {
    const DungeonRoundTable& table = DungeonRoundTable::get();
    struct Case {
        int64_t depth;
        const char* id;
    };
    // A band includes its first depth: 9 is still the minotaur and 10 is already the caster.
    // Depths below 1 get the first boss, and the boss of depth 90 stays for all deeper floors.
    const Case cases[] = {{-3, "minotaur"},
                          {1, "minotaur"},
                          {9, "minotaur"},
                          {10, "caster"},
                          {19, "caster"},
                          {20, "stone_statue"},
                          {60, "corruption"},
                          {89, "hell_cat"},
                          {90, "cursed_spirit"},
                          {150, "cursed_spirit"},
                          {INT64_MAX, "cursed_spirit"}};
    for (const Case& c : cases) {
        const auto* band = table.boss_for(c.depth);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->id, c.id) << c.depth;
        EXPECT_TRUE(SceneRegistry::has(band->scene)) << band->scene;
        EXPECT_FALSE(band->name_key.empty());
    }
    for (const auto& k : table.kinds) EXPECT_TRUE(SceneRegistry::has(k.scene)) << k.scene;
}

TEST(EnemyRoundRules, BadRowsAreTamedAsTheyAreRead) {
    DungeonRoundTable t;
    // A row is dropped and counted when it can't be used at all; a row with bad values inside is
    // kept and those values are replaced.
    const int skipped = DungeonRoundTable::parse(R"({
      "kinds": [{"id": "normal", "scene": "res://a"}, {"id": "shooter", "scene": "res://b"}, {"id": "x"}],
      "pools": [{"min_depth": 1, "max_depth": 3, "weights": {"normal": -40, "shooter": "many", "ghost": 5}},
                {"min_depth": 9, "max_depth": 2, "weights": {"normal": 1}}],
      "round": {"elite_room_chance_base": 1.5, "elite_room_chance_max": -2, "max_enemies_per_room": 1e12,
                "cooldown_multiplier_per_depth": "fast"},
      "bosses": [{"first_depth": 30, "scene": "res://late"}, {"first_depth": -5, "scene": "res://early"},
                 {"first_depth": 50}]
    })",
                                                 t);
    EXPECT_EQ(skipped, 3); // the kind without a scene, the empty band, the boss without a scene
    ASSERT_EQ(t.pools.size(), 1u);
    // One weight for each kind that was kept, so two. The negative weight and the text both become
    // 0, and the unknown ghost gets no slot.
    EXPECT_EQ(t.pools[0].weights, (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(EnemyManager::pool_total(t.pools[0].weights), 0);
    EXPECT_DOUBLE_EQ(t.round.elite_room_chance_base, 1.0);
    EXPECT_DOUBLE_EQ(t.round.elite_room_chance_max, 0.0);
    EXPECT_EQ(t.round.max_enemies_per_room, DungeonRoundTable::MAX_ROOM_ENEMIES);
    // A number out of range is pulled to the nearest limit, but text in place of a number leaves
    // the default standing.
    EXPECT_DOUBLE_EQ(t.round.cooldown_multiplier_per_depth, DEFAULTS.cooldown_multiplier_per_depth);
    ASSERT_EQ(t.bosses.size(), 2u);
    // The text lists depth 30 before depth -5, so the lookup must not depend on the order of the
    // rows.
    EXPECT_EQ(t.boss_for(1)->scene, "res://early");
    EXPECT_EQ(t.boss_for(30)->scene, "res://late");
    // An unreadable text leaves an empty table with the default settings.
    EXPECT_EQ(DungeonRoundTable::parse("{", t), 1);
    // The same table still held the rows of the parse before, so this also shows that a failed
    // parse clears them.
    EXPECT_TRUE(t.kinds.empty());
    EXPECT_EQ(t.round.number_enemy_by_room, 5);
}

// Builds a registered scene as a T, outside any tree. On a wrong type n still owns the node and
// frees it, and the caller gets null; otherwise ownership passes to the returned pointer.
template <class T>
std::unique_ptr<T> make(const char* path) {
    std::unique_ptr<Node> n = SceneRegistry::instantiate(path);
    auto* t = dynamic_cast<T*>(n.get());
    if (t == nullptr) return nullptr;
    n.release();
    return std::unique_ptr<T>(t);
}

int64_t health_of(Enemy& e) {
    auto* h = dynamic_cast<HealthComponent*>(e.get_node_or_null(HealthComponent::NODE_NAME));
    return h ? h->get_max_health() : -1;
}

TEST(EnemyRoundRules, DashCooldownsAreHeldToTheirRangesFromDepthTwo) {
    struct Case {
        int64_t depth;
        double charger, jumper;
    };
    // The cooldown loses 2.5% of its base a step, down to 55%. At depth 10 that is 4.0 x 0.775 =
    // 3.1, which the jumper keeps while the charger is held to its upper limit of 3.0.
    const Case cases[] = {{1, 4.0, 4.0}, {2, 3.0, 3.9}, {10, 3.0, 3.1}, {19, 2.2, 2.2}, {60, 2.2, 2.2}};
    for (const Case& c : cases) {
        auto charger = make<EnemyCharger>(EnemyCharger::SCENE_PATH);
        auto jumper = make<EnemyJumper>(EnemyJumper::SCENE_PATH);
        ASSERT_TRUE(charger && jumper);
        charger->charge_cooldown = 4.0;
        jumper->jump_cooldown = 4.0;
        EnemyManager::scale_monster(*charger, DEFAULTS, c.depth);
        EnemyManager::scale_monster(*jumper, DEFAULTS, c.depth);
        // At depth 1 nothing is scaled or held, so the 4.0 stays although it lies above the
        // charger's limit.
        EXPECT_NEAR(charger->charge_cooldown, c.depth == 1 ? 4.0 : std::min(3.0, std::max(2.0, c.charger)), 1e-9)
            << c.depth;
        EXPECT_NEAR(jumper->jump_cooldown, c.jumper, 1e-9) << c.depth;
    }
}

TEST(EnemyRoundRules, ScalingFollowsItsStepsAndStopsAtTheHighestScalingDepth) {
    const char* normal = "res://scenes/entities/enemies/enemy_normal/enemy_normal";
    // This monster is never scaled; it supplies the scene's own values, so the expectations follow
    // an edited scene.
    auto base = make<Enemy>(normal);
    ASSERT_TRUE(base);
    const int64_t hp0 = health_of(*base), dmg0 = base->attack_damage, coins0 = base->coin_drop_amount;
    const int64_t speed0 = base->speed;

    // Depth 1 keeps the scene values.
    auto d1 = make<Enemy>(normal);
    EnemyManager::scale_monster(*d1, DEFAULTS, 1);
    EXPECT_EQ(health_of(*d1), hp0);
    EXPECT_EQ(d1->attack_damage, dmg0);
    EXPECT_EQ(d1->coin_drop_amount, coins0);
    EXPECT_EQ(d1->speed, speed0);

    // Depth 12: b = 11.
    auto d12 = make<Enemy>(normal);
    EnemyManager::scale_monster(*d12, DEFAULTS, 12);
    EXPECT_EQ(health_of(*d12), std::max<int64_t>(1, std::llround(double(hp0) * (1.0 + 0.3 * 11))));
    EXPECT_EQ(d12->attack_damage, std::max<int64_t>(1, std::llround(double(dmg0) * (1.0 + 0.2 * 11))));
    // Coins grow by a flat 2 a step rather than by a factor.
    EXPECT_EQ(d12->coin_drop_amount, coins0 + 22);
    EXPECT_EQ(d12->get_base_move_speed(), speed0);
    // Speed takes the smaller of its growth and a depth limit, here 78.8 rounded to 79. A base of
    // 60 would grow to 113 and be held to 79. The base move speed keeps the scene's value.
    EXPECT_EQ(d12->speed, std::min<int64_t>(std::llround(double(speed0) * 1.88), std::llround(70 + 0.8 * 11)));

    // Past the pivot the damage grows quadratically: depth 41, b = 40.
    auto d41 = make<Enemy>(normal);
    EnemyManager::scale_monster(*d41, DEFAULTS, 41);
    // The last term is 0.005 times the square of the 10 steps past 30. The factor is 1 + 8 + 0.5 =
    // 9.5, so a base of 10 would deal 95.
    EXPECT_EQ(d41->attack_damage, std::llround(double(dmg0) * (1.0 + 0.2 * 40 + 0.005 * 100)));

    // A highest scaling depth of 40 makes a floor of 60 scale as 40.
    DungeonRoundSettings capped = DEFAULTS;
    capped.max_scale_depth = 40;
    auto at60 = make<Enemy>(normal);
    auto at40 = make<Enemy>(normal);
    EnemyManager::scale_monster(*at60, capped, 60);
    EnemyManager::scale_monster(*at40, DEFAULTS, 40);
    EXPECT_EQ(health_of(*at60), health_of(*at40));
    EXPECT_EQ(at60->attack_damage, at40->attack_damage);
    EXPECT_EQ(at60->coin_drop_amount, at40->coin_drop_amount);

    // An edited depth of the 64-bit range saturates: finite, positive, within the stat ceiling.
    auto huge = make<Enemy>(normal);
    EnemyManager::scale_monster(*huge, DEFAULTS, INT64_MAX);
    EXPECT_GT(health_of(*huge), hp0);
    EXPECT_LE(health_of(*huge), EnemyDamageScaling::MAX_SCALED_STAT);
    EXPECT_GT(huge->attack_damage, dmg0);
    EXPECT_LE(huge->coin_drop_amount, EnemyDamageScaling::MAX_SCALED_STAT);
    // Speed has a far lower ceiling of its own than the general stat ceiling.
    EXPECT_LE(huge->speed, 150);
}

} // namespace
