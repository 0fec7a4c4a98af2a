/*
 * Checks that the pause menu reports what the player asks for and leaves acting on it to its host.
 * The fixture puts a locale service and the menu into one tree and writes the name of each signal
 * it hears into a list. Input goes through the tree as real events, and the tests then compare
 * that list with the menu's visibility and the tree's pause. Opening pauses the tree; a button
 * press or a back request only emits, and close_menu is what hides the menu and restores the pause
 * state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"

namespace {
struct PauseMenuTest : ::testing::Test {
    std::unique_ptr<SceneTree> tree;
    LocaleManager* locale = nullptr;
    PauseMenu* menu = nullptr;
    std::vector<std::string> heard;

    void SetUp() override {
        tree = std::make_unique<SceneTree>();
        // The locale service goes in under its node name before the menu is made, so it is already
        // in the tree when the menu joins it.
        locale = tree->get_root()->add_child(std::make_unique<LocaleManager>());
        locale->set_name(LocaleManager::NODE_NAME);
        menu = tree->get_root()->make_child<PauseMenu>();
        menu->resume_requested.connect([this] { heard.push_back("resume"); });
        menu->guide_requested.connect([this] { heard.push_back("guide"); });
        menu->settings_requested.connect([this] { heard.push_back("settings"); });
        menu->quit_requested.connect([this] { heard.push_back("quit"); });
        tree->step(1);
    }
    // The tree owns the locale service and the menu, so both raw pointers are dead after this.
    void TearDown() override { tree.reset(); }
    // What the game scene does to open it.
    void open_paused() {
        menu->open_menu();
        tree->step(1);
    }
};

TEST_F(PauseMenuTest, StartsHiddenAndEachButtonOnlyReportsItsPress) {
    EXPECT_FALSE(menu->is_visible());
    EXPECT_EQ(menu->get_process_mode(), Node::PROCESS_MODE_WHEN_PAUSED);
    EXPECT_FALSE(tree->is_paused());
    open_paused();
    // The language changes while the menu is open, so its buttons must take the new texts without
    // being opened again.
    locale->set_locale("en");
    EXPECT_EQ(menu->resume_button->get_text(), locale->translate("继续游戏"));
    EXPECT_EQ(menu->quit_button->get_text(), locale->translate("返回主菜单"));
    const std::pair<Button*, const char*> presses[] = {{menu->resume_button, "resume"},
                                                       {menu->guide_button, "guide"},
                                                       {menu->settings_button, "settings"},
                                                       {menu->quit_button, "quit"}};
    for (auto [button, signal] : presses) {
        heard.clear();
        // A real click, while the game stands still.
        const Vector2 at = button->get_global_rect().get_center();
        InputEventMouseButton down(MouseButton::LEFT, true, at), up(MouseButton::LEFT, false, at);
        tree->push_input(down);
        tree->push_input(up);
        // Comparing the whole list also catches a second signal or a wrong one from the same
        // click.
        EXPECT_EQ(heard, std::vector<std::string>{signal});
        EXPECT_TRUE(menu->is_visible()) << "the host hides it";
        EXPECT_TRUE(tree->is_paused()) << "the host lifts the pause";
    }
}

TEST_F(PauseMenuTest, EscapeAndTheCancelActionAskToResumeOnlyWhilePausedAndVisible) {
    struct Case {
        const char* what;
        bool paused;
        bool visible;
        bool action; // the cancel action instead of the escape key
        bool resumes;
    };
    // The first two cases each lack one of the two conditions, and the last two meet both, once
    // per input kind. Pause and visibility are set directly because open_menu would set them
    // together.
    const Case cases[] = {
        {"running, visible", false, true, false, false},
        {"paused, hidden", true, false, false, false},
        {"paused, visible, escape", true, true, false, true},
        {"paused, visible, cancel action", true, true, true, true},
    };
    for (const Case& c : cases) {
        heard.clear();
        tree->set_paused(c.paused);
        menu->set_visible(c.visible);
        tree->step(1);
        std::unique_ptr<InputEvent> e;
        if (c.action)
            e = std::make_unique<InputEventAction>("ui_cancel", true);
        else
            e = std::make_unique<InputEventKey>(Key::ESCAPE, true);
        tree->push_input(*e);
        EXPECT_EQ(heard.size(), c.resumes ? 1u : 0u) << c.what;
        // An event the menu does not act on must stay unhandled, so that it remains free for
        // others.
        EXPECT_EQ(e->is_handled(), c.resumes) << c.what;
    }
}

TEST_F(PauseMenuTest, OpenedThroughTheScreenStackItPausesAndTheBackButtonAsksToResume) {
    // Starting from a paused tree shows that closing puts back the earlier state instead of just
    // lifting the pause.
    for (const bool paused_before : {false, true}) {
        SCOPED_TRACE(paused_before ? "paused before" : "running before");
        heard.clear();
        tree->set_paused(paused_before);
        menu->open_menu();
        ScreenStack* stack = ScreenStack::of(menu);
        EXPECT_TRUE(tree->is_paused());
        EXPECT_TRUE(menu->is_visible());
        EXPECT_TRUE(menu->resume_button->has_focus());
        EXPECT_EQ(stack->get_top_screen(), menu);
        // Going back only asks to resume; the menu stays on the stack until close_menu takes it
        // off.
        EXPECT_TRUE(stack->go_back());
        EXPECT_EQ(heard, std::vector<std::string>{"resume"});
        menu->close_menu();
        EXPECT_FALSE(menu->is_visible());
        EXPECT_EQ(tree->is_paused(), paused_before);
        EXPECT_EQ(stack->get_top_screen(), nullptr);
    }
}

TEST_F(PauseMenuTest, FocusFirstButtonFocusesResumeAndToleratesItsAbsence) {
    open_paused();
    menu->settings_button->grab_focus();
    menu->focus_first_button();
    EXPECT_TRUE(menu->resume_button->has_focus());
    menu->resume_button->get_parent()->remove_child(menu->resume_button); // freed
    // With resume gone there is nothing for this call to focus, and it must return without
    // touching the freed button.
    menu->focus_first_button();
    EXPECT_TRUE(menu->settings_button->is_inside_tree());
}
} // namespace
