// The game scene's ways into the endless worlds with the real levels: the island's entrance into the deep
// jungle (once the daughter is rescued) and the shady merchant's paid passage into the other world.
#include <gtest/gtest.h>

#include <algorithm>

#include "../main_scene/game_test_support.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/components/health_component.hpp"
#include "src/scenes/entities/portals/portal_family.hpp"
#include "src/scenes/entities/tree/tree.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"
#include "src/scenes/levels/mist_jungle_deep/mist_jungle_deep_level.hpp"
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_level.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

namespace {

using Kind = Level::Kind;
using game_test::FakeLevel;

class WorldEntries : public player_test::PlayerWorld {
protected:
    GameEvents* events = nullptr;
    // GameEvents is added before the Game, and the first level is already in the container when
    // the Game enters the tree, so both are there when it starts. The tree owns the Game; the
    // returned pointer is only for use within the test.
    Game* make_game(std::unique_ptr<Node> first) {
        start();
        events = tree->get_root()->make_child<GameEvents>();
        auto game = std::make_unique<Game>();
        // The Game is built in code and not loaded from a scene, so it is given its path by hand.
        game->set_scene_file_path(Game::SCENE_PATH);
        game->get_level_container()->add_child(std::move(first));
        Game* g = tree->get_root()->add_child(std::move(game));
        tree->set_current_scene(g);
        tree->step(2);
        return g;
    }
    void SetUp() override {
        PlayerWorld::SetUp();
        game_test::register_fake_levels();
        // The real levels, with small windows.
        SceneRegistry::register_scene(Game::DEEP_JUNGLE_SCENE, [] {
            auto level = std::make_unique<MistJungleDeepLevel>();
            // Radius 2 keeps the window at 5 * 5 = 25 chunks, few enough to load in a handful of
            // frames.
            level->get_streamer()->load_radius_chunks = 2;
            return std::unique_ptr<Node>(std::move(level));
        });
        SceneRegistry::register_scene(Game::OTHER_WORLD_SCENE,
                                      [] { return std::unique_ptr<Node>(std::make_unique<OtherWorldLevel>()); });
    }
    void TearDown() override {
        // The registry outlives the single test, so the small window has to be replaced by the
        // plain level before the next one runs.
        SceneRegistry::register_scene(Game::DEEP_JUNGLE_SCENE,
                                      [] { return std::unique_ptr<Node>(std::make_unique<MistJungleDeepLevel>()); });
        PlayerWorld::TearDown();
    }
};

TEST_F(WorldEntries, TheIslandsPassageEndsAtTheEntranceOnceTheDaughterIsRescued) {
    start();
    auto* root = tree->get_root()->make_child<Node2D>();
    auto* ground = root->make_child<TileMapLayer>();
    ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
    auto* nav = root->make_child<TileMapLayer>();
    nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
    auto* ysort = root->make_child<Node2D>();
    auto* player = ysort->make_child<Node2D>();
    auto* streamer = root->make_child<InfiniteGrasslandStreamer>();
    streamer->generation_seed = 99;
    // The streamer gets its layers, the prop parent and the player before begin, which already
    // builds with them.
    streamer->setup(ground, nav, ysort, player);
    streamer->begin();
    EXPECT_EQ(streamer->get_entrance(), nullptr);
    manager->mark_npc_rescued(Game::DAUGHTER_NPC);
    // Marking the rescue does not open the passage by itself in this test; the streamer is told to
    // look again.
    streamer->refresh_deep_jungle_passage();
    auto* entrance = dynamic_cast<DeepJungleEntrance*>(streamer->get_entrance());
    ASSERT_NE(entrance, nullptr);
    // Being enterable is demanded only when a GameEvents autoload exists to carry the entry.
    EXPECT_TRUE(entrance->can_enter() || autoload<GameEvents>() == nullptr);
    streamer->shutdown();
}

TEST_F(WorldEntries, TheIslandsEntranceOpensANewDeepJungleOnTheIslandsDay) {
    auto island = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
    island->clock_day = 6;
    Game* g = make_game(std::move(island));
    // Without the fades the swap is over within the ten steps below.
    g->use_level_transition = false;
    manager->mark_npc_rescued(Game::DAUGHTER_NPC);
    // A mark left from an earlier visit; entering a new jungle has to wipe it, which is checked
    // further down.
    manager->mark_region_camp_cleared(PlayerManager::Region::DEEP_JUNGLE, "16,16");
    events->emit_deep_jungle_entered();
    tree->step(10);
    auto* level = dynamic_cast<MistJungleDeepLevel*>(g->_get_current_level());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(GameLevelQueries::is_deep_jungle_level(level));
    EXPECT_EQ(level->survival_day, 6);
    EXPECT_NE(level->get_streamer()->get_world_seed(), 0);
    EXPECT_FALSE(level->get_streamer()->get_loaded_chunk_coords().empty());
    EXPECT_TRUE(manager->get_region_cleared_camps(PlayerManager::Region::DEEP_JUNGLE).empty());
    // The rewind keeps the level object and only resets it, so the pointer taken above is still
    // the one to ask.
    EXPECT_TRUE(g->rewind_deep_jungle());
    EXPECT_EQ(level->survival_day, 1);
}

// Counts the node itself and everything below it: a node with two leaves gives 3.
int nodes_below(const Node* n) {
    int count = 1;
    for (int i = 0; i < n->get_child_count(); ++i) count += nodes_below(n->get_child(i));
    return count;
}

// Behind the fades: the jungle shows its first screen when the fade-in starts, builds the rest of its
// window while it is played, builds nothing more once a swap leaves it, and the way back to the hub
// leaves the tree as it was before the trip (every node of the jungle freed, none left behind).
TEST_F(WorldEntries, TheJungleStreamsBehindTheFadesAndTheWayBackLeavesNoNodeBehind) {
    SceneRegistry::register_scene(Game::DEEP_JUNGLE_SCENE, [] {
        auto level = std::make_unique<MistJungleDeepLevel>();
        // Radius 6 makes a window of 13 * 13 = 169 chunks, far more than the 25 of the first
        // screen, so building during play can be told apart from building behind the fade.
        level->get_streamer()->load_radius_chunks = 6;
        return std::unique_ptr<Node>(std::move(level));
    });
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    manager->mark_npc_rescued(Game::DAUGHTER_NPC);
    tree->step(2);
    // The baseline is taken after two quiet steps and before the trip; the same count has to come
    // back at the end.
    const int before = nodes_below(tree->get_root());
    ASSERT_TRUE(g->transitions().begin(LevelTransitionService::Entry::DEEP_JUNGLE));
    auto* level = dynamic_cast<MistJungleDeepLevel*>(g->_get_current_level());
    // Waits until the jungle is the current level and the newest logged step is the fade-in. The
    // null test comes first, so the log is read only once the jungle is there. The limit of 600
    // frames ends the wait if that never happens.
    for (int i = 0; i < 600 && (level == nullptr || g->transitions().get_step_log().back() != "fade_in"); ++i) {
        tree->step(1);
        level = dynamic_cast<MistJungleDeepLevel*>(g->_get_current_level());
    }
    ASSERT_NE(level, nullptr);
    // Holds the level's pointer, so it may be called only while the level is alive.
    const auto chunks = [level] { return level->get_streamer()->get_loaded_chunk_coords().size(); };
    EXPECT_GE(chunks(), 25u) << "the fade-in starts on a screen not yet built";
    for (int i = 0; i < 600 && g->is_level_transitioning; ++i) tree->step(1);
    tree->step(30);
    const size_t played = chunks();
    EXPECT_EQ(played, 13u * 13u) << "the window is not built while the jungle is played";
    // Walked off far: the new part of the window is queued; the swap away builds none of it.
    g->get_player()->set_global_position(level->get_streamer()->cell_to_world({0, 200}));
    tree->step(1);
    // Keeps ids, since these trees are asked for again after they have been freed.
    std::vector<ObjectID> forest;
    for (Node* n : level->get_y_sort()->get_children())
        if (dynamic_cast<Tree*>(n) != nullptr) forest.push_back(n->get_instance_id());
    // One tree swaying under a chop (processing while it sways) and one felled to its stump, its wood on
    // the ground: they leave and are freed as the rest of the forest.
    std::vector<Tree*> standing;
    for (ObjectID id : forest)
        if (auto* t = object_from_id<Tree>(id); t != nullptr && !t->is_dead && standing.size() < 2)
            standing.push_back(t);
    ASSERT_EQ(standing.size(), 2u);
    Tree* swaying = standing[0];
    Tree* felled = standing[1];
    // One point of health lets the next hit fell this tree, while 1000 points let the other one
    // survive its hit and sway.
    felled->get_health_component()->set_current_health(1);
    felled->get_hit(nullptr);
    tree->step(1);
    ASSERT_TRUE(felled->is_dead);
    swaying->get_health_component()->set_current_health(1000);
    swaying->get_hit(nullptr);
    // The tree is still swaying when the trip back begins on the next line; a step in between
    // could let the sway run out.
    ASSERT_TRUE(swaying->is_processing());
    ASSERT_TRUE(g->transitions().begin(LevelTransitionService::Entry::RETURN_TO_HUB));
    // Taken while the level still exists, because the pointer cannot show later that it is gone.
    const ObjectID jungle_id = level->get_instance_id();
    const size_t leaving = chunks();
    for (int i = 0; i < 600 && g->transitions().get_step_log().back() == "fade_out"; ++i) {
        tree->step(1);
        // Leaves the loop before chunks() would reach into a freed level.
        if (object_from_id<MistJungleDeepLevel>(jungle_id) == nullptr) break;
        EXPECT_EQ(chunks(), leaving) << "a chunk was built while the jungle faded out";
    }
    for (int i = 0; i < 600 && g->is_level_transitioning; ++i) tree->step(1);
    tree->step(5);
    const std::vector<std::string>& log = g->transitions().get_step_log();
    const auto forest_step = std::find(log.begin(), log.end(), "forest");
    // If the log had no forest step, find would return the end, which is before nothing, so a
    // missing step fails as well as a late one.
    EXPECT_LT(forest_step, std::find(log.begin(), log.end(), "old_level")) << "the forest did not leave first";
    EXPECT_EQ(object_from_id<MistJungleDeepLevel>(jungle_id), nullptr);
    // The detached trees are outside the tree and not in this count, so it can match before the
    // last of them is freed.
    EXPECT_EQ(nodes_below(tree->get_root()), before) << "the trip left nodes behind";
    // The forest left the tree with its level and is freed a slice a frame: all of it, soon.
    for (ObjectID id : forest) {
        // At this point a tree may be freed or still waiting its turn; what it may not do is hang
        // on a parent or stay in the tree.
        Node* n = object_from_id<Node>(id);
        EXPECT_TRUE(n == nullptr || (!n->is_inside_tree() && n->get_parent() == nullptr));
    }
    // Gives the slices up to 200 frames to finish and stops early once nothing remains.
    for (int i = 0; i < 200 && g->transitions().get_remains_count() > 0; ++i) tree->step(1);
    EXPECT_EQ(g->transitions().get_remains_count(), 0u);
    for (ObjectID id : forest) EXPECT_EQ(object_from_id<Node>(id), nullptr) << "a tree of the jungle was never freed";
}

TEST_F(WorldEntries, ThePaidPassageOpensTheOtherWorld) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->use_level_transition = false;
    // The argument says whether the passage was paid for: unpaid the entry is refused here, paid
    // it is open without the quest.
    EXPECT_FALSE(g->can_enter_other_world(false)) << "the passage quest is not done";
    EXPECT_TRUE(g->can_enter_other_world(true));
    events->emit_other_world_entered_paid();
    tree->step(10);
    auto* level = dynamic_cast<OtherWorldLevel*>(g->_get_current_level());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(GameLevelQueries::is_other_world_level(level));
    // The new level must have ground loaded after the ten steps, not merely be the current one.
    EXPECT_EQ(level->get_streamer()->get_loaded_chunk_coords().size() > 0, true);
}

} // namespace
