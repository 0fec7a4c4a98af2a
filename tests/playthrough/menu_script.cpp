#include "menu_script.hpp"

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "island_script.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"

namespace menu_script {

bool enter_main_menu(GameDriver& d) {
    if (!d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the login screen never came";
        return false;
    }
    d.frames(10);
    d.click(d.find_node<LoginScreen>()->play_button);
    if (!d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 5.0)) {
        ADD_FAILURE() << "the play button did not lead to the main menu";
        return false;
    }
    d.frames(30);
    island_script::close_intro_guide(d);
    return true;
}

Button* wait_for_button(GameDriver& d, const std::string& text, double max_sec) {
    Button* found = nullptr;
    d.run_until([&] { return (found = d.find_button(text)) != nullptr; }, max_sec);
    return found;
}

void drink_when_low(GameDriver& d) {
    PlayerBody* body = d.player();
    if (body == nullptr || body->get_max_health() <= 0) return;
    if (body->get_current_health() * 2 < body->get_max_health()) d.tap_key(Key::R);
}

} // namespace menu_script
