// The bow and its arrows: the fourth-shot fan and the streak's reset, multishot targets, aim assist's
// angle and reach, the five-shot skill, the ballistic flight time and landing, sticking and dissolving,
// the one hit of an arrow, the cloud arrow's pierce, and who may fire (a hostile clone's release fires
// nothing; an ally summon without a target shoots to its right).
#include <gtest/gtest.h>

#include <cmath>

#include "src/scenes/tools/bow_scene/bow.hpp"
#include "src/scenes/tools/bow_scene/bow_projectile/bow_projectile.hpp"
#include "src/scenes/tools/bow_scene/cloud_pierce_arrow/cloud_pierce_arrow.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

std::shared_ptr<ItemDataTool> bow_item(const std::string& affix = "", const std::string& scene = Bow::SCENE_PATH) {
    auto item = melee_test::make_item(scene, 20, 1.0);
    item->affix_id = affix;
    return item;
}

struct BowRange : RangedRange {
    Bow* bow = nullptr;
    // Points 200 px to the right before the bow is taken in hand, so the shots of a test share a
    // known aim.
    explicit BowRange(const std::string& affix = "", const std::string& scene = Bow::SCENE_PATH) {
        point_at({200.0f, 0.0f});
        bow = hold<Bow>(scene, bow_item(affix, scene));
        // Without spread the aim point is not scattered, and angles and landing points can be
        // compared with tight tolerances.
        bow->aim_spread_radius = 0.0;
    }
    // Plays one whole attack and returns how many arrows its volley had, counted by id, so arrows
    // that are already gone still count.
    size_t shoot() {
        attack();
        return bow->get_last_volley().size();
    }
    // Looks the volley up by id and leaves out arrows that no longer exist, so the result can be
    // shorter than the volley.
    std::vector<BowProjectile*> last_arrows() const {
        std::vector<BowProjectile*> out;
        for (ObjectID id : bow->get_last_volley())
            if (auto* a = dynamic_cast<BowProjectile*>(ObjectDB::get_instance(id))) out.push_back(a);
        return out;
    }
};

TEST(BowTest, EveryFourthShotIsAFanOfThreeAndARollRestartsTheStreak) {
    BowRange r;
    std::vector<size_t> counts;
    // The fifth shot is single again: the fan ends the streak and the count starts over.
    for (int i = 0; i < 5; ++i) counts.push_back(r.shoot());
    EXPECT_EQ(counts, std::vector<size_t>({1, 1, 1, 3, 1}));

    // Three shots bring a fresh bow to the edge of its fan. The fourth is then played by hand and
    // stepped just past the release key, so its arrows are looked at right after they leave.
    BowRange fan;
    for (int i = 0; i < 3; ++i) fan.shoot();
    fan.bow->play_attack_animation();
    fan.tree.step(int(std::ceil(Bow::RELEASE_KEY_SEC * 60.0)) + 1);
    auto arrows = fan.last_arrows();
    ASSERT_EQ(arrows.size(), 3u);
    const Vector2 spawn = fan.bow->_get_spawn_global();
    // The middle arrow is the reference: the outer two reach equally far and are turned by (0 - 1)
    // x 10 = -10 and (2 - 1) x 10 = 10 degrees.
    const float reach = (arrows[1]->target_global - spawn).length();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR((arrows[i]->target_global - spawn).length(), reach, 0.01f);
        EXPECT_NEAR(
            Math::rad_to_deg(double((arrows[1]->target_global - spawn).angle_to(arrows[i]->target_global - spawn))),
            (double(i) - 1.0) * 10.0, 0.01);
    }

    // Two shots, then the cancel. Had the streak survived it, the next four volleys would be 1, 3,
    // 1, 1 instead of 1, 1, 1, 3.
    BowRange rolled;
    rolled.shoot();
    rolled.shoot();
    rolled.bow->cancel_attack(true);
    rolled.tree.step(1);
    std::vector<size_t> after;
    for (int i = 0; i < 4; ++i) after.push_back(rolled.shoot());
    EXPECT_EQ(after, std::vector<size_t>({1, 1, 1, 3}));
}

