// The game scene: start-up and the first level, the loading handshake, the escape chain, the hit-stop,
// the pause through the screen stack, the swap, hub keeping, carried buffs, the exits with good and
// failing saves, death, the run saving and the hot-bar wield.
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"
#include "game_test_support.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/consumables/item_data_consumable.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/pick_up_object/pick_up.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_menus.hpp"
#include "src/scenes/levels/main_scene/level_transition_service.hpp"
#include "src/scenes/ui/buff_status_ui/buff_status_ui.hpp"
#include "src/scenes/ui/cooldown_strip/cooldown_ui.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/inventory/hot_bar_inventory.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
#include "src/scenes/ui/level_entry_banner/level_entry_banner.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

using namespace game_test;
using K = ProfileKeys;
using Kind = Level::Kind;

namespace {
constexpr const char* MENU_SCENE = "res://scenes/test/game_main_menu";
const bool menu_registered = [] {
    SceneRegistry::register_scene(MENU_SCENE, [] {
        auto node = std::make_unique<Node>();
        node->set_name("Menu");
        return node;
    });
    return true;
}();

FakeLevel* current_fake(Game* g) { return dynamic_cast<FakeLevel*>(g->_get_current_level()); }
} // namespace

// ---------------------------------------------------------------- start-up

TEST_F(GameWorld, StartsInTheGivenLevelBindsItsPlayerAndReportsLoadingOnce) {
    auto level = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
    FakeLevel* lv = level.get();
    start();
    events = tree->get_root()->make_child<GameEvents>();
    auto made = std::make_unique<Game>();
    made->get_level_container()->add_child(std::move(level));
    int emitted = 0;
    made->loading_finished.connect([&] { ++emitted; });
    Game* g = tree->get_root()->add_child(std::move(made));
    tree->set_current_scene(g);
    EXPECT_FALSE(g->has_loading_finished());
    g->request_loading_finished();
    tree->step(2);
    g->request_loading_finished();
    tree->step(2);
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(g->has_loading_finished());
    EXPECT_TRUE(g->is_in_group(GameGroups::GAME));
    EXPECT_EQ(g->get_player(), lv->player());
    EXPECT_EQ(manager->get_player(), lv->player());
    EXPECT_EQ(g->get_hub_scene_instance(), lv);
    EXPECT_TRUE(g->is_in_hub);
    EXPECT_NE(lv->player()->get_inventory_data(), nullptr);
    // The player manager finds the scene as its inventory host.
    EXPECT_NE(dynamic_cast<PersistentInventoryHost*>(g), nullptr);
}

TEST_F(GameWorld, FirstLevelFollowsTheStartChoiceAndFallsBackToTheIsland) {
    struct Case {
        const char* name;
        int64_t choice;
        int64_t start_depth;
        Kind expected;
        int64_t depth;
    };
    const Case cases[] = {
        {"island", PlayerManager::MIST_JUNGLE, 0, Kind::OUTER_ISLAND, 1},
        {"dungeon at the floor the selector chose", PlayerManager::DUNGEON, 7, Kind::DUNGEON, 7},
        {"own island", PlayerManager::MY_ISLAND, 0, Kind::OWN_ISLAND, 1},
        // The player manager holds a choice to its range: one past the last is the own island.
        {"a choice past the last", 42, 0, Kind::OWN_ISLAND, 1},
        {"a floor below 1 counts as none", PlayerManager::DUNGEON, -4, Kind::DUNGEON, 1},
    };
    for (const Case& c : cases) {
        tree = std::make_unique<SceneTree>();
        start();
        manager->set_selected_start_level(c.choice);
        manager->dungeon_start_depth = c.start_depth;
        events = tree->get_root()->make_child<GameEvents>();
        Game* g = tree->get_root()->add_child(std::make_unique<Game>());
        tree->set_current_scene(g);
        tree->step(2);
        Node* level = g->_get_current_level();
        ASSERT_NE(level, nullptr) << c.name;
        EXPECT_EQ(GameLevelQueries::kind_of(level), c.expected) << c.name;
        EXPECT_EQ(g->current_dungeon_depth, c.depth) << c.name;
        // The floor selector's choice is used once.
        EXPECT_EQ(manager->dungeon_start_depth, 0) << c.name;
        if (c.expected == Kind::OUTER_ISLAND) {
            EXPECT_EQ(level->get_scene_file_path(), Game::OUTER_ISLAND_SCENE) << c.name;
        }
    }
}

// ---------------------------------------------------------------- hit-stop

