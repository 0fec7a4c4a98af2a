#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/label.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"

namespace {
struct DeathMenuTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    LocaleManager* locale = nullptr;
    DeathMenu* menu = nullptr;
    std::vector<std::string> heard;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        menu = tree->get_root()->make_child<DeathMenu>();
        menu->Reload_button_requested.connect([this] { heard.push_back("reload"); });
        menu->back_main_menu_requested.connect([this] { heard.push_back("back"); });
        tree->step(1);
    }
    void TearDown() override { tree.reset(); }
    // Frames (at 60 a second) that pass the menu's first moment.
    static int guard_frames() { return int(DeathMenu::PRESS_GUARD_SEC * 60.0) + 2; }
    void click(Button* button) {
        const Vector2 at = button->get_global_rect().get_center();
        InputEventMouseButton down(MouseButton::LEFT, true, at), up(MouseButton::LEFT, false, at);
        tree->push_input(down);
        tree->push_input(up);
    }
};

TEST_F(DeathMenuTest, HiddenAtStartAndButtonsReportOnlyWhilePaused) {
    EXPECT_FALSE(menu->is_visible());
    EXPECT_EQ(menu->get_process_mode(), Node::PROCESS_MODE_WHEN_PAUSED);
    menu->show();
    tree->step(1);
    click(menu->get_reload_button());
    EXPECT_TRUE(heard.empty()) << "the game is running: the menu takes no input";
    tree->set_paused(true);
    tree->step(guard_frames());
    click(menu->get_reload_button());
    click(menu->get_back_main_menu_button());
    EXPECT_EQ(heard, (std::vector<std::string>{"reload", "back"}));
    EXPECT_TRUE(tree->is_paused()) << "the game scene lifts the pause";
    menu->focus_first_button();
    EXPECT_TRUE(menu->get_reload_button()->has_focus());
}

// The attack click in flight as the player dies, aimed where the way back will be, never ends the run: only a
// press begun on a button while the menu shows acts, and one that slides off the button before its release
// does nothing.
TEST_F(DeathMenuTest, OnlyAPressBegunOnTheShownMenuActs) {
    Button* back = menu->get_back_main_menu_button();
    auto send = [this](bool pressed, Vector2 at) {
        InputEventMouseButton e(MouseButton::LEFT, pressed, at);
        tree->push_input(e);
    };
    auto slide = [this](Vector2 at) {
        InputEventMouseMotion e(at, Vector2(), MOUSE_BUTTON_MASK_LEFT);
        tree->push_input(e);
    };
    menu->show(); // laid out once to learn where the way back sits
    tree->step(1);
    const Vector2 at = back->get_global_rect().get_center();
    menu->hide();
    tree->step(1);

    send(true, at); // pressed while the player still stands
    menu->open_menu(Json::object());
    tree->step(2);
    send(false, at);
    tree->step(1);
    EXPECT_TRUE(heard.empty()) << "the click in flight took the way back";

    send(true, at); // pressed on the shown button, slid off and back, let go
    slide(at + Vector2(0.0f, 200.0f));
    slide(at);
    send(false, at);
    EXPECT_TRUE(heard.empty()) << "a press that left the button still acted";

    tree->step(guard_frames());
    click(back); // a click of its own, after the menu's first moment
    EXPECT_EQ(heard, (std::vector<std::string>{"back"}));
}

// A press begun in the menu's first half second was meant for the fight: by the pointer (a touch reaches the
// buttons as the pointer) or by Enter on the focused button, it presses nothing, even when let go after the
// moment; one begun later does. The roll key (Space, also the focused button's accept key) never presses it,
// in the moment or after, pressed anew or held with its repeats. Each showing starts the moment again.
TEST_F(DeathMenuTest, APressInTheMenusFirstMomentPressesNothingAndTheRollKeyNever) {
    auto key = [this](Key k, bool pressed, bool echo = false) {
        InputEventKey e(k, pressed);
        e.echo = echo;
        tree->push_input(e);
    };
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing == 0 ? "first showing" : "shown again");
        heard.clear();
        menu->open_menu(Json::object());
        tree->step(2);
        ASSERT_FALSE(menu->accepts_presses());
        click(menu->get_back_main_menu_button());
        key(Key::SPACE, true);
        key(Key::SPACE, false);
        key(Key::ENTER, true); // begun in the moment, let go after it
        Button* reload = menu->get_reload_button();
        const Vector2 at = reload->get_global_rect().get_center();
        InputEventMouseButton down(MouseButton::LEFT, true, at), up(MouseButton::LEFT, false, at);
        tree->push_input(down); // begun in the moment, let go after it
        tree->step(guard_frames());
        tree->push_input(up);
        key(Key::ENTER, false);
        EXPECT_TRUE(heard.empty()) << "a press begun in the first moment acted";
        ASSERT_TRUE(menu->accepts_presses());
        ASSERT_TRUE(reload->has_focus());
        key(Key::SPACE, true); // the roll key after the moment: pressed, held with its repeats, let go
        key(Key::SPACE, true, true);
        tree->step(3);
        key(Key::SPACE, true, true);
        key(Key::SPACE, false);
        EXPECT_TRUE(heard.empty()) << "the roll key answered the death menu";
        key(Key::ENTER, true); // the focused button's accept
        key(Key::ENTER, false);
        ASSERT_EQ(heard, std::vector<std::string>{"reload"}) << "Enter after the first moment pressed nothing";
        click(menu->get_back_main_menu_button());
        EXPECT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard.back(), "back");
        menu->close_menu();
        tree->step(1);
    }
}

