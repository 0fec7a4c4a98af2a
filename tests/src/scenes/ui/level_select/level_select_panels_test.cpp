// The main menu's boss challenge list and dungeon floor picker: their rows by best depth, the choice they
// store, the start behind the loading screen, a second press, the rows working again after a refused
// change, and the achievements told of a start only once it went ahead.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/input/input_events.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/ui/boss_challenge_select/boss_challenge_select.hpp"
#include "src/scenes/ui/dungeon_depth_select/dungeon_depth_select.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "tests/src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;
using Panel = MainMenu::MenuPanel;

namespace {

constexpr const char* STAND_IN_GAME = "res://scenes/test/level_select_stand_in_game";
const bool registered = [] {
    SceneRegistry::register_scene(STAND_IN_GAME, [] {
        auto node = std::make_unique<Node>();
        node->set_name("StandInGame");
        return node;
    });
    return true;
}();

// Gives the row buttons in list order, deepest first, so index i stands for depth best - i.
// Buttons queued for deletion are left out, because a refilled list can still hold its old rows
// until they are freed.
std::vector<Button*> rows_of(LevelSelectPanel* panel) {
    std::vector<Button*> out;
    for (Node* n : panel->get_list()->get_children())
        if (auto* b = dynamic_cast<Button*>(n); b != nullptr && !b->is_queued_for_deletion()) out.push_back(b);
    return out;
}

TEST(LevelSelectRows, BossBandsByBestDepth) {
    struct Case {
        int64_t best;
        size_t rows;
        int64_t first;
        const char* first_name;
        int64_t last;
    };
    // The first row is the best depth held to 1..99: -4 gives the single row 1, and 150 gives 99
    // rows from 99 down to 1.
    const Case cases[] = {{-4, 1, 1, "牛头人", 1},     {1, 1, 1, "牛头人", 1},       {10, 10, 10, "火莽", 1},
                          {35, 35, 35, "暗黑战士", 1}, {150, 99, 99, "诅咒之灵", 1}, {5000000, 99, 99, "诅咒之灵", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("best " + std::to_string(c.best));
        const auto rows = BossChallengeSelect::rows_for_best(c.best);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().depth, c.first);
        EXPECT_EQ(rows.front().name_key, c.first_name);
        EXPECT_EQ(rows.back().depth, c.last);
        EXPECT_EQ(rows.back().name_key, "牛头人");
    }
    // Best 35: 35..30 the dark warrior, 29..20 the statue, 19..10 the caster, 9..1 the minotaur.
    const auto rows = BossChallengeSelect::rows_for_best(35);
    for (const auto& r : rows) {
        const char* want = r.depth >= 30 ? "暗黑战士" : r.depth >= 20 ? "石像鬼" : r.depth >= 10 ? "火莽" : "牛头人";
        EXPECT_EQ(r.name_key, want) << r.depth;
    }
    // Together with the checks of the first and last row, this proves that no depth is skipped or
    // repeated.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].depth, rows[i - 1].depth - 1);
}

TEST(LevelSelectRows, FloorsFromTheBestDown) {
    struct Case {
        int64_t best;
        size_t rows;
        int64_t last;
    };
    // The picker lists at most 1000 floors, counted down from the best: for 5000000 the last row
    // is 5000000 - 999 = 4999001. The INT64_MAX case catches arithmetic that steps past the best
    // and overflows.
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{35, 35, 1}, Case{250, 250, 1},
                          Case{5000000, 1000, 4999001}, Case{INT64_MAX, 1000, INT64_MAX - 999}}) {
        SCOPED_TRACE("best " + std::to_string(c.best));
        const auto rows = DungeonDepthSelect::rows_for_best(c.best);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().depth, std::max<int64_t>(1, c.best));
        EXPECT_EQ(rows.back().depth, c.last);
    }
    for (const auto& r : DungeonDepthSelect::rows_for_best(250)) {
        // Floors 40 to 89 get a null here and their names go unchecked; the other floors must
        // match, for example 25 the statue and 95 the curse spirit.
        const char* want = r.depth >= 90   ? "诅咒之灵"
                           : r.depth >= 30 ? (r.depth <= 39 ? "暗黑战士" : nullptr)
                           : r.depth >= 10 ? (r.depth <= 19 ? "火莽" : "石像鬼")
                                           : "牛头人";
        if (want != nullptr) {
            EXPECT_EQ(r.name_key, want) << r.depth;
        }
    }
}

// The achievement service as the menu reaches it: counts the starts it hears of.
class CountingAchievements : public Node, public StoreAchievementSync {
public:
    int starts = 0;
    void sync_unlocked_state_to_tap() override {}
    // Called by the menu's start path; the tests compare the count before and after the loading
    // screen has run.
    void notify_level_enter_from_menu() override { ++starts; }
};