TEST_F(GameWorld, OverlappingHitStopsExtendAndNeverShorten) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    Time::use_virtual_clock(true);
    EXPECT_EQ(g->get_hit_stop_length_msec(), 9);
    g->freeze_engine();
    const int64_t first_end = g->get_engine_freeze_until_msec();
    EXPECT_DOUBLE_EQ(tree->get_time_scale(), 0.06);
    Time::advance_virtual_usec(5000);
    g->freeze_engine();
    EXPECT_EQ(g->get_engine_freeze_until_msec(), first_end + 5);
    Time::advance_virtual_usec(5000); // the first stop would have ended here
    g->_process(0.0);
    EXPECT_DOUBLE_EQ(tree->get_time_scale(), 0.06);
    Time::advance_virtual_usec(5000);
    g->_process(0.0);
    EXPECT_DOUBLE_EQ(tree->get_time_scale(), 1.0);
    EXPECT_EQ(g->get_engine_freeze_until_msec(), 0);
    Time::use_virtual_clock(false);
}

// ---------------------------------------------------------------- escape chain and pause

TEST_F(GameWorld, EscapeClosesSettingsBackToThePauseMenuThenResumesOncePerFrame) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    ScreenStack* stack = ScreenStack::of(g);
    g->_handle_escape_like_action();
    EXPECT_TRUE(g->is_pause_menu_open);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(stack->get_pause_depth() >= 1);
    // A second escape-like action in the same frame does nothing.
    g->_handle_escape_like_action();
    EXPECT_TRUE(g->is_pause_menu_open);
    tree->step(1);
    g->_open_settings();
    EXPECT_TRUE(g->_settings_panel->is_visible());
    // The menu's buttons step back under the settings; the menu (its dim) stays over the paused level.
    EXPECT_FALSE(g->pause_menu->is_menu_shown());
    EXPECT_TRUE(g->pause_menu->is_visible());
    g->_handle_escape_like_action();
    EXPECT_FALSE(g->_settings_panel->is_visible());
    EXPECT_TRUE(g->pause_menu->is_menu_shown());
    EXPECT_TRUE(tree->is_paused());
    tree->step(1);
    g->_handle_escape_like_action();
    EXPECT_FALSE(g->is_pause_menu_open);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(stack->get_pause_depth(), 0);
}

// The player's HUD strips live in the running game, not only in their own tests: the buff strip under the
// name the binder looks for, the cooldown strip, and a pickup feed that takes the backpack's notices.
TEST_F(GameWorld, TheHudHoldsTheBuffAndCooldownStripsAndThePickupFeed) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    Control* ui = g->get_ui_root();
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(dynamic_cast<BuffStatusUi*>(ui->find_child("BuffStatusUi", false)), nullptr);
    EXPECT_NE(ui->find_child_of_type<CooldownUi>(false), nullptr);
    PickupFeedUi* feed = ui->find_child_of_type<PickupFeedUi>(false);
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(PickupFeedUi::resolve_active(), feed);
    PickupFeedUi::notify_text("背包已满");
    ASSERT_EQ(feed->get_entry_count(), 1);
    EXPECT_EQ(feed->get_entry_text(0), "背包已满");
    // The strips sit under the menus: the pause menu draws over them.
    EXPECT_LT(feed->get_index(), g->pause_menu->get_index());
}

// The pause menu's guide button opens the gameplay guide over the paused level; closing it (by escape too)
// brings the pause menu back and marks the guide seen.
TEST_F(GameWorld, ThePauseMenusGuideButtonOpensTheGuideAndClosingItReturnsToThePauseMenu) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->_handle_escape_like_action();
    ASSERT_TRUE(g->pause_menu->is_visible());
    auto* guide = dynamic_cast<GameplayGuidePanel*>(g->_gameplay_guide_panel);
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->get_name(), "GameplayGuidePanel");
    EXPECT_TRUE(g->pause_menu->guide_button->is_visible_in_tree());
    EXPECT_TRUE(g->pause_menu->settings_button->is_visible_in_tree());
    EXPECT_TRUE(g->pause_menu->resume_button->is_visible_in_tree());
    g->pause_menu->guide_button->pressed.emit();
    EXPECT_TRUE(guide->is_visible());
    EXPECT_FALSE(g->pause_menu->is_menu_shown());
    EXPECT_TRUE(g->pause_menu->is_visible());
    tree->step(1); // one escape a frame
    g->_handle_escape_like_action();
    EXPECT_FALSE(guide->is_visible());
    EXPECT_TRUE(g->pause_menu->is_menu_shown());
    EXPECT_FALSE(GameplayGuideContent::should_auto_show_intro());
}