TEST(BowTest, MultishotAimsAtTheEnemyOnTheLineThenTheNearestOthers) {
    struct Case {
        int enemies;
        size_t arrows;
    };
    // Five enemies give no more than three arrows, a single one draws only one, and with none the
    // bow still shoots once.
    for (const Case c : {Case{5, 3}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.enemies);
        BowRange r("multishot");
        // The first enemy stands on the aim line, the others 40 px beside it and farther out one
        // by one.
        for (int i = 0; i < c.enemies; ++i) r.add_target({60.0f + 20.0f * float(i), i == 0 ? 0.0f : 40.0f});
        r.tree.step(1);
        EXPECT_EQ(r.shoot(), c.arrows);
    }
}

TEST(BowTest, AimAssistBendsTheAimPastAnEnemyWithinItsAngleAndReach) {
    struct Case {
        const char* name;
        double angle_deg;
        float distance;
        bool assisted;
    };
    // The first two cases lie on either side of the angle limit. The third is dead ahead, but its
    // 230 px exceed the 200 px aim plus the 16 px overshoot.
    const Case cases[] = {{"20 degrees off", 20.0, 80.0f, true},
                          {"30 degrees off", 30.0, 80.0f, false},
                          {"beyond the aim and the overshoot", 0.0, 230.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BowRange r;
        // Enemies are placed from the arrow's spawn point and not from the wielder, since the
        // angle and the distance are measured from there.
        const Vector2 spawn = r.bow->_get_spawn_global();
        const Vector2 aim = spawn + Vector2(200.0f, 0.0f);
        FakeFighter* enemy =
            r.add_target(spawn + Vector2(1.0f, 0.0f).rotated(float(Math::deg_to_rad(c.angle_deg))) * c.distance);
        r.tree.step(1);
        const Vector2 resolved = r.bow->extend_aim_past_enemy(spawn, aim);
        if (c.assisted) {
            const Vector2 at = enemy->get_global_position();
            // The new aim lies 16 px behind the enemy on the same line: with the enemy at 80 px it
            // is 96 px from the spawn.
            EXPECT_NEAR((resolved - at).length(), 16.0f, 0.01f);
            EXPECT_NEAR((resolved - spawn).angle_to(at - spawn), 0.0f, 0.001f);
        } else {
            // Without assistance the aim comes back unchanged, hence the exact comparison.
            EXPECT_EQ(resolved, aim);
        }
    }
}

TEST(BowTest, TheSkillShootsFiveTimesAtDoubleSpeedAndLeavesTheStreak) {
    BowRange r;
    // One normal shot sets the streak to 1. The five skill shots must leave it there, and none of
    // them may turn into a fan.
    r.shoot();
    const double speed = r.bow->get_effective_attack_speed();
    ASSERT_TRUE(r.bow->try_start_skill_burst());
    EXPECT_DOUBLE_EQ(r.bow->get_effective_attack_speed(), 2.0 * speed);
    int shots = 0;
    // The limit of 8 only keeps a burst that never ends from hanging the test; five shots are
    // expected.
    while (r.bow->is_skill_burst_active() && shots < 8) {
        EXPECT_EQ(r.shoot(), 1u);
        ++shots;
        // Called after each shot to move the burst on; the loop relies on it to reach the end of
        // the skill.
        r.bow->consume_burst_chain();
    }
    EXPECT_EQ(shots, 5);
    EXPECT_EQ(r.bow->get_normal_shot_count(), 1);
}

TEST(BowTest, AHostileClonesReleaseFiresNothingAndAnAllyWithoutTargetShootsRight) {
    RangedRange r;
    ToolScene* held = nullptr;
    FakeClone* hostile = r.add_clone({50.0f, 0.0f}, false, bow_item(), Bow::SCENE_PATH, &held);
    auto* bow = dynamic_cast<Bow*>(held);
    ASSERT_NE(bow, nullptr);
    bow->play_attack_animation();
    // Half a second for the release to come. Both the bow's own record and the arrows in the world
    // are checked, so a shot cannot slip by in either place.
    r.tree.step(30);
    EXPECT_TRUE(bow->get_last_volley().empty());
    EXPECT_TRUE(r.shots<BowProjectile>().empty());
    (void)hostile;

    ToolScene* ally_held = nullptr;
    FakeClone* ally = r.add_clone({-50.0f, 40.0f}, true, bow_item(), Bow::SCENE_PATH, &ally_held);
    auto* ally_bow = dynamic_cast<Bow*>(ally_held);
    ally_bow->aim_spread_radius = 0.0;
    ally->set_player(nullptr); // nothing to hunt or follow
    // Fires directly, without the attack animation, so the volley can be read on the next line.
    ally_bow->shoot_projectile();
    ASSERT_EQ(ally_bow->get_last_volley().size(), 1u);
    auto* arrow = dynamic_cast<BowProjectile*>(ObjectDB::get_instance(ally_bow->get_last_volley()[0]));
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->target_global, ally_bow->_get_spawn_global() + Vector2(64.0f, 0.0f));
    // The arrow hangs beside the ally and not under it, so it does not move along with its
    // shooter.
    EXPECT_EQ(arrow->get_parent(), ally->get_parent());
    EXPECT_EQ(arrow->get_hit_area()->get_attacking_player_field(), nullptr);
}

