// The element orb, crystal and staff: the orb's budgets, lock and retarget, its first-hit end, the
// defender's orbs, the split trigger; the crystal's wave times, damage floor, silent defender, single
// end and its end on leaving the tree; the staff's refused second crystal that survives a tool switch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/rng.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_crystal.hpp"
#include "src/scenes/tools/staff_scene/element_staff/element_staff.hpp"
#include "src/scenes/tools/staff_scene/element_staff/player_element_orb.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

// A clone that keeps a crystal (the challenge's clone offers the same slot).
class CrystalClone : public FakeClone, public ElementCrystalHolder {
public:
    // The slot refers to the crystal without owning it, so it does not keep the crystal alive.
    WeakRef<Node> crystal;
    // Counts the notices of a used skill, so a test can tell that a refused cast sent none.
    int skill_uses = 0;
    bool can_ai_use_weapon_skill() const override { return true; }
    void notify_ai_weapon_skill_used(double) override { ++skill_uses; }
    void register_element_staff_crystal(Node* c) override { crystal = WeakRef<Node>(c); }
    // Null empties the slot whatever it holds. A given crystal empties it only if it is the one
    // kept, so an older crystal that ends late cannot clear the slot of a newer one.
    void clear_element_staff_crystal(Node* c) override {
        if (c == nullptr || crystal.get() == c) crystal.reset();
    }
    Node* get_element_staff_crystal() const override { return crystal.get(); }
};

struct OrbRange : RangedRange {
    // The orbs draw their random feel from a generator shared through a static pointer. The
    // constructor installs this one, with a fixed seed, and the destructor takes it out again
    // before the member dies. Without that, orbs of a later test would draw from a dead object.
    RandomNumberGenerator feel{11};
    OrbRange() { PlayerElementOrb::set_feel_generator(&feel); }
    ~OrbRange() { PlayerElementOrb::set_feel_generator(nullptr); }

    FakeFighter* enemy(Vector2 at, int64_t health = 100000) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(world, at, health, 8.0f);
        e->add_to_group(GameGroups::ENEMY);
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    // A budget or range of -1 asks for the orb's own values, 520 and 500 px. The orb is set up
    // before it enters the world, which then owns it; the caller keeps a borrowed pointer.
    PlayerElementOrb* orb(Vector2 at, Node2D* target, Vector2 dir, double budget = -1.0, double range = -1.0) {
        auto made = std::make_unique<PlayerElementOrb>();
        made->setup(at, target, dir, 10, 260.0, wielder, budget, range);
        return world->add_child(std::move(made));
    }
    std::vector<PlayerElementOrb*> orbs() const { return shots<PlayerElementOrb>(); }
};

TEST(ElementOrbTest, SetupTakesBudgetsRangesAndFloorsAndClampsBadValues) {
    struct Case {
        double budget, range, speed;
        int64_t amount;
        double want_budget, want_range, want_speed_floor;
        int64_t want_damage;
    };
    const double nan = std::nan("");
    // In turn: good values pass unchanged; negative budget and range fall back to 520 and 500; NaN
    // falls back in all three, speed to 260; and bad extremes are clamped. In the last row the
    // budget of 900 stays, the range of 800 is cut to 500, speed 50 rises to 120 and damage -4
    // rises to 1.
    const Case cases[] = {
        {576.0, 480.0, 260.0, 10, 576.0, 480.0, 260.0, 10},
        {-1.0, -1.0, 260.0, 10, 520.0, 500.0, 260.0, 10},
        {nan, nan, nan, 0, 520.0, 500.0, 260.0, 1},
        {900.0, 800.0, 50.0, -4, 900.0, 500.0, 120.0, 1},
    };
    // This test has no OrbRange, so it installs its own generator and has to take it out at the
    // end, before feel goes out of scope.
    RandomNumberGenerator feel(3);
    PlayerElementOrb::set_feel_generator(&feel);
    for (const Case& c : cases) {
        PlayerElementOrb orb;
        orb.setup({0.0f, 0.0f}, nullptr, {0.0f, 0.0f}, c.amount, c.speed, nullptr, c.budget, c.range);
        EXPECT_DOUBLE_EQ(orb.get_travel_budget(), c.want_budget);
        EXPECT_DOUBLE_EQ(orb.get_acquire_range(), c.want_range);
        // The floor applies before the random factor: a speed of 50 becomes 120 and is then
        // multiplied, so the final speed need not be 120 itself.
        EXPECT_NEAR(orb.get_base_speed(), c.want_speed_floor * orb.get_feel().speed_factor, 1e-9);
        EXPECT_EQ(orb.damage, c.want_damage);
        // A zero direction has no heading of its own, so the orb falls back to flying right.
        EXPECT_FLOAT_EQ(orb.get_heading().x, 1.0f);
        EXPECT_GE(orb.get_feel().lock_delay, 0.32);
        EXPECT_LE(orb.get_feel().lock_delay, 0.62);
    }
    PlayerElementOrb::set_feel_generator(nullptr);
}