TEST_F(GameWorld, EscapeDoesNothingDuringATransitionOrUnderTheDeathMenu) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->is_level_transitioning = true;
    g->_handle_escape_like_action();
    EXPECT_FALSE(g->is_pause_menu_open);
    g->is_level_transitioning = false;
    tree->step(1);
    g->player_death();
    tree->step(1);
    g->_handle_escape_like_action();
    EXPECT_FALSE(g->is_pause_menu_open);
    EXPECT_TRUE(g->is_death_menu_open);
    EXPECT_TRUE(tree->is_paused());
}

TEST_F(GameWorld, InputActionsAreNotConsumedWhileATransitionRuns) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->is_level_transitioning = true;
    for (const char* action : {"player_stats", "toggle_minimap", "inventory"}) {
        InputEventAction event(action, true);
        g->_unhandled_input(event);
        EXPECT_FALSE(event.is_handled()) << action;
    }
}

// ---------------------------------------------------------------- death and exits

TEST_F(GameWorld, DeathSavesTheRunShowsTheSummaryAndPausesThroughTheStack) {
    start();
    auto* progression = tree->get_root()->make_child<FakeProgression>();
    progression->summary = {{"total_xp", 40}, {"kill_xp", 30}, {"survival_xp", 10}, {"kills", 3}};
    events = tree->get_root()->make_child<GameEvents>();
    auto made = std::make_unique<Game>();
    auto island = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
    island->clock_day = 4;
    made->get_level_container()->add_child(std::move(island));
    Game* g = tree->get_root()->add_child(std::move(made));
    tree->set_current_scene(g);
    tree->step(2);
    events->emit_player_death();
    EXPECT_TRUE(g->is_death_menu_open);
    EXPECT_TRUE(g->death_menu->is_visible());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(progression->calls.back(), "settle:4");
    EXPECT_FALSE(g->death_menu->get_run_summary_label()->get_text().empty());
    EXPECT_EQ(manager->get_highest_survival_day(), 4);
    EXPECT_EQ(manager->get_current_island_day(0), 4);
}

TEST_F(GameWorld, AFailedSaveKeepsThePlayerUnderTheMenuItCameFrom) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->main_menu_scene = MENU_SCENE;
    g->_pause_game();
    with_failing_writes([&] { g->_back_main_menu(); });
    tree->step(2);
    // Nothing was torn down: the same scene, the pause menu open over a paused game, the level kept.
    EXPECT_EQ(game(), g);
    EXPECT_TRUE(g->is_pause_menu_open);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_NE(g->_get_current_level(), nullptr);
    EXPECT_EQ(current_fake(g)->shutdowns, 0);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), PlayerManager::MSG_SCENE_CHANGE_CANCELLED);

    // The death menu's reload with a failing save keeps the death menu and the pause too.
    g->_resume_game();
    g->player_death();
    with_failing_writes([&] { g->_Reload_button(); });
    tree->step(2);
    EXPECT_EQ(game(), g);
    EXPECT_TRUE(g->is_death_menu_open);
    EXPECT_TRUE(g->death_menu->is_visible());
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(toasts.back(), PlayerManager::MSG_SCENE_RELOAD_CANCELLED);
}

TEST_F(GameWorld, TheWayBackWithoutAMainMenuSceneLeavesTheGameStanding) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->main_menu_scene = "res://scenes/test/no_such_menu";
    g->_pause_game();
    g->_back_main_menu();
    tree->step(2);
    EXPECT_EQ(game(), g);
    EXPECT_TRUE(g->is_pause_menu_open);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_EQ(current_fake(g)->shutdowns, 0);
}

TEST_F(GameWorld, AGoodSaveLeavesForTheMainMenuAndReleasesTheHeldHub) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->main_menu_scene = MENU_SCENE;
    g->use_level_transition = false;
    auto* hub = current_fake(g);
    g->go_to_dungeon();
    tree->step(6);
    ASSERT_EQ(hub->get_parent(), nullptr);
    manager->boss_challenge_depth = 3;
    g->_pause_game();
    g->_back_main_menu();
    EXPECT_EQ(manager->boss_challenge_depth, 0);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(g->get_hub_scene_instance(), nullptr);
    tree->step(2);
    ASSERT_NE(tree->get_current_scene(), nullptr);
    EXPECT_EQ(tree->get_current_scene()->get_name(), "Menu");
    EXPECT_FALSE(store->is_dirty());
}

