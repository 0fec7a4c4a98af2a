// The staff and its bolts, the staff split and the afterglow orb: the normal, normal, burst rhythm, the
// skill's piercing bolts, the burst's blast (radius edge, per-enemy rolls, no direct hit), the clones'
// paths, the split's damage, exclusion, once-per-bolt rule and pools, and the single renewing orb.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/scenes/effects/afterglow/afterglow_orb.hpp"
#include "src/scenes/tools/ranged_shot_math.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"
#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

std::shared_ptr<ItemDataTool> staff_item(const std::string& affix = "", int64_t damage = 20, double power = 1.0) {
    auto item = melee_test::make_item(Staff::SCENE_PATH, damage, 1.0);
    item->affix_id = affix;
    item->affix_power_mult = power;
    return item;
}

std::vector<StaffProjectile*> bolts_of(RangedRange& r) { return r.shots<StaffProjectile>(); }

// The step after finish() clears the bolts out of the world, so the next volley can be counted on
// its own.
void clear_bolts(RangedRange& r) {
    for (StaffProjectile* b : bolts_of(r)) b->finish();
    r.tree.step(1);
}

TEST(StaffTest, VolleysRunNormalNormalBurstAndACancelWithResetStartsAgain) {
    struct Case {
        const char* name;
        // The index of the volley before which the attack is cancelled; -1 never matches, so that
        // case runs without a cancel.
        int cancel_after;
        bool reset;
        std::vector<bool> burst;
    };
    // With a reset after one volley the count starts over, so the burst comes fourth instead of
    // third. Without the reset the first volley still counts and the burst stays third.
    const Case cases[] = {
        {"plain", -1, true, {false, false, true, false, false, true}},
        {"reset after one", 1, true, {false, false, false, true}},
        {"kept after one", 1, false, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangedRange r;
        r.point_at({200.0f, 0.0f});
        auto* staff = r.hold<Staff>(Staff::SCENE_PATH, staff_item());
        std::vector<bool> seen;
        for (size_t i = 0; i < c.burst.size(); ++i) {
            if (int(i) == c.cancel_after) {
                staff->cancel_attack(c.reset);
                r.tree.step(1);
            }
            r.attack();
            auto bolts = bolts_of(r);
            ASSERT_EQ(bolts.size(), 1u);
            seen.push_back(bolts[0]->is_explosive_projectile());
            clear_bolts(r);
        }
        EXPECT_EQ(seen, c.burst);
    }
}

TEST(StaffTest, TheSkillFiresThreePiercingBoltsThatAreNeverBursts) {
    RangedRange r;
    r.point_at({200.0f, 0.0f});
    auto* staff = r.hold<Staff>(Staff::SCENE_PATH, staff_item());
    // One normal volley first, so the count at the end has something to keep: it must still be 1,
    // where counting the skill's bolts would make it 4.
    r.attack();
    clear_bolts(r);
    ASSERT_TRUE(staff->try_start_skill_burst());
    int bolts = 0;
    // The limit of 5 stops the loop if the burst does not end by itself.
    while (staff->is_skill_burst_active() && bolts < 5) {
        r.attack();
        for (StaffProjectile* b : bolts_of(r)) {
            EXPECT_TRUE(b->is_skill_piercing_shot());
            EXPECT_FALSE(b->is_explosive_projectile());
            ++bolts;
        }
        // Cleared before the next attack, so no bolt is counted twice. The chain is then advanced
        // by hand, which in the end closes the burst.
        clear_bolts(r);
        staff->consume_burst_chain();
    }
    EXPECT_EQ(bolts, 3);
    EXPECT_EQ(staff->get_normal_shot_count(), 1);
}

// A burst bolt fired by hand from the player's path.
StaffProjectile* burst_bolt(RangedRange& r, Vector2 at, Vector2 dir) {
    // Built by hand instead of by a staff, so the test decides position, direction and damage. The
    // raw pointer is taken before ownership moves to the world and stays valid while the bolt
    // lives there.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(StaffProjectile::SCENE_PATH);
    auto* bolt = dynamic_cast<StaffProjectile*>(made.get());
    bolt->set_position(at);
    bolt->direction = dir;
    bolt->damage = 20;
    // The values the blast tests calculate with: a radius of 80 and a factor of 2.0, which turns
    // the bolt's damage of 20 into a blast of 40.
    bolt->configure(true, 1.35, false, {}, 80.0, 2.0);
    // Marks the bolt's hits as the player's, so the blast is treated as his.
    bolt->get_hit_area()->set_attacking_player(r.wielder);
    r.world->add_child(std::move(made));
    return bolt;
}

TEST(StaffTest, ABurstBoltBlastsEveryLivingEnemyWithinItsRadiusOnceAndHitsNoneDirectly) {
    RangedRange r;
    FakeFighter* touched = r.add_target({60.0f, 0.0f});
    FakeFighter* edge = r.add_target({60.0f + 80.0f, 0.0f});
    FakeFighter* outside = r.add_target({60.0f, 80.1f});
    FakeFighter* dead = r.add_target({60.0f, 30.0f});
    // Only its state keeps this one from being hit, as at 30 px from the line of flight it lies
    // well within the radius.
    dead->active_state = Enemy::State::DEAD;
    StaffProjectile* bolt = burst_bolt(r, {0.0f, 0.0f}, {1.0f, 0.0f});
    // Waits up to 60 steps for the contact, since the exact step depends on the bolt's speed and
    // the size of the hurt box.
    for (int i = 0; i < 60 && !bolt->has_exploded(); ++i) r.tree.step(1);
    ASSERT_TRUE(bolt->has_exploded());
    const Vector2 centre = bolt->get_global_position();
    // The blast centre is where the bolt met the touched enemy's hurt box.
    (void)centre;
    // A single entry of 40 shows both things: the blast did 20 x 2.0, and there was no direct hit,
    // which would have added an entry.
    EXPECT_EQ(touched->damage_taken, std::vector<int64_t>({40}));
    // The bolt meets the hurt box before the enemy's centre, so the blast may lie more than 80 px
    // from this enemy. Whether it should be hit is worked out from the bolt's real position.
    EXPECT_EQ(edge->damage_taken.size(),
              (bolt->get_global_position() - edge->get_global_position()).length() <= 80.0f ? 1u : 0u);
    EXPECT_TRUE(outside->damage_taken.empty());
    EXPECT_TRUE(dead->damage_taken.empty());
    // The touched enemy is remembered so that bolts split from this blast can spare it.
    EXPECT_EQ(bolt->get_explosion_split_exclude_enemy_id(), touched->get_instance_id().value);
}

TEST(StaffTest, TheBlastReachesExactlyItsRadius) {
    RangedRange r;
    StaffProjectile* bolt = burst_bolt(r, {0.0f, 0.0f}, {1.0f, 0.0f});
    FakeFighter* at_edge = r.add_target({80.0f, 0.0f});
    FakeFighter* beyond = r.add_target({0.0f, -80.1f});
    r.tree.step(1);
    // Called directly to fix the centre at the origin, since the bolt has already moved on during
    // the step. The distances are then exactly 80.0, which is still hit, and 80.1, which is not.
    bolt->_explode_at({0.0f, 0.0f});
    EXPECT_EQ(at_edge->damage_taken.size(), 1u);
    EXPECT_TRUE(beyond->damage_taken.empty());
}

TEST(StaffTest, ABurstBoltThatMeetsNothingVanishesWithoutABlast) {
    RangedRange r;
    // Within 80 px of where the bolt starts but off its path, so a blast set off near the start
    // would show up as damage here.
    FakeFighter* near = r.add_target({0.0f, 60.0f});
    StaffProjectile* bolt = burst_bolt(r, {0.0f, 0.0f}, {-1.0f, 0.0f});
    // The bolt may be freed while time advances, so it is looked up by id afterwards and the old
    // pointer is not touched again.
    const ObjectID id = bolt->get_instance_id();
    r.tree.advance(3.5);
    auto* still = dynamic_cast<StaffProjectile*>(ObjectDB::get_instance(id));
    // Freed, taken out of the tree and finished all count as vanished; the test does not care
    // which one it is.
    EXPECT_TRUE(still == nullptr || !still->is_inside_tree() || still->is_finished());
    EXPECT_TRUE(near->damage_taken.empty());
}

TEST(StaffTest, AClonesBoltStartsAheadOfItsHandAndARaidBoltHitsThePlayersLayers) {
    RangedRange r;
    ToolScene* held = nullptr;
    FakeClone* defender = r.add_clone({100.0f, 0.0f}, false, staff_item(), Staff::SCENE_PATH, &held);
    defender->set_player(r.wielder);
    auto* staff = dynamic_cast<Staff*>(held);
    ASSERT_NE(staff, nullptr);
    Node* shot = staff->fire_volley();
    auto* bolt = dynamic_cast<StaffProjectile*>(shot);
    ASSERT_NE(bolt, nullptr);
    const Vector2 spawn = staff->_get_spawn_global();
    // A clone's bolt is put 22 px along its way from the hand, so the distance is checked and not
    // the exact point.
    EXPECT_NEAR((bolt->get_global_position() - spawn).length(), 22.0f, 0.01f);
    EXPECT_LT(bolt->direction.x, -0.99f); // toward the player on its left
    EXPECT_TRUE(bolt->is_raid_defender_mode());
    EXPECT_EQ(bolt->get_hit_area()->get_collision_layer(), 512u);
    EXPECT_EQ(bolt->get_hit_area()->get_collision_mask(), 256u);
    // The bolt sits beside the clone and not under it, so it does not move along when the clone
    // does.
    EXPECT_EQ(bolt->get_parent(), defender->get_parent());
}

TEST(StaffTest, ARaidBurstBoltFarFromThePlayerDoesNothing) {
    RangedRange r;
    ToolScene* held = nullptr;
    FakeClone* defender = r.add_clone({300.0f, 0.0f}, false, staff_item("staff_split"), Staff::SCENE_PATH, &held);
    defender->set_player(r.wielder);
    const int64_t before = r.wielder->get_current_health();
    std::unique_ptr<Node> made = SceneRegistry::instantiate(StaffProjectile::SCENE_PATH);
    auto* bolt = dynamic_cast<StaffProjectile*>(made.get());
    bolt->configure(true, 1.35, false, {}, 80.0, 2.0);
    r.world->add_child(std::move(made));
    bolt->setup_for_raid_defender(defender);
    // Set off by hand at a point too far from the player for the radius of 80. His health must
    // stay the same, and the split affix on the clone's staff must not produce bolts either.
    bolt->_explode_at({100.0f, 0.0f});
    EXPECT_EQ(r.wielder->get_current_health(), before);
    EXPECT_EQ(r.fx->count_other_staff_splits(), 0);
}

// ------------------------------------------------------------------------------------------ split

TEST(StaffSplitTest, TheDamageRatioRunsFromHalfToOneAndAHalf) {
    struct Case {
        double power, ratio;
    };
    // The ratio grows in a straight line, 0.5 + (power - 1) / 4.5, so a power of 2.0 gives 0.7222
    // and 3.25 gives 1.0. Outside 1.0 to 5.5 it stays at the ends: 9.0 still gives 1.5 and 0.2
    // still gives 0.5.
    for (const Case c : {Case{1.0, 0.5}, Case{1.25, 0.5556}, Case{2.0, 0.7222}, Case{3.25, 1.0}, Case{4.0, 1.1667},
                         Case{5.5, 1.5}, Case{9.0, 1.5}, Case{0.2, 0.5}}) {
        EXPECT_NEAR(ToolAffix::get_legendary_staff_split_damage_ratio(c.power), c.ratio, 0.0005) << c.power;
    }
}

struct SplitRange : RangedRange {
    Staff* staff = nullptr;
    FakeFighter* enemy = nullptr;
    explicit SplitRange(int64_t damage = 40) {
        point_at({200.0f, 0.0f});
        // A staff with the split affix must be held even by tests that build their bolts by hand,
        // because the split is looked up from the player's weapon and not from the bolt.
        staff = hold<Staff>(Staff::SCENE_PATH, staff_item("staff_split", damage));
        enemy = add_target({60.0f, 0.0f});
        tree.step(1);
    }
    // A plain bolt of the player flying at the enemy.
    StaffProjectile* plain_bolt(bool skill = false) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(StaffProjectile::SCENE_PATH);
        auto* bolt = dynamic_cast<StaffProjectile*>(made.get());
        // Starts 40 px short of the enemy, so a test that lets it fly gets a real hit, while the
        // others use it merely as the source of a split.
        bolt->set_position({20.0f, 0.0f});
        bolt->damage = 40;
        bolt->configure(false, 1.35, skill, {}, 80.0, 2.0);
        bolt->get_hit_area()->set_attacking_player(wielder);
        world->add_child(std::move(made));
        return bolt;
    }
    // Split bolts are told apart by the flag that stops them from splitting again; bolts from
    // plain_bolt() do not carry it.
    std::vector<StaffProjectile*> splits() {
        std::vector<StaffProjectile*> out;
        for (StaffProjectile* b : shots<StaffProjectile>())
            if (b->suppresses_staff_exclusive_affixes()) out.push_back(b);
        return out;
    }
};

