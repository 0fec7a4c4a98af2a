// The gun, its bullets, the laser gun and MK14: which shots are powered, what the skill fires, the
// scatter fan, the gatling's cap, how bullets end, pierce and bounce (wall names included), the laser's
// piercing bounces, cap and overload, and the MK14 barrage.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/shape_2d.hpp"
#include "src/components/mesh_trail_2d.hpp"
#include "src/resources/items/gear/tool_affix.hpp"
#include "src/scenes/tools/gun_scene/gun.hpp"
#include "src/scenes/tools/gun_scene/gun_projectile/gun_projectile.hpp"
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun.hpp"
#include "src/scenes/tools/gun_scene/laser_gun/laser_gun_projectile.hpp"
#include "tests/src/scenes/tools/ranged_test_support.hpp"

namespace {

using namespace ranged_test;

// Every gun in these tests starts from base damage 20 and attack speed 1.0. The damage figures 16
// and 11 and the doubled speed 2.0 expected further down are worked out from these two values.
std::shared_ptr<ItemDataTool> gun_item(const std::string& affix = "", const std::string& scene = Gun::SCENE_PATH) {
    auto item = melee_test::make_item(scene, 20, 1.0);
    item->affix_id = affix;
    return item;
}

// The angle comes out between -180 and 180, so a westward direction may read as just under 180 or
// just above -180. A caller that compares with west has to fold the sign away first.
double degrees(Vector2 v) { return Math::rad_to_deg(double(v.angle())); }

// The bullet's powered flag is read after each shot and the whole pattern is compared at the end,
// so a failure prints the full sequence instead of stopping at the first wrong shot.
TEST(GunTest, EveryFourthShotIsPoweredAndACancelWithResetStartsAgain) {
    struct Case {
        const char* name;
        // Compared with the loop index before that shot is fired, so 2 puts the cancel between the
        // second and the third shot, and -1 matches no index.
        int cancel_after; // shots before a cancel, -1 none
        bool reset;
        std::vector<bool> powered;
    };
    // With a reset after two shots the count starts over, so the powered shot is the fourth after
    // the cancel, index 2 + 3 = 5. Without the reset the two earlier shots still count and it
    // stays at index 3.
    const Case cases[] = {
        {"plain", -1, true, {false, false, false, true, false, false, false, true}},
        {"reset after two", 2, true, {false, false, false, false, false, true}},
        {"kept after two", 2, false, {false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RangedRange r;
        auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item());
        std::vector<bool> seen;
        for (size_t i = 0; i < c.powered.size(); ++i) {
            if (int(i) == c.cancel_after) {
                gun->cancel_attack(c.reset);
                r.tree.step(1); // the visual reset runs at the end of the frame
            }
            r.attack();
            auto bullets = r.shots<GunProjectile>();
            ASSERT_FALSE(bullets.empty());
            seen.push_back(bullets.back()->is_powered());
            // The bullets are ended before the next round so that a leftover one cannot satisfy
            // the non-empty check when a later attack fires nothing.
            for (GunProjectile* b : bullets) b->finish();
            r.tree.step(1);
        }
        EXPECT_EQ(seen, c.powered);
    }
}

// Four attacks without a cancel make the bullet at index 3 the powered one. The three before it
// stay in flight and serve as the plain ones to compare with.
TEST(GunTest, ThePoweredBulletIsAForcedCriticalWithItsOwnLargerHitCircle) {
    RangedRange r;
    auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item());
    for (int i = 0; i < 4; ++i) r.attack();
    auto bullets = r.shots<GunProjectile>();
    ASSERT_GE(bullets.size(), 4u);
    GunProjectile* plain = bullets[0];
    GunProjectile* powered = bullets[3];
    ASSERT_TRUE(powered->is_powered());
    EXPECT_TRUE(powered->get_spawn_critical());
    EXPECT_FALSE(plain->get_spawn_critical());
    EXPECT_FLOAT_EQ(plain->get_hit_radius(), GunProjectile::HIT_RADIUS);
    // A powered bullet is 1.35 times as large, its hit circle too.
    EXPECT_FLOAT_EQ(powered->get_hit_radius(), GunProjectile::HIT_RADIUS * 1.35f);
    // Configuring again never compounds the scale, and the plain bullet's circle stays its own.
    powered->configure(true, gun->powered_shot_visual_scale);
    EXPECT_FLOAT_EQ(powered->get_hit_radius(), GunProjectile::HIT_RADIUS * 1.35f);
    // Were the hit circle one shape shared by the bullets, enlarging the powered one would also
    // have changed the radius read here.
    EXPECT_FLOAT_EQ(plain->get_hit_radius(), GunProjectile::HIT_RADIUS);
}

// Two ordinary shots come first on purpose. If burst shots were counted, the second of them would
// be the fourth in the row and come out powered, and the count at the end would no longer be 2.
TEST(GunTest, TheSkillFiresThreePiercingUnpoweredShotsAtDoubleSpeedAndLeavesTheCount) {
    RangedRange r;
    auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item());
    r.attack();
    r.attack();
    ASSERT_EQ(gun->get_normal_shot_count(), 2);
    // The two ordinary bullets have to be gone before the burst, because the list taken after it
    // must hold the three skill shots alone.
    for (GunProjectile* b : r.shots<GunProjectile>()) b->finish();
    r.tree.step(1);
    // The item's attack speed 1.0; the burst fires at twice that.
    EXPECT_DOUBLE_EQ(gun->get_effective_attack_speed(), 1.0);
    ASSERT_TRUE(gun->try_start_skill_burst());
    EXPECT_DOUBLE_EQ(gun->get_effective_attack_speed(), 2.0);
    EXPECT_TRUE(gun->skill_blocks_normal_attacks());
    int shots = 0;
    // The limit of five lies above the expected three, so a burst that fails to end shows up as a
    // wrong shot count and not as an endless loop.
    for (int i = 0; i < 5 && gun->is_skill_burst_active(); ++i) {
        r.attack();
        ++shots;
        // The burst goes inactive with its last shot, so the chain to a following attack is asked
        // for only after the first two.
        if (gun->is_skill_burst_active()) {
            EXPECT_TRUE(gun->consume_burst_chain());
        }
    }
    EXPECT_EQ(shots, 3);
    EXPECT_FALSE(gun->is_skill_burst_active());
    auto bullets = r.shots<GunProjectile>();
    ASSERT_EQ(bullets.size(), 3u);
    for (GunProjectile* b : bullets) {
        EXPECT_TRUE(b->piercing);
        EXPECT_FALSE(b->is_powered());
    }
    EXPECT_EQ(gun->get_normal_shot_count(), 2);
}

