// What a ranking entry answers, pressed by the pointer: the main menu's two ranking icons on a phone with no
// store say the account's login wording; with a store that draws no board of its own, an opened board shows
// its rows or "暂无记录", from the menu and from the ranking board in a level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/os.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/leaderboard/leaderboard_catalog.hpp"
#include "src/scenes/interactable/ranking/ranking.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"
#include "src/scenes/ui/leaderboard_board/leaderboard_board_panel.hpp"
#include "src/scenes/ui/main_menu/menu_test_support.hpp"

using namespace menu_test;

namespace {
class LeaderboardBoardTest : public MenuWorld {
protected:
    // How many toasts say the login wording.
    int login_toasts() const {
        int n = 0;
        for (const std::string& t : toasts())
            if (t == LeaderboardCatalog::MSG_LOGIN_FIRST || t == LocaleManager::tr(LeaderboardCatalog::MSG_LOGIN_FIRST))
                ++n;
        return n;
    }
    // The board panel showing now, or null.
    LeaderboardBoardPanel* shown_board() const {
        LeaderboardBoardPanel* found = nullptr;
        walk(tree->get_root(), [&found](Node* n) {
            auto* p = dynamic_cast<LeaderboardBoardPanel*>(n);
            if (p != nullptr && p->is_visible_in_tree() && !p->is_queued_for_deletion()) found = p;
        });
        return found;
    }
    static void walk(Node* n, const std::function<void(Node*)>& visit) {
        visit(n);
        for (Node* c : n->get_children()) walk(c, visit);
    }
    // The rows the shown board lists, as "rank name score" lines.
    static std::vector<std::string> rows_of(LeaderboardBoardPanel* board) {
        std::vector<std::string> out;
        if (!board->get_rows()->is_visible()) return out;
        std::vector<Label*> cells;
        for (Node* n : board->get_rows()->get_children())
            if (auto* l = dynamic_cast<Label*>(n); l != nullptr && !l->is_queued_for_deletion()) cells.push_back(l);
        for (size_t i = 0; i + 2 < cells.size(); i += 3)
            out.push_back(cells[i]->get_text() + " " + cells[i + 1]->get_text() + " " + cells[i + 2]->get_text());
        return out;
    }
    // The board's title, rows (or its empty line) as a player reads them; closes it by its button.
    std::string read_and_close_board() {
        LeaderboardBoardPanel* board = shown_board();
        if (board == nullptr) return "no board";
        std::string text = board->get_title_label()->get_text();
        for (const std::string& r : rows_of(board)) text += " | " + r;
        if (board->get_empty_label()->is_visible()) text += " | " + board->get_empty_label()->get_text();
        click(board->get_close_button());
        tree->step(2);
        if (shown_board() != nullptr) text += " (stayed open)";
        return text;
    }
};
const bool registered = [] {
    SceneRegistry::register_scene("res://scenes/test/ranking_board_room", [] { return std::make_unique<Node>(); });
    return true;
}();
} // namespace

TEST_F(LeaderboardBoardTest, PhoneRankingIconsWithoutAStoreSayToLogInFirst) {
    OS::set_name_override("Android"); // the phone profile; no store plug-in is installed
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(2);
    for (Button* icon : {menu->ranking_button, menu->coin_ranking_button}) {
        SCOPED_TRACE(icon->get_name());
        ASSERT_TRUE(icon->is_visible_in_tree()) << "the phone profile shows the ranking icon";
        const int before = login_toasts();
        click(icon);
        tree->step(2);
        EXPECT_EQ(login_toasts(), before + 1) << "the icon answered nothing";
        EXPECT_EQ(shown_board(), nullptr);
    }

    // A desktop's coin display stays silent: there the menu offers no boards at all.
    TearDown();
    SetUp();
    menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(2);
    EXPECT_FALSE(menu->ranking_button->is_visible_in_tree());
    click(menu->coin_ui);
    tree->step(2);
    EXPECT_EQ(login_toasts(), 0);
}

TEST_F(LeaderboardBoardTest, WithAStoreTheMenusIconsShowTheBoardsRowsOrNoEntries) {
    struct Case {
        const char* what;
        bool logged_in;
        const char* coin_board;
    };
    const Case cases[] = {
        // The menu submits the player's coins when it opens: the account's row joins the others.
        {"logged in", true, "金币排行榜 | 1 Ayla 12800 | 2 dev 4321 | 3 Bram 3400"},
        {"logged out", false, "金币排行榜 | 1 Ayla 12800 | 2 Bram 3400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        OS::set_name_override("Android");
        install_fake_store();
        fake_store->set_board_rows(LeaderboardCatalog::COINS(), {{"Ayla", 12800}, {"Bram", 3400}});
        if (c.logged_in) fake_store->set_account(Json{{"unionid", "u-1"}, {"name", "dev"}});
        write_save({{ProfileKeys::VERSION, 1}, {ProfileKeys::COINS, 4321}});
        MainMenu* menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        tree->step(2);
        click(menu->coin_ranking_button);
        tree->step(2);
        EXPECT_EQ(read_and_close_board(), c.coin_board);
        // The carousel shows the outer island: the ranking icon opens its days' board, which nobody (or
        // only this account, with the first day it has reached) is on.
        click(menu->ranking_button);
        tree->step(2);
        EXPECT_EQ(read_and_close_board(), c.logged_in ? "丛林排行榜 | 1 dev 1" : "丛林排行榜 | 暂无记录");
        EXPECT_EQ(fake_store->count_calls("open_leaderboard"), 2);
    }
}

TEST_F(LeaderboardBoardTest, TheRankingBoardInALevelShowsTheChosenBoard) {
    OS::set_name_override("Android");
    install_fake_store();
    fake_store->set_board_rows(LeaderboardCatalog::DUNGEON(), {{"Ayla", 41}});
    start_services();
    Node* scene = change_to("res://scenes/test/ranking_board_room");
    ASSERT_NE(scene, nullptr);
    auto* board = scene->make_child<Ranking>();
    tree->step(1);
    board->can_interact = true;
    struct Case {
        const char* choice;
        const char* shown;
    };
    for (const Case& c : {Case{"地牢排行榜", "地牢排行榜 | 1 Ayla 41"}, Case{"钓鱼排行榜", "钓鱼排行榜 | 暂无记录"}}) {
        SCOPED_TRACE(c.choice);
        board->interact();
        tree->step(1);
        ActionSelectPopup* list = board->get_popup();
        ASSERT_NE(list, nullptr);
        // The list's entries stand in the order of its choices.
        Button* choice = nullptr;
        const std::vector<Button*> buttons = list->get_option_buttons();
        for (size_t i = 0; i < buttons.size() && i < list->get_operations().size(); ++i)
            if (list->get_operations()[i].label == c.choice) choice = buttons[i];
        ASSERT_NE(choice, nullptr);
        click(choice);
        tree->step(2);
        EXPECT_EQ(read_and_close_board(), c.shown) << "a chosen board showed nothing";
    }
    EXPECT_FALSE(toasted(Ranking::MSG_ANDROID_ONLY));
}