TEST(StaffSplitTest, AHitSplitsIntoThreeBoltsOfHalfDamageThatSpareTheEnemy) {
    SplitRange r;
    StaffProjectile* bolt = r.plain_bolt();
    for (int i = 0; i < 30 && r.enemy->damage_taken.empty(); ++i) r.tree.step(1);
    ASSERT_EQ(r.enemy->damage_taken.size(), 1u);
    // The split bolts are not expected in the same step as the hit but one step later.
    r.tree.step(1);
    auto split = r.splits();
    ASSERT_EQ(split.size(), 3u);
    const Vector2 anchor = r.enemy->get_hurt_area()->get_global_position();
    for (StaffProjectile* s : split) {
        // 40 x 0.5, the ratio of an affix power of 1.0.
        EXPECT_EQ(s->damage, 20);
        EXPECT_FALSE(s->is_explosive_projectile());
        EXPECT_EQ(s->get_split_exclude_enemy_id(), r.enemy->get_instance_id().value);
        // They start on a ring of 16 px around the hurt area; the extra 6 allow for the flight of
        // a step.
        EXPECT_LE((s->get_global_position() - anchor).length(), 16.0f + 6.0f);
    }
    EXPECT_EQ(r.fx->count_player_staff_splits(), 3);
    // They fly through the enemy they split from.
    r.tree.step(30);
    // After half a second the damage list still has its one entry from the first bolt, so the
    // excluded enemy took nothing from the three that started around it.
    EXPECT_EQ(r.enemy->damage_taken.size(), 1u);
    (void)bolt;
}

