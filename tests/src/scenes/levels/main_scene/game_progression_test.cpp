// The game scene with the real progression service: an island kill's XP in the run, the death menu's
// summary, and a way out refused by a failing save, after which a new run goes on (a run is settled once)
// and the current level hears of the refusal.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/scene_registry.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/scenes/entities/enemies/dev_grunt/dev_grunt.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

namespace {

using namespace game_test;
using Kind = Level::Kind;

constexpr const char* MENU = "res://scenes/test/progression_main_menu";
// The initializer runs before any test does, and the bool exists only to give it a place to run.
// MENU must be registered for a way out to succeed; the last test names a path that is not.
const bool menu_registered = [] {
    SceneRegistry::register_scene(MENU, [] {
        auto node = std::make_unique<Node>();
        node->set_name("Menu");
        return node;
    });
    return true;
}();

class GameProgression : public GameWorld {
protected:
    PlayerProgression* prog = nullptr;
    Game* g = nullptr;

    // The base set-up comes first, then the resource root is set to the saved one and the cache
    // cleared, so that nothing loaded under another root is served. The fake levels are registered
    // last.
    void SetUp() override {
        GameWorld::SetUp();
        FileAccess::set_res_root(saved_res_root);
        ResourceLoader::clear_cache();
        register_fake_levels();
    }
    // An island level on day `day`, the progression among the services.
    void enter_island(int64_t day) {
        start();
        // Events and progression join the root before the game does, so both are there when it
        // starts. The island's day is likewise set before the level is handed over, as the run
        // takes its scale from it.
        events = tree->get_root()->make_child<GameEvents>();
        events->set_name(GameEvents::NODE_NAME);
        prog = tree->get_root()->make_child<PlayerProgression>();
        prog->set_name(PlayerProgression::NODE_NAME);
        manager->set_toast_handler([this](const std::string& text, double) { toasts.push_back(text); });
        auto made = std::make_unique<Game>();
        made->set_scene_file_path(Game::SCENE_PATH);
        auto island = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
        island->clock_day = day;
        made->get_level_container()->add_child(std::move(island));
        g = tree->get_root()->add_child(std::move(made));
        g->main_menu_scene = MENU;
        tree->set_current_scene(g);
        tree->step(2);
    }
    // The grunt never enters the tree and is destroyed when this returns, so it is valid only
    // during the emit. It is marked as hit by the player first, so that the kill is credited to
    // the player.
    void kill() {
        auto grunt = std::make_unique<DevGrunt>();
        grunt->mark_damaged_by_player();
        events->emit_enemy_died(grunt.get());
    }
    FakeLevel* level() const { return dynamic_cast<FakeLevel*>(g->_get_current_level()); }
};

TEST_F(GameProgression, AnIslandKillCountsAndTheDeathMenuShowsIt) {
    enter_island(4);
    ASSERT_TRUE(prog->is_run_active());
    EXPECT_EQ(prog->get_run_context_scale(), 4);
    kill();
    kill();
    // A kill gives 10 XP plus 2 for each day after the first. Day 4 gives 10 + 2 * 3 = 16, so two
    // kills make 32, which the death then moves from the run to the total.
    EXPECT_EQ(prog->get_run_kill_xp(), 2 * (10 + 2 * 3));
    events->emit_player_death();
    ASSERT_TRUE(g->is_death_menu_open);
    EXPECT_FALSE(prog->is_run_active());
    EXPECT_EQ(prog->get_xp(), 32);
    const std::string text = g->death_menu->get_run_summary_label()->get_text();
    EXPECT_NE(text.find("32"), std::string::npos) << text;
    EXPECT_NE(text.find("2"), std::string::npos) << text;
}

TEST_F(GameProgression, ARefusedWayToTheMenuBeginsANewRunOfTheSameKind) {
    enter_island(3);
    kill();
    g->_pause_game();
    // The run is settled before the save fails, so its 14 XP (10 + 2 * 2 on day 3) stay granted
    // although the game does not leave.
    with_failing_writes([&] { g->_back_main_menu(); });
    tree->step(2);
    ASSERT_EQ(game(), g) << "the game stands";
    EXPECT_EQ(prog->get_xp(), 14) << "the run was settled";
    EXPECT_TRUE(prog->is_run_active()) << "and a new one began";
    EXPECT_EQ(prog->get_run_context_scale(), 3);
    EXPECT_FALSE(prog->is_run_dungeon());
    EXPECT_EQ(level()->refusals, 1);
    // Kills of the stay that goes on count, and the next way out grants them once.
    kill();
    g->_resume_game();
    g->_back_main_menu();
    tree->step(2);
    EXPECT_NE(game(), g);
    // 14 from the first run and 14 from the second. Granting the first kill again would give 42.
    EXPECT_EQ(prog->get_xp(), 28);
    EXPECT_FALSE(prog->is_run_active());
}

TEST_F(GameProgression, ARefusedReloadAfterDeathBeginsANewRun) {
    enter_island(2);
    kill();
    events->emit_player_death();
    ASSERT_FALSE(prog->is_run_active());
    EXPECT_EQ(prog->get_xp(), 12);
    // The death has already settled the run with 12 XP, so the refused reload has nothing more to
    // grant and only opens a new, empty run behind the death menu.
    with_failing_writes([&] { g->_Reload_button(); });
    tree->step(2);
    EXPECT_TRUE(g->is_death_menu_open);
    EXPECT_TRUE(prog->is_run_active());
    EXPECT_EQ(prog->get_run_kill_xp(), 0);
    EXPECT_EQ(prog->get_xp(), 12) << "settled once";
    EXPECT_EQ(level()->refusals, 1);
}

TEST_F(GameProgression, AWayOutWithoutAMenuSceneIsARefusalToo) {
    enter_island(1);
    kill();
    // Here no write fails: the missing scene alone causes the refusal, with the same result of XP
    // kept, a new run and one refusal told to the level.
    g->main_menu_scene = "res://scenes/test/no_such_menu";
    g->_back_main_menu();
    EXPECT_EQ(prog->get_xp(), 10);
    EXPECT_TRUE(prog->is_run_active());
    EXPECT_EQ(level()->refusals, 1);
}

} // namespace