TEST(ElementOrbTest, AStaffShotWithoutEnemiesFliesItsFallbackAndEndsAfter576Px) {
    OrbRange r;
    r.point_at({300.0f, 0.0f});
    auto* staff = r.hold<ElementStaff>(ElementStaff::SCENE_PATH, melee_test::make_item(ElementStaff::SCENE_PATH, 20));
    ASSERT_EQ(staff->fire_orb_fan().size(), 1u);
    auto orbs = r.orbs();
    ASSERT_EQ(orbs.size(), 1u);
    PlayerElementOrb* orb = orbs[0];
    // The staff passes its own budget of 576 px, more than the 520 an orb takes by default.
    EXPECT_DOUBLE_EQ(orb->get_travel_budget(), 576.0);
    EXPECT_EQ(orb->get_target(), nullptr);
    const ObjectID id = orb->get_instance_id();
    // The id is checked before the pointer is used, in case the orb is freed during a step. At
    // about 260 px a second the flight takes some 2.2 s, so the limit of 600 steps, ten seconds,
    // only stops an orb that does not end.
    for (int i = 0; i < 600 && ObjectDB::is_valid(id) && !orb->is_finished(); ++i) r.tree.step(1);
    ASSERT_TRUE(ObjectDB::is_valid(id));
    EXPECT_TRUE(orb->is_finished());
    EXPECT_GE(orb->get_distance_travelled(), 576.0);
    // It ends in the first step after its budget is reached: one step past it at most.
    EXPECT_LT(orb->get_distance_travelled() - orb->speed / 60.0, 576.0);
    EXPECT_FALSE(orb->is_locked());
}

TEST(ElementOrbTest, LocksAfterItsDelayAtTripleSpeedAndRetargetsWhenTheTargetDies) {
    OrbRange r;
    // Both enemies lie within the orb's range of 500 px from its start, about 353 and 376 px away,
    // so the second can take over when the first is gone.
    FakeFighter* first = r.enemy({150.0f, 120.0f});
    FakeFighter* second = r.enemy({-160.0f, 140.0f});
    // The orb starts away from both, heading off, so it wanders before it strikes.
    PlayerElementOrb* orb = r.orb({0.0f, -200.0f}, first, {0.0f, -1.0f});
    r.tree.step(1);
    EXPECT_EQ(orb->get_target(), first);
    // A target handed over in setup counts as acquired at time zero, so the lock delay runs from
    // the launch.
    EXPECT_DOUBLE_EQ(orb->get_acquired_at(), 0.0);
    const double delay = orb->get_feel().lock_delay;
    while (!orb->is_locked() && orb->get_lifetime() < 2.0) r.tree.step(1);
    ASSERT_TRUE(orb->is_locked());
    // The lock is taken in whole steps, so it can come up to 1/60 s after the drawn delay.
    EXPECT_NEAR(orb->get_lifetime(), delay, 1.0 / 60.0 + 1e-9);
    EXPECT_NEAR(orb->speed, orb->get_base_speed() * 3.0, 1e-9);
    // The target dies: back to the base speed, the enemy nearest the player, acquired now.
    first->get_parent()->remove_child(first);
    // remove_child hands back the ownership and the result is dropped, so first is destroyed by
    // now. Its pointer must not be read from here on.
    r.tree.step(1);
    EXPECT_FALSE(orb->is_locked());
    EXPECT_NEAR(orb->speed, orb->get_base_speed(), 1e-9);
    EXPECT_EQ(orb->get_target(), second);
    // The acquire time moves to the current lifetime, so the lock delay starts over for the new
    // target.
    EXPECT_NEAR(orb->get_acquired_at(), orb->get_lifetime(), 1e-9);
}