TEST(StaffSplitTest, APlainBoltSplitsOnceAPiercingSkillBoltAtEveryHit) {
    SplitRange r;
    StaffProjectile* plain = r.plain_bolt();
    // Asking also spends: the first call uses up a plain bolt's one trigger, so the same question
    // gets a different answer the second time.
    EXPECT_TRUE(plain->consume_staff_split_trigger());
    EXPECT_FALSE(plain->consume_staff_split_trigger());
    StaffProjectile* skill = r.plain_bolt(true);
    EXPECT_TRUE(skill->consume_staff_split_trigger());
    EXPECT_TRUE(skill->consume_staff_split_trigger());
    // The suppress flag beats piercing. This is what keeps split bolts from splitting endlessly.
    skill->set_suppress_staff_exclusive_affixes(true);
    EXPECT_FALSE(skill->consume_staff_split_trigger());
}

TEST(StaffSplitTest, TheBlastSplitsFromItsCentreAndTheDirectHitOfABurstBoltDoesNot) {
    SplitRange r;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(StaffProjectile::SCENE_PATH);
    auto* bolt = dynamic_cast<StaffProjectile*>(made.get());
    bolt->damage = 40;
    bolt->configure(true, 1.35, false, {}, 80.0, 2.0);
    bolt->get_hit_area()->set_attacking_player(r.wielder);
    r.world->add_child(std::move(made));
    // A burst bolt's contact is reported as a direct hit here and must be ignored; otherwise one
    // bolt would split twice, at the contact and at the blast.
    r.fx->try_staff_split_from_direct_hit(r.wielder, r.enemy, bolt->get_hit_area(), {60.0f, 0.0f}, 0);
    r.tree.step(1);
    EXPECT_EQ(r.fx->count_player_staff_splits(), 0);
    // The centre lies away from the enemy, so bolts found around (0, 30) can only have come from
    // the blast.
    bolt->_explode_at({0.0f, 30.0f});
    r.tree.step(1);
    auto split = r.splits();
    ASSERT_EQ(split.size(), 3u);
    for (StaffProjectile* s : split)
        EXPECT_NEAR((s->get_global_position() - Vector2(0.0f, 30.0f)).length(), 16.0f, 6.0f);
}

