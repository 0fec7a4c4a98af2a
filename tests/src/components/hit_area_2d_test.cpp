/*
 * Checks the attacking side of a hit: how much damage an area rolls, who does the rolling, and how
 * the area is switched on and off. The rolls come from a seeded generator that the fixture lends
 * to the hit area class, so a test can predict the next roll before it asks for it. Switching
 * comes in a deferred and an immediate form, and the tests step the tree to see when each one
 * takes effect.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "tests/src/components/combat_test_support.hpp"

using namespace combat_test;

namespace {

class HitAreaTest : public ::testing::Test {
protected:
    RandomNumberGenerator rng{99};
    SceneTree tree;
    Node* world = nullptr;

    void SetUp() override {
        HitArea2D::set_roll_generator(&rng);
        world = tree.get_root()->make_child<Node2D>();
    }
    // The generator is shared by the whole class and points into this fixture, so it must be
    // cleared before the fixture dies, or later rolls would use a dangling pointer.
    void TearDown() override { HitArea2D::set_roll_generator(nullptr); }
    // Rolls on a copy of the generator, so the real one does not advance. The range 0 to 5 less 2
    // gives -2 to +3. It must be called before the damage it predicts.
    int64_t next_raw(int64_t damage) const {
        RandomNumberGenerator twin = rng;
        return damage + twin.randi_range(0, 5) - 2;
    }
};

TEST_F(HitAreaTest, ThePlainRollSpreadsFromTwoBelowToThreeAbove) {
    HitArea2D* area = add_hit_area(world, 10);
    std::set<int64_t> seen;
    // 400 rolls over six outcomes reach each of them, and the fixed seed makes the sequence the
    // same on every run.
    for (int i = 0; i < 400; ++i) {
        const int64_t expected = next_raw(10);
        const DamageHitResult r = area->get_damage_detailed();
        ASSERT_EQ(r.damage, expected);
        EXPECT_FALSE(r.is_critical);
        seen.insert(r.damage);
    }
    EXPECT_EQ(seen, std::set<int64_t>({8, 9, 10, 11, 12, 13}));
    area->set_damage(1);
    // With a damage of 1 the lowest roll is 1 - 2 = -1; the area itself does not clamp it.
    EXPECT_GE(area->get_damage(), -1) << "a tiny damage may roll 0 or below";
}

TEST_F(HitAreaTest, WhoRollsAndWhenASpawnCriticalMultiplies) {
    struct Case {
        const char* name;
        bool spawn_critical;
        bool with_player;
        bool player_crits;
        bool with_clone;
        double outgoing;
        // Expected damage from the raw roll.
        std::function<int64_t(int64_t)> expect;
        bool critical;
    };
    // Rounds half away from zero: with raw 22 and the bonus of 5, 27 * 1.5 = 40.5 becomes 41.
    const auto r = [](double v) { return int64_t(std::llround(v)); };
    const Case cases[] = {
        {"plain", false, false, false, false, 1.0, [](int64_t raw) { return raw; }, false},
        {"spawn critical without a wielder is marked but not multiplied", true, false, false, false, 1.0,
         [](int64_t raw) { return raw; }, true},
        {"player roll", false, true, false, false, 1.0, [](int64_t raw) { return raw + 5; }, false},
        {"powered shot the player did not crit", true, true, false, false, 1.0,
         [r](int64_t raw) { return r(double(raw + 5) * 1.5); }, true},
        {"powered shot that rolled its own critical is not multiplied twice", true, true, true, false, 1.0,
         [r](int64_t raw) { return r(double(raw + 5) * 1.5); }, true},
        {"clone source comes before the player", false, true, false, true, 1.0, [](int64_t raw) { return raw + 100; },
         false},
        {"outgoing factor halves with rounding", false, false, false, false, 0.5,
         [r](int64_t raw) { return r(double(raw) * 0.5); }, false},
        {"outgoing factor after the critical", true, true, false, false, 0.25,
         [r](int64_t raw) { return r(double(r(double(raw + 5) * 1.5)) * 0.25); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* player = world->make_child<FakePlayer>();
        player->flat_bonus = 5;
        player->rolls_critical = c.player_crits;
        auto* projectile = world->make_child<FakeCritProjectile>();
        projectile->spawn_critical = c.spawn_critical;
        // The area sits two levels below the projectile, so the spawn critical has to be found
        // through an ancestor, not the direct parent.
        HitArea2D* area = add_hit_area(projectile->make_child<Node2D>(), 21);
        if (c.with_player) area->set_attacking_player(player);
        if (c.with_clone) set_meta_node(area, HitArea2D::RAID_DEFENDER_SOURCE_META, world->make_child<FakeClone>());
        area->set_outgoing_damage_mult(c.outgoing);
        // Taken just before the real roll and after the setup; once the area has rolled, the copy
        // would predict the following value.
        const int64_t raw = next_raw(21);
        const DamageHitResult result = area->get_damage_detailed();
        EXPECT_EQ(result.damage, c.expect(raw));
        EXPECT_EQ(result.is_critical, c.critical);
    }
}

TEST_F(HitAreaTest, TheAttackingPlayerIsTheFieldElseAPlayerAncestorWithinTen) {
    auto* player = world->make_child<FakePlayer>();
    Node* n = player;
    // Nine nodes below the player plus the area itself make ten levels. The second area hangs one
    // node deeper, at eleven, and finds no player.
    for (int i = 0; i < 9; ++i) n = n->make_child<Node2D>();
    HitArea2D* near = add_hit_area(n, 1); // the player is its 10th ancestor
    EXPECT_EQ(near->_find_attacking_player(), player);
    HitArea2D* far = add_hit_area(n->make_child<Node2D>(), 1);
    EXPECT_EQ(far->_find_attacking_player(), nullptr);
    auto* other = world->make_child<FakePlayer>();
    far->set_attacking_player(other);
    EXPECT_EQ(far->_find_attacking_player(), other);
    // Queuing alone leaves the node alive; the step performs the deletion. The area must not hold
    // on to the stale pointer, and its ancestor search finds nobody either.
    other->queue_free();
    tree.step(1);
    EXPECT_EQ(far->_find_attacking_player(), nullptr) << "a freed player is no longer its side";

    // A clone source only counts while it exists and rolls damage.
    auto* plain = world->make_child<Node2D>();
    // The node is alive but has no way to roll damage, so being named as the source is not enough.
    set_meta_node(near, HitArea2D::RAID_DEFENDER_SOURCE_META, plain);
    EXPECT_EQ(near->_find_raid_defender_source(), nullptr);
}

TEST_F(HitAreaTest, TheOutgoingFactorStaysWithinZeroAndOne) {
    HitArea2D* area = add_hit_area(world, 10);
    const std::pair<double, double> cases[] = {{-1.0, 0.0}, {0.3, 0.3}, {2.0, 1.0}};
    for (auto [given, kept] : cases) {
        area->set_outgoing_damage_mult(given);
        EXPECT_DOUBLE_EQ(area->get_outgoing_damage_mult(), kept);
    }
    area->set_outgoing_damage_mult(0.0);
    // A factor of 0 wipes out whatever was rolled, so no prediction is needed.
    EXPECT_EQ(area->get_damage(), 0);
}

TEST_F(HitAreaTest, SwitchingOnAndOffTouchesDetectionAndTheShape) {
    HitArea2D* area = add_hit_area(world, 10);
    auto* shape = dynamic_cast<CollisionShape2D*>(area->get_collision_shape());
    ASSERT_NE(shape, nullptr);
    area->enabled(false);
    EXPECT_TRUE(area->is_switched_on()) << "waits for the end of the frame";
    tree.step(1);
    EXPECT_FALSE(area->is_monitoring());
    EXPECT_FALSE(area->is_monitorable());
    EXPECT_TRUE(shape->is_disabled());
    // Outside a physics step this form works within the call, hence no step before the checks.
    area->enabled_immediate(true);
    EXPECT_TRUE(area->is_switched_on());
    EXPECT_FALSE(shape->is_disabled());
    EXPECT_EQ(area->get_position(), Vector2(0, 0)) << "the bump moves it back where it was";

    // Inside a physics step the immediate form waits too.
    struct Switcher : Node {
        HitArea2D* area = nullptr;
        bool seen_on = true;
        void _physics_process(double) override {
            if (!area) return;
            area->enabled_immediate(false);
            // Read inside the physics callback, where the switch has been asked for but must not
            // show yet.
            seen_on = area->is_switched_on();
            // Clearing the pointer makes later callbacks return early, so the switch is asked for
            // once.
            area = nullptr;
        }
    };
    auto* sw = world->make_child<Switcher>();
    sw->area = area;
    tree.step(1);
    EXPECT_TRUE(sw->seen_on);
    // This also proves that the callback ran, since seen_on starts out true.
    EXPECT_FALSE(area->is_switched_on());
}

TEST_F(HitAreaTest, AHitAreaWithoutAShapeSaysSo) {
    // The capture must exist before the area enters the tree, because the entry is what triggers
    // the message.
    LogCapture capture;
    world->make_child<HitArea2D>();
    EXPECT_TRUE(capture.contains("HitArea2D: a hit area needs a collision shape"));
}

} // namespace
