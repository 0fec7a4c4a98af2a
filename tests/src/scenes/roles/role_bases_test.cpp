/*
 * Exercises the shared base classes behind projectiles, held tools, levels and enemies, with two
 * small subclasses that supply fixed speed factors. The tests that need a tree build their own
 * SceneTree and hang nodes under its root, so nothing carries over from one to the next. Time
 * passes only through explicit steps of 1/60 s. Objects that may free themselves are looked up
 * again by id instead of through the old pointer.
 */
#include <gtest/gtest.h>

#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/effects/projectile.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/tools/tool_scene.hpp"

namespace {

// Its 1.5 differs from the tool's skill factor of 2.0, so the expected products show which factor
// was applied.
class FastBody : public PlayerBody {
public:
    double get_attack_speed_multiplier() const override { return 1.5; }
};

class BurstTool : public ToolScene {
public:
    // Switched by the test in mid-run, so the same tool is measured with and without the skill
    // factor.
    bool burst = false;
    bool is_skill_burst_active() const override { return burst; }
    double get_skill_attack_speed_factor() const override { return 2.0; }
};

TEST(RoleBases, AProjectileEndsOnceAtItsRangeAndFreesItself) {
    SceneTree tree;
    auto* p = tree.get_root()->make_child<Projectile>();
    p->direction = {1.0f, 0.0f};
    p->speed = 600.0; // 10 px a physics step
    // 95 lies between the ninth step (90 px) and the tenth (100 px): the projectile is alive after
    // nine steps and gone within the next two.
    p->max_distance = 95.0;
    // Taken while the projectile lives, because p dangles once it has freed itself.
    const ObjectID id = p->get_instance_id();
    tree.step(9, 1.0 / 60.0);
    ASSERT_TRUE(ObjectDB::get_instance(id) != nullptr);
    EXPECT_FALSE(p->is_finished());
    EXPECT_NEAR(p->get_global_position().x, 90.0f, 0.5f);
    tree.step(2, 1.0 / 60.0);
    EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(RoleBases, ToolSpeedFoldsTheSkillFactorAndThePlayersMultiplier) {
    SceneTree tree;
    auto* body = tree.get_root()->make_child<FastBody>();
    auto* tool = body->make_child<BurstTool>();
    tool->set_attack_speed(1.2);
    tool->setup(body, nullptr);
    EXPECT_EQ(tool->get_wielder(), body);
    EXPECT_NEAR(tool->get_effective_attack_speed(), 1.8, 1e-9);
    tool->burst = true;
    // 1.2 x 1.5 x 2.0 = 3.6; without the burst the skill factor stays out and 1.2 x 1.5 = 1.8.
    EXPECT_NEAR(tool->get_effective_attack_speed(), 3.6, 1e-9);
    // A wielder that is not the player body adds no multiplier.
    auto* other = tree.get_root()->make_child<BurstTool>();
    other->set_attack_speed(1.2);
    other->setup(tree.get_root(), nullptr);
    EXPECT_NEAR(other->get_effective_attack_speed(), 1.2, 1e-9);
}

TEST(RoleBases, ALevelFindsItsLayersAndPublishesItsCorpseLayerWhileInTheTree) {
    SceneTree tree;
    auto* player = tree.get_root()->make_child<PlayerBody>();
    player->add_to_group(GameGroups::PLAYER);
    // The named layers are put in place before the level joins the tree, so they are there for
    // whatever it looks up on entry.
    auto level = std::make_unique<Level>();
    Node2D* ysort = level->make_child<Node2D>();
    ysort->set_name("YSort");
    Node2D* corpses = ysort->make_child<Node2D>();
    corpses->set_name("CorpseLayer");
    Level* lv = tree.get_root()->add_child(std::move(level));
    EXPECT_EQ(lv->get_y_sort(), ysort);
    EXPECT_EQ(lv->get_player(), player);
    EXPECT_EQ(Level::corpse_layer(), corpses);
    // Detached (the hub during a dungeon trip): its layer is outside the tree, so nobody gets it.
    std::unique_ptr<Node> detached = tree.get_root()->remove_child(lv);
    EXPECT_EQ(Level::corpse_layer(), nullptr);
}

TEST(RoleBases, AnEnemyIsDamageableUntilDeadAndRemembersThePlayersHit) {
    Enemy e;
    EXPECT_TRUE(e.is_damageable());
    EXPECT_FALSE(e.was_damaged_by_player());
    e.mark_damaged_by_player();
    EXPECT_TRUE(e.was_damaged_by_player());
}

} // namespace