TEST(StaffSplitTest, ThePlayersPoolCapsAtFifteenAndAFullPoolSpendsTheTrigger) {
    struct Case {
        int already;
        int expected_new;
    };
    // A split wants three bolts but gets only the room left under 15: from 14 one is added, from
    // 12 all three, from 15 none.
    for (const Case c : {Case{14, 1}, Case{15, 0}, Case{12, 3}}) {
        SCOPED_TRACE(c.already);
        SplitRange r;
        // Fill the pool with split bolts far away.
        while (r.fx->count_player_staff_splits() < c.already) {
            r.fx->try_staff_split_from_weapon_skill(r.wielder, nullptr, {-150.0f, -100.0f}, 0);
            r.tree.step(1);
            // Stops the bolts where they are, so none flies off and ends while the pool is still
            // being filled.
            for (StaffProjectile* s : r.splits()) s->set_physics_process(false);
        }
        while (r.fx->count_player_staff_splits() > c.already) {
            r.splits().back()->finish();
            r.tree.step(1);
        }
        ASSERT_EQ(r.fx->count_player_staff_splits(), c.already);
        StaffProjectile* bolt = r.plain_bolt();
        r.fx->try_staff_split_from_direct_hit(r.wielder, r.enemy, bolt->get_hit_area(), {60.0f, 0.0f}, 0);
        r.tree.step(1);
        EXPECT_EQ(r.fx->count_player_staff_splits(), c.already + c.expected_new);
        // The trigger is gone even when the pool was full and nothing was made, so the bolt cannot
        // split later once there is room again.
        EXPECT_FALSE(bolt->consume_staff_split_trigger());
    }
}