TEST(ElementOrbTest, ATargetNearThePlayerButFarFromTheOrbIsNotValid) {
    OrbRange r;
    FakeFighter* near_player = r.enemy({30.0f, 0.0f});
    // The enemy is 670 px from this orb, beyond its range of 500, though it stands only 30 px from
    // the origin.
    PlayerElementOrb* orb = r.orb({700.0f, 0.0f}, nullptr, {1.0f, 0.0f});
    r.tree.step(2);
    EXPECT_FALSE(orb->is_target_valid(near_player));
    // Whatever the orb holds as its target, null included, has to fail the check as well.
    EXPECT_FALSE(orb->is_target_valid(orb->get_target()));
    EXPECT_FALSE(orb->is_locked());
}

TEST(ElementOrbTest, EndsAtItsFirstHitEvenWhenItsSweepTouchesSeveral) {
    OrbRange r;
    FakeFighter* a = r.enemy({60.0f, 0.0f});
    // The two stand 4 px apart, so the orb reaches both at nearly the same moment.
    FakeFighter* b = r.enemy({64.0f, 0.0f});
    PlayerElementOrb* orb = r.orb({0.0f, 0.0f}, a, {1.0f, 0.0f});
    for (int i = 0; i < 120 && !orb->is_finished(); ++i) r.tree.step(1);
    EXPECT_TRUE(orb->is_finished());
    // The hits are summed over both, because which of the two is struck first does not matter.
    EXPECT_EQ(a->damage_taken.size() + b->damage_taken.size(), 1u);
}

TEST(ElementOrbTest, ARaidDefendersOrbPassesEnemiesAndStrikesOnlyThePlayer) {
    OrbRange r;
    // The enemy stands on the straight line from the orb's start at 0 to the player at 120, so the
    // orb has to pass through it.
    FakeFighter* in_the_way = r.enemy({60.0f, 0.0f});
    ToolScene* held = nullptr;
    FakeClone* clone = r.add_clone({-60.0f, 0.0f}, false, melee_test::make_item(ElementStaff::SCENE_PATH, 20),
                                   ElementStaff::SCENE_PATH, &held);
    clone->set_player(r.wielder);
    r.wielder->set_position({120.0f, 0.0f});
    combat_test::hurt_of(r.wielder);
    auto made = std::make_unique<PlayerElementOrb>();
    made->setup({0.0f, 0.0f}, r.wielder, {1.0f, 0.0f}, 10, 260.0, nullptr);
    made->setup_for_raid_defender(clone);
    PlayerElementOrb* orb = r.world->add_child(std::move(made));
    EXPECT_EQ(orb->get_mode(), PlayerElementOrb::Mode::RAID_DEFENDER);
    // The mask must equal the player's hurt layer alone, which is what makes the orb blind to the
    // hurt areas of enemies.
    EXPECT_EQ(orb->get_hit_area()->get_collision_mask(), PhysicsLayers::PLAYER_HURT);
    // One second at about 260 px a second takes the orb well past the enemy at 60 px.
    r.tree.step(60);
    EXPECT_TRUE(in_the_way->damage_taken.empty());
}

TEST(ElementOrbTest, SetsOffAtMostOneSplit) {
    PlayerElementOrb orb;
    EXPECT_TRUE(orb.allows_staff_split());
    // Asking uses the trigger up: the first call gets true and the second false, so an orb that
    // touches several targets still splits once.
    EXPECT_TRUE(orb.consume_staff_split_trigger());
    EXPECT_FALSE(orb.consume_staff_split_trigger());
    orb.set_allow_staff_split(false);
    EXPECT_FALSE(orb.allows_staff_split());
}