// Fixture that keeps the opened menu and the counting node. Both pointers are borrowed from the
// tree, so they have to be set again after each TearDown() and SetUp().
class LevelSelectMenu : public MenuWorld {
protected:
    MainMenu* menu = nullptr;
    CountingAchievements* achievements = nullptr;
    // Page 1 leads to the dungeon picker and page 2 to the boss list. The best depth is recorded
    // before the start button is pressed, since the panel builds its rows when it opens.
    void open_page(int page, int64_t best) {
        menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        auto counting = std::make_unique<CountingAchievements>();
        counting->set_name(ProfileServiceNames::ACHIEVEMENT);
        // The raw pointer is taken before the move hands the node to the root, which owns it from
        // then on.
        achievements = counting.get();
        tree->get_root()->add_child(std::move(counting));
        manager()->record_dungeon_depth(best);
        for (int i = 0; i < page; ++i) menu->_show_next_slide();
        menu->_on_button_pressed(menu->start_button);
    }
    LevelSelectPanel* panel(Panel which) const { return dynamic_cast<LevelSelectPanel*>(menu->get_panel(which)); }
    // Covers both fades with some slack, so the change has either gone through or been refused
    // when this returns.
    void run_loading(double extra = 0.5) {
        tree->advance(LoadingScreen::FADE_IN_SEC + LoadingScreen::FADE_OUT_SEC + extra);
        tree->step(2);
    }
};

TEST_F(LevelSelectMenu, TheDungeonPageOpensThePickerAndAFloorStartsThere) {
    open_page(1, 35);
    LevelSelectPanel* picker = panel(Panel::DUNGEON_SELECT);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->is_visible());
    EXPECT_EQ(picker->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
    const auto rows = rows_of(picker);
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows.front()->get_text(), "第 35 层 - 暗黑战士");
    EXPECT_EQ(rows.back()->get_text(), "第 1 层 - 牛头人");
    EXPECT_GE(rows.front()->get_custom_minimum_size().y, 32.0f);
    picker->game_scene = STAND_IN_GAME;
    // A leftover boss challenge and a paused tree are set up on purpose: starting a floor has to
    // clear both.
    manager()->boss_challenge_depth = 7;
    tree->set_paused(true);
    // Row 0 is floor 35, so row 35 - 12 = 23 is floor 12.
    rows[35 - 12]->pressed.emit();
    EXPECT_FALSE(tree->is_paused());
    EXPECT_EQ(manager()->boss_challenge_depth, 0);
    EXPECT_EQ(manager()->dungeon_start_depth, 12);
    EXPECT_EQ(manager()->get_selected_start_level(), int64_t(PlayerManager::DUNGEON));
    // Starting at floor 12 must not lower the recorded best.
    EXPECT_EQ(manager()->get_highest_dungeon_depth(), 35);
    EXPECT_TRUE(LoadingScreen::is_transitioning());
    // Row 0 would store 35, so a start depth that stays 12 shows that the press was ignored.
    rows[0]->pressed.emit(); // a second press while the first start runs
    EXPECT_EQ(manager()->dungeon_start_depth, 12);
    EXPECT_EQ(achievements->starts, 0) << "the achievements heard of a start before it went ahead";
    run_loading();
    ASSERT_NE(tree->get_current_scene(), nullptr);
    EXPECT_EQ(tree->get_current_scene()->get_name(), "StandInGame");
    EXPECT_EQ(achievements->starts, 1) << "one start, told once";
}

TEST_F(LevelSelectMenu, TheBossPageListsTheReachedBandsAndStoresTheChallengeDepth) {
    open_page(2, 10);
    LevelSelectPanel* list = panel(Panel::BOSS_SELECT);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->is_visible());
    const auto rows = rows_of(list);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front()->get_text(), "第10层 - 火莽");
    EXPECT_EQ(rows[1]->get_text(), "第9层 - 牛头人");
    // Unlike the dungeon picker, the boss list leaves the selected start level alone, so it is
    // noted before the press and compared after it.
    const int64_t start_level = manager()->get_selected_start_level();
    list->game_scene = STAND_IN_GAME;
    // The reverse of the picker's case: a boss start has to clear a leftover floor choice.
    manager()->dungeon_start_depth = 5;
    rows.front()->pressed.emit();
    EXPECT_EQ(manager()->boss_challenge_depth, 10);
    EXPECT_EQ(manager()->dungeon_start_depth, 0);
    EXPECT_EQ(manager()->get_selected_start_level(), start_level);
    run_loading();
    EXPECT_EQ(tree->get_current_scene()->get_name(), "StandInGame");
}

