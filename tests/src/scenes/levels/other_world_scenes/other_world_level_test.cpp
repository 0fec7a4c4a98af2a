// The other world's level: its world on one seed, the title and tint, the kill count and the boss after
// every 80 ordinary kills.
#include <gtest/gtest.h>

#include "endless_world_test_support.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/enemies/other_world_enemy_util.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_camp_spawner.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_treasure_chest_spawner.hpp"

using namespace endless_test;

namespace {

// Drives one level through a stepped scene tree and a shared event object, then reads back what
// the level did. The setup builds the level on a fixed seed with a test player already inside it.
// The tests post enemy deaths as events instead of fighting, so the kill count can be moved by
// exact amounts. Called bosses are found among the direct children of the enemies root, and their
// types are also counted in a registry outside the level, which has to be reset around a test that
// uses it.
class OtherWorldLevelTest : public EndlessWorld {
protected:
    // Plain pointers into the tree. The level and player are owned by their parent nodes, so
    // neither is deleted here.
    OtherWorldLevel* level = nullptr;
    TestPlayer* player = nullptr;
    void SetUp() override {
        EndlessWorld::SetUp();
        auto made = std::make_unique<OtherWorldLevel>();
        // The flag, the seed and the player are in place before the level joins the root, because
        // the level starts its work once it is in the tree.
        made->create_player_when_missing = false;
        made->generation_seed = 5150;
        player = made->get_y_sort()->make_child<TestPlayer>();
        level = tree->get_root()->add_child(std::move(made));
        tree->step(2);
    }
    // The boss flag is set before the enemy enters the tree, and the global position after it,
    // when there is a parent to measure against. The returned pointer stays valid after the move
    // because ownership passes to the parent node.
    Enemy* add_enemy(Node* parent, bool boss = false) {
        auto made = SceneRegistry::instantiate("res://scenes/entities/enemies/enemy_normal/enemy_normal");
        auto* e = dynamic_cast<Enemy*>(made.get());
        e->set_is_boss(boss);
        parent->add_child(std::move(made));
        e->set_global_position(player->get_global_position() + Vector2(30, 0));
        return e;
    }
    int bosses() const {
        int n = 0;
        // Looks at direct children only. An enemy queued for deletion stays a child until the tree
        // steps, so it is left out by hand.
        for (Node* c : level->get_enemies_root()->get_children())
            if (auto* e = dynamic_cast<Enemy*>(c); e && e->is_boss() && !e->is_queued_for_deletion()) ++n;
        return n;
    }
};

TEST_F(OtherWorldLevelTest, BuildsItsWorldOnOneSeedWithTitleAndTint) {
    EXPECT_EQ(level->get_world_generation_seed(), 5150);
    EXPECT_EQ(level->get_camp_spawner()->get_world_seed(), 5150);
    EXPECT_EQ(level->get_chest_spawner()->get_world_seed(), 5150);
    EXPECT_EQ(level->get_title_label()->get_text(), "异界");
    EXPECT_GE(player->light_on, 1);
    EXPECT_EQ(level->get_level_kind(), Level::Kind::OTHER_WORLD);
    // Thirty frames are enough for the 25 chunks of the 5 x 5 window at one chunk a frame.
    tree->step(30);
    EXPECT_EQ(level->get_streamer()->get_loaded_chunk_coords().size(), 25u);
    level->regenerate_world(777);
    EXPECT_EQ(level->get_world_generation_seed(), 777);
    EXPECT_EQ(level->get_cumulative_kills(), 0);
    level->shutdown_streamers();
    EXPECT_TRUE(level->get_streamer()->is_shut_down());
    EXPECT_TRUE(level->get_camp_spawner()->is_shut_down());
}

TEST_F(OtherWorldLevelTest, BossDepthGrowsWithTheDistanceFromTheCentre) {
    // The rows fit a base of 120 plus one for each whole 28 tiles, with at most 200 added: 27
    // tiles add 0, 280 add 10, 5600 add 200, and 6100 would add 217 but stay at 320.
    struct Case {
        int tiles;
        int64_t depth;
    } cases[] = {{27, 120}, {280, 130}, {200 * 28, 320}, {200 * 28 + 500, 320}};
    for (const Case& c : cases) {
        player->set_global_position(level->get_streamer()->cell_to_global({c.tiles, 0}));
        EXPECT_EQ(level->cumulative_boss_depth(), c.depth) << c.tiles;
    }
}

TEST_F(OtherWorldLevelTest, EveryEightiethOrdinaryKillUnderEnemiesCallsABoss) {
    OtherWorldEnemyUtil::reset_active_bosses();
    tree->step(30);
    Enemy* ordinary = add_enemy(level->get_enemies_root());
    Enemy* boss = add_enemy(level->get_enemies_root(), true);
    // Its parent is the level and not the enemies root, so its deaths must leave the count alone.
    Enemy* elsewhere = add_enemy(level);
    // The same living enemy is reported dead again and again. The count follows the events, not
    // distinct nodes, and stops one short of the boss.
    for (int i = 0; i < 79; ++i) events->emit_enemy_died(ordinary);
    for (int i = 0; i < 10; ++i) {
        events->emit_enemy_died(boss);
        events->emit_enemy_died(elsewhere);
    }
    EXPECT_EQ(level->get_cumulative_kills(), 79);
    const int before = bosses();
    events->emit_enemy_died(ordinary);
    EXPECT_EQ(bosses(), before + 1);
    // Skips the boss placed by hand, so what remains is the one the 80th kill brought.
    Enemy* called = nullptr;
    for (Node* c : level->get_enemies_root()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(c); e && e != boss && e->is_boss()) called = e;
    ASSERT_NE(called, nullptr);
    const std::string type = called->get_meta(OtherWorldCamp::BOSS_TYPE_META).as_string();
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count(type), 1);
    // The player has not left the centre, so the depth is the base value.
    EXPECT_EQ(called->dungeon_depth, 120);
    EXPECT_LT(called->get_global_position().distance_to(player->get_global_position()), 13 * 16.0f);
    // Freed, its type may come again.
    level->get_enemies_root()->remove_child(called);
    EXPECT_EQ(OtherWorldEnemyUtil::active_boss_count(type), 0);

    // Five bosses alive: the 160th kill calls none, the 240th tries again.
    while (bosses() < 5) add_enemy(level->get_enemies_root(), true);
    for (int i = 0; i < 80; ++i) events->emit_enemy_died(ordinary);
    EXPECT_EQ(bosses(), 5);
    for (Node* c : level->get_enemies_root()->get_children())
        if (auto* e = dynamic_cast<Enemy*>(c); e && e->is_boss() && e != boss) {
            e->queue_free();
            break;
        }
    // Carries out the queued deletion, which leaves four bosses, so kills 161 to 240 can bring the
    // number back to five.
    tree->step(1);
    for (int i = 0; i < 80; ++i) events->emit_enemy_died(ordinary);
    EXPECT_EQ(bosses(), 5);
    OtherWorldEnemyUtil::reset_active_bosses();
}

} // namespace