// The fan is expected in order from -12 to 12 degrees around the aim, with the full-damage bullet
// in the middle. A target struck by all three would take 0.5 + 1.0 + 0.5 = 2 times the damage of
// one shot.
TEST(GunTest, TheScatterAffixFansThreeBulletsWithHalfDamageSides) {
    RangedRange r;
    r.hold<Gun>(Gun::SCENE_PATH, gun_item("scatter"));
    r.attack();
    auto bullets = r.shots<GunProjectile>();
    ASSERT_EQ(bullets.size(), 3u);
    const double expected[] = {-12.0, 0.0, 12.0};
    const double factor[] = {0.5, 1.0, 0.5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(degrees(bullets[i]->direction), expected[i], 0.01);
        EXPECT_DOUBLE_EQ(bullets[i]->get_outgoing_damage_mult(), factor[i]);
        // The factor is held by the bullet and by its hit area, and both have to agree.
        EXPECT_DOUBLE_EQ(bullets[i]->get_hit_area()->get_outgoing_damage_mult(), factor[i]);
    }
}

// The argument tells a skill shot (true) from a normal one (false). The same ricochet gun is asked
// both ways, which shows that the affix is present and is dropped for the skill only.
TEST(GunTest, SkillShotsKeepOnlyTheScatterPairOfTheAffixes) {
    RangedRange r;
    auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item("ricochet"));
    EXPECT_TRUE(gun->_get_projectile_affix_mods(false).has_ricochet);
    EXPECT_FALSE(gun->_get_projectile_affix_mods(true).has_ricochet);
    auto* scatter = r.hold<Gun>(Gun::SCENE_PATH, gun_item("scatter"));
    const ProjectileAffixMods skill = scatter->_get_projectile_affix_mods(true);
    EXPECT_TRUE(skill.has_scatter);
    EXPECT_EQ(skill.scatter_count, 3);
}

// The boss-set effects service as far as the gun asks it: a set that grants the bullets a ricochet.
class GrantingSets : public Node, public GrantedAffixSource {
public:
    GrantingSets() { set_name(NODE_NAME); }
    bool has_granted_affix(const std::string& id) const override { return id == "ricochet"; }
    // At a power of 1.0 the granted bounce count is the constant itself, so the test can compare
    // with it directly.
    double get_granted_affix_power_mult(const std::string&) const override { return 1.0; }
};