TEST_F(DeathMenuTest, OpenedThroughTheScreenStackItPausesAndSwallowsTheBackButton) {
    menu->open_menu(Json{{"total_xp", 40}, {"survival_xp", 40}});
    ScreenStack* stack = ScreenStack::of(menu);
    EXPECT_TRUE(tree->is_paused());
    EXPECT_TRUE(menu->is_visible());
    EXPECT_TRUE(menu->get_run_summary_label()->is_visible());
    EXPECT_TRUE(menu->get_reload_button()->has_focus());
    EXPECT_TRUE(stack->go_back()) << "claimed, but nothing is pressed";
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(menu->is_visible());
    menu->close_menu();
    EXPECT_FALSE(tree->is_paused());
    EXPECT_FALSE(menu->is_visible());
    // Freed while open, it gives the pause back too.
    menu->open_menu(Json::object());
    menu->queue_free();
    tree->step(1);
    EXPECT_FALSE(tree->is_paused());
}

TEST_F(DeathMenuTest, SummaryLinesFollowWhatTheRunEarned) {
    struct Case {
        const char* what;
        Json summary;
        std::string text; // "" = hidden
    };
    const Case cases[] = {
        {"empty", Json::object(), ""},
        {"no xp", Json{{"total_xp", 0}, {"kill_xp", 5}, {"kills", 2}}, ""},
        {"not a dictionary", Json::array({1, 2}), ""},
        {"survival only", Json{{"total_xp", 30}, {"survival_xp", 30}}, "本局经验 +30\n生存 +30"},
        {"survival and a level", Json{{"total_xp", 30}, {"survival_xp", 30}, {"levels_gained", 1}},
         "本局经验 +30\n生存 +30\n等级提升 +1"},
        {"everything",
         Json{{"total_xp", 95},
              {"kill_xp", 60},
              {"kills", 12},
              {"survival_xp", 35},
              {"levels_gained", 2},
              {"elapsed_sec", 300},
              {"is_dungeon", false}},
         "本局经验 +95\n击杀 12（+60）\n生存 +35\n等级提升 +2"},
        {"kill xp with the kill count missing", Json{{"total_xp", 8}, {"kill_xp", 8}}, "本局经验 +8\n击杀 0（+8）"},
    };
    Label* label = menu->get_run_summary_label();
    ASSERT_NE(label, nullptr);
    for (const Case& c : cases) {
        menu->show_run_summary(c.summary);
        EXPECT_EQ(label->get_text(), c.text) << c.what;
        EXPECT_EQ(label->is_visible(), !c.text.empty()) << c.what;
    }
}

TEST_F(DeathMenuTest, SummaryLinesAreTranslatedBeforeTheNumbersGoIn) {
    locale->set_locale("en");
    menu->show_run_summary(Json{{"total_xp", 95}, {"kill_xp", 60}, {"kills", 12}, {"levels_gained", 2}});
    EXPECT_EQ(menu->get_run_summary_label()->get_text(), "Run XP +95\nKills 12 (+60)\nLevels +2");
    EXPECT_EQ(menu->get_reload_button()->get_text(), "Try again");
}

TEST_F(DeathMenuTest, AMissingSummaryLabelOnlySkipsTheSummary) {
    Label* label = menu->get_run_summary_label();
    label->get_parent()->remove_child(label).reset();
    menu->show_run_summary(Json{{"total_xp", 10}});
    EXPECT_EQ(menu->get_run_summary_label(), nullptr);
    EXPECT_EQ(DeathMenu::format_run_summary(Json{{"total_xp", 10}}), "本局经验 +10");
}
} // namespace