TEST(StaffSplitTest, ClonesShareOnePoolApartFromThePlayers) {
    SplitRange r;
    ToolScene* held_a = nullptr;
    ToolScene* held_b = nullptr;
    FakeClone* defender =
        r.add_clone({-100.0f, 0.0f}, false, staff_item("staff_split", 40), Staff::SCENE_PATH, &held_a);
    FakeClone* ally = r.add_clone({-100.0f, 50.0f}, true, staff_item("staff_split", 40), Staff::SCENE_PATH, &held_b);
    // Four rounds of two clones ask for 4 x 2 x 3 = 24 bolts. The shared pool stops at 15; with a
    // pool for each clone there would be 24, as each asks for only 12.
    for (int i = 0; i < 4; ++i) {
        r.fx->try_defender_staff_split_from_weapon_skill(defender, r.wielder, {-150.0f, -100.0f});
        r.fx->try_ally_summon_staff_split_from_weapon_skill(ally, r.enemy, {-150.0f, 100.0f});
        r.tree.step(1);
    }
    EXPECT_EQ(r.fx->count_other_staff_splits(), 15);
    EXPECT_EQ(r.fx->count_player_staff_splits(), 0);
}

TEST(StaffSplitTest, NoSplitWithoutTheAffixOrOnAWeaponThatIsNoStaff) {
    RangedRange r;
    r.hold<Staff>(Staff::SCENE_PATH, staff_item("staff_afterglow", 40));
    FakeFighter* enemy = r.add_target({60.0f, 0.0f});
    // The staff held here carries the afterglow affix, so the call must come to nothing although
    // both the player and the enemy are valid.
    r.fx->try_staff_split_from_weapon_skill(r.wielder, enemy, {60.0f, 0.0f}, 0);
    r.tree.step(1);
    EXPECT_EQ(r.fx->count_player_staff_splits(), 0);
}