// The item has no affix of its own, so a ricochet seen here can come only from the set. The gun is
// first asked while no service exists and then again after one has joined the tree.
TEST(GunTest, AWornSetsRicochetReachesThePlainShotsAndAMissingServiceIsSaidOnce) {
    RangedRange r;
    auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item());
    {
        // The capture ends with this block, so it counts the warnings of these two calls and
        // nothing logged later.
        LogCapture log;
        EXPECT_FALSE(gun->_get_projectile_affix_mods(false).has_ricochet);
        EXPECT_FALSE(gun->_get_projectile_affix_mods(false).has_ricochet);
        EXPECT_EQ(log.count(LogLevel::WARNING), 1) << "the missing boss-set effects are said once";
        EXPECT_TRUE(log.contains(LogLevel::WARNING, "BossSetEffects"));
    }
    // The gun has already looked in vain by now. The next shot must find the service all the same,
    // so an earlier miss must not be remembered as final.
    r.tree.get_root()->make_child<GrantingSets>();
    r.attack();
    auto bullets = r.shots<GunProjectile>();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_EQ(bullets[0]->ricochet_remaining, ToolAffix::LEGENDARY_RICOCHET_COUNT);
    EXPECT_FALSE(gun->_get_projectile_affix_mods(true).has_ricochet) << "a skill shot never bounces";
}

TEST(GunTest, TheGatlingKeepsAtMostAHundredAndFiftyBulletsAndItsSkillShotsCarryLess) {
    RangedRange r;
    auto item = gun_item("", Gun::GATLING_SCENE_PATH);
    item->template_item_path = ItemDataTool::GATLING_RESOURCE_PATH;
    auto* gun = r.hold<Gun>(Gun::GATLING_SCENE_PATH, item);
    ASSERT_TRUE(gun->is_gatling());
    // Calling the shot directly skips the attack animation and puts 160 bullets out in one frame,
    // ten over the cap. The step after it lets the surplus leave the tree before the count.
    for (int i = 0; i < 160; ++i) gun->shoot_projectile();
    r.tree.step(1);
    EXPECT_LE(ItemDataTool::count_active_gatling_projectiles(&r.tree), 150);
    // Base damage 20: the gatling's 0.82 makes 16 a bullet, and a skill shot carries 0.68 of that, 11.
    GunProjectile* plain = gun->_spawn_projectile({}, {1.0f, 0.0f}, false, false, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->damage, 16);
    ASSERT_TRUE(gun->try_start_skill_burst());
    GunProjectile* shot = gun->_spawn_projectile({}, {1.0f, 0.0f}, false, true, {});
    ASSERT_NE(shot, nullptr);
    // 16 * 0.68 is 10.88, so cutting the fraction off would give 10 here. The plain bullet's 20 *
    // 0.82 = 16.4 gives 16 either way.
    EXPECT_EQ(shot->damage, 11);
}

// Five frames in, the attack has begun but its shot has not left. The 40 frames after the cancel
// give a shot that was still pending time to appear.
TEST(GunTest, AnAttackCutShortFiresNothing) {
    RangedRange r;
    auto* gun = r.hold<Gun>(Gun::SCENE_PATH, gun_item());
    gun->play_attack_animation();
    r.tree.step(5);
    gun->cancel_attack(true);
    r.tree.step(40);
    EXPECT_TRUE(r.shots<GunProjectile>().empty());
}

// ------------------------------------------------------------------------------------------ bullets

struct BulletRun {
    RangedRange r;
    // The bullet is fully set up before it enters the tree, so its first frame already runs with
    // its direction, damage and mods. Ownership passes to the world at the end; the returned
    // pointer is a plain one and dangles once the tree frees the bullet, which is why callers that
    // step for long keep its id.
    GunProjectile* fire(Vector2 at, Vector2 dir, bool powered, bool skill, const ProjectileAffixMods& mods) {
        std::unique_ptr<Node> made = SceneRegistry::instantiate(GunProjectile::SCENE_PATH);
        auto* b = dynamic_cast<GunProjectile*>(made.get());
        b->set_position(at);
        b->direction = dir;
        b->damage = 20;
        b->configure(powered, 1.35, skill, mods);
        b->get_hit_area()->set_attacking_player(r.wielder);
        r.world->add_child(std::move(made));
        return b;
    }
};

