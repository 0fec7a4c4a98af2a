// The bloodthirsty staff's drain: five targets within the range (which grows with the item), 0.6 x the
// base damage each tick for six ticks, a floor(20 %) heal per tick, a hostile drain of the player that
// lands 4 of its 8 ticks through the player's invincibility, beams that go with their targets, and a
// refused skill without targets that spends nothing.
#include <gtest/gtest.h>

#include <memory>

#include "src/components/health_component.hpp"
#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"
#include "src/scenes/entities/player/player.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/blood_drain_skill_effect.hpp"
#include "src/scenes/tools/staff_scene/bloodthirsty_staff/bloodthirsty_staff.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

// Adds to the shared range what a drain needs: enemies on the enemy hurt layer, and health
// components that can be set and read.
struct DrainRange : RangedRange {
    FakeFighter* enemy(Vector2 at, int64_t health = 100000) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(world, at, health, 8.0f);
        e->add_to_group(GameGroups::ENEMY);
        // The fighter gets both the enemy group and the enemy hurt layer, so that it counts as an
        // enemy by group and by collision.
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    HealthComponent* health_of(Node* n) {
        // An existing component is reused and a missing one is made once. The tests call this
        // again and again for the same node and rely on reaching the same health each time.
        if (auto* h = dynamic_cast<HealthComponent*>(n->get_node_or_null("HealthComponent"))) return h;
        auto* h = n->make_child<HealthComponent>();
        h->set_name(HealthComponent::NODE_NAME);
        return h;
    }
};

// A clone that answers its AI skill clock.
class DrainClone : public FakeClone {
public:
    // Counts reported skill uses, so a test can tell a skill that started from one that was
    // refused.
    int skill_uses = 0;
    bool can_ai_use_weapon_skill() const override { return true; }
    void notify_ai_weapon_skill_used(double) override { ++skill_uses; }
};

TEST(BloodDrainTest, FiveTargetsTakeSixtyASixTimesAndTheWielderHealsAFifthPerTick) {
    DrainRange r;
    std::vector<FakeFighter*> near;
    // The seven stand at 40, 60 and so on up to 160 px, all well inside the 320 px base range. The
    // last two are therefore left out by the limit of five and not by distance.
    for (int i = 0; i < 7; ++i) near.push_back(r.enemy({40.0f + float(i) * 20.0f, 0.0f}));
    r.health_of(r.wielder)->set_max_health(100000);
    // Far below the maximum of 100000, so the whole heal of 360 fits and no cap hides part of it.
    r.health_of(r.wielder)->set_current_health(1000);
    auto* staff = r.hold<BloodthirstyStaff>(BloodthirstyStaff::SCENE_PATH,
                                            melee_test::make_item(BloodthirstyStaff::SCENE_PATH, 100));
    ASSERT_TRUE(staff->try_start_skill_burst());
    EXPECT_TRUE(staff->is_channel_skill_active());
    BloodDrainSkillEffect* drain = staff->get_drain();
    ASSERT_NE(drain, nullptr);
    EXPECT_EQ(drain->get_target_count(), 5u);
    // 0.6 x the item's damage of 100.
    EXPECT_EQ(drain->get_tick_raw_damage(), 60);
    // A second start while the channel runs is refused, so one drain cannot be stacked on another.
    EXPECT_FALSE(staff->try_start_skill_burst());
    // 150 steps at 60 a second make 2.5 s, long enough for all six ticks and the end of the
    // channel.
    r.tree.step(150);
    EXPECT_FALSE(staff->is_skill_burst_active());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(near[size_t(i)]->damage_taken.size(), i < 5 ? 6u : 0u);
        for (int64_t d : near[size_t(i)]->damage_taken) EXPECT_EQ(d, 60);
    }
    // Each tick: 5 x 60 = 300 dealt, 60 healed.
    EXPECT_EQ(r.health_of(r.wielder)->get_current_health(), 1000 + 6 * 60);
}