TEST_F(GameWorld, AGoodSaveReloadsTheSceneAndLeavesNoPauseBehind) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->player_death();
    ASSERT_TRUE(tree->is_paused());
    g->_Reload_button();
    tree->step(3);
    Game* fresh = game();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, g);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(fresh->is_death_menu_open);
    EXPECT_DOUBLE_EQ(tree->get_time_scale(), 1.0);
}

// ---------------------------------------------------------------- the swap

TEST_F(GameWorld, ASwapRunsItsStepsInOrderAndDropsRequestsMeanwhile) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    Node* hub = g->_get_current_level();
    g->use_level_transition = false;
    events->emit_dungeon_entered();
    EXPECT_TRUE(g->is_level_transitioning);
    events->emit_deep_jungle_entered(); // dropped: a swap runs
    events->emit_go_deeper();
    tree->step(6);
    EXPECT_FALSE(g->is_level_transitioning);
    const std::vector<std::string> expected = {"prepare", "fade_out",  "depth",  "save",    "stash_buffs",  "old_level",
                                               "frame",   "new_level", "rebind", "fade_in", "banner_music", "finish"};
    EXPECT_EQ(g->transitions().get_step_log(), expected);
    EXPECT_TRUE(GameLevelQueries::is_dungeon_level_node(g->_get_current_level()));
    EXPECT_FALSE(g->is_in_hub);
    // The hub is detached, not freed, and keeps its player.
    EXPECT_EQ(g->get_hub_scene_instance(), hub);
    EXPECT_EQ(hub->get_parent(), nullptr);
    EXPECT_EQ(g->get_player(), current_fake(g)->player());
    EXPECT_EQ(current_fake(g)->depth, 1);
}

TEST_F(GameWorld, EveryLevelIsBuiltAndAnEntryRefusedOutsideTheHubChangesNothing) {
    for (const char* path : {Game::DUNGEON_SCENE,
                             Game::MINE_SCENE,
                             Game::OUTER_ISLAND_SCENE,
                             Game::DEEP_JUNGLE_SCENE,
                             Game::OTHER_WORLD_SCENE,
                             Game::HEAVEN_SCENE,
                             Game::MY_ISLAND_SCENE,
                             Game::CAVE_SCENE,
                             Game::BOSS_CHALLENGE_SCENE,
                             Game::TEST_ROOM_SCENE,
                             Game::PLAYER_SCENE,
                             Game::MAIN_MENU_SCENE,
                             Game::PICK_UP_SCENE,
                             Game::INVENTORY_SCREEN_SCENE,
                             Game::FORGE_WORKSHOP_SCENE,
                             Game::PLACED_GEAR_PANEL_SCENES[0],
                             Game::PLACED_GEAR_PANEL_SCENES[1],
                             Game::FARM_WORKSHOP_SCENE,
                             Game::WORKBENCH_WORKSHOP_SCENE,
                             Game::COOKING_WORKSHOP_SCENE})
        EXPECT_TRUE(SceneRegistry::has(path)) << path;
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    Node* before = g->_get_current_level();
    // Unforced, the sky realm and the other world open only from the home island.
    g->go_to_heaven(false);
    g->go_to_other_world(false);
    EXPECT_FALSE(g->is_level_transitioning);
    tree->step(3);
    EXPECT_EQ(g->_get_current_level(), before);
    EXPECT_EQ(LevelTransitionService::mine_kind("gold").label, "黄金矿洞");
    EXPECT_TRUE(LevelTransitionService::mine_kind("generic").minerals.empty());
    EXPECT_EQ(LevelTransitionService::mine_kind("generic").label, "矿洞");
    EXPECT_EQ(LevelTransitionService::cave_kind("vastrel").max_intensity, 300);
}

TEST_F(GameWorld, FloorOneStairsUpBringsTheHeldHubBackWithItsWorldAndBlocksTheEntrance) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->use_level_transition = false;
    auto* hub = dynamic_cast<FakeLevel*>(g->_get_current_level());
    FakePlayer* hub_player = hub->player();
    auto* entrance = hub->get_node("YSort")->make_child<Node2D>();
    entrance->set_name("DungeonEntrance");
    entrance->set_position({100, 50});
    g->go_to_dungeon();
    tree->step(6);
    ASSERT_TRUE(g->_is_current_level_dungeon());
    Time::use_virtual_clock(true);
    events->emit_return_to_hub();
    tree->step(6);
    EXPECT_EQ(g->_get_current_level(), hub);
    EXPECT_TRUE(g->is_in_hub);
    EXPECT_EQ(g->get_player(), hub_player);
    EXPECT_EQ(hub_player->get_global_position(), Vector2(100, 82));
    EXPECT_EQ(hub->boss_refreshes, 1);
    EXPECT_TRUE(events->is_dungeon_entry_suppressed());
    Time::advance_virtual_usec(901000);
    EXPECT_FALSE(events->is_dungeon_entry_suppressed());
    Time::use_virtual_clock(false);
}