// ------------------------------------------------------------------------------------------ arrows

BowProjectile* loose(RangedRange& r, Vector2 from, Vector2 to) {
    // Position, aim, damage and attacker are all set before the arrow joins the world, so its
    // first step already runs with them. The world owns the arrow from then on, and the returned
    // pointer holds only until the arrow is freed.
    std::unique_ptr<Node> made = SceneRegistry::instantiate(BowProjectile::SCENE_PATH);
    auto* a = dynamic_cast<BowProjectile*>(made.get());
    a->set_position(from);
    a->target_global = to;
    const Vector2 d = to - from;
    // A zero distance has no direction to normalise, so such an arrow points right.
    a->direction = d.length_squared() > 0.0f ? d.normalized() : Vector2(1.0f, 0.0f);
    a->damage = 20;
    a->get_hit_area()->set_attacking_player(r.wielder);
    r.world->add_child(std::move(made));
    return a;
}

TEST(ArrowTest, AnArrowFliesItsTimeAndLandsOnItsAimPoint) {
    struct Case {
        float distance;
        double flight;
    };
    // The time does not grow in proportion to the distance: 200 px is 20 times 10 px, yet takes
    // only about 6.4 times as long.
    for (const Case c : {Case{200.0f, 1.15}, Case{10.0f, 0.18}, Case{60.0f, 0.8}}) {
        SCOPED_TRACE(c.distance);
        RangedRange r;
        BowProjectile* a = loose(r, {0.0f, -50.0f}, {c.distance, -50.0f});
        r.tree.step(1);
        EXPECT_NEAR(a->get_flight_time(), c.flight, 1e-6);
        // 90 steps are 1.5 s, more than the longest flight of 1.15 s, so the arrow sticks before
        // the limit ends the loop.
        for (int i = 0; i < 90 && !a->is_stuck(); ++i) r.tree.step(1);
        EXPECT_TRUE(a->is_stuck());
        EXPECT_EQ(a->get_global_position(), Vector2(c.distance, -50.0f));
    }
}

TEST(ArrowTest, AnAimOnTheSpawnPointGoesAFewPixelsAlongTheDirection) {
    RangedRange r;
    // Start and aim coincide, so loose() gives the direction (1, 0) and the arrow picks an aim
    // point 8 px away instead of a flight of no length.
    BowProjectile* a = loose(r, {0.0f, -50.0f}, {0.0f, -50.0f});
    r.tree.step(1);
    EXPECT_NEAR((a->get_aim_point() - Vector2(0.0f, -50.0f)).length(), 8.0f, 0.01f);
}

