// The game scene's back chain over the open phone on the phone profile: the back press closes the phone's
// open app, then the phone, and only the press after that opens the pause menu. The game's own handler
// takes the press before the phone does, so without the phone in the chain the pause menu opened under it.
#include <gtest/gtest.h>

#include "engine/input/input_events.hpp"
#include "src/scenes/ui/phone_panel/phone_panel.hpp"
#include "tests/src/resources/save/profile_test_support.hpp"
#include "tests/src/scenes/levels/main_scene/game_test_support.hpp"

using namespace game_test;

namespace {

TEST_F(GameWorld, TheBackPressClosesThePhonesAppThenThePhoneBeforeThePauseMenu) {
    ScopedOsName phone_os("Android");
    Game* g = make_game(std::make_unique<FakeLevel>(Level::Kind::OWN_ISLAND));
    for (const char* action : {"ui_cancel", "escape"}) {
        PhonePanel* phone = PhonePanel::open(nullptr);
        ASSERT_NE(phone, nullptr);
        ASSERT_EQ(PhonePanel::current(), phone);
        tree->step(1);
        phone->_on_2048_pressed();
        tree->step(1);
        ASSERT_NE(phone->get_open_app(), nullptr);
        auto press = [&] {
            InputEventAction back(action, true);
            tree->push_input(back);
            EXPECT_TRUE(back.is_handled()) << action;
            tree->step(2);
        };
        press();
        ASSERT_EQ(PhonePanel::current(), phone) << action;
        EXPECT_EQ(phone->get_open_app(), nullptr) << action << ": the app stayed open";
        EXPECT_FALSE(g->is_pause_menu_open) << action << ": the pause menu opened under the phone";
        press();
        EXPECT_EQ(PhonePanel::current(), nullptr) << action << ": the phone stayed open";
        EXPECT_FALSE(g->is_pause_menu_open) << action;
        EXPECT_FALSE(tree->is_paused()) << action << ": the phone kept its pause";
        press();
        EXPECT_TRUE(g->is_pause_menu_open) << action << ": with the phone gone the press opens the pause menu";
        g->_resume_game();
        tree->step(2);
        ASSERT_FALSE(g->is_pause_menu_open);
    }
}

} // namespace