TEST_F(GameWorld, BuffsCrossTheSwapWithTheSameRemainingTime) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->use_level_transition = false;
    FakePlayer* before = current_fake(g)->player();
    before->buffs->apply_debuff("slow", 30.0, "迟缓");
    const double left = before->buffs->get_remaining_sec("slow");
    g->go_to_dungeon();
    tree->step(6);
    FakePlayer* after = current_fake(g)->player();
    ASSERT_NE(after, before);
    EXPECT_EQ(g->get_player(), after);
    EXPECT_NEAR(after->buffs->get_remaining_sec("slow"), left, 0.5);
    EXPECT_TRUE(g->_carry_buff_data.empty());
}

TEST_F(GameWorld, ASwapWithAFailedSaveGoesOnWarnsAndKeepsTheChangeQueued) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto* hub = tree->get_root()->make_child<GameNotificationHub>();
    g->use_level_transition = false;
    manager->coins = 777;
    with_failing_writes([&] {
        g->go_to_dungeon();
        tree->step(6);
    });
    EXPECT_TRUE(g->_is_current_level_dungeon());
    bool warned = false;
    for (const auto& entry : hub->get_pending()) warned = warned || entry.text == Game::MSG_SAVE_RETRY;
    for (PanelContainer* toast : hub->get_active_toasts())
        if (auto* label = toast->find_child_of_type<Label>(true))
            warned = warned || label->get_text() == Game::MSG_SAVE_RETRY;
    EXPECT_TRUE(warned);
    EXPECT_TRUE(store->is_dirty());
    // The next write takes the change along.
    ASSERT_TRUE(store->flush_full_sync());
    EXPECT_FALSE(store->is_dirty());
}

TEST_F(GameWorld, DeepJungleNeedsTheDaughterAndTakesTheDayOfEntry) {
    auto island = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
    island->clock_day = 6;
    Game* g = make_game(std::move(island));
    g->use_level_transition = false;
    events->emit_deep_jungle_entered();
    EXPECT_FALSE(g->is_level_transitioning);
    manager->mark_npc_rescued(Game::DAUGHTER_NPC);
    events->emit_deep_jungle_entered();
    tree->step(8);
    ASSERT_TRUE(GameLevelQueries::is_deep_jungle_level(g->_get_current_level()));
    EXPECT_EQ(current_fake(g)->configured_day, 6);
    EXPECT_EQ(manager->get_current_island_day(0), 6);
    EXPECT_FALSE(g->is_in_hub);
}

// ---------------------------------------------------------------- island progress

TEST_F(GameWorld, PendingBossMilestoneRules) {
    struct Case {
        const char* name;
        int64_t pending;
        std::vector<int64_t> cleared;
        int64_t active;
        int64_t expected;
    };
    const Case cases[] = {
        {"a stored pending night stays", 5, {}, 10, 5},
        {"nothing left when all are cleared", 0, {5, 10}, 0, 0},
        {"the active milestone when none is pending", 0, {10}, 5, 5},
    };
    for (const Case& c : cases) {
        tree = std::make_unique<SceneTree>();
        auto island = std::make_unique<FakeLevel>(Kind::OUTER_ISLAND);
        island->clock_day = 12;
        island->spawner = true;
        island->active_milestone = c.active;
        Game* g = make_game(std::move(island));
        for (int64_t day : c.cleared) manager->mark_island_boss_milestone_cleared(day);
        if (c.pending > 0)
            manager->set_pending_island_boss_milestone(c.pending);
        else
            manager->clear_pending_island_boss_milestone();
        g->_persist_pending_island_boss_on_death(g->_get_current_level());
        EXPECT_EQ(manager->get_pending_island_boss_milestone(), c.expected) << c.name;
    }
    // A hub without a clock writes no island progress.
    tree = std::make_unique<SceneTree>();
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    g->_persist_hub_island_progress_from(g->_get_current_level());
    EXPECT_TRUE(store->get_profile()[K::CURRENT_ISLAND_DAY].is_null());
}

