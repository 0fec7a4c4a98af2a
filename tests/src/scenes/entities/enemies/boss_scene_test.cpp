/*
 * Checks how BossScene turns a BossSceneParts row into an EnemySceneSpec and into the nodes of an
 * Enemy, and what three registered boss scenes contain once instantiated. Two constant rows feed
 * the first two tests: one leaves the optional parts out, the other asks for them all, and both go
 * through the same assertions. The last test takes its bosses from SceneRegistry instead, so it
 * covers the real scenes rather than the sample rows. No test steps a scene tree; everything is
 * read straight after building.
 */
#include "src/scenes/entities/enemies/boss_scene.hpp"

#include <gtest/gtest.h>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/components/hit_area_2d.hpp"
#include "src/scenes/effects/enemy_death_burst/enemy_death_burst.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"

namespace {

// Leaves out body_offset, avoidance, hand_pivot, charge_hit_area and landing, so the defaults of
// BossSceneParts apply to them. Its numbers differ from those in FULL, so a value taken from the
// wrong row shows up.
constexpr BossSceneParts BARE{
    .name = "BareBoss",
    .kind = "enemy_boss_stone_statue",
    .body_scale = 0.6f,
    .body_radius = 9.0f,
    .hurt_size = {20.0f, 30.0f},
    .hurt_offset = {0.0f, -15.0f},
    .hit_radius = 11.0f,
    .hit_reach = 13.0f,
    .max_health = 700,
    .top = -50.0f,
    .agent_radius = 10.0f,
    .speed = 31,
    .attack_damage = 17,
    .attack_range = 45.0,
    .coin_drop_amount = 19,
};

// Sets each optional part to a value of its own. Designated initializers must follow the order in
// which the members are declared, so a new field has to be slotted in at its place.
constexpr BossSceneParts FULL{
    .name = "FullBoss",
    .kind = "enemy_boss_stone_statue",
    .body_scale = 0.75f,
    .body_offset = {0.0f, -30.0f},
    .body_radius = 12.0f,
    .hurt_size = {32.0f, 40.0f},
    .hurt_offset = {0.0f, -22.0f},
    .hit_radius = 18.0f,
    .hit_reach = 20.0f,
    .max_health = 1400,
    .top = -60.0f,
    .agent_radius = 14.0f,
    .avoidance = false,
    .speed = 34,
    .attack_damage = 20,
    .attack_range = 40.0,
    .coin_drop_amount = 30,
    .hand_pivot = true,
    .hand_at = {-14.0f, -26.0f},
    .charge_hit_area = true,
    .charge_at = {0.0f, -18.0f},
    .charge_radius = 22.0f,
    .landing = true,
};

} // namespace

TEST(BossScene, TheKitSpecTakesTheSheetAndShadowFromTheBossFolder) {
    const EnemySceneSpec spec = BossScene::kit_spec(FULL);
    // The kind is used twice here, as the folder and as the file name inside it, while the shadow
    // below has a fixed name in that same folder. Neither path carries an extension.
    EXPECT_EQ(spec.sheet, "res://assets/Enemies/enemy_boss_stone_statue/enemy_boss_stone_statue");
    EXPECT_EQ(spec.shadow, "res://assets/Enemies/enemy_boss_stone_statue/shadow");
    EXPECT_FLOAT_EQ(spec.body_radius, 12.0f);
    EXPECT_EQ(spec.hurt_size, Vector2(32.0f, 40.0f));
    EXPECT_EQ(spec.hurt_offset, Vector2(0.0f, -22.0f));
    EXPECT_FLOAT_EQ(spec.hit_radius, 18.0f);
    EXPECT_FLOAT_EQ(spec.hit_reach, 20.0f);
    EXPECT_EQ(spec.max_health, 1400);
    EXPECT_FLOAT_EQ(spec.top, -60.0f);
    EXPECT_FLOAT_EQ(spec.agent_radius, 14.0f);
    EXPECT_FALSE(spec.avoidance);
}