// A split element staff: the first hit of an orb splits into three orbs (half damage at power 1, no
// further split, no afterglow) that head for the player's nearest other enemy; a clone's split orbs fly
// in their own modes.
TEST(ElementOrbTest, AnElementStaffSplitsIntoThreeOrbsThatSeekTheNextEnemy) {
    OrbRange r;
    r.roll = 0.25;
    // A base of 40 makes the halved damage of the split orbs a whole number, 20.
    auto item = melee_test::make_item(ElementStaff::SCENE_PATH, 40);
    item->affix_id = "staff_split";
    FakeFighter* hit = r.enemy({120.0f, 0.0f});
    // About 162 px from the origin against 500 px for the third enemy, so this is the nearer
    // choice once the struck one is left out.
    FakeFighter* next = r.enemy({-150.0f, 60.0f});
    r.enemy({400.0f, 300.0f}); // farther from the player
    r.point_at({120.0f, 0.0f});
    auto* staff = r.hold<ElementStaff>(ElementStaff::SCENE_PATH, item);
    ASSERT_EQ(staff->fire_orb_fan().size(), 1u);
    for (int i = 0; i < 120 && hit->damage_taken.empty(); ++i) r.tree.step(1);
    ASSERT_EQ(hit->damage_taken.size(), 1u);
    r.tree.step(1);
    std::vector<PlayerElementOrb*> split;
    // The orb that struck may still be in the world, so the split orbs are told apart by their
    // refusal to split again.
    for (PlayerElementOrb* o : r.orbs())
        if (!o->allows_staff_split()) split.push_back(o);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(r.fx->count_player_staff_splits(), 3);
    for (PlayerElementOrb* o : split) {
        EXPECT_EQ(o->damage, 20);
        EXPECT_EQ(o->get_target(), next);
        EXPECT_EQ(o->get_attacking_player(), r.wielder);
        // The split orbs carry no further staff affixes, but they get the full 576 px budget of a
        // staff shot, enough to reach the other enemy.
        EXPECT_TRUE(o->suppresses_staff_exclusive_affixes());
        EXPECT_NEAR(o->get_travel_budget(), 576.0, 1e-9);
    }
    // They strike the next enemy and split no further.
    for (int i = 0; i < 240 && next->damage_taken.size() < 3; ++i) r.tree.step(1);
    // Each of the three orbs lands one hit. The count of live split orbs must not rise above
    // three, as it would if one of them split again.
    EXPECT_EQ(next->damage_taken.size(), 3u);
    EXPECT_LE(r.fx->count_player_staff_splits(), 3);
}