// ---------------------------------------------------------------- the touch layout

TEST_F(GameWorld, SavedLayoutsWithWrongTypesOrEndlessNumbersCountAsMissing) {
    const Json entry = Json::parse(R"({"l": 10, "t": "top", "r": true, "s": 9.0, "a": 0.01})");
    const MobileControls::LayoutEntry e = MobileControls::read_layout_entry(entry);
    EXPECT_TRUE(e.has_l);
    EXPECT_FALSE(e.has_t);
    EXPECT_FALSE(e.has_r);
    EXPECT_FLOAT_EQ(e.s, 2.0f);
    EXPECT_FLOAT_EQ(e.a, 0.2f);
    Json huge = Json::object();
    huge["s"] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(MobileControls::read_layout_entry(huge).has_s);
    EXPECT_TRUE(MobileControls::read_layout_entry(Json::array({1, 2})).empty());

    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto* attack = dynamic_cast<Control*>(g->_mobile_ui->get_node("Attack"));
    const float left = attack->get_offset(Control::SIDE_LEFT);
    g->apply_button_layout(Json{{"Attack", {{"l", "far"}, {"s", 0.1}}}});
    EXPECT_FLOAT_EQ(attack->get_offset(Control::SIDE_LEFT), left);
    EXPECT_FLOAT_EQ(attack->get_scale().x, 0.5f);
    // An empty layout puts the scene's own places back.
    g->apply_button_layout(Json{{"Attack", {{"l", -300.0}}}});
    g->apply_button_layout(Json::object());
    EXPECT_FLOAT_EQ(attack->get_offset(Control::SIDE_LEFT), left);
}

// ---------------------------------------------------------------- the hot bar and the wielded tool

TEST_F(GameWorld, WieldSignaturesAndWhatEachSlotPutsInTheHand) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto food = std::make_shared<ItemDataConsumable>();
    food->name = "面包";
    auto sword = std::make_shared<ItemDataTool>();
    sword->name = "长剑";
    auto chest = std::make_shared<ItemDataPlaceable>();
    chest->name = "储物箱";
    auto wood = std::make_shared<ItemData>();
    wood->name = "木材";
    EXPECT_EQ(g->_hot_bar_wield_signature(nullptr), "empty");
    EXPECT_EQ(g->_hot_bar_wield_signature(std::make_shared<SlotData>(food, 1)), "consumable");
    EXPECT_EQ(g->_hot_bar_wield_signature(std::make_shared<SlotData>(sword, 1)).rfind("tool:", 0), 0u);
    EXPECT_EQ(g->_hot_bar_wield_signature(std::make_shared<SlotData>(chest, 1)).rfind("placeable:", 0), 0u);
    EXPECT_EQ(g->_hot_bar_wield_signature(std::make_shared<SlotData>(wood, 1)).rfind("other:", 0), 0u);

    FakePlayer* p = current_fake(g)->player();
    auto sword_slot = std::make_shared<SlotData>(sword, 1);
    g->_apply_hot_bar_slot_to_wielded_tool(p, sword_slot);
    EXPECT_EQ(p->held, sword);
    const int equips = p->equips;
    // The same slot again keeps the live weapon.
    g->_apply_hot_bar_slot_to_wielded_tool(p, sword_slot);
    EXPECT_EQ(p->equips, equips);
    // Food and materials leave the weapon in hand; a placeable puts the bare hand in.
    g->_apply_hot_bar_slot_to_wielded_tool(p, std::make_shared<SlotData>(food, 1));
    g->_apply_hot_bar_slot_to_wielded_tool(p, std::make_shared<SlotData>(wood, 1));
    EXPECT_EQ(p->held, sword);
    g->_apply_hot_bar_slot_to_wielded_tool(p, std::make_shared<SlotData>(chest, 1));
    EXPECT_EQ(p->held, nullptr);
    const int hands = p->hands;
    // An empty slot with the bare hand already held changes nothing.
    g->_apply_hot_bar_slot_to_wielded_tool(p, nullptr);
    EXPECT_EQ(p->hands, hands);
    EXPECT_EQ(g->_last_hot_bar_wield_signature, "empty");
}