// ------------------------------------------------------------------------------------------ afterglow

TEST(AfterglowTest, ItsRadiusAndTickGrowWithPowerAndItsLifeStaysOneSecond) {
    struct Case {
        double power;
        int64_t base;
        double radius;
        int64_t tick;
    };
    // (100 x 0.35 x 5.5 is 192.49999... in binary: 192.)
    for (const Case c :
         {Case{1.0, 40, 8.0, 14}, Case{1.0, 2, 8.0, 1}, Case{2.0, 40, 16.0, 28}, Case{5.5, 100, 44.0, 192}}) {
        SCOPED_TRACE(c.power);
        RangedRange r;
        // The radius is 8 px times the power. The tick is 0.35 of the base times the power, so 40
        // at power 2.0 gives 28, and a base of 2, which comes to 0.7, gives 1.
        AfterglowOrb::spawn_or_refresh(r.world, {10.0f, 10.0f}, r.wielder, c.base, c.power);
        AfterglowOrb* orb = AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER);
        ASSERT_NE(orb, nullptr);
        EXPECT_DOUBLE_EQ(orb->get_radius(), c.radius);
        EXPECT_EQ(orb->get_tick_damage(), c.tick);
        EXPECT_DOUBLE_EQ(orb->get_duration(), 1.0);
    }
}

TEST(AfterglowTest, AnOrbTicksFourTimesOnNearbyLivingEnemiesAndIsGoneAtOneSecond) {
    RangedRange r;
    // At power 1.0 the radius is 8 px: this enemy is 5 px away, the next one 20, and the dead one
    // at 3 px is spared for its state alone.
    FakeFighter* inside = r.add_target({0.0f, 5.0f});
    FakeFighter* outside = r.add_target({0.0f, 20.0f});
    FakeFighter* dead = r.add_target({3.0f, 0.0f});
    dead->active_state = Enemy::State::DEAD;
    r.tree.step(1);
    AfterglowOrb::spawn_or_refresh(r.world, {0.0f, 0.0f}, r.wielder, 40, 1.0);
    r.tree.step(1);
    // A little more than the orb's life of one second, so all ticks are done and the orb itself is
    // gone.
    r.tree.advance(1.1);
    EXPECT_EQ(inside->damage_taken, std::vector<int64_t>(4, 14));
    EXPECT_TRUE(outside->damage_taken.empty());
    EXPECT_TRUE(dead->damage_taken.empty());
    EXPECT_EQ(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), nullptr);
}