TEST(BossScene, TheRowSaysWhichExtraPartsAreBuilt) {
    // The loop goes over pointers, not copies, so that comparing addresses on the next line tells
    // which row is in use.
    for (const BossSceneParts* parts : {&BARE, &FULL}) {
        const bool extras = parts == &FULL;
        Enemy boss;
        // The returned struct holds plain pointers to nodes inside boss, so they are good only
        // until boss goes out of scope at the end of this pass.
        const BossSceneNodes nodes = BossScene::build(boss, *parts);
        EXPECT_EQ(boss.get_name(), parts->name);
        EXPECT_EQ(boss.speed, parts->speed);
        EXPECT_EQ(boss.attack_damage, parts->attack_damage);
        EXPECT_DOUBLE_EQ(boss.attack_range, parts->attack_range);
        EXPECT_EQ(boss.coin_drop_amount, parts->coin_drop_amount);
        EXPECT_EQ(boss.death_packed, EnemyDeathBurst::SCENE_PATH);

        ASSERT_NE(nodes.body, nullptr);
        // Body is searched for through the whole subtree, whereas the other lookups below accept
        // direct children only and so also pin where those nodes hang.
        EXPECT_EQ(nodes.body, boss.find_child("Body", true));
        EXPECT_EQ(nodes.body->get_scale(), Vector2(parts->body_scale, parts->body_scale));
        EXPECT_EQ(nodes.body->get_position(), parts->body_offset);
        auto* hit = dynamic_cast<HitArea2D*>(boss.find_child("HitArea2D", false));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(nodes.melee_hit_shape, hit->find_child("CollisionShape2D", false));

        Node* visuals = boss.find_child("Visuals", false);
        ASSERT_NE(visuals, nullptr);
        // For BARE both sides of these three comparisons are null, so they pass without proving
        // that a part is absent or present. The three checks against extras settle that.
        EXPECT_EQ(nodes.hand_pivot, visuals->find_child("HandPivot", false));
        EXPECT_EQ(nodes.charge_hit_area, boss.find_child("ChargeHitArea2D", false));
        EXPECT_EQ(nodes.landing.player, boss.find_child("LandingVfxPlayer", false));
        EXPECT_EQ(nodes.hand_pivot != nullptr, extras);
        EXPECT_EQ(nodes.charge_hit_area != nullptr, extras);
        EXPECT_EQ(nodes.landing.player != nullptr, extras);
        // The lines below dereference the optional nodes, which are null for BARE.
        if (!extras) continue;
        EXPECT_EQ(nodes.hand_pivot->get_position(), FULL.hand_at);
        EXPECT_EQ(nodes.charge_hit_area->get_position(), FULL.charge_at);
        // The charge area must start switched off, with no call made to it since the build.
        EXPECT_FALSE(nodes.charge_hit_area->is_switched_on());
        auto* shape = dynamic_cast<CollisionShape2D*>(nodes.charge_hit_area->find_child("CollisionShape2D", false));
        // A dynamic_cast of a null pointer gives null, so this one assertion catches both a
        // missing child and a child of another type.
        ASSERT_NE(shape, nullptr);
        auto circle = std::dynamic_pointer_cast<CircleShape2D>(shape->get_shape());
        ASSERT_NE(circle, nullptr);
        EXPECT_FLOAT_EQ(circle->get_radius(), FULL.charge_radius);
        EXPECT_TRUE(nodes.landing.player->has_animation("jump_landing"));
    }
}

TEST(BossScene, TheJumpingBossesCarryTheirLandingEffect) {
    struct Case {
        const char* scene;
        double length;
    };
    // EXPECT_DOUBLE_EQ allows only a few units in the last place, so a length stored as a float
    // would fail: 0.4f widened to double is off by about 6e-9.
    for (const Case& c :
         {Case{"res://scenes/entities/enemies/enemy_boss_stone_statue/enemy_boss_stone_statue", 0.4},
          Case{"res://scenes/entities/enemies/enemy_boss_crystal_knight/enemy_boss_crystal_knight", 0.4},
          Case{"res://scenes/entities/enemies/enemy_boss_hell_cat/enemy_boss_hell_cat", 0.42}}) {
        SCOPED_TRACE(c.scene);
        // The boss is never added to a tree, so the nodes found below come from instantiation
        // alone. The unique_ptr frees them at the end of the pass.
        std::unique_ptr<Node> boss = SceneRegistry::instantiate(c.scene);
        ASSERT_NE(boss, nullptr);
        auto* player = dynamic_cast<AnimationPlayer*>(boss->find_child("LandingVfxPlayer", false));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(player->has_animation("jump_landing"));
        EXPECT_DOUBLE_EQ(player->get_animation("jump_landing")->get_length(), c.length);
        Node* visuals = boss->find_child("Visuals", false);
        ASSERT_NE(visuals, nullptr);
        // Both sprites have to exist but stay hidden while no animation has been played.
        for (const char* name : {"SmokeSprite", "ExplosionSprite"}) {
            auto* sprite = dynamic_cast<Node2D*>(visuals->find_child(name, false));
            ASSERT_NE(sprite, nullptr) << name;
            EXPECT_FALSE(sprite->is_visible()) << name;
        }
    }
}