// An affixed weapon (a wrapper round its base sword) is wielded as its stamped tool with the wrapper as the
// source, and choosing its slot again keeps the live weapon although every resolve makes a new copy.
TEST_F(GameWorld, AnAffixedWeaponInTheHotBarIsWieldedAsItsToolAndKeptOnReselect) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto base = std::make_shared<ItemDataTool>();
    base->name = "长剑";
    auto affixed = std::make_shared<ItemDataAffixedTool>();
    affixed->base_tool = base;
    affixed->affix_id = "sharp";
    auto slot = std::make_shared<SlotData>(affixed, 1);
    EXPECT_EQ(g->_hot_bar_wield_signature(slot).rfind("tool:", 0), 0u);
    FakePlayer* p = current_fake(g)->player();
    g->_apply_hot_bar_slot_to_wielded_tool(p, slot);
    ASSERT_NE(p->held, nullptr);
    EXPECT_EQ(p->source, affixed);
    EXPECT_NE(p->held->name.find("长剑"), std::string::npos); // the stamped copy carries the affix's prefix
    const int equips = p->equips;
    g->_apply_hot_bar_slot_to_wielded_tool(p, slot);
    EXPECT_EQ(p->equips, equips);
}

TEST_F(GameWorld, TheHudHotBarShowsTheBackpackAndItsKeysAndWheelWieldWhileNoMenuIsOpen) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto* bar = dynamic_cast<HotBarInventory*>(g->hot_bar_control());
    ASSERT_NE(bar, nullptr);
    FakePlayer* p = current_fake(g)->player();
    auto backpack = p->get_inventory_data();
    ASSERT_NE(backpack, nullptr);
    EXPECT_EQ(bar->get_inventory_data(), backpack);
    EXPECT_EQ(bar->get_selected_slot_index(), 0); // the first slot is wielded on binding
    auto sword = std::make_shared<ItemDataTool>();
    sword->name = "长剑";
    auto axe = std::make_shared<ItemDataTool>();
    axe->name = "斧头";
    backpack->slot_datas[2] = std::make_shared<SlotData>(sword, 1);
    backpack->slot_datas[3] = std::make_shared<SlotData>(axe, 1);
    backpack->emit_inventory_updated();
    tree->step(1);
    ASSERT_NE(bar->get_cell(2), nullptr);
    EXPECT_EQ(bar->get_cell(2)->get_item_data(), sword);

    InputEventAction key("hot_bar_3", true);
    bar->_unhandled_input(key);
    EXPECT_TRUE(key.is_handled());
    tree->step(2);
    EXPECT_EQ(bar->get_selected_slot_index(), 2);
    EXPECT_EQ(p->held, sword);
    InputEventMouseButton wheel(MouseButton::WHEEL_DOWN, true, {});
    bar->_unhandled_input(wheel);
    tree->step(2);
    EXPECT_EQ(p->held, axe);

    // Under the pause menu the keys do nothing.
    g->is_pause_menu_open = true;
    InputEventAction blocked("hot_bar_3", true);
    bar->_unhandled_input(blocked);
    EXPECT_FALSE(blocked.is_handled());
    EXPECT_EQ(bar->get_selected_slot_index(), 3);
    g->is_pause_menu_open = false;
}

TEST_F(GameWorld, AThrownItemBecomesAPickupAtThePlayerWhileTheGameIsPaused) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    FakePlayer* p = current_fake(g)->player();
    p->set_global_position({40, 30});
    auto wood = std::make_shared<ItemData>();
    wood->name = "木材";
    wood->stackable = true;
    auto slot = std::make_shared<SlotData>(wood, 3);
    const int before = g->get_y_sort()->get_child_count();
    g->_on_inventory_interface_drop_slot_data(slot);
    ASSERT_EQ(g->get_y_sort()->get_child_count(), before + 1);
    auto* pickup = dynamic_cast<PickUp*>(g->get_y_sort()->get_child(-1));
    ASSERT_NE(pickup, nullptr);
    EXPECT_NE(pickup->get_slot_data(), slot);
    EXPECT_EQ(pickup->get_slot_data()->get_quantity(), 3);
    EXPECT_EQ(pickup->get_process_mode(), Node::PROCESS_MODE_ALWAYS);
    EXPECT_LT(pickup->get_global_position().distance_to(Vector2(41, 30)), 0.01f);
    // Without a live player nothing is made.
    p->queue_free();
    tree->step(1);
    g->_on_inventory_interface_drop_slot_data(slot);
    EXPECT_EQ(g->get_y_sort()->get_child_count(), before);
}

// ---------------------------------------------------------------- overlays and music