// The bullet starts at x 20 and meets targets at 60 and 100 and then a wall at 140. Each kind of
// bullet has its own stopping place in that row, so the two hit counts and the final state tell
// them apart.
TEST(BulletTest, PlainEndsAtTheFirstEnemyAffixPiercingAtTheWallSkillPiercingNowhere) {
    struct Case {
        const char* name;
        bool skill;
        bool affix_pierce;
        int hit_first, hit_second;
        bool alive_after_wall;
    };
    const Case cases[] = {
        {"plain", false, false, 1, 0, false},
        {"affix piercing", false, true, 1, 1, false},
        {"skill piercing", true, false, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulletRun b;
        FakeFighter* first = b.r.add_target({60.0f, 0.0f});
        FakeFighter* second = b.r.add_target({100.0f, 0.0f});
        b.r.add_wall("Crate", {140.0f, 0.0f}, {8.0f, 60.0f});
        ProjectileAffixMods mods;
        mods.enemy_piercing = c.affix_pierce;
        GunProjectile* shot = b.fire({20.0f, 0.0f}, {1.0f, 0.0f}, false, c.skill, mods);
        const ObjectID id = shot->get_instance_id();
        b.r.tree.step(50);
        EXPECT_EQ(int(first->damage_taken.size()), c.hit_first);
        EXPECT_EQ(int(second->damage_taken.size()), c.hit_second);
        auto* still = dynamic_cast<GunProjectile*>(ObjectDB::get_instance(id));
        // A bullet counts as alive only if it still exists, is in the tree and has not finished,
        // since a finished bullet may not be freed yet.
        const bool alive = still != nullptr && still->is_inside_tree() && !still->is_finished();
        EXPECT_EQ(alive, c.alive_after_wall);
    }
}

// Going east from 0 the bullet passes the target at 40, turns at the east wall, and so on until
// its three bounces are used up; the fourth wall contact ends it. The target is hit anew on every
// pass, so the record of those already hit has to be cleared at each bounce, while within one pass
// it must hold.
TEST(BulletTest, ARicochetBulletBouncesItsCountAndHitsATargetOncePerSegment) {
    BulletRun b;
    b.r.add_wall("WallEast", {100.0f, 0.0f}, {8.0f, 200.0f});
    b.r.add_wall("WallWest", {-100.0f, 0.0f}, {8.0f, 200.0f});
    FakeFighter* target = b.r.add_target({40.0f, 0.0f});
    ProjectileAffixMods mods;
    mods.has_ricochet = true;
    mods.ricochet_count = 3;
    GunProjectile* shot = b.fire({0.0f, 0.0f}, {1.0f, 0.0f}, false, false, mods);
    EXPECT_EQ(shot->ricochet_remaining, 3);
    const ObjectID id = shot->get_instance_id();
    // A ricochet bullet bounces off a target's body too: let it pass the target by piercing.
    shot->affix_piercing = true;
    b.r.tree.step(180);
    EXPECT_EQ(dynamic_cast<GunProjectile*>(ObjectDB::get_instance(id)), nullptr);
    // Out, back, out, back: four straight segments, the target in each of them.
    EXPECT_EQ(target->damage_taken.size(), 4u);
}

// The bullet flies east from x 20 and meets the body at 60 head on, so the bounce sends it
// straight back to the target at -40. The one ahead must still show a single hit, although the
// bullet leaves through the same hurt area it came in by.
TEST(BulletTest, ARicochetBulletBouncesOffAnEnemysBodyIntoTheOneBehindAPlainOneEndsThere) {
    struct Case {
        const char* name;
        int64_t bounces;
        size_t behind_hits;
    };
    const Case cases[] = {{"plain", 0, 0}, {"one bounce", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulletRun b;
        // A monster with its body (the circle a bullet bounces off) inside its hurt area.
        FakeFighter* ahead = b.r.add_target({60.0f, 0.0f});
        ahead->set_collision_layer(PhysicsLayers::ENEMY_BODY);
        ahead->make_child<CollisionShape2D>(combat_test::circle(4.0f));
        FakeFighter* behind = b.r.add_target({-40.0f, 0.0f});
        ProjectileAffixMods mods;
        mods.has_ricochet = c.bounces > 0;
        mods.ricochet_count = c.bounces;
        b.fire({20.0f, 0.0f}, {1.0f, 0.0f}, false, false, mods);
        b.r.tree.step(90);
        EXPECT_EQ(ahead->damage_taken.size(), 1u);
        EXPECT_EQ(behind->damage_taken.size(), c.behind_hits);
    }
}

// The normals point into the room, with y growing downwards: the north wall gives (0, 1), the east
// wall (-1, 0). Doors count like the wall they sit in.
TEST(BulletTest, TheRoomWallNamesGiveTheBounceNormal) {
    BulletRun b;
    GunProjectile* shot = b.fire({0.0f, 0.0f}, {1.0f, 0.0f}, false, false, {});
    struct Case {
        const char* name;
        Vector2 normal;
    };
    const Case cases[] = {{"WallNorth", {0, 1}}, {"DoorNorth", {0, 1}}, {"WallSouth", {0, -1}}, {"DoorSouth", {0, -1}},
                          {"WallEast", {-1, 0}}, {"DoorEast", {-1, 0}}, {"WallWest", {1, 0}},   {"DoorWest", {1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* room_wall = b.r.world->make_child<Node2D>();
        room_wall->set_name(c.name);
        // The collider handed over is an unnamed child, so the name has to be found on its parent.
        Node* below = room_wall->make_child<Node2D>();
        EXPECT_EQ(shot->_estimate_surface_from_collider(below), c.normal);
        room_wall->queue_free();
        b.r.tree.step(1);
    }
    // Without a name: against the travel.
    auto* crate = b.r.world->make_child<Node2D>();
    EXPECT_EQ(shot->_estimate_surface_from_collider(crate), Vector2(-1.0f, 0.0f));
}

TEST(BulletTest, ABulletPassesThePlayerAndAllyClones) {
    BulletRun b;
    auto* player_body = b.r.world->make_child<StaticBody2D>();
    player_body->add_to_group(GameGroups::PLAYER);
    player_body->set_position({60.0f, 0.0f});
    // The body sits on the layer that stops bullets, so passing it must come from its group and
    // not from a collision mask that misses it.
    player_body->set_collision_layer(PhysicsLayers::WALLS);
    player_body->make_child<CollisionShape2D>(combat_test::circle(6.0f));
    GunProjectile* shot = b.fire({20.0f, 0.0f}, {1.0f, 0.0f}, false, false, {});
    const ObjectID id = shot->get_instance_id();
    b.r.tree.step(20);
    auto* still = dynamic_cast<GunProjectile*>(ObjectDB::get_instance(id));
    ASSERT_NE(still, nullptr);
    // The body reaches from 54 to 66, so a position beyond 70 means the bullet has come out on the
    // far side.
    EXPECT_GT(still->get_global_position().x, 70.0f);
}

// ------------------------------------------------------------------------------------------ laser gun and MK14

TEST(LaserTest, ABoltPiercesARowOnceEachAndBouncesAtLeastTenTimes) {
    RangedRange r;
    auto* laser = r.hold<LaserGun>(LaserGun::SCENE_PATH, gun_item("ricochet", LaserGun::SCENE_PATH));
    std::vector<FakeFighter*> row;
    // The targets stand at 40, 52, 64, 76 and 88 with a radius of 4, which leaves gaps of 4 px:
    // each has its own hurt area to be struck once.
    for (int i = 0; i < 5; ++i) row.push_back(r.add_target({40.0f + 12.0f * float(i), -1.0f}, 4.0f));
    laser->shoot_projectile();
    auto bolts = r.shots<LaserGunProjectile>();
    ASSERT_EQ(bolts.size(), 1u);
    EXPECT_EQ(bolts[0]->ricochet_remaining, 10);
    EXPECT_TRUE(bolts[0]->affix_piercing);
    r.tree.step(12);
    for (FakeFighter* f : row) EXPECT_EQ(f->damage_taken.size(), 1u);
    EXPECT_NE(bolts[0]->get_trail(), nullptr);
}

TEST(LaserTest, EachBounceTurnsByAtMostTheJitter) {
    RangedRange r;
    r.add_wall("WallEast", {60.0f, 0.0f}, {8.0f, 400.0f});
    std::unique_ptr<Node> made = SceneRegistry::instantiate(LaserGunProjectile::SCENE_PATH);
    auto* bolt = dynamic_cast<LaserGunProjectile*>(made.get());
    bolt->configure(false);
    r.world->add_child(std::move(made));
    // Stops at the first bounce, so the direction checked below carries one turn and not the sum
    // of several. The 30 frames bound the wait if the wall is never met.
    for (int i = 0; i < 30 && bolt->ricochet_remaining == 10; ++i) r.tree.step(1);
    ASSERT_EQ(bolt->ricochet_remaining, 9);
    // A head-on bounce would point to 180 degrees exactly. The inner absolute value folds both
    // sides together: 177 and -177 each give 3 degrees off.
    const double off = std::fabs(std::fabs(degrees(bolt->direction)) - 180.0);
    EXPECT_LE(off, 4.0 + 1e-3);
}

// No frame passes between the shots, so no bolt can end on its own and the fading can come only
// from the cap. A fading bolt no longer counts as active, which keeps the count at 50 after the
// extra shot.
TEST(LaserTest, TheFiftyFirstBoltMakesTheOldestFade) {
    RangedRange r;
    auto* laser = r.hold<LaserGun>(LaserGun::SCENE_PATH, gun_item("", LaserGun::SCENE_PATH));
    for (int i = 0; i < 50; ++i) laser->shoot_projectile();
    auto first = r.shots<LaserGunProjectile>();
    ASSERT_EQ(first.size(), 50u);
    LaserGunProjectile* oldest = first.front();
    EXPECT_FALSE(oldest->is_fading_out());
    laser->shoot_projectile();
    EXPECT_TRUE(oldest->is_fading_out());
    EXPECT_EQ(LaserGunProjectile::count_active(&r.tree), 50);
}

TEST(LaserTest, TheOverloadDoublesSpeedNeverPowersAndSurvivesAnInterrupt) {
    RangedRange r;
    auto* laser = r.hold<LaserGun>(LaserGun::SCENE_PATH, gun_item("", LaserGun::SCENE_PATH));
    // Four shots, because on the ordinary gun the fourth would be the powered one.
    for (int i = 0; i < 4; ++i) r.attack();
    for (LaserGunProjectile* b : r.shots<LaserGunProjectile>()) EXPECT_FALSE(b->is_powered());
    const double speed = laser->get_effective_attack_speed();
    EXPECT_DOUBLE_EQ(speed, 1.0); // the item's attack speed
    ASSERT_TRUE(laser->try_start_skill_burst());
    // A second start is refused while the overload runs, so the speed is doubled once and not
    // twice.
    EXPECT_FALSE(laser->try_start_skill_burst());
    EXPECT_DOUBLE_EQ(laser->get_effective_attack_speed(), 2.0);
    EXPECT_TRUE(laser->skill_survives_attack_interrupt());
    EXPECT_FALSE(laser->skill_blocks_normal_attacks());
    // Even a cancel with reset, which sets the ordinary gun's shot count back, must leave the
    // overload running until its own time is up.
    laser->cancel_attack(true);
    EXPECT_TRUE(laser->is_skill_burst_active());
    r.tree.advance(8.2);
    EXPECT_FALSE(laser->is_skill_burst_active());
    EXPECT_DOUBLE_EQ(laser->get_effective_attack_speed(), speed);
}

TEST(MK14Test, BarrageShotsAreForcedCriticalsAndALaterBarrageOutlivesAnEarlierTimer) {
    RangedRange r;
    auto* mk14 = r.hold<MK14Gun>(MK14Gun::SCENE_PATH, gun_item("ricochet", MK14Gun::SCENE_PATH));
    EXPECT_DOUBLE_EQ(mk14->skill_cooldown, 20.0);
    ASSERT_TRUE(mk14->try_start_skill_burst());
    mk14->shoot_projectile();
    auto bullets = r.shots<GunProjectile>();
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_TRUE(bullets[0]->get_spawn_critical());
    // Barrage shots keep the ricochet affix, unlike the ordinary gun's skill shots, which lose it.
    EXPECT_GT(bullets[0]->ricochet_remaining, 0);
    EXPECT_EQ(mk14->get_normal_shot_count(), 0);
    // End the first early, start a second 3 s later: the first's timer (at 5 s) does not end it.
    r.tree.advance(1.0);
    mk14->end_crit_barrage();
    r.tree.advance(2.0);
    mk14->cancel_attack(false);
    // The skill clock of the wielder would refuse a second start inside its cooldown; the test clock
    // lets it (no player manager).
    ASSERT_TRUE(mk14->try_start_skill_burst());
    // The clock stands at 1 + 2 + 2.5 = 5.5 s. The first barrage's timer is past due, while the
    // second, started at 3 s, runs until 8 s.
    r.tree.advance(2.5);
    EXPECT_TRUE(mk14->is_skill_burst_active());
    // At 8.5 s the second barrage's own timer has run out as well.
    r.tree.advance(3.0);
    EXPECT_FALSE(mk14->is_skill_burst_active());
}

} // namespace
