// The main menu and the gameplay guide: it opens by itself at start until it has been closed once, from
// the intro button unless another panel blocks, and gives the start button the focus when it closes.
#include <gtest/gtest.h>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "menu_test_support.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace {

class MenuGuide : public menu_test::MenuWorld {};

TEST_F(MenuGuide, TheGuideGreetsAFreshProfileUntilClosedOnceAndOpensFromItsButton) {
    FileAccess::remove(GameplayGuideContent::FLAG_PATH);
    MainMenu* menu = enter_menu();
    ASSERT_NE(menu, nullptr);
    tree->step(2);
    GameplayGuidePanel* guide = menu->get_guide_panel();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->is_visible());
    EXPECT_TRUE(menu->is_panel_visible(MainMenu::MenuPanel::GUIDE));
    guide->close_button->pressed.emit();
    EXPECT_FALSE(guide->is_visible());
    EXPECT_TRUE(FileAccess::exists(GameplayGuideContent::FLAG_PATH));
    // The next start opens nothing; the intro button does.
    menu = enter_menu();
    tree->step(2);
    guide = menu->get_guide_panel();
    EXPECT_FALSE(guide->is_visible());
    ASSERT_NE(menu->intro_button, nullptr);
    EXPECT_EQ(menu->intro_button->get_name(), "GameplayIntroductionButton");
    menu->intro_button->pressed.emit();
    EXPECT_TRUE(guide->is_visible());
    guide->close();
    EXPECT_FALSE(guide->is_visible());
}

} // namespace