namespace {
// A backpack screen standing in for the inventory interface.
class FakeInventoryScreen : public Control, public GameInventoryScreen {
    QM_CLASS(FakeInventoryScreen, Control)
public:
    Signal<int> force;
    Signal<std::shared_ptr<SlotData>> drop;
    Node* external = nullptr;
    FakeInventoryScreen() {
        set_name("InventoryInterface");
        hide();
    }
    void set_player_inventory_data(const std::shared_ptr<InventoryData>&) override {}
    void set_equip_inventory_data(const std::shared_ptr<InventoryDataEquip>&) override {}
    Signal<int>& force_close_signal() override { return force; }
    Signal<std::shared_ptr<SlotData>>& drop_slot_data_signal() override { return drop; }
    void set_external_inventory(Node* owner) override { external = owner; }
    void clear_external_inventory() override { external = nullptr; }
    Node* get_external_inventory_owner() const override { return external; }
    void bind_transaction_inventory(const std::shared_ptr<InventoryData>&, const std::string&) override {}
    void unbind_transaction_inventory() override {}
};

// A workshop panel (the weapon rack here).
class FakeRackPanel : public Control, public GameWorkshopPanel {
    QM_CLASS(FakeRackPanel, Control)
public:
    Signal<> closed;
    FakeRackPanel() {
        set_name("WeaponRackPanel");
        hide();
    }
    void open_workshop(const std::shared_ptr<InventoryData>&, const std::shared_ptr<InventoryData>&, Node*) override {
        show();
    }
    void close_workshop() override {
        hide();
        closed.emit();
    }
    Signal<>& closed_signal() override { return closed; }
};
} // namespace

TEST_F(GameWorld, TheBackpackAndTheRackPauseThroughTheStackUntilTheLastOneCloses) {
    start();
    events = tree->get_root()->make_child<GameEvents>();
    auto made = std::make_unique<Game>();
    auto own = std::make_unique<FakeLevel>(Kind::OWN_ISLAND);
    made->get_level_container()->add_child(std::move(own));
    auto* screen = made->get_ui_root()->add_child(std::make_unique<FakeInventoryScreen>());
    auto* rack = made->get_ui_root()->add_child(std::make_unique<FakeRackPanel>());
    Game* g = tree->get_root()->add_child(std::move(made));
    tree->set_current_scene(g);
    tree->step(2);
    events->emit_weapon_rack_open_requested(nullptr);
    EXPECT_TRUE(rack->is_visible());
    EXPECT_TRUE(g->is_overlay_workshop_open());
    EXPECT_TRUE(tree->is_paused());
    g->_open_player_inventory();
    EXPECT_TRUE(screen->is_visible());
    g->_close_player_inventory();
    tree->step(1);
    // The rack is still open: the game stays paused.
    EXPECT_TRUE(tree->is_paused());
    rack->close_workshop();
    tree->step(1);
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(g->holds_overlay_pause());
    // A workshop request while the pause menu is open opens the panel and leaves the pause to the menu.
    g->_pause_game();
    events->emit_weapon_rack_open_requested(nullptr);
    EXPECT_TRUE(rack->is_visible());
    EXPECT_FALSE(g->holds_overlay_pause());
    rack->close_workshop();
    g->_resume_game();
    tree->step(1);
    EXPECT_FALSE(tree->is_paused());
    // Away from the own island the rack is not offered.
    g->_close_player_inventory();
}

TEST_F(GameWorld, AReturnToTheHubAtNightKeepsTheTrackOfALiveIslandBoss) {
    Game* g = make_game(std::make_unique<FakeLevel>(Kind::OUTER_ISLAND));
    auto* audio = tree->get_root()->add_child(std::make_unique<AudioManager>());
    g->use_level_transition = false;
    auto* hub = current_fake(g);
    hub->clock_day = 5;
    hub->night = true;
    g->go_to_dungeon();
    tree->step(6);
    ASSERT_TRUE(g->_is_current_level_dungeon());
    // The boss refresh of the return raises the boss night's boss and its music.
    auto* boss = hub->get_node("YSort")->make_child<Node2D>();
    boss->add_to_group(GameGroups::ISLAND_BOSS);
    audio->notify_boss_started();
    g->return_to_hub();
    tree->step(6);
    EXPECT_EQ(g->_get_current_level(), hub);
    EXPECT_TRUE(audio->is_boss_music());
    // Without a live boss the hub's night music takes over as before.
    boss->queue_free();
    tree->step(1);
    g->go_to_dungeon();
    tree->step(6);
    g->return_to_hub();
    tree->step(6);
    EXPECT_FALSE(audio->is_boss_music());
}