TEST_F(LevelSelectMenu, ARefusedChangeLeavesTheRowsWorking) {
    for (Panel which : {Panel::DUNGEON_SELECT, Panel::BOSS_SELECT}) {
        SCOPED_TRACE(MainMenu::panel_name(which));
        // Both panels get a fresh world, so the save and the achievement count of the first pass
        // do not reach the second.
        TearDown();
        SetUp();
        open_page(which == Panel::DUNGEON_SELECT ? 1 : 2, 3);
        LevelSelectPanel* list = panel(which);
        ASSERT_NE(list, nullptr);
        list->game_scene = STAND_IN_GAME;
        // A folder where the save file goes: the complete save before the change fails.
        std::filesystem::remove(user->real("player_inventory_save.json"));
        std::filesystem::create_directories(user->real("player_inventory_save.json"));
        rows_of(list).front()->pressed.emit();
        // The panel's own guard goes up with the press and has to come down again once the change
        // is refused, or later presses would be ignored.
        EXPECT_TRUE(list->is_transition_under_way());
        run_loading();
        EXPECT_EQ(tree->get_current_scene(), menu);
        EXPECT_FALSE(LoadingScreen::is_transitioning());
        EXPECT_FALSE(list->is_transition_under_way()) << "the rows stay dead after a refused change";
        EXPECT_EQ(achievements->starts, 0) << "the achievements heard of a refused start";
        // With the folder gone the save can be written again, so the same panel, without being
        // reopened, must now start the game.
        std::filesystem::remove_all(user->real("player_inventory_save.json"));
        rows_of(list).back()->pressed.emit();
        EXPECT_TRUE(LoadingScreen::is_transitioning());
        run_loading();
        EXPECT_EQ(tree->get_current_scene()->get_name(), "StandInGame");
        EXPECT_EQ(achievements->starts, 1);
    }
}

// The menu's own starts (the island page's "开始冒险" and "我的小岛") tell the achievements of a start only
// once it goes ahead, never of one the complete save refuses.
TEST_F(LevelSelectMenu, TheMenusOwnStartsTellTheAchievementsOnlyOfAStartThatGoesAhead) {
    for (const char* entry : {"StartButton", "MyIslandButton"}) {
        SCOPED_TRACE(entry);
        TearDown();
        SetUp();
        menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        auto counting = std::make_unique<CountingAchievements>();
        counting->set_name(ProfileServiceNames::ACHIEVEMENT);
        achievements = counting.get();
        tree->get_root()->add_child(std::move(counting));
        // These starts do not pass through a select panel, so the target scene is set on the menu
        // itself.
        menu->game_scene = STAND_IN_GAME;
        auto* button = dynamic_cast<Button*>(menu->find_child(entry));
        ASSERT_NE(button, nullptr);
        // An existing save file has to go first, because a directory cannot be created under a
        // name that a file holds.
        std::filesystem::remove(user->real("player_inventory_save.json"));
        std::filesystem::create_directories(user->real("player_inventory_save.json"));
        click(button);
        tree->step(1);
        run_loading();
        EXPECT_EQ(tree->get_current_scene(), menu) << "a refused save still left the menu";
        EXPECT_EQ(achievements->starts, 0) << "the achievements heard of a refused start";
        // Unblocks the save; the second click on the same button then has to go through and be
        // counted exactly once.
        std::filesystem::remove_all(user->real("player_inventory_save.json"));
        click(button);
        tree->step(1);
        run_loading();
        EXPECT_EQ(tree->get_current_scene()->get_name(), "StandInGame");
        EXPECT_EQ(achievements->starts, 1);
    }
}

TEST_F(LevelSelectMenu, CancelClosesOnlyAVisiblePanel) {
    open_page(1, 4);
    LevelSelectPanel* picker = panel(Panel::DUNGEON_SELECT);
    ASSERT_NE(picker, nullptr);
    int closed = 0;
    // Counts the closings, to show that closed is emitted once per real closing and not for calls
    // on a hidden panel.
    picker->closed.connect([&closed] { ++closed; });
    InputEventAction cancel("ui_cancel", true);
    picker->_unhandled_input(cancel);
    EXPECT_TRUE(cancel.is_handled());
    EXPECT_FALSE(picker->is_visible());
    // A closed panel must let the pointer through to the menu beneath it.
    EXPECT_EQ(picker->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
    InputEventAction again("escape", true);
    picker->_unhandled_input(again);
    // A hidden panel leaves the event unhandled, so that other nodes can still act on it.
    EXPECT_FALSE(again.is_handled());
    picker->close();
    // Still 1: neither the second cancel nor close() on the hidden panel emitted the signal again.
    EXPECT_EQ(closed, 1);
    // The close button closes it too, and the menu's start opens it again with fresh rows.
    manager()->record_dungeon_depth(6);
    menu->_on_button_pressed(menu->start_button);
    EXPECT_TRUE(picker->is_visible());
    // The best rose from 4 to 6, so six live rows show that the list was rebuilt, not appended to,
    // which would give ten.
    EXPECT_EQ(rows_of(picker).size(), 6u);
    picker->get_close_button()->pressed.emit();
    EXPECT_FALSE(picker->is_visible());
    EXPECT_EQ(closed, 2);
}

} // namespace