TEST(AfterglowTest, ASecondProcMovesTheOneOrbAndRenewsItsLife) {
    RangedRange r;
    FakeFighter* first = r.add_target({0.0f, 0.0f});
    FakeFighter* second = r.add_target({100.0f, 0.0f});
    r.tree.step(1);
    AfterglowOrb::spawn_or_refresh(r.world, {0.0f, 0.0f}, r.wielder, 40, 1.0);
    AfterglowOrb* orb = AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER);
    r.tree.advance(0.5);
    // Remembered now, so the check at the end can show that the first place got no more ticks
    // after the orb moved.
    const size_t first_ticks = first->damage_taken.size();
    AfterglowOrb::spawn_or_refresh(r.world, {100.0f, 0.0f}, r.wielder, 40, 1.0);
    // The same object must have been moved. A new orb in its place would also be active, so the
    // pointers are compared.
    EXPECT_EQ(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), orb);
    EXPECT_DOUBLE_EQ(orb->get_elapsed(), 0.0);
    // 1.4 s have passed since the first call, beyond one life of 1 s, so the orb can still be
    // there only because the second call renewed it.
    r.tree.advance(0.9);
    EXPECT_NE(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), nullptr);
    EXPECT_EQ(first->damage_taken.size(), first_ticks);
    // Renewing starts the ticks anew as well: the second enemy gets all four within these 0.9 s.
    EXPECT_EQ(second->damage_taken.size(), 4u);
}

TEST(AfterglowTest, AStaffHitWithTheAffixLeavesAnOrbAndItsTicksMakeNoNewOne) {
    RangedRange r;
    r.hold<Staff>(Staff::SCENE_PATH, staff_item("staff_afterglow", 40));
    FakeFighter* enemy = r.add_target({50.0f, 0.0f});
    r.tree.step(1);
    // The same hit with the last argument false must leave no orb; just the call with true does.
    r.fx->apply_player_weapon_hit_effects(r.wielder, enemy, 10, false);
    EXPECT_EQ(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), nullptr);
    r.fx->apply_player_weapon_hit_effects(r.wielder, enemy, 10, true);
    AfterglowOrb* orb = AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER);
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->get_global_position(), enemy->get_global_position());
    r.tree.advance(0.45);
    EXPECT_EQ(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), orb);
    // A tick that counted as a staff hit would set the elapsed time back to 0, so a value above
    // 0.4 shows that the orb has run undisturbed since it was made.
    EXPECT_GT(orb->get_elapsed(), 0.4); // its own ticks never refreshed it
}

} // namespace

