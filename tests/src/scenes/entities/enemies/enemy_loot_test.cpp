/*
 * Covers what an enemy leaves behind and how it grows stronger: coin piles, special and festival
 * drops, corpses, damage curves and the enemy rosters. Drop tests put a fake or real service under
 * the tree's root, trigger a drop on an enemy in the level and count the pick-ups that appear
 * among the level's children. Corpse tests compare the register's count with object ids, which
 * stay usable after the objects are freed. The clock of the festival and the list of active bosses
 * are static, so tests that touch them put them back at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "src/resources/event/duanwu_event_schedule.hpp"
#include "src/resources/event/duanwu_event_time_service.hpp"
#include "src/resources/event/duanwu_zongzi_drops.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/enemies/corpse/corpse.hpp"
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"
#include "src/scenes/entities/enemies/enemy_roster_table.hpp"
#include "src/scenes/entities/enemies/jungle_deep_enemy_util.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;

namespace {

// A loot service that hands out one fixed item and records what it was asked.
class FakeLootTables : public Node,
                       public ExclusiveLootRoller,
                       public SpecialDropRoller,
                       public DailyGoldMultiplierSource {
public:
    // Left null, each of these means that the matching roll gives nothing.
    std::shared_ptr<ItemData> exclusive, special, boss_piece;
    double gold_mult = 1.0;
    int special_rolls = 0;
    std::shared_ptr<ItemData> try_roll_for_enemy(Enemy*, double) override { return exclusive; }
    // Identity is compared, not content, so a copy of boss_piece does not count as boss equipment.
    // The null test keeps a missing item from matching an unset boss_piece.
    bool is_boss_equipment_item(const ItemData* item) const override {
        return item != nullptr && item == boss_piece.get();
    }
    std::shared_ptr<ItemData> roll_guaranteed_boss_equipment(Enemy*) override { return boss_piece; }
    std::shared_ptr<ItemData> roll_special_drop(int64_t, bool) override {
        ++special_rolls;
        return special;
    }
    // The roll is counted even when it gives nothing. No random draw is made: a chance of 1 or
    // more wins, anything lower loses, which keeps the tests repeatable.
    std::shared_ptr<ItemData> roll_special_drop_at_chance(int64_t, bool, double chance) override {
        ++special_rolls;
        return chance >= 1.0 ? special : nullptr;
    }
    double get_daily_random_gold_multiplier() const override { return gold_mult; }
};

// Pick-ups already queued for deletion are still returned, so a test that clears the level must
// step the tree once before it counts again.
std::vector<PickUp*> pickups(World& w) {
    std::vector<PickUp*> out;
    for (Node* c : w.level->get_children())
        if (auto* p = dynamic_cast<PickUp*>(c)) out.push_back(p);
    return out;
}

// The half second lets the spawned enemy settle before a test asks it for drops.
DevGrunt* ready(World& w, bool boss = false) {
    DevGrunt* g = w.spawn({0, 0}, boss);
    w.tree.advance(0.5);
    return g;
}

// ----------------------------------------------------------------------------------------- coins

TEST(EnemyCoins, SplitsIntoAtMostThreePilesTheFirstOnesLarger) {
    struct Case {
        int64_t amount;
        std::vector<int64_t> piles;
    };
    // What does not divide evenly goes to the front piles: 7 is 2 each with 1 over, so 3, 2, 2.
    // Amounts below 3 give fewer piles rather than empty ones, and zero or less gives none.
    const Case cases[] = {{1, {1}}, {2, {1, 1}}, {7, {3, 2, 2}}, {100, {34, 33, 33}}, {0, {}}, {-4, {}}};
    for (const Case& c : cases) {
        int64_t out[Enemy::MAX_COIN_PICKUPS_PER_DROP] = {};
        const int n = Enemy::split_coin_piles(c.amount, out);
        ASSERT_EQ(size_t(n), c.piles.size()) << c.amount;
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], c.piles[size_t(i)]) << c.amount;
    }
}

// The credited amount and the shown stack are separate numbers: the first pile of 100 is worth 34
// but holds a quantity of 3. Code that pays out by quantity would lose coins.
TEST(EnemyCoins, ThePilesCreditTheirAmountAndShowAtMostThreeCoins) {
    World w;
    DevGrunt* g = ready(w);
    g->_spawn_stacked_coin_pickup(w.level, 100);
    auto piles = pickups(w);
    ASSERT_EQ(piles.size(), 3u);
    EXPECT_EQ(piles[0]->coin_credit_amount, 34);
    EXPECT_EQ(piles[0]->get_slot_data()->get_quantity(), 3);
    EXPECT_TRUE(ItemData::is_coin_currency(piles[0]->get_slot_data()->get_item_data()));
}

TEST(EnemyCoins, TheDailyMultiplierRoundsHalvesUpAndANegativeAmountStillDropsOne) {
    World w;
    auto* tables = w.tree.get_root()->add_child(std::make_unique<FakeLootTables>());
    tables->gold_mult = 1.5;
    RandomNumberGenerator fixed(3);
    DevGrunt* g = ready(w);
    g->coin_drop_amount = -50;
    g->drop_loot();
    int64_t total = 0;
    for (PickUp* p : pickups(w)) total += p->coin_credit_amount;
    EXPECT_EQ(total, 2); // max(1, -50 + r) = 1, x 1.5 = 1.5 -> 2
    tables->gold_mult = std::nan("");
    // The first drop's piles must be really gone before the second one, or their 2 coins would be
    // added to the new total.
    for (PickUp* p : pickups(w)) p->queue_free();
    w.tree.step(1);
    g->drop_loot();
    total = 0;
    for (PickUp* p : pickups(w)) total += p->coin_credit_amount;
    EXPECT_EQ(total, 1); // a multiplier that is not a number is ignored
}

// ----------------------------------------------------------------------------------------- items

TEST(EnemyLoot, RollsPerRankAndTheBossPityGivesOnePieceWhenNoneDropped) {
    World w;
    auto* tables = w.tree.get_root()->add_child(std::make_unique<FakeLootTables>());
    auto egg = std::make_shared<ItemData>();
    egg->name = "egg";
    auto piece = std::make_shared<ItemDataTool>();
    piece->name = "boss blade";
    tables->special = egg;
    tables->boss_piece = piece;

    DevGrunt* plain = ready(w);
    plain->_try_drop_special_loot();
    EXPECT_EQ(tables->special_rolls, 0); // no override: no depth special roll
    // The fake hands out its item only from a chance of 1 upwards, so this override makes the drop
    // certain.
    plain->special_drop_chance_override = 1.0;
    plain->_try_drop_special_loot();
    EXPECT_EQ(tables->special_rolls, 1);
    EXPECT_EQ(pickups(w).size(), 1u);
    for (PickUp* p : pickups(w)) p->queue_free();
    w.tree.step(1);

    DevGrunt* boss = ready(w, true);
    boss->_try_drop_special_loot(); // the egg, then the pity's piece
    auto got = pickups(w);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->get_slot_data()->get_item_data(), egg);   // plain items stay shared
    EXPECT_NE(got[1]->get_slot_data()->get_item_data(), piece); // gear is its own copy
    for (PickUp* p : got) p->queue_free();
    w.tree.step(1);

    tables->exclusive = piece; // the roll itself gave boss equipment: no second piece
    // One pick-up here also shows that the boss equipment check sees the rolled item itself: the
    // fake would not recognise a copy, and the pity would add a second piece.
    boss->_try_drop_special_loot();
    EXPECT_EQ(pickups(w).size(), 1u);
}

// The festival service is the enemies' festival drop roll: a boss or an elite killed inside the window (on the
// injected clock) throws out one festival food; outside it, or for an ordinary monster, none falls.
TEST(EnemyLoot, AFestivalKillDropsTheFoodInsideTheWindowOnly) {
    struct Case {
        LocalDateTime now;
        bool boss, elite;
        double draw;
        int food;
    };
    const LocalDateTime inside{2026, 6, 20, 12, 0, 0}, first{2026, 6, 19, 0, 0, 0}, before{2026, 6, 18, 23, 59, 59},
        after{2026, 6, 22, 0, 0, 0};
    // The draws sit just either side of the odds: 1 in 3 is about 0.333, so 0.30 wins and 0.34
    // loses; 1 in 12 is about 0.083, so 0.08 wins and 0.09 loses. A draw of 0.0 would win at any
    // odds, so the rows with it and no food are decided by rank or time alone.
    const Case cases[] = {
        {inside, true, false, 0.30, 1}, // a boss wins its 1 in 3
        {first, true, false, 0.0, 1},   // the window's first second
        {inside, true, false, 0.34, 0}, // and loses above it
        {inside, false, true, 0.08, 1}, // an elite wins its 1 in 12
        {inside, false, true, 0.09, 0}, // and loses above it
        {inside, true, true, 0.30, 1},  // an elite boss rolls the boss chance
        {inside, false, false, 0.0, 0}, // an ordinary monster never drops it
        {before, true, false, 0.0, 0},  // before the window
        {after, false, true, 0.0, 0},   // the window's end is outside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now.year << "-" << c.now.month << "-" << c.now.day << " " << c.now.hour
                                        << ":" << c.now.minute << ":" << c.now.second << " boss " << c.boss << " elite "
                                        << c.elite << " draw " << c.draw);
        World w;
        auto* festival = w.tree.get_root()->add_child(std::make_unique<DuanwuEventTimeService>());
        // The draw and the clock are both fixed before the kill, since the death itself triggers
        // the roll.
        festival->set_draw([d = c.draw] { return d; });
        DuanwuEventSchedule::set_clock([t = c.now] { return t; });
        DevGrunt* g = ready(w, c.boss);
        if (c.elite) g->apply_as_elite();
        // The damage goes through the whole death, not a direct call of a drop method, and the
        // second after it gives the death time to finish.
        g->take_damage(1000000);
        w.tree.advance(1.0);
        int food = 0;
        for (PickUp* p : pickups(w)) {
            std::shared_ptr<ItemData> item = p->get_slot_data()->get_item_data();
            // Other loot, such as coins, can lie in the level as well, so the food is picked out
            // by its template path.
            if (item && item->get_template_path() == DuanwuZongziDrops::ZONGZI) {
                ++food;
                EXPECT_EQ(p->get_slot_data()->get_quantity(), 1);
            }
        }
        EXPECT_EQ(w.deaths, 1);
        EXPECT_EQ(food, c.food);
        // The injected clock is static and outlives this World; left in place, it would set the
        // date for whatever runs next.
        DuanwuEventSchedule::set_clock({});
    }
}

// Each drop of an affixed item must be its own object, because upgrades such as star_level are
// written into the item. The copy notes the wrapper's path as its template, so its origin is still
// known. A plain material comes back as the same pointer, and null stays null.
TEST(EnemyLoot, AffixedWrappersAreCopiedSoUpgradingOneDropChangesNoOther) {
    auto wrapper = std::make_shared<ItemDataAffixedTool>();
    wrapper->set_path("res://resources/tools/affixed/weapons/test_blade");
    wrapper->affix_id = "sharp";
    auto a = Enemy::_duplicate_loot_item(wrapper);
    auto b = Enemy::_duplicate_loot_item(wrapper);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, wrapper);
    EXPECT_NE(a, b);
    a->star_level = 3;
    EXPECT_EQ(wrapper->star_level, 0);
    EXPECT_EQ(b->star_level, 0);
    EXPECT_EQ(a->template_item_path, "res://resources/tools/affixed/weapons/test_blade");
    auto material = std::make_shared<ItemData>();
    EXPECT_EQ(Enemy::_duplicate_loot_item(material), material);
    EXPECT_EQ(Enemy::_duplicate_loot_item(nullptr), nullptr);
}

// The same boss is asked twice, and only the marker node in the HEAVEN group differs between the
// calls, so the group's presence in the tree is what opens the drop.
TEST(EnemyLoot, HeavenDropsMagicCoresForBossesOnlyInHeaven) {
    World w;
    DevGrunt* boss = ready(w, true);
    boss->_try_drop_heaven_exclusive();
    EXPECT_TRUE(pickups(w).empty());
    auto* marker = w.level->make_child<Node>();
    marker->add_to_group(GameGroups::HEAVEN);
    boss->_try_drop_heaven_exclusive();
    int cores = 0;
    for (PickUp* p : pickups(w))
        if (p->get_slot_data()->get_item_data()->get_source_path() == Enemy::HEAVEN_MAGIC_CORE_PATH) ++cores;
    EXPECT_GE(cores, 1);
    EXPECT_LE(cores, 3);
}

// An enemy taken out of its level before its loot falls (a freed room, a despawn) drops nothing: no
// coins, no items, nothing under itself or in the level it left. Put back, the same calls drop.
TEST(EnemyLoot, AnEnemyWithoutAParentDropsNothing) {
    World w;
    DevGrunt* g = ready(w);
    const size_t pickups_before = pickups(w).size();
    // The returned pointer now owns the enemy, which keeps g usable while it is outside the tree.
    std::unique_ptr<Node> taken = w.level->remove_child(g);
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(g->get_parent(), nullptr);
    // Counted before the drops, so that a pick-up wrongly hung under the enemy itself would show
    // up as an extra child.
    const int own_children = g->get_child_count();
    g->drop_loot();
    g->_spawn_multi_item_pickup(Enemy::HEAVEN_MAGIC_CORE_PATH, 2);
    g->_spawn_multi_item_pickup("res://resources/items/rare/missing_thing", 2);
    EXPECT_EQ(pickups(w).size(), pickups_before);
    EXPECT_EQ(g->get_child_count(), own_children);
    for (int i = 0; i < g->get_child_count(); ++i) EXPECT_EQ(dynamic_cast<PickUp*>(g->get_child(i)), nullptr);

    w.level->add_child(std::move(taken));
    g->drop_loot();
    g->_spawn_multi_item_pickup(Enemy::HEAVEN_MAGIC_CORE_PATH, 2);
    int coins = 0, cores = 0;
    // A request for 2 cores makes two separate pick-ups, each counted once. Whatever is not a core
    // is taken for a coin pile, as drop_loot is the only other source here.
    for (PickUp* p : pickups(w)) {
        const std::string path = p->get_slot_data()->get_item_data()->get_source_path();
        cores += path == Enemy::HEAVEN_MAGIC_CORE_PATH ? 1 : 0;
        coins += path != Enemy::HEAVEN_MAGIC_CORE_PATH ? 1 : 0;
    }
    EXPECT_EQ(cores, 2);
    EXPECT_GE(coins, 1);
}

// ----------------------------------------------------------------------------------------- corpses

TEST(Corpses, TheTwentyFirstTakesTheOldestOutAtOnceAndALevelsCorpsesLeaveTheList) {
    World w;
    std::vector<ObjectID> ids;
    for (int i = 0; i < 21; ++i) ids.push_back(w.level->add_child(std::make_unique<Corpse>())->get_instance_id());
    EXPECT_EQ(w.corpses->get_count(), 20);
    auto* oldest = dynamic_cast<Node*>(ObjectDB::get_instance(ids[0]));
    ASSERT_NE(oldest, nullptr);
    EXPECT_FALSE(oldest->is_inside_tree()); // out of the world now
    w.tree.step(1);
    EXPECT_FALSE(ObjectDB::is_valid(ids[0])); // freed at the end of the frame
    EXPECT_EQ(w.count_corpses(), 20);
}

// 19 corpses here and 1 in a second level fill the register to 20. If the freed one kept its
// place, the next corpse would be the 21st and push out the oldest of the 19 too early.
TEST(Corpses, ACorpseFreedWithItsLevelLeavesTheListSoNoNewerOneGoesEarly) {
    World w;
    std::vector<ObjectID> ids;
    for (int i = 0; i < 19; ++i) ids.push_back(w.level->add_child(std::make_unique<Corpse>())->get_instance_id());
    auto* other = w.tree.get_root()->add_child(std::make_unique<enemy_test::TestLevel>());
    Corpse* doomed = other->add_child(std::make_unique<Corpse>());
    EXPECT_EQ(w.corpses->get_count(), 20);
    EXPECT_TRUE(w.corpses->is_registered(doomed));
    other->queue_free();
    w.tree.step(1);
    EXPECT_EQ(w.corpses->get_count(), 19);
    w.level->add_child(std::make_unique<Corpse>());
    w.tree.step(1);
    EXPECT_EQ(w.corpses->get_count(), 20);
    for (ObjectID id : ids) EXPECT_TRUE(ObjectDB::is_valid(id));
}

// The shove has a fixed speed of 50 whatever the walker's own: a walker moving at 30 down the y
// axis gives 50 along y. A standing walker at the origin pushes the corpse at x 10 along +x.
TEST(Corpses, ShovesAlongTheWalkersMoveOrStraightAwayFromAStandingOne) {
    World w;
    Corpse* c = w.level->add_child(std::make_unique<Corpse>());
    c->set_position({10, 0});
    auto* walker = w.level->make_child<CharacterBody2D>();
    walker->set_velocity({0, 30});
    c->shove_from(walker);
    EXPECT_NEAR(c->get_linear_velocity().y, 50.0f, 0.01f);
    EXPECT_NEAR(c->get_linear_velocity().x, 0.0f, 0.01f);
    // The velocity is cleared between cases so that each shove is measured alone.
    c->set_linear_velocity({});
    walker->set_velocity({});
    c->shove_from(walker);
    EXPECT_NEAR(c->get_linear_velocity().x, 50.0f, 0.01f);
    c->set_linear_velocity({});
    c->shove_from(w.level->make_child<Node2D>()); // not a walker
    EXPECT_TRUE(c->get_linear_velocity().is_zero_approx());
    // Once dissolving, a corpse takes no more shoves and has no collision layer left.
    c->begin_dissolve();
    walker->set_velocity({0, 30});
    c->shove_from(walker);
    EXPECT_TRUE(c->get_linear_velocity().is_zero_approx());
    EXPECT_EQ(c->get_collision_layer(), 0u);
}

// A corpse's lifetime keeps running while its level is out of the tree, but it is not freed there.
// It leaves the register on the way out, joins it again on return, and then starts to dissolve
// within one step.
TEST(Corpses, DissolveAfterTheirLifetimeAndOnReturnWhenItRanOutAway) {
    World w;
    Corpse* c = w.level->add_child(std::make_unique<Corpse>());
    const ObjectID id = c->get_instance_id();
    // This pointer keeps the level and its corpse alive for the 61 s spent outside the tree.
    std::unique_ptr<Node> away = w.tree.get_root()->remove_child(w.level);
    EXPECT_EQ(w.corpses->get_count(), 0);
    w.tree.advance(61.0);
    EXPECT_TRUE(ObjectDB::is_valid(id));
    EXPECT_TRUE(c->is_lifetime_over());
    w.tree.get_root()->add_child(std::move(away));
    EXPECT_EQ(w.corpses->get_count(), 1);
    w.tree.step(1);
    EXPECT_TRUE(c->is_dissolving());
    w.tree.advance(3.2);
    EXPECT_FALSE(ObjectDB::is_valid(id));
}

// ----------------------------------------------------------------------------------------- scaling

TEST(EnemyDamageScalingCurves, WorkedValues) {
    // The expected values follow 1 + depth x rate, plus the last factor times the square of the
    // depth beyond 30. For 40 that is 1 + 8 + 0.005 x 100 = 9.5; at 30 the square is still zero,
    // so 7.0.
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(40, 0.2, 30, 0.005), 9.5, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(30, 0.2, 30, 0.005), 7.0, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(31, 0.2, 30, 0.005), 7.2 + 0.005, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(40, 0.2), 9.3, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(-5, 0.2), 1.0, 1e-9);
    // 1 + 119 x 0.15 = 18.85, plus 0.005 x 89 x 89 = 39.605, makes 58.455.
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(119, 0.15, 30, 0.005), 58.455, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::damage_multiplier(40, 0.2, 30, 0.0), 9.0, 1e-9);
    // The values fit 2.5 + 0.02 for each depth past the first: 21 gives 2.5 + 0.4 = 2.9. Depths
    // below 1 count as 1, which is why -7 gives 2.5.
    EXPECT_NEAR(EnemyDamageScaling::move_speed_mult_cap(21), 2.9, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::move_speed_mult_cap(101), 4.5, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::move_speed_absolute_cap(21), 86.0, 1e-9);
    EXPECT_NEAR(EnemyDamageScaling::move_speed_absolute_cap(500), 150.0, 1e-9);
    EXPECT_EQ(EnemyDamageScaling::scaled_depth(0), 1);
    // The optional second argument is an upper bound on the depth; without it 250 passes
    // unchanged.
    EXPECT_EQ(EnemyDamageScaling::scaled_depth(250, 200), 200);
    EXPECT_EQ(EnemyDamageScaling::scaled_depth(250), 250);
    EXPECT_EQ(EnemyDamageScaling::move_speed_mult_cap(200, 200), EnemyDamageScaling::move_speed_mult_cap(350, 200));
    EXPECT_NEAR(EnemyDamageScaling::move_speed_mult_cap(-7), 2.5, 1e-9);
}

// Input that is not finite leaves the value as it was (multiplier 1, stat 10), while finite but
// huge input stops at the maximum. A negative multiplier still leaves a stat of 1, and adding to a
// full stat does not overflow.
TEST(EnemyDamageScalingCurves, OutsideValuesStayFiniteAndSaturate) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_DOUBLE_EQ(EnemyDamageScaling::damage_multiplier(std::nan(""), 0.2), 1.0);
    EXPECT_DOUBLE_EQ(EnemyDamageScaling::damage_multiplier(10, inf), 1.0);
    EXPECT_DOUBLE_EQ(EnemyDamageScaling::damage_multiplier(1e300, 1e300), EnemyDamageScaling::MAX_DAMAGE_MULTIPLIER);
    EXPECT_EQ(EnemyDamageScaling::scaled_depth(INT64_MIN), 1);
    EXPECT_EQ(EnemyDamageScaling::scale_stat(10, inf), 10);
    EXPECT_EQ(EnemyDamageScaling::scale_stat(INT64_MAX / 2, 1e9), EnemyDamageScaling::MAX_SCALED_STAT);
    EXPECT_EQ(EnemyDamageScaling::scale_stat(10, -3.0), 1);
    EXPECT_EQ(EnemyDamageScaling::add_stat(EnemyDamageScaling::MAX_SCALED_STAT, 5),
              EnemyDamageScaling::MAX_SCALED_STAT);
}

// ----------------------------------------------------------------------------------------- rosters

TEST(EnemyRosters, DepthScalingAt21And120MatchesTheWorkedExample) {
    struct Case {
        int64_t depth;
        int64_t attack, speed, coins, health;
    };
    // At depth 120 attack is 10 x 58.455, rounded to 585, while health is 100 x 18.85 = 1885,
    // without the squared part. Coins are multiplied by the depth itself: 2 x 21 = 42. Depth 1
    // leaves every base value as it is.
    for (const Case& c : {Case{21, 40, 27, 42, 400}, Case{120, 585, 34, 240, 1885}, Case{1, 10, 25, 2, 100}}) {
        World w;
        auto g = std::make_unique<DevGrunt>();
        g->speed = 25;
        g->attack_damage = 10;
        g->coin_drop_amount = 2;
        g->get_node_as<HealthComponent>(HealthComponent::NODE_NAME)->set_max_health(100);
        JungleDeepEnemyUtil::apply_depth_scaling(g.get(), c.depth);
        EXPECT_EQ(g->attack_damage, c.attack) << c.depth;
        EXPECT_EQ(g->get_move_speed(), c.speed) << c.depth;
        EXPECT_EQ(g->coin_drop_amount, c.coins) << c.depth;
        EXPECT_EQ(g->get_node_as<HealthComponent>(HealthComponent::NODE_NAME)->get_max_health(), c.health) << c.depth;
        // Scaling raises the effective speed but must leave the base alone.
        EXPECT_EQ(g->get_base_move_speed(), 25) << c.depth;
    }
}

// This enemy has no boss scaling of its own, so its attack of 10 becomes 40, the same as ordinary
// scaling gives at depth 21. The last call passes only if a null enemy is tolerated.
TEST(EnemyRosters, BossScalingMarksTheBossAndFallsBackWithoutItsOwnRule) {
    auto g = std::make_unique<DevGrunt>();
    g->attack_damage = 10;
    OtherWorldEnemyUtil::apply_boss_scaling(g.get(), 21);
    EXPECT_TRUE(g->is_boss());
    EXPECT_EQ(g->attack_damage, 40);
    JungleDeepEnemyUtil::apply_boss_scaling(nullptr, 21);
}

TEST(EnemyRosters, TiersCountsAndBossRules) {
    EXPECT_EQ(JungleDeepEnemyUtil::effective_depth(1, 0), 1);
    EXPECT_EQ(JungleDeepEnemyUtil::effective_depth(300, 50), 200);
    // 100 / 24 is a little over 4, rounded down to tier 4. A step of 0 gives tier 0 instead of a
    // division by zero.
    EXPECT_EQ(JungleDeepEnemyUtil::tier_from_distance(100, 24, 1000), 4);
    EXPECT_EQ(JungleDeepEnemyUtil::tier_from_distance(100, 0, 1000), 0);
    EXPECT_EQ(JungleDeepEnemyUtil::normal_count_for_tier(0), 2);
    EXPECT_EQ(JungleDeepEnemyUtil::normal_count_for_tier(5), 7);
    EXPECT_EQ(OtherWorldEnemyUtil::normal_count_for_tier(3), 2);
    EXPECT_EQ(OtherWorldEnemyUtil::normal_count_for_tier(4), 3);
    EXPECT_EQ(OtherWorldEnemyUtil::normal_count_for_tier(7), 4);
    EXPECT_EQ(OtherWorldEnemyUtil::effective_depth(0), 120);
    EXPECT_FALSE(JungleDeepEnemyUtil::should_spawn_boss(9, 0.49, 0.5));
    EXPECT_TRUE(JungleDeepEnemyUtil::should_spawn_boss(10, 0.45, 0.5));
    EXPECT_TRUE(JungleDeepEnemyUtil::should_spawn_boss(18, 0.23, 0.99));
}

// Equal seeds must give equal sequences, which holds only while each pick draws from the generator
// passed in and from nothing shared.
TEST(EnemyRosters, SeededPicksRepeatAndFollowTheBands) {
    RandomNumberGenerator a(42), b(42);
    std::vector<std::string> first, second;
    for (int i = 0; i < 20; ++i) first.push_back(JungleDeepEnemyUtil::pick_enemy_id(25, a));
    for (int i = 0; i < 20; ++i) second.push_back(JungleDeepEnemyUtil::pick_enemy_id(25, b));
    EXPECT_EQ(first, second);
    RandomNumberGenerator c(1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(JungleDeepEnemyUtil::pick_enemy_id(1, c), "normal");
    for (int i = 0; i < 50; ++i) {
        const std::string id = JungleDeepEnemyUtil::pick_enemy_id(3, c);
        EXPECT_TRUE(id == "normal" || id == "shooter" || id == "charger") << id;
    }
    EXPECT_EQ(JungleDeepEnemyUtil::pick_enemy_scene(1, c), "res://scenes/entities/enemies/enemy_normal/enemy_normal");
    EXPECT_EQ(EnemyRosterTable::scene_for(JungleDeepEnemyUtil::WORLD, "boss_caster"),
              "res://scenes/entities/enemies/enemy_boss_caster/enemy_boss_caster");
    EXPECT_EQ(EnemyRosterTable::scene_for(JungleDeepEnemyUtil::WORLD, "no_such_kind"), ""); // no scene: none
}

// With one of the three types active, picks come from the other two; with all three active the
// pick is empty, which callers have to handle. An empty id may be registered without upsetting the
// choice.
TEST(EnemyRosters, TheBossListSkipsTypesWithALiveBoss) {
    OtherWorldEnemyUtil::reset_active_bosses();
    RandomNumberGenerator rng(5);
    OtherWorldEnemyUtil::register_active_boss("boss_skull_king");
    OtherWorldEnemyUtil::register_active_boss("");
    for (int i = 0; i < 30; ++i) {
        const auto pick = OtherWorldEnemyUtil::pick_boss_type(120, rng);
        EXPECT_TRUE(pick.type_id == "boss_hell_cat" || pick.type_id == "boss_cursed_spirit") << pick.type_id;
    }
    OtherWorldEnemyUtil::register_active_boss("boss_hell_cat");
    OtherWorldEnemyUtil::register_active_boss("boss_cursed_spirit");
    EXPECT_TRUE(OtherWorldEnemyUtil::pick_boss_type(120, rng).empty());
    OtherWorldEnemyUtil::unregister_active_boss("boss_hell_cat");
    // The second removal is deliberate: the count must stop at 0, as a negative one would hide the
    // next boss registered.
    OtherWorldEnemyUtil::unregister_active_boss("boss_hell_cat");
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count("boss_hell_cat"), 0);
    OtherWorldEnemyUtil::reset_active_bosses();
}

TEST(EnemyRosters, BadRowsAreSkipped) {
    // Only the first two rows are good. The other four fail for having no scene row for their id
    // (ghost and nobody), a weight of 0, or a weight that is text, and parse_into returns that
    // number of skipped rows.
    const std::string text = R"({"rows": [
        {"world": "w", "row": "scene", "id": "a", "scene": "res://x/a"},
        {"world": "w", "row": "band", "id": "a", "weight": 5},
        {"world": "w", "row": "band", "id": "ghost", "weight": 5},
        {"world": "w", "row": "band", "id": "a", "weight": 0, "min_depth": 3},
        {"world": "w", "row": "band", "id": "a", "weight": "heavy", "min_depth": 4},
        {"world": "w", "row": "boss", "id": "nobody"}
    ]})";
    EnemyRosterTable::World w;
    EXPECT_EQ(EnemyRosterTable::parse_into(text, "w", w), 4);
    ASSERT_EQ(w.bands.size(), 1u);
    EXPECT_TRUE(w.bosses.empty());
}

} // namespace