TEST(ElementOrbTest, AClonesElementStaffSplitsIntoOrbsOfItsOwnMode) {
    struct Case {
        bool ally;
        PlayerElementOrb::Mode mode;
    };
    // The two rows differ in how the clone takes its side: the defender by its group, the ally by
    // its flag and its owner.
    for (const Case c :
         {Case{false, PlayerElementOrb::Mode::RAID_DEFENDER}, Case{true, PlayerElementOrb::Mode::ALLY_SUMMON}}) {
        SCOPED_TRACE(c.ally);
        OrbRange r;
        FakeFighter* foe = r.enemy({300.0f, 0.0f});
        auto item = melee_test::make_item(ElementStaff::SCENE_PATH, 40);
        item->affix_id = "staff_split";
        // A clone that names the staff it holds and, as an ally, its owner.
        class HoldingClone : public FakeClone {
        public:
            Node* tool = nullptr;
            Node* owner = nullptr;
            Node* get_current_tool_node() const override { return tool; }
            Node* get_summon_owner() const override { return owner; }
        };
        auto* clone = combat_test::add_fighter<HoldingClone>(r.world, {200.0f, 0.0f}, 100000, 5.0f);
        clone->ally = c.ally;
        clone->weapon = item;
        if (c.ally)
            clone->owner = r.wielder;
        else
            clone->add_to_group(GameGroups::RAID_DEFENDER);
        std::unique_ptr<Node> made = SceneRegistry::instantiate(ElementStaff::SCENE_PATH);
        // The clone's tool pointer is set before the staff is moved into the tree, because made is
        // empty afterwards.
        clone->tool = made.get();
        clone->add_child(std::move(made));
        dynamic_cast<ToolScene*>(clone->tool)->setup(clone, item);
        r.tree.step(1);
        // The split is set off directly through the effects service, without an orb that hits
        // first, so the three orbs found below all come from the split.
        if (c.ally)
            r.fx->try_ally_summon_staff_split_from_weapon_skill(clone, foe, foe->get_global_position());
        else
            r.fx->try_defender_staff_split_from_weapon_skill(clone, r.wielder, r.wielder->get_global_position());
        r.tree.step(1);
        auto orbs = r.orbs();
        ASSERT_EQ(orbs.size(), 3u);
        EXPECT_EQ(r.fx->count_other_staff_splits(), 3);
        for (PlayerElementOrb* o : orbs) {
            EXPECT_EQ(o->get_mode(), c.mode);
            EXPECT_FALSE(o->allows_staff_split());
            // An ally's orbs are credited to its owner and head for the struck foe. A defender's
            // orbs have neither an attacking player nor an enemy target.
            EXPECT_EQ(o->get_attacking_player(), c.ally ? r.wielder : nullptr);
            EXPECT_EQ(o->get_target(), c.ally ? foe : nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------- crystal

TEST(ElementCrystalTest, WavesFireAtOnceAfterAFifteenthAndThenEverySecond) {
    OrbRange r;
    r.enemy({40.0f, 0.0f});
    auto* crystal = r.world->make_child<ElementCrystal>();
    crystal->begin(r.wielder, nullptr, 1.15);
    // The steps add up from row to row: 0, 8, 10, 68, 71 and 131. Waves are due at steps 0, 9, 69
    // and 129, so the checks sit a step or two around each due time, which leaves room for
    // rounding.
    struct Check {
        int steps;
        int waves;
    };
    // 60 steps a second: 0 s, 0.15 s, 1.15 s, 2.15 s.
    const Check checks[] = {{0, 1}, {8, 1}, {2, 2}, {58, 2}, {3, 3}, {60, 4}};
    for (const Check& c : checks) {
        r.tree.step(c.steps);
        EXPECT_EQ(crystal->get_waves_fired(), c.waves) << "after " << c.steps;
    }
    // The product is 11.5, so the damage is rounded and not cut off, which would give 11.
    EXPECT_EQ(crystal->get_orb_damage(), 12); // 10 without an item x 1.15
}

TEST(ElementCrystalTest, DamageFactorFloorAndRange) {
    struct Case {
        double mult;
        int64_t base;
        double range_mult;
        int64_t damage;
        double range;
    };
    // NaN stands in for a broken multiplier and counts as 1, so base 40 stays 40 and the range
    // stays 520. A factor of 0.01 on 100 would give 1 but is held at 10, and a range multiplier of
    // 1.2 gives 520 x 1.2 = 624.
    const double nan = std::nan("");
    for (const Case& c :
         {Case{0.01, 100, 1.0, 10, 520.0}, Case{1.15, 100, 1.2, 115, 624.0}, Case{nan, 40, nan, 40, 520.0}}) {
        OrbRange r;
        auto item = melee_test::make_item(ElementStaff::SCENE_PATH, c.base);
        item->range_multiplier = c.range_mult;
        auto* crystal = r.world->make_child<ElementCrystal>();
        crystal->begin(r.wielder, item, c.mult);
        EXPECT_EQ(crystal->get_orb_damage(), c.damage);
        EXPECT_NEAR(crystal->get_effective_range(), c.range, 1e-6);
    }
}

TEST(ElementCrystalTest, ADefendersCrystalStaysSilentWhileThePlayerIsOutOfItsRange) {
    OrbRange r;
    ToolScene* held = nullptr;
    FakeClone* clone = r.add_clone({0.0f, 0.0f}, false, melee_test::make_item(ElementStaff::SCENE_PATH, 20),
                                   ElementStaff::SCENE_PATH, &held);
    clone->set_player(r.wielder);
    r.wielder->set_position({600.0f, 0.0f});
    auto* crystal = r.world->make_child<ElementCrystal>();
    // The crystal is 10 px from the player while the clone is 600 px away, beyond the range of
    // 520. Silence here shows that the distance is measured from the clone and not from the
    // crystal.
    crystal->set_position({590.0f, 0.0f});
    crystal->begin(clone, nullptr);
    r.tree.step(90);
    // Even the wave that normally fires at once is held back.
    EXPECT_EQ(crystal->get_waves_fired(), 0);
    r.wielder->set_position({300.0f, 0.0f});
    // The player is now 300 px from the clone. A little over one second covers a full interval
    // between waves, so at least one must fire wherever the wait had got to.
    r.tree.step(61);
    EXPECT_GE(crystal->get_waves_fired(), 1);
}

TEST(ElementCrystalTest, EndsOnceAndFreesItsOwnersSlot) {
    struct Case {
        const char* name;
        int how; // 0 end_now twice, 1 owner gone then end_now, 2 left the tree (a level left behind)
    };
    for (const Case& c : {Case{"end twice", 0}, Case{"owner gone", 1}, Case{"left the tree", 2}}) {
        SCOPED_TRACE(c.name);
        OrbRange r;
        ToolScene* held = nullptr;
        auto* clone = combat_test::add_fighter<CrystalClone>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
        clone->add_to_group(GameGroups::RAID_DEFENDER);
        (void)held;
        // A node between world and crystal, so that the crystal can leave the tree with its level
        // while the clone stays.
        auto* level = r.world->make_child<Node2D>();
        auto* crystal = level->make_child<ElementCrystal>();
        crystal->begin(clone, nullptr);
        ElementCrystal::register_crystal_on(clone, crystal);
        int finished = 0;
        // The signal is counted and not just noted, because a second end must not announce itself
        // again.
        crystal->finished.connect([&finished] { ++finished; });
        // Keeps the removed level alive, so in that case the crystal ends by leaving the tree and
        // not by being destroyed.
        std::unique_ptr<Node> detached;
        if (c.how == 0) {
            crystal->end_now();
            crystal->end_now();
        } else if (c.how == 1) {
            // The result is dropped, so the clone is destroyed here. The crystal gets one step to
            // notice that its owner is gone.
            r.world->remove_child(clone);
            r.tree.step(1);
        } else {
            detached = r.world->remove_child(level);
        }
        EXPECT_EQ(finished, 1);
        // With the owner gone there is no slot left to read, and clone would be a dangling
        // pointer.
        if (c.how != 1) {
            EXPECT_FALSE(clone->has_element_staff_crystal());
        }
        r.tree.step(1);
    }
}

// ----------------------------------------------------------------------------------------------- staff

TEST(ElementStaffTest, TheSkillIsRefusedWhileTheOwnersCrystalLivesAlsoAfterASwitch) {
    OrbRange r;
    ToolScene* held = nullptr;
    auto item = melee_test::make_item(ElementStaff::SCENE_PATH, 20);
    auto* clone = combat_test::add_fighter<CrystalClone>(r.world, {0.0f, 0.0f}, 100000, 5.0f);
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    clone->weapon = item;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ElementStaff::SCENE_PATH);
    held = dynamic_cast<ToolScene*>(made.get());
    clone->add_child(std::move(made));
    held->setup(clone, item);
    r.tree.step(1);
    auto* staff = dynamic_cast<ElementStaff*>(held);
    ASSERT_TRUE(staff->try_start_skill_burst());
    EXPECT_EQ(clone->skill_uses, 1);
    Node* crystal = clone->get_element_staff_crystal();
    ASSERT_NE(crystal, nullptr);
    EXPECT_FALSE(staff->try_start_skill_burst());
    // Cancelling takes the running burst out of the way, so the next refusal comes from the living
    // crystal alone.
    staff->cancel_attack(true);
    EXPECT_FALSE(staff->try_start_skill_burst());
    // The refused casts sent no notice, so the clone is not charged for them.
    EXPECT_EQ(clone->skill_uses, 1);

    // Another tool, then the staff again: the same crystal, still refused.
    clone->remove_child(staff);
    // The first staff was destroyed when it was removed, so staff and held must not be used any
    // more. The crystal outlives it because its life does not hang on the staff.
    r.tree.step(5);
    EXPECT_EQ(clone->get_element_staff_crystal(), crystal);
    std::unique_ptr<Node> again = SceneRegistry::instantiate(ElementStaff::SCENE_PATH);
    auto* staff2 = dynamic_cast<ElementStaff*>(again.get());
    clone->add_child(std::move(again));
    staff2->setup(clone, item);
    r.tree.step(1);
    // This staff did not place the crystal, so it has to find it through the wielder's slot.
    EXPECT_EQ(staff2->get_crystal(), crystal);
    EXPECT_FALSE(staff2->try_start_skill_burst());
    // Ending the crystal empties the slot, and that alone lets the same staff cast again.
    dynamic_cast<ElementCrystal*>(crystal)->end_now();
    r.tree.step(1);
    EXPECT_FALSE(clone->has_element_staff_crystal());
    EXPECT_TRUE(staff2->try_start_skill_burst());
}

TEST(ElementStaffTest, AWielderThatCannotKeepACrystalSpendsNoCooldown) {
    OrbRange r;
    ToolScene* held = nullptr;
    // A plain defender without a crystal slot.
    FakeClone* clone = r.add_clone({0.0f, 0.0f}, false, melee_test::make_item(ElementStaff::SCENE_PATH, 20),
                                   ElementStaff::SCENE_PATH, &held);
    (void)clone;
    // FakeClone does not implement ElementCrystalHolder, unlike CrystalClone above, so a crystal
    // placed for it could not be kept.
    auto* staff = dynamic_cast<ElementStaff*>(held);
    EXPECT_FALSE(staff->try_start_skill_burst());
    // The refusal must not leave a half-started burst behind.
    EXPECT_FALSE(staff->is_skill_burst_active());
}

} // namespace