namespace {

// ------------------------------------------------------------------------------------------ bad input

TEST(RangedInputTest, BrokenSpeedsRangesAndProjectileScenesFallBackAndWarnOnce) {
    struct Case {
        const char* name;
        double speed;
        double range;
        double want_speed;
        double want_scale;
    };
    // A speed that is zero, negative or not a number ends at the minimum of 0.1, while a range
    // that is not a number becomes the neutral 1.0.
    const Case cases[] = {
        {"zero speed", 0.0, 1.0, 0.1, 1.0},
        {"negative speed", -3.0, 1.0, 0.1, 1.0},
        {"speed not finite", std::nan(""), 1.0, 0.1, 1.0},
        {"range not finite", 1.0, std::nan(""), 1.0, 1.0},
        {"plain", 2.0, 1.5, 2.0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangedRange r;
        auto item = staff_item();
        item->attack_speed = c.speed;
        item->range_multiplier = c.range;
        auto* staff = r.hold<Staff>(Staff::SCENE_PATH, item);
        EXPECT_NEAR(staff->get_attack_speed(), c.want_speed, 1e-9);
        EXPECT_NEAR(staff->get_scale().x, c.want_scale, 1e-6);
    }
    RangedRange r;
    auto item = staff_item();
    item->name = "坏法杖";
    item->projectile_scene = "res://scenes/nowhere/bolt";
    // Starts before the staff is held, because the scene path is already checked then and that
    // warning has to be counted.
    LogCapture log;
    auto* staff = r.hold<Staff>(Staff::SCENE_PATH, item);
    // Works out the stats a second time with the same bad path; the count of 1 below shows that
    // the warning is not repeated.
    staff->apply_stats();
    EXPECT_EQ(staff->projectile_scene, StaffProjectile::SCENE_PATH);
    EXPECT_EQ(log.count(LogLevel::WARNING), 1);
    // The warning names the item, so the faulty data can be found from the log.
    EXPECT_TRUE(log.contains("坏法杖"));
}

TEST(RangedInputTest, DamageScaledByAHugeFactorStaysInsideInt64) {
    EXPECT_EQ(RangedShotMath::scaled_damage(40, 0.5), 20);
    // 1 x 0.1 would round to 0; a hit keeps at least 1.
    EXPECT_EQ(RangedShotMath::scaled_damage(1, 0.1), 1);
    EXPECT_EQ(RangedShotMath::scaled_damage(40, std::nan("")), 40);
    // The factor is finite, but the product of about 9.2e318 is too large for a double and becomes
    // infinite. It has to be capped before the conversion, since turning such a value into an
    // int64_t is undefined.
    EXPECT_EQ(RangedShotMath::scaled_damage(INT64_MAX, 1.0e300), int64_t(RangedShotMath::MAX_DAMAGE));
    // A factor that is infinite from the start is treated like one that is not a number: the
    // damage stays as it was instead of going to the cap.
    EXPECT_EQ(RangedShotMath::scaled_damage(1000, double(INFINITY)), 1000);
}

// ------------------------------------------------------------------------------------------ clone procs

TEST(CloneProcTest, AnAllySummonsHitBurnsAndPoisonsWithItsWeaponsPowerOnly) {
    RangedRange r;
    FakeFighter* enemy = r.add_target({50.0f, 0.0f});
    ToolScene* held = nullptr;
    FakeClone* ally = r.add_clone({-50.0f, 0.0f}, true, staff_item("flame", 20, 1.25), Staff::SCENE_PATH, &held);
    r.fx->apply_ally_summon_weapon_hit_effects(ally, enemy, 10, {50.0f, 0.0f});
    const WeaponAffixEffects::DotEntry* e = r.fx->find_enemy_dot(enemy);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->burn_tick_damage, 38);
    // Swapping the weapon on the same clone shows that affix and power are read from the weapon at
    // the time of the hit.
    ally->weapon = staff_item("venom", 20, 2.0);
    r.fx->apply_ally_summon_weapon_hit_effects(ally, enemy, 10, {50.0f, 0.0f});
    // The entry is looked up again after the second hit instead of relying on the earlier pointer.
    EXPECT_EQ(r.fx->find_enemy_dot(enemy)->poison_tick_damage, 6);
    // Nothing for a hit that dealt nothing, or from a clone that is no ally.
    FakeFighter* other = r.add_target({90.0f, 0.0f});
    r.fx->apply_ally_summon_weapon_hit_effects(ally, other, 0, {});
    // The same clone with just its ally flag cleared, so nothing else can explain why no effect
    // follows. The one null check below covers this hit and the one without damage, as both went
    // to the same enemy.
    ally->ally = false;
    r.fx->apply_ally_summon_weapon_hit_effects(ally, other, 10, {});
    EXPECT_EQ(r.fx->find_enemy_dot(other), nullptr);
}

TEST(CloneProcTest, AnAllySummonsStaffAfterglowIsItsOwnOrb) {
    RangedRange r;
    FakeFighter* enemy = r.add_target({50.0f, 0.0f});
    ToolScene* held = nullptr;
    FakeClone* ally = r.add_clone({-50.0f, 0.0f}, true, staff_item("staff_afterglow", 20), Staff::SCENE_PATH, &held);
    r.fx->apply_ally_summon_weapon_hit_effects(ally, enemy, 10, Vector2());
    AfterglowOrb* orb = AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::ALLY_SUMMON);
    ASSERT_NE(orb, nullptr);
    // The hit position passed in was (0, 0), yet the orb lies at (50, 0): it is placed at the
    // enemy and not at the given point.
    EXPECT_EQ(orb->get_global_position(), enemy->get_global_position());
    // The two modes are looked up separately, so an ally's orb must never show up as the player's,
    // where his next hit would move it away.
    EXPECT_EQ(AfterglowOrb::get_active(&r.tree, AfterglowOrb::Mode::PLAYER), nullptr);
}

} // namespace
