/*
 * Checks the receiving side of a hit, from the moment an area touches a hurt area to the last
 * follow-up. Most tests hand a hit area straight to the hurt area, which decides whether the hit
 * counts, finds the attacker, deals the damage and then runs lifesteal, weapon effects, splits and
 * knock-back. The fakes record what they were asked to do, and the assertions read those records.
 * One test leaves the reporting to the physics engine instead. The roll generator and the pointer
 * source are shared by whole classes, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/rng.hpp"
#include "src/components/combat_hit_dispatch.hpp"
#include "tests/src/components/combat_test_support.hpp"

using namespace combat_test;

namespace {

class HurtAreaTest : public ::testing::Test {
protected:
    RandomNumberGenerator rng{1234};
    SceneTree tree;
    Node* world = nullptr;

    void SetUp() override {
        HitArea2D::set_roll_generator(&rng);
        world = tree.get_root()->make_child<Node2D>();
        world->set_name("World");
    }
    void TearDown() override {
        HitArea2D::set_roll_generator(nullptr);
        // The pointer source is static like the generator. Left in place, the fixed pointer of the
        // knock-back test would steer later tests.
        HurtArea2D::set_pointer_world_position_source(nullptr);
    }
    // What the next roll of `damage` gives, without using up the generator's state.
    int64_t next_raw(int64_t damage) const {
        RandomNumberGenerator twin = rng;
        return damage + twin.randi_range(0, 5) - 2;
    }
    // The effects node goes under the root, outside the world node. The log is optional; with one,
    // its calls are written into the same list as those of the fighters, which makes their order
    // visible.
    FakeWeaponEffects* add_effects(CallLog* log = nullptr) {
        auto* fx = tree.get_root()->make_child<FakeWeaponEffects>();
        fx->log = log;
        return fx;
    }
};

TEST_F(HurtAreaTest, ASwingLandsOnceOnATargetAndTheNextSwingLandsAgainInTheSameStep) {
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    auto* player = add_fighter<FakePlayer>(world, {50, 0}, 100);
    HitArea2D* sword = add_hit_area(player, 10);
    // The swing id replaces the physics step as the key for repeated hits. Under one id a target
    // is hit once however many steps pass; a new id opens it again even within the same step.
    sword->set_meta(HurtArea2D::MELEE_SWING_META, int64_t(1));

    // Reported by the physics engine and by the sword's own sweep: one hit.
    EXPECT_TRUE(enemy->hurt->apply_hit_from(sword));
    EXPECT_FALSE(enemy->hurt->apply_hit_from(sword));
    tree.step(3);
    EXPECT_FALSE(enemy->hurt->apply_hit_from(sword)) << "a swing never hits the same target twice";
    ASSERT_EQ(enemy->damage_taken.size(), 1u);

    // No step has passed since the last refusal, so the changed id alone lets this hit through.
    sword->set_meta(HurtArea2D::MELEE_SWING_META, int64_t(2));
    EXPECT_TRUE(enemy->hurt->apply_hit_from(sword));
    EXPECT_EQ(enemy->damage_taken.size(), 2u);
}

TEST_F(HurtAreaTest, AnAreaWithoutASwingLandsOncePerPhysicsStep) {
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    auto* shooter = world->make_child<Node2D>();
    HitArea2D* bullet = add_hit_area(shooter, 10);

    EXPECT_FALSE(enemy->hurt->was_hit_by_area_this_physics_frame(bullet));
    EXPECT_TRUE(enemy->hurt->apply_hit_from(bullet));
    EXPECT_TRUE(enemy->hurt->was_hit_by_area_this_physics_frame(bullet));
    EXPECT_FALSE(enemy->hurt->apply_hit_from(bullet));
    // The record of a hit by an area without a swing lasts for its own step, so one step is enough
    // to make the bullet count again.
    tree.step(1);
    EXPECT_FALSE(enemy->hurt->was_hit_by_area_this_physics_frame(bullet));
    EXPECT_TRUE(enemy->hurt->apply_hit_from(bullet));
    EXPECT_EQ(enemy->damage_taken.size(), 2u);
    // A swing id of 0 already counts as a swing.
    HitArea2D* hand = add_hit_area(shooter, 10);
    hand->set_meta(HurtArea2D::MELEE_SWING_META, int64_t(0));
    EXPECT_TRUE(enemy->hurt->apply_hit_from(hand));
    tree.step(1);
    // A step has passed, so a plain area would land here. The presence of the swing meta, not its
    // value, is what refuses it.
    EXPECT_FALSE(enemy->hurt->apply_hit_from(hand));
}

TEST_F(HurtAreaTest, ARicochetingProjectileDamagesATargetOncePerSegment) {
    auto* a = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    auto* b = add_fighter<FakeFighter>(world, {100, 0}, 1000);
    auto* shooter = world->make_child<Node2D>();
    HitArea2D* bolt = add_hit_area(shooter, 10);
    // Under this rule the area remembers damaged targets by instance id until the next segment
    // begins. Each target has its own entry, so hitting the first does not block the second.
    bolt->set_ricochet_segment_dedupe_enabled(true);

    EXPECT_TRUE(a->hurt->apply_hit_from(bolt));
    EXPECT_TRUE(b->hurt->apply_hit_from(bolt));
    tree.step(1);
    EXPECT_FALSE(a->hurt->apply_hit_from(bolt)) << "still the same segment in a later step";
    EXPECT_TRUE(bolt->has_damaged_target_in_segment(a->get_instance_id().value));

    // Starting a segment forgets the damaged targets, so the first enemy can be hit again without
    // a step in between.
    bolt->begin_ricochet_segment();
    EXPECT_TRUE(a->hurt->apply_hit_from(bolt));
    // The hit above belongs to the current step. Without this step, the plain once-per-step rule
    // would refuse the next hit after the segment rule is switched off.
    tree.step(1);
    bolt->set_ricochet_segment_dedupe_enabled(false);
    EXPECT_FALSE(bolt->has_damaged_target_in_segment(a->get_instance_id().value));
    EXPECT_TRUE(a->hurt->apply_hit_from(bolt)) << "without the rule only the physics step counts";
    EXPECT_EQ(a->damage_taken.size(), 3u);
    EXPECT_EQ(b->damage_taken.size(), 1u);
}

TEST_F(HurtAreaTest, RefusedHitsChangeNothing) {
    struct Case {
        const char* name;
        // Builds the reason for the refusal and returns the area to hit with. It may change the
        // fighter first, for example by emptying its health or storing its id as the bolt's
        // excluded target.
        std::function<HitArea2D*(Node*, FakeFighter*)> arrange;
    };
    const Case cases[] = {
        {"own hit area under the owner", [](Node*, FakeFighter* f) { return add_hit_area(f, 10); }},
        {"own hit area deeper under the owner",
         [](Node*, FakeFighter* f) { return add_hit_area(f->make_child<Node2D>()->make_child<Node2D>(), 10); }},
        {"owner not damageable",
         [](Node* w, FakeFighter* f) {
             f->damageable = false;
             return add_hit_area(w->make_child<Node2D>(), 10);
         }},
        {"owner already dead",
         [](Node* w, FakeFighter* f) {
             f->health->set_current_health(0);
             return add_hit_area(w->make_child<Node2D>(), 10);
         }},
        {"split bolt passes its source enemy",
         [](Node* w, FakeFighter* f) {
             auto* bolt = w->make_child<FakeStaffProjectile>();
             bolt->excluded = f->get_instance_id().value;
             return add_hit_area(bolt, 10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 100);
        HitArea2D* area = c.arrange(world, enemy);
        // Read after the arrangement, because the dead case has already set the health to 0.
        const int64_t hp = enemy->health->get_current_health();
        EXPECT_FALSE(enemy->hurt->apply_hit_from(area));
        EXPECT_TRUE(enemy->damage_taken.empty());
        EXPECT_TRUE(enemy->knock_backs.empty());
        EXPECT_EQ(enemy->health->get_current_health(), hp);
        // A refused hit must leave no record either; otherwise the same area could be turned away
        // later, when the reason for the refusal is gone.
        EXPECT_EQ(enemy->hurt->get_hit_record_size(), 0u);
    }
    // Not a hit area, and an owner that cannot take damage.
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 100);
    auto* plain = world->make_child<Area2D>();
    EXPECT_FALSE(enemy->hurt->apply_hit_from(plain));
    EXPECT_FALSE(enemy->hurt->apply_hit_from(nullptr));
    // A plain node has a hurt area and health but no way to take damage, so the hit is refused
    // because of the owner.
    auto* prop = add_fighter<Node2D>(world, {0, 0}, 100);
    EXPECT_FALSE(hurt_of(prop)->apply_hit_from(add_hit_area(world->make_child<Node2D>(), 10)));
    // Refused hits must not leave the dispatch open, as immediate switching of hit areas would
    // then keep waiting.
    EXPECT_EQ(CombatHitDispatch::get_depth(), 0);
}

TEST_F(HurtAreaTest, AHitOnThePlayerGivesInvincibilityAndRunsTheAttackersFollowUps) {
    auto* player = add_fighter<FakePlayer>(world, {0, 0}, 100);
    auto* clone = world->make_child<FakeClone>();
    clone->add_to_group("raid_defender");
    // A clone's bullet, fired through an enemy projectile, carrying the clone's burn.
    auto* bullet = world->make_child<FakeEnemyProjectile>();
    bullet->source = WeakRef<Node>(clone);
    HitArea2D* area = add_hit_area(bullet, 10);
    // The two metas answer different questions: the first names who rolls the damage and counts as
    // the attacker, the second names whose burn the bullet carries. Here both are the clone.
    set_meta_node(area, HitArea2D::RAID_DEFENDER_SOURCE_META, clone);
    set_meta_node(area, HitArea2D::ENEMY_BULLET_BURN_SOURCE_META, clone);

    // The roll is predicted before the hit uses the generator; the clone then adds its flat bonus
    // on top.
    const int64_t expected = next_raw(10) + clone->flat_bonus;
    ASSERT_TRUE(hurt_of(player)->apply_hit_from(area));
    ASSERT_EQ(player->intakes.size(), 1u);
    EXPECT_EQ(player->intakes[0].amount, expected);
    EXPECT_DOUBLE_EQ(player->intakes[0].invincible, 0.5);
    EXPECT_FALSE(player->intakes[0].ignore);
    EXPECT_EQ(player->intakes[0].attacker, clone);
    // Measured from the health really lost, not from the amount handed to the intake. Lifesteal
    // must use this figure, because the two can differ.
    const int64_t dealt = 100 - player->health->get_current_health();
    ASSERT_GT(dealt, 0);
    EXPECT_EQ(clone->lifesteals, std::vector<int64_t>({dealt}));
    // The one entry is a null staff: the proc ran, but the bullet is no staff projectile, so no
    // bolt is passed along.
    EXPECT_EQ(clone->player_proc_staffs, std::vector<Node*>({nullptr}));
    EXPECT_EQ(clone->bullet_burns, 1);
    EXPECT_TRUE(bullet->is_queued_for_deletion()) << "an enemy bullet that hurt the player goes at the frame's end";
}

TEST_F(HurtAreaTest, PlayerFollowUpsNeedDamageAndRespectSuppressionAndStaffRules) {
    struct Case {
        const char* name;
        bool player_invincible; // the intake deals nothing
        bool suppress;
        bool from_staff;
        bool defender;
        int expected_procs;
        bool staff_passed;
    };
    // Procs need dealt damage, no suppression and, for a staff bolt, a source in the
    // "raid_defender" group. Lifesteal depends on dealt damage alone, so it still runs for the
    // suppressed bullet and for the bolt of the other clone.
    const Case cases[] = {
        {"plain bullet", false, false, false, false, 1, false},
        {"nothing dealt", true, false, false, false, 0, false},
        {"suppressed affixes", false, true, false, false, 0, false},
        {"staff bolt of a hostile clone", false, false, true, true, 1, true},
        {"staff bolt of another clone", false, false, true, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* player = add_fighter<FakePlayer>(world, {0, 0}, 100);
        // Without its health pointer the fake's intake takes nothing off, which stands for an
        // invincible player. The hit itself still counts as applied.
        if (c.player_invincible) player->health = nullptr; // its intake ignores the hit
        auto* clone = world->make_child<FakeClone>();
        if (c.defender) clone->add_to_group("raid_defender");
        Node* carrier =
            c.from_staff ? static_cast<Node*>(world->make_child<FakeStaffProjectile>()) : world->make_child<Node2D>();
        HitArea2D* area = add_hit_area(carrier, 10);
        set_meta_node(area, HitArea2D::RAID_DEFENDER_SOURCE_META, clone);
        if (c.suppress) area->set_meta(HitArea2D::SUPPRESS_WEAPON_HIT_AFFIXES_META, true);

        EXPECT_TRUE(hurt_of(player)->apply_hit_from(area));
        EXPECT_EQ(int(clone->player_proc_staffs.size()), c.expected_procs);
        // The first entry may be read only when a proc is expected; in the other cases the list is
        // empty.
        if (c.expected_procs > 0) {
            EXPECT_EQ(clone->player_proc_staffs[0] != nullptr, c.staff_passed);
        }
        EXPECT_EQ(clone->lifesteals.size(), c.player_invincible ? 0u : 1u);
        EXPECT_EQ(player->knock_backs.size(), 1u) << "knock-back is asked for whatever was dealt";
    }
}

TEST_F(HurtAreaTest, APlayersHitOnAnEnemyRunsItsFollowUpsInOrder) {
    CallLog log;
    FakeWeaponEffects* fx = add_effects(&log);
    auto* player = add_fighter<FakePlayer>(world, {-40, 0}, 100);
    player->log = &log;
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    enemy->log = &log;
    auto* lava = world->make_child<FakeLavaWeapon>();
    lava->log = &log;
    auto* bolt = world->make_child<FakeStaffProjectile>();
    HitArea2D* area = add_hit_area(bolt, 20);
    area->set_attacking_player(player);
    set_meta_node(area, HitArea2D::PLAYER_WEAPON_BURN_SOURCE_META, lava);
    // The hurt area is moved off the enemy's origin, so a split at (3, 4) can come only from the
    // hurt area and not from the enemy's own position.
    enemy->hurt->set_position({3, 4});

    const int64_t amount = next_raw(20);
    ASSERT_TRUE(enemy->hurt->apply_hit_from(area));
    const std::string a = std::to_string(amount);
    // The mark comes before the damage, so a death caused inside take_damage already finds the
    // player marked. The follow-ups after it carry the dealt amount, which equals the roll because
    // 1000 health absorbs it whole. Knock-back closes the chain.
    EXPECT_EQ(log, CallLog({"mark_damaged_by_player", "take_damage", "lava_burn " + a, "lifesteal " + a,
                            "notify_damaged_by_player " + a, "weapon_effects " + a, "staff_split", "knock_back"}));
    EXPECT_EQ(fx->staff_exclusive, std::vector<bool>({true}));
    ASSERT_EQ(fx->split_positions.size(), 1u);
    EXPECT_EQ(fx->split_positions[0], Vector2(3, 4)) << "the split starts at the enemy's hurt area";
    // The enemy's id travels with the split so that the new bolts can pass through the enemy they
    // start from, as in the excluded case of RefusedHitsChangeNothing.
    EXPECT_EQ(fx->split_excluded[0], enemy->get_instance_id().value);
}

TEST_F(HurtAreaTest, StaffSplitsFollowOnlyWhenTheCarrierAllowsThem) {
    struct Case {
        const char* name;
        std::function<Node*(Node*)> carrier;
        int splits;
        // This flag and the split are separate decisions: the sword and the orb that forbids
        // splits both pass true and still cause none. Among these cases only the suppressing staff
        // bolt passes false.
        bool exclusive;
        int orb_finishes;
    };
    const Case cases[] = {
        {"staff bolt", [](Node* w) { return w->make_child<FakeStaffProjectile>(); }, 1, true, 0},
        {"suppressing staff bolt",
         [](Node* w) {
             auto* b = w->make_child<FakeStaffProjectile>();
             b->suppress = true;
             return b;
         },
         0, false, 0},
        {"element orb that allows it", [](Node* w) { return w->make_child<FakeElementOrb>(); }, 1, true, 1},
        {"element orb that does not",
         [](Node* w) {
             auto* o = w->make_child<FakeElementOrb>();
             o->allow = false;
             return o;
         },
         0, true, 1},
        {"sword", [](Node* w) { return w->make_child<Node2D>(); }, 0, true, 0},
    };
    FakeWeaponEffects* fx = add_effects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The effects node is shared by the whole table, so the records of the previous case have
        // to go before the counts are compared.
        fx->split_positions.clear();
        fx->staff_exclusive.clear();
        auto* player = add_fighter<FakePlayer>(world, {-40, 0}, 100);
        auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 1000);
        Node* carrier = c.carrier(world);
        HitArea2D* area = add_hit_area(carrier, 20, {5000, 0}); // away from the others: only this hit
        area->set_attacking_player(player);
        ASSERT_TRUE(enemy->hurt->apply_hit_from(area));
        EXPECT_EQ(int(fx->split_positions.size()), c.splits);
        EXPECT_EQ(fx->staff_exclusive, std::vector<bool>({c.exclusive}));
        // Null for carriers that are no orbs, and their finish count is then taken as 0.
        auto* orb = dynamic_cast<FakeElementOrb*>(carrier);
        EXPECT_EQ(orb ? orb->finished : 0, 0) << "the orb finishes at the frame's end";
        tree.step(1);
        // An orb finishes after a hit whether or not it allows the split.
        EXPECT_EQ(orb ? orb->finished : 0, c.orb_finishes);
    }
}

TEST_F(HurtAreaTest, AKillingHitStillSplitsFromWhereTheEnemyStood) {
    FakeWeaponEffects* fx = add_effects();
    auto* player = add_fighter<FakePlayer>(world, {-40, 0}, 100);
    auto* enemy = add_fighter<FakeFighter>(world, {7, 9}, 1);
    // Only the fake's own pointer is cleared. The hurt area stays in the tree, and hurt_of still
    // finds it for the hit.
    enemy->hurt = nullptr; // no hurt area named: its own position counts
    HitArea2D* area = add_hit_area(world->make_child<FakeStaffProjectile>(), 50);
    area->set_attacking_player(player);
    // Death moves the enemy while the damage is still being dealt. The split at (7, 9) shows that
    // its position was taken before the damage, not looked up afterwards.
    enemy->health->died.connect([enemy]() { enemy->set_position({500, 500}); });
    ASSERT_TRUE(hurt_of(enemy)->apply_hit_from(area));
    EXPECT_EQ(enemy->health->get_current_health(), 0);
    ASSERT_EQ(fx->split_positions.size(), 1u);
    EXPECT_EQ(fx->split_positions[0], Vector2(7, 9));
}

TEST_F(HurtAreaTest, AnOwnerWithoutHealthTakesTheHitButNothingFollows) {
    CallLog log;
    FakeWeaponEffects* fx = add_effects(&log);
    auto* player = add_fighter<FakePlayer>(world, {-40, 0}, 100);
    // Unlike an owner whose health was set to 0, which refuses the hit, this one accepts it. With
    // no health loss to measure, lifesteal, weapon effects and splits all stay out.
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 0);
    HitArea2D* area = add_hit_area(world->make_child<FakeStaffProjectile>(), 20);
    area->set_attacking_player(player);
    EXPECT_TRUE(enemy->hurt->apply_hit_from(area));
    EXPECT_EQ(enemy->damage_taken.size(), 1u);
    EXPECT_TRUE(player->lifesteals.empty());
    EXPECT_TRUE(fx->staff_exclusive.empty());
    EXPECT_TRUE(fx->split_positions.empty());
}

TEST_F(HurtAreaTest, EnemyAttackersAreFoundThroughSourcesAndAncestors) {
    auto* target = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    // An ally summon's sword hits an enemy: its procs run and, without a bolt, no ally split.
    FakeWeaponEffects* fx = add_effects();
    auto* summon = world->make_child<FakeClone>();
    summon->summon = true;
    HitArea2D* sword = add_hit_area(summon, 10);
    set_meta_node(sword, HitArea2D::RAID_DEFENDER_SOURCE_META, summon);
    ASSERT_TRUE(target->hurt->apply_hit_from(sword));
    // The sword is no staff projectile, so the proc runs with a null staff, and the ally split,
    // which needs a bolt, does not start.
    EXPECT_EQ(summon->enemy_proc_staffs, std::vector<Node*>({nullptr}));
    EXPECT_EQ(summon->lifesteals.size(), 1u);
    EXPECT_EQ(fx->ally_splits, 0);
    // Its staff bolt carries the bolt and starts the ally split.
    auto* bolt = summon->make_child<FakeStaffProjectile>();
    HitArea2D* bolt_area = add_hit_area(bolt, 10);
    set_meta_node(bolt_area, HitArea2D::RAID_DEFENDER_SOURCE_META, summon);
    ASSERT_TRUE(target->hurt->apply_hit_from(bolt_area));
    EXPECT_EQ(summon->enemy_proc_staffs.back(), bolt);
    EXPECT_EQ(summon->enemy_proc_exclusive.back(), true);
    EXPECT_EQ(fx->ally_splits, 1);

    // Resolution order: clone source, projectile source, enemy ancestor.
    auto* shooter = world->make_child<Node2D>();
    // An ancestor counts as the attacker through the "enemy" group; the node itself is a plain
    // one.
    shooter->add_to_group("enemy");
    auto* projectile = world->make_child<FakeEnemyProjectile>();
    projectile->source = WeakRef<Node>(shooter);
    EXPECT_EQ(HurtArea2D::resolve_attacker(add_hit_area(projectile, 1)), shooter);
    EXPECT_EQ(HurtArea2D::resolve_attacker(add_hit_area(shooter->make_child<Node2D>(), 1)), shooter);
    EXPECT_EQ(HurtArea2D::resolve_attacker(add_hit_area(world->make_child<Node2D>(), 1)), nullptr);
    // The source of this projectile is left empty, and its ancestors are no enemies, so no
    // attacker is found.
    auto* orphan = world->make_child<FakeEnemyProjectile>();
    EXPECT_EQ(HurtArea2D::resolve_attacker(add_hit_area(orphan, 1)), nullptr) << "a freed source counts as none";
}

TEST_F(HurtAreaTest, KnockBackPushesAlongTheLineFromThePlayerToThePointer) {
    HurtArea2D::set_pointer_world_position_source([]() { return Vector2(0, 100); });
    auto* player = add_fighter<FakePlayer>(world, {0, 0}, 100);
    auto* enemy = add_fighter<FakeFighter>(world, {30, 40}, 1000);
    HitArea2D* sword = add_hit_area(player->make_child<Node2D>(), 10, {25, 30});
    sword->knockback_power = 5.0;
    sword->set_meta(HurtArea2D::MELEE_SWING_META, int64_t(1));
    ASSERT_TRUE(enemy->hurt->apply_hit_from(sword));
    ASSERT_EQ(enemy->knock_backs.size(), 1u);
    // The recorded vector is the point to be pushed away from: the enemy's position less the line
    // from player to pointer, (30, 40) - (0, 100) = (30, -60). Moving away from it sends the enemy
    // along (0, 100), parallel to that line, wherever the sword at (25, 30) happens to be.
    EXPECT_EQ(enemy->knock_backs[0].first, Vector2(30, -60));
    EXPECT_DOUBLE_EQ(enemy->knock_backs[0].second, 5.0);

    // Any other hit pushes away from the hit area, even one the player fights with from afar.
    auto* other = add_fighter<FakeFighter>(world, {30, 40}, 1000);
    HitArea2D* arrow = add_hit_area(world->make_child<Node2D>(), 10, {12, 13});
    // The player is named as the attacker, but the arrow has no swing id and does not hang under
    // the player. The pointer is therefore ignored, and the arrow's own position is the point to
    // be pushed away from.
    arrow->set_attacking_player(player);
    ASSERT_TRUE(other->hurt->apply_hit_from(arrow));
    EXPECT_EQ(other->knock_backs[0].first, Vector2(12, 13));
}

TEST_F(HurtAreaTest, ThePhysicsEngineReportsDriveHitsAndHurtAreasBecomeUndetectable) {
    auto* enemy = add_fighter<FakeFighter>(world, {0, 0}, 1000);
    auto* shooter = world->make_child<Node2D>();
    HitArea2D* area = add_hit_area(shooter, 10, {500, 0});
    // The area starts 500 away, so this step settles the new nodes without a hit, and the later
    // move is a true entry.
    tree.step(1);
    EXPECT_FALSE(enemy->hurt->is_monitorable()) << "a hurt area only looks; nothing looks at it";
    EXPECT_TRUE(enemy->hurt->is_monitoring());
    // No direct call follows: the overlap found during the next step has to produce the hit.
    area->set_position({5, 0});
    tree.step(1);
    EXPECT_EQ(enemy->damage_taken.size(), 1u);
    tree.step(5);
    EXPECT_EQ(enemy->damage_taken.size(), 1u) << "staying inside is no new entry";
    // Switched off and on again: the bump makes the physics engine report it once more.
    area->enabled(false);
    // Both switches wait for the end of a frame, so steps are needed after each one. Without the
    // steps between them, the area would never be seen as off.
    tree.step(2);
    EXPECT_FALSE(area->is_switched_on());
    area->enabled(true);
    tree.step(2);
    EXPECT_TRUE(area->is_switched_on());
    EXPECT_EQ(enemy->damage_taken.size(), 2u);
}

TEST_F(HurtAreaTest, HitAreasSwitchedOnDuringAHitWaitForTheEndOfTheFrame) {
    // An enemy whose damage switches a thorns area on.
    class Thorny : public FakeFighter {
    public:
        HitArea2D* thorns = nullptr;
        // Starts as true, so finding it false afterwards shows that the override ran and saw the
        // area still off.
        bool on_during_hit = true;
        void take_damage(int64_t amount, bool crit) override {
            FakeFighter::take_damage(amount, crit);
            // Called while the hit is being dispatched. The immediate form notices that and puts
            // the switch off, so no area comes on in the middle of the hit.
            thorns->enabled_immediate(true);
            on_during_hit = thorns->is_switched_on();
        }
    };
    auto* enemy = add_fighter<Thorny>(world, {0, 0}, 1000);
    // Placed far away, so the thorns do not strike the enemy themselves once they come on.
    enemy->thorns = add_hit_area(world->make_child<Node2D>(), 1, {900, 900});
    enemy->thorns->enabled_immediate(false);
    EXPECT_FALSE(enemy->thorns->is_switched_on()) << "outside a hit it applies at once";
    ASSERT_TRUE(enemy->hurt->apply_hit_from(add_hit_area(world->make_child<Node2D>(), 10)));
    EXPECT_FALSE(enemy->on_during_hit);
    // The dispatch is closed again when the hit returns, although the switch it held back is still
    // waiting for the frame's end.
    EXPECT_EQ(CombatHitDispatch::get_depth(), 0);
    tree.step(1);
    EXPECT_TRUE(enemy->thorns->is_switched_on());
}

TEST(CombatHitDispatchTest, NestsAndNeverGoesBelowZero) {
    EXPECT_FALSE(CombatHitDispatch::is_active());
    // An end without a begin stays at 0. If it went to -1, the next begin would only reach 0 and a
    // running hit would look inactive.
    CombatHitDispatch::end();
    EXPECT_EQ(CombatHitDispatch::get_depth(), 0);
    CombatHitDispatch::begin();
    CombatHitDispatch::begin();
    CombatHitDispatch::end();
    // Two begins and one end leave a depth of 1: a hit nested in another must not close the outer
    // one.
    EXPECT_TRUE(CombatHitDispatch::is_active());
    CombatHitDispatch::end();
    EXPECT_FALSE(CombatHitDispatch::is_active());
}

} // namespace
