// The shadow vortex: its flight to its place, the pull of 1.5 px a physics step that walls stop, its
// damage pulses (about four a second, none in flight or fade), its star scale, and the shadow knife that
// throws one per skill use for the player, none for a hostile clone.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/combat_test_support.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/tools/melee_test_support.hpp"
#include "src/scenes/tools/sword_scene/shadow_knife.hpp"
#include "src/scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile.hpp"

namespace {

using combat_test::FakeFighter;
using combat_test::FakePlayer;

// A level with the player 300 px left of the origin, beyond the unscaled pull radius of 200 px
// around it. Enemies, walls and vortexes all become children of the level, so they share one
// physics space.
struct Arena {
    SceneTree tree;
    Node2D* level = nullptr;
    FakePlayer* player = nullptr;
    Arena() {
        level = tree.get_root()->make_child<Node2D>();
        player = level->make_child<FakePlayer>();
        player->set_position({-300, 0});
        tree.step(1);
    }
    // An enemy body with its own collision shape (what the pull moves) and hurt area.
    FakeFighter* enemy_at(Vector2 at) {
        FakeFighter* e = combat_test::add_fighter<FakeFighter>(level, at, 1000000, 5.0f);
        e->add_to_group(GameGroups::ENEMY);
        e->active_state = Enemy::State::IDLE;
        e->set_collision_layer(PhysicsLayers::ENEMY_BODY);
        // The body collides with walls and with nothing else, so other enemies or the player
        // cannot disturb the measured pull.
        e->set_collision_mask(PhysicsLayers::WALLS);
        e->make_child<CollisionShape2D>(combat_test::circle(4.0f));
        // The hurt area has its own layer, apart from the body's. A test can therefore clear the
        // body's layer to stop the pull and still see damage arrive.
        combat_test::hurt_of(e)->set_collision_layer(PhysicsLayers::ENEMY_HURT);
        return e;
    }
    void wall(Vector2 centre, Vector2 size) {
        auto* w = level->make_child<StaticBody2D>();
        w->set_position(centre);
        w->set_collision_layer(PhysicsLayers::WALLS);
        w->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
    }
    // Defaults give a vortex that needs no flight and has no stars; damage is 10 and the direction
    // is to the right.
    ShadowKnifeProjectile* vortex(Vector2 at, double travel = 0.0, int64_t stars = 0) {
        return ShadowKnifeProjectile::spawn(level, at, player, 10, {1.0f, 0.0f}, travel, stars);
    }
};

TEST(ShadowVortex, ItFlies100PxIn0_25SThenSpinsInPlace) {
    Arena a;
    ShadowKnifeProjectile* v = a.vortex({0, 0}, 100.0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->get_phase(), ShadowKnifeProjectile::Phase::TRAVEL);
    EXPECT_FALSE(v->get_hit_area()->is_switched_on());
    // Covering 100 px in 0.25 s takes 15 steps of 1/60 s. After 14 steps (0.233 s) it must still
    // be flying, and after 16 (0.267 s) it must have arrived.
    a.tree.step(14, 1.0 / 60.0);
    EXPECT_EQ(v->get_phase(), ShadowKnifeProjectile::Phase::TRAVEL);
    a.tree.step(2, 1.0 / 60.0);
    EXPECT_EQ(v->get_phase(), ShadowKnifeProjectile::Phase::ACTIVE);
    EXPECT_NEAR(v->get_global_position().x, 100.0f, 0.01f);
    a.tree.step(30, 1.0 / 60.0);
    EXPECT_NEAR(v->get_global_position().x, 100.0f, 0.01f);
    // No travel: active at once where it was made.
    ShadowKnifeProjectile* still = a.vortex({0, 50});
    // No step has run since the spawn, so the phase must already be set when spawn returns.
    EXPECT_EQ(still->get_phase(), ShadowKnifeProjectile::Phase::ACTIVE);
    // Nothing without a parent or a player.
    EXPECT_EQ(ShadowKnifeProjectile::spawn(nullptr, {}, a.player, 10), nullptr);
    EXPECT_EQ(ShadowKnifeProjectile::spawn(a.level, {}, nullptr, 10), nullptr);
}

TEST(ShadowVortex, AnEnemyIsPulled1_5PxAStepUntilItIsAtTheCentreAndAWallHoldsAnother) {
    Arena a;
    FakeFighter* open = a.enemy_at({150, 0});
    FakeFighter* behind = a.enemy_at({0, 150});
    // The wall spans y 85 to 95 and x -40 to 40, right across the straight line from the enemy at
    // y 150 to the centre. Both enemies are within the 200 px radius, so the wall is what sets
    // them apart.
    a.wall({0, 90}, {80, 10});
    ShadowKnifeProjectile* v = a.vortex({0, 0});
    a.tree.step(1, 1.0 / 60.0);
    // The position is taken after a first step, so the difference measures one whole step of a
    // pull already under way.
    const float x1 = open->get_global_position().x;
    a.tree.step(1, 1.0 / 60.0);
    EXPECT_NEAR(x1 - open->get_global_position().x, 1.5f, 0.01f);
    // 120 steps at 1.5 px could cover 180 px, more than the roughly 147 px still to go, so the
    // enemy has time to arrive and must then stay near the centre instead of overshooting.
    a.tree.step(120, 1.0 / 60.0);
    EXPECT_LE(open->get_global_position().length(), 2.5f);
    EXPECT_NEAR(behind->get_global_position().y, 150.0f, 0.01f);
    EXPECT_FALSE(v->is_pull_path_clear(behind));
    // Out of the radius: untouched.
    FakeFighter* far = a.enemy_at({0, -201});
    a.tree.step(10, 1.0 / 60.0);
    EXPECT_NEAR(far->get_global_position().y, -201.0f, 0.01f);
    // A dead one stays.
    FakeFighter* dead = a.enemy_at({-100, 0});
    // At 100 px it is well inside the radius with no wall between, so its state alone keeps it
    // from being pulled.
    dead->active_state = Enemy::State::DEAD;
    a.tree.step(10, 1.0 / 60.0);
    EXPECT_NEAR(dead->get_global_position().x, -100.0f, 0.01f);
}

TEST(ShadowVortex, AnEnemyInTheVortexTakesAboutFourHitsASecondAndNoneInFlightOrFade) {
    Arena a;
    FakeFighter* e = a.enemy_at({100, 0});
    e->set_collision_layer(0); // held in place: the pull reaches the centre anyway
    ShadowKnifeProjectile* v = a.vortex({0, 0}, 100.0);
    a.tree.step(15, 1.0 / 60.0);
    EXPECT_TRUE(e->damage_taken.empty()); // in flight
    // 302 steps are just over 5 s. At about four pulses a second that makes some 20 hits, and the
    // bounds of 19 and 22 leave room for where the first and last pulses fall.
    a.tree.step(5 * 60 + 2, 1.0 / 60.0);
    const size_t hits = e->damage_taken.size();
    EXPECT_GE(hits, 19u);
    EXPECT_LE(hits, 22u);
    EXPECT_TRUE(v->is_fading());
    // Another 0.3 s passes during the fade and the count must not move. Ten steps later the node
    // is gone from the level, so the vortex pointer must not be used from there on.
    a.tree.step(18, 1.0 / 60.0);
    EXPECT_EQ(e->damage_taken.size(), hits);
    a.tree.step(10, 1.0 / 60.0);
    EXPECT_TRUE(a.level->find_child("ShadowKnifeProjectile", false) == nullptr);
}

TEST(ShadowVortex, StarsEnlargeItAndItsPull) {
    struct Case {
        int64_t stars;
        double pull;
    };
    // Scale and pull grow together, as pull divided by 200: one star gives 230 / 200 = 1.15, three
    // give 1.57. Five stars give the same as three, so the growth is capped.
    const Case cases[] = {{0, 200.0}, {1, 230.0}, {2, 268.0}, {3, 314.0}, {5, 314.0}};
    for (const Case& c : cases) {
        Arena a;
        ShadowKnifeProjectile* v = a.vortex({0, 0}, 0.0, c.stars);
        EXPECT_NEAR(v->pull_radius_px, c.pull, 1e-9) << c.stars;
        EXPECT_NEAR(v->get_scale().x, float(c.pull / 200.0), 1e-5f) << c.stars;
    }
}

TEST(ShadowVortex, TheKnifeThrowsOneVortexPerSkillAheadAlongTheAimAndAHostileCloneNone) {
    melee_test::Range r;
    auto item = melee_test::make_item(ShadowKnife::SCENE_PATH, 30);
    auto* knife = r.hold<ShadowKnife>(ShadowKnife::SCENE_PATH, item);
    ASSERT_NE(knife, nullptr);
    // Aiming down makes a throw along a fixed rightward direction show up as a wrong y below.
    r.wielder->aim = Vector2(0.0f, 1.0f);
    ASSERT_TRUE(knife->try_start_skill_burst());
    knife->play_skill_animation();
    int vortexes = 0;
    ShadowKnifeProjectile* thrown = nullptr;
    // The vortex is looked for among the world's children, not the knife's, so it can fly on its
    // own after the swing.
    for (Node* c : r.world->get_children())
        if (auto* v = dynamic_cast<ShadowKnifeProjectile*>(c)) {
            ++vortexes;
            thrown = v;
        }
    ASSERT_EQ(vortexes, 1);
    const Vector2 from = thrown->get_global_position();
    // 20 steps are 0.33 s, longer than the 0.25 s flight, so the full 100 px along the aim must
    // have been covered.
    r.tree.step(20, 1.0 / 60.0);
    EXPECT_NEAR((thrown->get_global_position() - from).y, 100.0f, 0.01f);
    EXPECT_EQ(thrown->get_hit_area()->get_attacking_player_field(), r.wielder);
    // One strike ends the burst.
    r.run_out();
    EXPECT_FALSE(knife->is_skill_burst_active());
    EXPECT_FALSE(knife->consume_burst_chain());
    // The skill clip has no melee window: the damage comes from the vortex and not from the blade.
    EXPECT_TRUE(knife->get_hit_window("skill").empty());

    melee_test::Range raid;
    // The group is what marks this wielder as hostile, and it joins before the knife is set up.
    raid.wielder->add_to_group(GameGroups::RAID_DEFENDER);
    auto* hostile = raid.hold<ShadowKnife>(ShadowKnife::SCENE_PATH, melee_test::make_item(ShadowKnife::SCENE_PATH));
    EXPECT_EQ(hostile->throw_vortex(), nullptr);
}

} // namespace