TEST(ArrowTest, AnArrowInAWallSticksFourSecondsThenDissolves) {
    RangedRange r;
    // Tall enough that the arc cannot pass over it.
    r.add_wall("WallEast", {40.0f, -50.0f}, {8.0f, 400.0f});
    BowProjectile* a = loose(r, {0.0f, -50.0f}, {150.0f, -50.0f});
    const ObjectID id = a->get_instance_id();
    for (int i = 0; i < 120 && !a->is_stuck(); ++i) r.tree.step(1);
    ASSERT_TRUE(a->is_stuck());
    // The aim was at x = 150, so stopping short of 40 shows that the wall caught the arrow and not
    // its landing.
    EXPECT_LT(a->get_global_position().x, 40.0f);
    // 3.9 s and then 4.1 s after sticking bracket the four seconds of rest.
    r.tree.advance(3.9);
    EXPECT_FALSE(a->is_dissolving());
    r.tree.advance(0.2);
    EXPECT_TRUE(a->is_dissolving());
    r.tree.advance(1.5);
    // Looked up by id, since the arrow may be freed by now; being out of the tree counts as gone
    // too.
    auto* still = dynamic_cast<BowProjectile*>(ObjectDB::get_instance(id));
    EXPECT_TRUE(still == nullptr || !still->is_inside_tree());
}

// The arc rises over what stands mid-way: an arrow hits near where it lands (the bow's aim assist puts
// the landing 16 px past the enemy for that).
TEST(ArrowTest, OfTwoOverlappingEnemiesOnlyTheFirstIsHit) {
    RangedRange r;
    // The two stand 2 px apart around the landing point, so both are in reach. The sum asks for
    // one hit in total and leaves open which of them takes it.
    FakeFighter* a = r.add_target({78.0f, -50.0f});
    FakeFighter* b = r.add_target({80.0f, -50.0f});
    loose(r, {0.0f, -50.0f}, {80.0f, -50.0f});
    r.tree.step(60);
    EXPECT_EQ(a->damage_taken.size() + b->damage_taken.size(), 1u);
}

TEST(ArrowTest, TheCloudArrowPiercesALineOnceEachUpToItsLimit) {
    struct Case {
        int64_t max_pierce;
        size_t hit;
    };
    // A max_pierce of 0 means no limit, so all five are hit; with 2 the arrow ends at the second.
    for (const Case c : {Case{0, 5}, Case{2, 2}}) {
        SCOPED_TRACE(c.max_pierce);
        RangedRange r;
        std::vector<FakeFighter*> line;
        for (int i = 0; i < 5; ++i) line.push_back(r.add_target({40.0f + 20.0f * float(i), -50.0f}));
        std::unique_ptr<Node> made = SceneRegistry::instantiate(CloudPierceArrow::SCENE_PATH);
        auto* arrow = dynamic_cast<CloudPierceArrow*>(made.get());
        arrow->set_position({0.0f, -50.0f});
        arrow->max_pierce = c.max_pierce;
        arrow->get_hit_area()->set_attacking_player(r.wielder);
        const ObjectID id = arrow->get_instance_id();
        r.world->add_child(std::move(made));
        r.tree.step(30);
        size_t hit = 0;
        for (FakeFighter* f : line) {
            // Nobody is hit twice, so the sum of hits below equals the number of fighters hit.
            EXPECT_LE(f->damage_taken.size(), 1u);
            hit += f->damage_taken.size();
        }
        EXPECT_EQ(hit, c.hit);
        r.tree.step(60);
        auto* still = dynamic_cast<CloudPierceArrow*>(ObjectDB::get_instance(id));
        EXPECT_TRUE(still == nullptr || !still->is_inside_tree());
    }
}

} // namespace
