// The main menu and the skill tree view: the entry opens it through the screen stack (not while the
// inventory or the settings are open), the start and settings buttons do nothing while it is open, and
// ui_cancel, the phone's back key and the system back request close it.
#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/ui/button.hpp"
#include "menu_test_support.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_view.hpp"

namespace {

using Panel = MainMenu::MenuPanel;

// Fixture for the tests below: each one starts with the menu entered and the skill tree view at
// hand. Both progression services join the tree before enter_menu, so the menu comes up with them
// already there. The fatal asserts in SetUp keep a test body from running with a null menu or
// view.
class MenuSkillTree : public menu_test::MenuWorld {
protected:
    MainMenu* menu = nullptr;
    SkillTreeView* view = nullptr;
    void SetUp() override {
        MenuWorld::SetUp();
        InputMap::get_singleton().load_defaults();
        start_services();
        add_autoload<PlayerProgression>(tree->get_root());
        add_autoload<SkillTreeManager>(tree->get_root());
        menu = enter_menu();
        ASSERT_NE(menu, nullptr);
        view = menu->get_skill_tree_view();
        ASSERT_NE(view, nullptr);
    }
    // Goes through a real click instead of the handler, so the entry has to be reachable by the
    // pointer, and runs two frames before the caller looks at the view.
    void open_by_entry() {
        click(menu->skill_tree_button);
        tree->step(2);
    }
    ScreenStack* stack() const { return ScreenStack::of(tree.get()); }
};

TEST_F(MenuSkillTree, TheEntryOpensTheInstalledViewOnTheScreenStack) {
    EXPECT_EQ(menu->get_panel(Panel::SKILL_TREE), view);
    EXPECT_EQ(view->get_name(), "SkillTreeView");
    ASSERT_TRUE(menu->skill_tree_button->is_visible_in_tree());
    EXPECT_FALSE(menu->skill_tree_button->get_icon() == nullptr) << "the entry has its icon";
    open_by_entry();
    ASSERT_TRUE(view->is_visible());
    EXPECT_EQ(stack()->get_top_screen(), view);
    EXPECT_TRUE(menu->_is_blocking_panel_open());
    EXPECT_FLOAT_EQ(view->get_zoom(), SkillTreeView::OPEN_VIEW_SCALE);

    // Start and settings do nothing while the tree is open.
    menu->_on_button_pressed(menu->start_button);
    EXPECT_EQ(tree->get_current_scene(), menu);
    // The scene alone would not reveal a start that had begun, because the menu stays the current
    // scene while the loading screen fades in.
    EXPECT_FALSE(menu->is_start_under_way());
    menu->_on_button_pressed(menu->settings_button);
    EXPECT_FALSE(menu->get_settings_panel()->is_visible());

    // Its own close button: closed and off the stack.
    click(view->close_button);
    EXPECT_FALSE(view->is_visible());
    EXPECT_EQ(stack()->get_top_screen(), nullptr);
}

TEST_F(MenuSkillTree, CancelTheBackKeyAndTheBackRequestCloseIt) {
    struct Case {
        const char* how;
        std::function<void()> close;
    } cases[] = {
        {"ui_cancel",
         [&] {
             InputEventAction cancel("ui_cancel", true);
             tree->push_input(cancel);
         }},
        {"the system back request", [] { Input::get_singleton().notify_go_back_requested(); }},
        {"the phone's back key",
         [&] {
             // The override outlasts this lambda. As this case stands last, the two before it run
             // without it.
             OS::set_name_override("Android");
             InputEventKey back(Key::BACK, true);
             tree->push_input(back);
         }},
    };
    // One view goes through all three rounds, so each opening also depends on the close before it.
    // has_screen looks for the view anywhere on the stack, and the quit check shows that the press
    // was not also taken as leaving the game.
    for (const Case& c : cases) {
        open_by_entry();
        ASSERT_TRUE(view->is_visible()) << c.how;
        c.close();
        tree->step(1);
        EXPECT_FALSE(view->is_visible()) << c.how;
        EXPECT_FALSE(stack()->has_screen(view)) << c.how;
        EXPECT_FALSE(tree->is_quit_requested()) << c.how;
    }
}

TEST_F(MenuSkillTree, TheEntryWaitsWhileTheSettingsOrTheInventoryAreOpen) {
    menu->_on_button_pressed(menu->settings_button);
    ASSERT_TRUE(menu->get_settings_panel()->is_visible());
    // Calling the handler directly shows that it refuses by itself, not merely because an open
    // panel covers the button.
    menu->_on_skill_tree_pressed();
    EXPECT_FALSE(view->is_visible());
    menu->get_settings_panel()->close();
    menu->_on_inventory_ui_pressed();
    ASSERT_TRUE(menu->is_panel_visible(Panel::INVENTORY));
    menu->_on_skill_tree_pressed();
    EXPECT_FALSE(view->is_visible());
    menu->_on_inventory_force_close();
    // With both panels closed the same call opens the view, so the two refusals above came from
    // the panels.
    menu->_on_skill_tree_pressed();
    EXPECT_TRUE(view->is_visible());
}

} // namespace
