// A returning player (the greeting guide closed once before) clicks the main menu's carousel arrows by mouse in
// the very first frames after the menu shows: each click turns the page.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/files.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/gui.hpp"
#include "game_driver.hpp"
#include "menu_script.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_content.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"

namespace {
// Clicks the arrows in turn, one frame apart, from the frame the menu shows; each click turns the page.
void click_arrows_at_once(GameDriver& d, MainMenu* menu, const char* when) {
    ASSERT_GT(menu->get_carousel_count(), 1);
    for (int i = 0; i < 6; ++i) {
        const int64_t index_before = menu->get_carousel_index();
        Button* arrow = i % 2 == 0 ? menu->next_button : menu->prev_button;
        const Control* under = Gui::get().find_control_at(arrow->get_global_rect().get_center());
        std::string path;
        for (const Node* n = under; n != nullptr; n = n->get_parent()) path = n->get_name() + "/" + path;
        d.click(arrow);
        EXPECT_NE(menu->get_carousel_index(), index_before)
            << "click " << i << " " << when << "; under the pointer: " << path;
        d.frames(1);
    }
}
} // namespace

TEST(CarouselFirstClicks, TheArrowsTurnThePageFromTheFirstFrameTheMenuShows) {
    GameDriver d;
    ASSERT_TRUE(FileAccess::write_text(GameplayGuideContent::FLAG_PATH, "{\"dismissed\": true}"));
    ASSERT_EQ(d.boot(), "");
    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    ASSERT_TRUE(d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0));
    click_arrows_at_once(d, d.find_node<MainMenu>(), "after the menu first showed");
    // Back from the island by the pause menu's quit: the clicks come in the first frames the menu shows.
    ASSERT_TRUE(menu_script::start_island_from_menu(d));
    d.tap_key(Key::ESCAPE);
    d.frames(10);
    auto* pause = d.find_node<PauseMenu>();
    ASSERT_TRUE(pause != nullptr && pause->is_visible_in_tree());
    d.click(pause->quit_button);
    ASSERT_TRUE(
        d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 10.0));
    click_arrows_at_once(d, d.find_node<MainMenu>(), "after the menu showed again");
}
