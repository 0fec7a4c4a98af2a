/*
 * Runs grunts and bare enemies through small simulated worlds and checks their speed limits,
 * states, death, armour, elite bonuses and movement. The usual path is to spawn a grunt, let its
 * scale-in finish, set fields or move the target, step the tree and then read the result back.
 * Stepping matters, because a stagger or a death shows up only once a frame has run, while speeds,
 * range tests and pushback answer straight after the call. Worlds are not shared between tests,
 * and the table-driven tests build a fresh enemy or world for each row, so no armour, timer or
 * speed carries over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "tests/src/scenes/entities/enemies/enemy_test_support.hpp"

using enemy_test::World;
using State = Enemy::State;

namespace {

// A grunt that has scaled in and idles.
DevGrunt* ready_grunt(World& w, Vector2 at = {0, 0}, bool boss = false) {
    // The tree owns the grunt; the pointer returned is only borrowed. During the half second here
    // the grunt may also see the target, which stands at (300, 0) unless moved, and begin to walk.
    // Tests that need an exact place therefore read the position back instead of relying on the
    // spawn point.
    DevGrunt* g = w.spawn(at, boss);
    w.tree.advance(0.5);
    return g;
}

// ----------------------------------------------------------------------------------------- speeds

TEST(EnemySpeeds, RegistersCapsAndMultipliesFromTheBaseSpeed) {
    struct Case {
        const char* what;
        double mult_cap;
        int64_t abs_cap;
        double mult1, mult2;
        int64_t max_speed, speed;
    };
    // The base speed is 25, so the default cap is 25 x 2.5 = 62.5, rounded to 63, and x3 (75) is
    // cut to that. A zero multiplier in a row means that the call is skipped.
    const Case cases[] = {
        {"default cap rounds 62.5 up", 2.5, 0, 0, 0, 63, 25},
        {"an absolute cap of 40", 2.5, 40, 0, 0, 40, 25},
        {"x3 stops at the cap", 2.5, 0, 3.0, 0, 63, 63},
        {"x1.3 then x1.1 replaces", 2.5, 0, 1.3, 1.1, 63, 28},
        {"a cap of 0.5 stores 1.0", 0.5, 0, 3.0, 0, 25, 25},
        {"an absolute cap of -5 is none", 2.5, -5, 3.0, 0, 63, 63},
    };
    for (const Case& c : cases) {
        Enemy e;
        e.set_move_speed_mult_cap(c.mult_cap);
        e.set_absolute_move_speed_cap(c.abs_cap);
        if (c.mult1 > 0) e.multiply_move_speed(c.mult1);
        // 25 x 1.3 = 32.5 reads as 33. The following x1.1 gives 28 from the base (27.5 rounded
        // up); compounding on 33 would have given 36.
        if (c.mult1 == 1.3) {
            EXPECT_EQ(e.get_move_speed(), 33) << c.what;
        }
        if (c.mult2 > 0) e.multiply_move_speed(c.mult2);
        EXPECT_EQ(e.get_max_move_speed(), c.max_speed) << c.what;
        EXPECT_EQ(e.get_move_speed(), c.speed) << c.what;
        // Out-of-range caps are corrected when set: a multiplier below 1 becomes 1, so the maximum
        // can't fall under the base speed, and a negative absolute cap becomes 0, which means no
        // cap.
        EXPECT_GE(e.get_move_speed_mult_cap(), 1.0) << c.what;
        EXPECT_GE(e.get_absolute_move_speed_cap(), 0) << c.what;
    }
}

TEST(EnemySpeeds, TheBaseIsTheSpeedAtTheFirstRegistrationAndCapsActOnRead) {
    Enemy e;
    e.speed = 40;
    e.register_base_move_speed();
    // The second registration must leave the base at 40. If it took 90 instead, the cap would grow
    // with every speed change, here from 100 to 225.
    e.speed = 90;
    e.register_base_move_speed();
    EXPECT_EQ(e.get_base_move_speed(), 40);
    EXPECT_EQ(e.get_move_speed(), 90); // within 100
    e.set_absolute_move_speed_cap(50);
    EXPECT_EQ(e.get_move_speed(), 50);
    EXPECT_EQ(e.speed, 90); // the stored value stays
    // Each cap read again after it changes, the other way too.
    e.set_absolute_move_speed_cap(0);
    // With the absolute cap off, 40 x 1.5 = 60 limits the stored 90; at 2.0 the limit rises to 80
    // and the reading follows. Nothing was lost while the tighter cap applied, because only the
    // getter clamps.
    e.set_move_speed_mult_cap(1.5);
    EXPECT_EQ(e.get_max_move_speed(), 60);
    EXPECT_EQ(e.get_move_speed(), 60);
    e.set_move_speed_mult_cap(2.0);
    EXPECT_EQ(e.get_move_speed(), 80);
}

TEST(EnemySpeeds, AnimationSpeedFollowsTheRatioWithinItsBounds) {
    World w;
    DevGrunt* g = ready_grunt(w);
    // A speed of 1 would slow the clip almost to a halt, so the ratio stops at 0.25. The later x2
    // again starts from the base speed, not from this 1, and gives exactly 2.0; x9 ends at the
    // upper bound of 2.5.
    g->set_move_speed(1);
    EXPECT_DOUBLE_EQ(g->animation_player->get_speed_scale(), 0.25);
    g->multiply_move_speed(2.0);
    EXPECT_DOUBLE_EQ(g->animation_player->get_speed_scale(), 2.0);
    g->multiply_move_speed(9.0);
    EXPECT_DOUBLE_EQ(g->animation_player->get_speed_scale(), 2.5);
}

// ----------------------------------------------------------------------------------------- states

TEST(EnemyStates, ScalesInThenIdlesAndChasesAtExactlyItsAggroRange) {
    World w;
    DevGrunt* g = w.spawn({0, 0});
    EXPECT_TRUE(g->is_in_group(GameGroups::ENEMY));
    EXPECT_EQ(g->active_state, State::SPAWN);
    // The target waits 50 px beyond the aggro range so that the end of the scale-in leads to IDLE
    // and not straight on to CHASE. Moving it to exactly the range then shows that the boundary
    // itself counts as inside.
    w.target->set_position({float(g->aggro_range) + 50.0f, 0});
    w.tree.advance(0.5);
    EXPECT_EQ(g->active_state, State::IDLE);
    w.target->set_position({float(g->aggro_range), 0});
    w.tree.step(1);
    EXPECT_EQ(g->active_state, State::CHASE);
}

TEST(EnemyStates, AHitDuringTheScaleInStaggersAndTheScaleInEndsInIdle) {
    World w;
    // Far out of reach, so that the grunt has nothing to chase and IDLE is the state left after
    // the stagger.
    w.target->set_position({1000, 0});
    DevGrunt* g = w.spawn({0, 0});
    w.tree.step(2);
    // The hit lands two frames into the scale-in. HURT takes over on the next step, and the enemy
    // must still come out in IDLE rather than stay in SPAWN or HURT.
    g->take_damage(5, false);
    w.tree.step(1);
    EXPECT_EQ(g->active_state, State::HURT);
    w.tree.advance(0.45);
    EXPECT_EQ(g->active_state, State::IDLE);
}

TEST(EnemyStates, AttacksAtExactlyItsRangeOnlyWithALineOfSight) {
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0});
    // Measured from where the grunt stands (it has started towards the target meanwhile).
    const Vector2 at = g->get_global_position();
    w.target->set_position(at + Vector2(float(g->attack_range), 0));
    EXPECT_TRUE(g->can_start_attack());
    // Half a pixel past the range is enough to refuse the attack, so the comparison includes the
    // range itself and has no slack. No frame runs between the two checks, which keeps the
    // measured position valid.
    w.target->set_position(at + Vector2(float(g->attack_range) + 0.5f, 0));
    EXPECT_FALSE(g->can_start_attack());
}

TEST(EnemyStates, MissingRequiredChildrenAreNamedAndTheEnemyStaysOutOfTheGroup) {
    World w;
    // A plain Enemy built in code has none of the children that its setup looks for. It must stay
    // inert: not set up, still in SPAWN after two frames, and absent from the group through which
    // other code finds enemies.
    auto* bare = w.level->add_child(std::make_unique<Enemy>());
    w.tree.step(2);
    EXPECT_FALSE(bare->is_in_group(GameGroups::ENEMY));
    EXPECT_FALSE(bare->is_set_up());
    EXPECT_EQ(bare->active_state, State::SPAWN);
}

// ----------------------------------------------------------------------------------------- death

TEST(EnemyDeath, TwoKillingHitsInOneFrameGiveOneEventOneDropAndOneCorpse) {
    World w;
    DevGrunt* g = ready_grunt(w);
    g->coin_drop_amount = 0; // 1 or 2 coins: one or two piles
    const int64_t hp = g->health_component->get_current_health();
    g->take_damage(hp, false);
    // The first hit already takes all the health, but death is only carried out when the frame
    // ends. Both hits therefore arrive before the DEAD state exists, and the second must not queue
    // another death.
    g->take_damage(hp, true);
    EXPECT_EQ(w.deaths, 0); // at the end of the frame
    w.tree.step(1);
    EXPECT_EQ(w.deaths, 1);
    EXPECT_EQ(g->active_state, State::DEAD);
    // The number of piles is random, so it is stored and compared again later. A cleanup that
    // dropped loot a second time would change it.
    const int piles = w.count_pickups();
    EXPECT_GE(piles, 1);
    EXPECT_LE(piles, 2);
    // Long enough for the death wait to end: the body is then replaced by one corpse and has left
    // the enemy group, without a further event.
    w.tree.advance(1.5);
    EXPECT_EQ(w.deaths, 1);
    EXPECT_EQ(w.count_pickups(), piles);
    EXPECT_EQ(w.count_corpses(), 1);
    EXPECT_TRUE(w.tree.get_nodes_in_group(GameGroups::ENEMY).empty());
}

TEST(EnemyDeath, TheDeathWaitFollowsTheAnimationSpeed) {
    World w;
    DevGrunt* g = ready_grunt(w);
    auto death = g->animation_player->get_animation("death");
    ASSERT_NE(death, nullptr);
    // A clip of 0.5 s played at double speed lasts 0.25 s; the expected wait of 0.33 s is 0.08 s
    // longer than that. Ignoring the speed scale would make the wait outlast the visible
    // animation.
    death->set_length(0.5);
    g->multiply_move_speed(2.0);
    EXPECT_NEAR(g->get_death_wait_sec(), 0.33, 1e-9);
    Enemy bare;
    EXPECT_DOUBLE_EQ(bare.get_death_wait_sec(), Enemy::DEATH_WAIT_WITHOUT_ANIMATION_SEC);
}

TEST(EnemyDeath, ALevelDetachedDuringTheDeathWaitFinishesTheCleanupWhenBack) {
    World w;
    DevGrunt* g = ready_grunt(w);
    // The grunt is freed later in this test, and its pointer must not be touched after that. The
    // id can still be asked about safely once the object is gone.
    const ObjectID id = g->get_instance_id();
    g->take_damage(g->health_component->get_current_health(), false);
    w.tree.step(1);
    ASSERT_EQ(g->active_state, State::DEAD);
    // Taking the level out hands its ownership to this variable, which keeps the level and the
    // dying grunt alive outside the tree. The raw level pointer in the world stays valid because
    // the object itself never moves.
    std::unique_ptr<Node> away = w.tree.get_root()->remove_child(w.level);
    w.tree.advance(2.0); // the wait runs out while the level is away
    // The grunt must survive while detached, since the corpse has to go into a level that is in
    // the tree. Once the level is back, two frames finish the job, and the death is not announced
    // again.
    EXPECT_TRUE(ObjectDB::is_valid(id));
    auto* level = w.tree.get_root()->add_child(std::move(away));
    (void)level;
    w.tree.step(2);
    EXPECT_FALSE(ObjectDB::is_valid(id));
    EXPECT_EQ(w.count_corpses(), 1);
    EXPECT_EQ(w.deaths, 1);
}

TEST(EnemyDeath, WhenThePlayerDiesEnemiesIdleOnceAndStop) {
    World w;
    auto* pm = w.tree.get_root()->add_child(std::make_unique<PlayerManager>());
    DevGrunt* g = ready_grunt(w, {0, 0});
    w.target->set_position({100, 0});
    w.tree.step(3);
    ASSERT_EQ(g->active_state, State::CHASE);
    // A push is still in force when the player dies. It has to be cleared along with the switch to
    // IDLE, or the enemy would go on sliding while it is meant to stand.
    g->pushback_force = {50, 0};
    pm->is_player_dead = true;
    w.tree.step(1);
    EXPECT_EQ(g->active_state, State::IDLE);
    EXPECT_TRUE(g->pushback_force.is_zero_approx());
    const Vector2 at = g->get_global_position();
    w.tree.step(10);
    EXPECT_EQ(g->get_global_position(), at);
    // Standing still is not final: clearing the flag lets the enemy see the target again and
    // resume the chase within two frames.
    pm->is_player_dead = false;
    w.tree.step(2);
    EXPECT_EQ(g->active_state, State::CHASE);
}

TEST(EnemyDeath, APlayerManagerThatComesOrGoesWithinAFrameCountsAtOnce) {
    // The crowd shares one lookup of the player manager per frame; it must never answer a stale one.
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0});
    EXPECT_FALSE(g->_should_ignore_player_combat()) << "no manager";
    auto* pm = w.tree.get_root()->add_child(std::make_unique<PlayerManager>());
    pm->is_player_dead = true;
    EXPECT_TRUE(g->_should_ignore_player_combat()) << "added in the same frame";
    // The manager still exists until the frame ends, and its flag still says dead. A manager
    // queued for deletion must be treated as absent all the same; after the next step its pointer
    // may no longer be used.
    pm->queue_free();
    EXPECT_FALSE(g->_should_ignore_player_combat()) << "on its way out";
    w.tree.step(1);
    EXPECT_FALSE(g->_should_ignore_player_combat()) << "gone";
    auto* again = w.tree.get_root()->add_child(std::make_unique<PlayerManager>());
    again->is_player_dead = true;
    EXPECT_TRUE(g->_should_ignore_player_combat()) << "a new one in the same frame";
}

// ----------------------------------------------------------------------------------------- armour

TEST(EnemyArmour, SustainedHitsArmourBossesAndDeepElites) {
    struct Case {
        const char* what;
        bool boss;
        bool elite;
        int64_t depth;
        double gap;
        int hits;
        bool armoured_after;
    };
    // Five hits 1.4 s apart span 5.6 s and bring armour, while the same five at 1.6 s span 6.4 s
    // and do not. Elites qualify from depth 100 on, with 99 as the last depth without it; depth
    // alone does nothing for an ordinary enemy.
    const Case cases[] = {
        {"a boss, five hits 1.4 s apart", true, false, 1, 1.4, 5, true},
        {"a boss, four hits", true, false, 1, 1.4, 4, false},
        {"a boss, gaps of 1.6 s", true, false, 1, 1.6, 5, false},
        {"an elite at depth 99", false, true, 99, 0.2, 5, false},
        {"an elite at depth 100", false, true, 100, 0.2, 5, true},
        {"an ordinary enemy at depth 300", false, false, 300, 0.2, 5, false},
    };
    for (const Case& c : cases) {
        World w;
        DevGrunt* g = ready_grunt(w, {0, 0}, c.boss);
        // A large health pool keeps the repeated hits from killing the enemy before the chain is
        // complete.
        g->health_component->set_max_health(100000);
        g->health_component->set_current_health(100000);
        g->dungeon_depth = c.depth;
        if (c.elite) g->apply_as_elite();
        for (int i = 0; i < c.hits; ++i) {
            // No wait comes before the first hit, so five hits contain four gaps.
            if (i > 0) w.tree.advance(c.gap);
            if (i == c.hits - 1) g->switch_state(State::IDLE); // out of the stagger of the hits before
            g->take_damage(1, false);
        }
        EXPECT_EQ(g->is_super_armor_active(), c.armoured_after) << c.what;
        if (c.armoured_after) {
            // Armour lasts 4 s on a boss and 3 s on an elite. The remaining time is read right
            // after the hit, so it should be nearly the full duration.
            const double expected = c.boss ? 4.0 : 3.0;
            EXPECT_NEAR(g->get_super_armor_until_sec() - Enemy::super_armor_clock_sec(), expected, 0.02) << c.what;
            // The stagger would only appear on a step, so checking before it would prove nothing.
            w.tree.step(1);
            EXPECT_NE(g->active_state, State::HURT) << c.what; // the fifth is already armoured
            g->knock_back({-10, 0}, 1.0);
            EXPECT_TRUE(g->pushback_force.is_zero_approx()) << c.what;
        }
    }
}

TEST(EnemyArmour, ABossInAttackTakesFullDamageWithoutStaggerOrPush) {
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0}, true);
    // Switches off armour from hit chains. What holds the boss steady below is then its ATTACK
    // state alone, and the last check confirms that no armour was involved.
    g->sustained_hits_for_super_armor = 0;
    int freezes = 0;
    w.events->engine_freeze_requested.connect([&] { ++freezes; });
    g->switch_state(State::ATTACK);
    const int64_t before = g->health_component->get_current_health();
    g->take_damage(7, false);
    g->knock_back({-10, 0}, 1.0);
    w.tree.step(1);
    // Resisting stagger and push must not reduce the damage: all 7 points are taken.
    EXPECT_EQ(g->health_component->get_current_health(), before - 7);
    EXPECT_NE(g->active_state, State::HURT);
    EXPECT_TRUE(g->pushback_force.is_zero_approx());
    EXPECT_EQ(freezes, 0);
    EXPECT_FALSE(g->is_super_armor_active()); // chains of 0 give no super armour
}

TEST(EnemyArmour, KnockBackStrengthLiesBetween62And76TimesPower) {
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0});
    // Starting values lie outside any expected force, so the first push replaces both.
    float lo = 1e9f, hi = 0.0f;
    for (int i = 0; i < 300; ++i) {
        // The source lies to the left, so the push goes right. Each call replaces the earlier
        // force; if forces added up, the maximum would soon pass 76.
        g->knock_back({-10, 0}, 1.0);
        lo = std::min(lo, g->pushback_force.length());
        hi = std::max(hi, g->pushback_force.length());
        EXPECT_GT(g->pushback_force.x, 0.0f);
    }
    // The narrow tolerance demands that the 300 draws actually reach both ends of the range, not
    // merely stay between them.
    EXPECT_NEAR(lo, 62.0f, 0.01f);
    EXPECT_NEAR(hi, 76.0f, 0.01f);
    // A source at the enemy's own position gives no direction, so the result is no push rather
    // than a division by zero.
    g->knock_back(g->get_global_position(), 1.0);
    EXPECT_TRUE(g->pushback_force.is_zero_approx());
}

TEST(EnemyElite, AnEliteAfterDepthScalingCompoundsDamageAndHealthOnce) {
    World w;
    DevGrunt* g = ready_grunt(w);
    const int64_t base_speed = g->get_base_move_speed();
    // Stands in for the speed gain from depth. The elite factor of 1.1 replaces this 1.3, whereas
    // damage and health build on the values already scaled, 20 to 27 and 200 to 400.
    g->multiply_move_speed(1.3);
    g->attack_damage = 20;
    g->health_component->set_max_health(200);
    const int64_t coins = g->coin_drop_amount;
    g->apply_as_elite();
    g->apply_as_elite(); // once only
    EXPECT_TRUE(g->is_elite());
    EXPECT_EQ(g->get_move_speed(), int64_t(std::round(double(base_speed) * 1.1)));
    EXPECT_EQ(g->attack_damage, 27);
    EXPECT_EQ(g->health_component->get_max_health(), 400);
    EXPECT_EQ(g->health_component->get_current_health(), 400);
    EXPECT_EQ(g->coin_drop_amount, coins + 3);
    // The hit area keeps its own damage value, which has to be brought up to date with the enemy's
    // or the bonus would never reach the player.
    EXPECT_EQ(g->hit_area->damage, 27);
}

// ----------------------------------------------------------------------------------------- movement

TEST(EnemyMovement, RePlansAfter14PxButNotAfter13PxWithinTheInterval) {
    World w;
    Ref<NavigationMap> map = NavigationServer2D::get(&w.tree)->map_for_world(w.level);
    for (int y = -10; y < 10; ++y)
        for (int x = -10; x < 40; ++x) map->set_cell({x, y}, true);
    DevGrunt* g = ready_grunt(w, {0, 0});
    g->navigation_agent->set_avoidance_enabled(false);
    w.target->set_position({200, 0});
    g->_update_navigation_path_cache({200, 0});
    // The planned point is read back from the agent, so the test only asks whether it changes. No
    // frame runs between the calls; the distance moved is what decides: 13 px keeps the old plan
    // and 14 px replaces it.
    const Vector2 planned = g->navigation_agent->get_target_position();
    g->_update_navigation_path_cache({200, 13});
    EXPECT_EQ(g->navigation_agent->get_target_position(), planned);
    g->_update_navigation_path_cache({200, 14});
    EXPECT_EQ(g->navigation_agent->get_target_position(), Vector2(200, 14));
}

// The dungeon's rooms, its mines, caves and arenas have no navigation map: the agent plans no path and
// answers the enemy's own position. Steering at a stale copy of that point walked a monster back and forth
// on the spot wherever it first saw the player, so a player who stood still was never approached.
TEST(EnemyMovement, ClosesInOnATargetInTheOpenWithOrWithoutAMap) {
    struct Case {
        float distance;
        bool map;
    };
    const Case cases[] = {{30.0f, false}, {60.0f, false}, {100.0f, false}, {200.0f, false},
                          {30.0f, true},  {100.0f, true}, {200.0f, true}};
    for (const Case& c : cases) {
        World w;
        if (c.map) {
            Ref<NavigationMap> map = NavigationServer2D::get(&w.tree)->map_for_world(w.level);
            for (int y = -20; y < 20; ++y)
                for (int x = -20; x < 40; ++x) map->set_cell({x, y}, true);
            map->force_update();
        }
        w.target->set_position({c.distance + 1000.0f, 0}); // out of reach while it scales in
        DevGrunt* g = ready_grunt(w, {0, 0});
        // Every distance in the table is now within aggro range, so a failure points to the
        // walking and not to the detection.
        g->aggro_range = 1000.0;
        w.target->set_position(g->get_global_position() + Vector2(c.distance, 0));
        float closest = c.distance;
        // The smallest distance over 480 frames is kept, so a grunt that arrives and later steps
        // back still passes, while one pacing on the spot does not.
        for (int frame = 0; frame < 480; ++frame) {
            w.tree.step(1);
            closest = std::min(closest, g->get_global_position().distance_to(w.target->get_global_position()));
        }
        EXPECT_LE(closest, float(g->attack_range)) << c.distance << " px, " << (c.map ? "on a map" : "no map");
    }
}

TEST(EnemyMovement, LocksHoldUntilEverySourceLetsGoOrIsFreed) {
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0});
    auto* rod = w.level->make_child<Node>();
    auto* net = w.level->make_child<Node>();
    g->apply_movement_lock(rod);
    g->apply_movement_lock(net);
    // A null source must not count as a lock. It could never be released and would hold the enemy
    // for good.
    g->apply_movement_lock(nullptr);
    g->release_movement_lock(rod);
    EXPECT_TRUE(g->is_movement_locked());
    // A push must not move a locked enemy either, so the position has to stay exactly the same.
    g->pushback_force = {80, 0};
    const Vector2 at = g->get_global_position();
    w.tree.step(5);
    EXPECT_EQ(g->get_global_position(), at);
    // This source goes away without releasing its lock. The enemy must notice that and let go, or
    // it would stay rooted forever.
    net->queue_free();
    w.tree.step(2);
    EXPECT_FALSE(g->is_movement_locked());
}

TEST(EnemyMovement, TheStuckSidestepTurnsAbout33DegreesToTheSideOfTheIdsParity) {
    Enemy e;
    e.set_last_desired_velocity({10, 0});
    const Vector2 v = e._get_recovery_velocity();
    // The sidestep adds 0.65 of sideways motion to 1 of forward motion, and atan(0.65) is about 33
    // degrees. The result is scaled back to the move speed, so turning makes the enemy neither
    // faster nor slower.
    EXPECT_NEAR(std::abs(std::atan2(v.y, v.x)), std::atan(0.65), 1e-4);
    const float side = e.get_instance_id().value % 2 == 0 ? -1.0f : 1.0f; // (y, -x) of (1, 0) is (0, -1)
    EXPECT_GT(v.y * side, 0.0f);
    EXPECT_NEAR(v.length(), float(e.get_move_speed()), 1e-3f);
}

TEST(EnemyMovement, AWallBetweenBlocksTheLineOfSight) {
    World w;
    DevGrunt* g = ready_grunt(w, {0, 0});
    w.target->set_position({20, 0});
    EXPECT_TRUE(g->can_see_player());
    // Before the wall exists the same target is visible, which shows that the wall alone blocks
    // the view. Its layer has to match the environment mask that the sight check uses, and one
    // step lets the physics world take it in.
    auto* wall = w.level->make_child<StaticBody2D>();
    wall->set_collision_layer(Enemy::ENVIRONMENT_COLLISION_MASK);
    wall->set_position({10, 0});
    auto* shape = wall->make_child<CollisionShape2D>();
    auto box = std::make_shared<RectangleShape2D>();
    box->set_size({4, 40});
    shape->set_shape(box);
    w.tree.step(1);
    EXPECT_FALSE(g->can_see_player());
    EXPECT_FALSE(g->can_start_attack());
}

TEST(EnemyMovement, ABossOutsideItsArenaIsPutBackWithinTheCheckPeriod) {
    World w;
    DevGrunt* boss = ready_grunt(w, {50, 50}, true);
    boss->set_arena_bounds({0, 0}, {100, 100});
    boss->set_global_position({300, 50});
    w.tree.advance(0.7);
    // The rectangle is grown slightly so that a boss put back exactly on the edge still counts as
    // inside.
    EXPECT_TRUE(boss->get_arena_rect().grow(0.01f).has_point(boss->get_global_position()));
    DevGrunt* plain = ready_grunt(w, {50, 50}, false);
    plain->set_arena_bounds({0, 0}, {100, 100});
    // No distance is at or below -1, so the grunt cannot start a chase. It may already be chasing,
    // hence the switch to IDLE below; after that it stays outside the bounds, because only bosses
    // are held to them.
    plain->aggro_range = -1.0; // stands: no chase steps either
    plain->switch_state(State::IDLE);
    plain->set_global_position({300, 50});
    w.tree.advance(0.7);
    EXPECT_EQ(plain->get_global_position(), Vector2(300, 50));
}

} // namespace