TEST(BloodDrainTest, RangeGrowsWithTheItemAndNoTargetSpendsNothing) {
    struct Case {
        double mult;
        double range;
    };
    // A multiplier of 1.2 gives 320 x 1.2 = 384. NaN and negative values fall back to the base
    // range, so a broken item can neither widen the drain nor switch it off.
    for (const Case& c : {Case{1.0, 320.0}, Case{1.2, 384.0}, Case{std::nan(""), 320.0}, Case{-2.0, 320.0}}) {
        DrainRange r;
        auto item = melee_test::make_item(BloodthirstyStaff::SCENE_PATH, 100);
        item->range_multiplier = c.mult;
        auto* staff = r.hold<BloodthirstyStaff>(BloodthirstyStaff::SCENE_PATH, item);
        EXPECT_NEAR(staff->get_drain_range(), c.range, 1e-6);
    }
    DrainRange r;
    // The clone stands at the origin, so this enemy at 500 px and the wielder moved to 400 px are
    // both beyond the 320 px range.
    r.enemy({500.0f, 0.0f});
    ToolScene* held = nullptr;
    auto* clone = combat_test::add_fighter<DrainClone>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    clone->set_player(r.wielder);
    r.wielder->set_position({400.0f, 0.0f});
    std::unique_ptr<Node> made = SceneRegistry::instantiate(BloodthirstyStaff::SCENE_PATH);
    // The raw pointer is taken before the move below hands ownership to the clone, and stays valid
    // as long as the clone keeps the tool.
    held = dynamic_cast<ToolScene*>(made.get());
    clone->add_child(std::move(made));
    held->setup(clone, melee_test::make_item(BloodthirstyStaff::SCENE_PATH, 100));
    r.tree.step(1);
    EXPECT_FALSE(held->try_start_skill_burst());
    // A refused start must not report a skill use, or the clone's AI would wait out a skill that
    // never happened.
    EXPECT_EQ(clone->skill_uses, 0);
}

TEST(BloodDrainTest, AHostileDrainOfThePlayerLandsFourOfEightTicks) {
    DrainRange r;
    std::unique_ptr<Node> body = SceneRegistry::instantiate(Player::SCENE_PATH);
    auto* player = dynamic_cast<Player*>(body.get());
    r.world->add_child(std::move(body));
    player->set_position({100.0f, 0.0f});
    r.tree.step(1);
    auto* clone = combat_test::add_fighter<DrainClone>(r.world, {0.0f, 0.0f}, 1000, 5.0f);
    clone->add_to_group(GameGroups::RAID_DEFENDER);
    clone->set_player(player);
    HealthComponent* hp = r.health_of(player);
    // A large pool, so that the drain cannot kill the player before its last tick.
    hp->set_max_health(100000);
    hp->set_current_health(100000);
    int landed = 0;
    // Connected after the health is set, so the set-up does not count as a hit. A tick that the
    // invincibility swallows changes no health and is not counted either.
    hp->health_changed.connect([&landed](int64_t, int64_t) { ++landed; });
    std::unique_ptr<Node> made = SceneRegistry::instantiate(BloodthirstyStaff::SCENE_PATH);
    auto* staff = dynamic_cast<BloodthirstyStaff*>(made.get());
    clone->add_child(std::move(made));
    staff->setup(clone, melee_test::make_item(BloodthirstyStaff::SCENE_PATH, 10));
    r.tree.step(1);
    ASSERT_TRUE(staff->try_start_skill_burst());
    EXPECT_EQ(clone->skill_uses, 1);
    BloodDrainSkillEffect* drain = staff->get_drain();
    // 170 steps are about 2.8 s, enough for all eight ticks of the hostile drain.
    r.tree.step(170);
    EXPECT_FALSE(staff->is_skill_burst_active());
    (void)drain;
    EXPECT_EQ(landed, 4);
}

TEST(BloodDrainTest, ATickTotalOfFourHealsNothingAndADeadTargetLosesItsBeam) {
    DrainRange r;
    FakeFighter* a = r.enemy({40.0f, 0.0f});
    FakeFighter* b = r.enemy({60.0f, 0.0f});
    r.health_of(r.wielder)->set_max_health(1000);
    r.health_of(r.wielder)->set_current_health(500);
    // The effect is started directly, without a staff, so the test picks its targets and factors
    // itself.
    auto* drain = r.world->make_child<BloodDrainSkillEffect>();
    drain->begin(r.wielder, {a, b}, melee_test::make_item(BloodthirstyStaff::SCENE_PATH, 2), 1.0, 2.0, 0.3, 0.2);
    ASSERT_EQ(drain->get_target_count(), 2u);
    BloodDrainBeam* beam_a = drain->get_beam(0);
    ASSERT_NE(beam_a, nullptr);
    EXPECT_EQ(beam_a->get_z_index(), BloodDrainBeam::DRAW_ORDER);
    r.tree.step(20); // one tick: 2 + 2 = 4 dealt, floor(0.8) = 0 healed
    EXPECT_EQ(drain->get_ticks_dealt(), 1);
    EXPECT_EQ(drain->get_total_healed(), 0);
    // The id is kept because the beam is expected to be freed, after which beam_a may not be
    // touched.
    const ObjectID beam_id = beam_a->get_instance_id();
    // remove_child hands back ownership and the result is dropped here, so the fighter is
    // destroyed at once and a dangles from now on. The drain has to notice the missing target by
    // itself, on its next steps.
    a->get_parent()->remove_child(a);
    r.tree.step(2);
    EXPECT_FALSE(ObjectDB::is_valid(beam_id));
    EXPECT_EQ(drain->get_target_count(), 1u);
}

} // namespace
