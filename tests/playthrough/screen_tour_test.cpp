// A tour of the running game's screens for a person to look at: the driver plays through login, the main
// menu, the island by day and by night, the backpack, the pause menu and its settings, the death menu and
// the way back, and saves a picture of each into QUELMOR_SHOT_DIR (the tour skips itself when that is not
// set, so CI does not run it). QUELMOR_TOUR_LANGUAGE=en switches the settings' language first; run it
// with QUELMOR_OS_NAME=Android for the phone's layout.
//   QUELMOR_SHOT_DIR=/tmp/shots QUELMOR_USER_DIR=$(mktemp -d) build/debug/quelmor_playthrough
//   --gtest_filter=ScreenTour.*
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/canvas_renderer.hpp"
#include "engine/render/render_device.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/viewport.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/scroll_container.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/login/login_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

using namespace island_script;

namespace {

class Camera {
public:
    explicit Camera(std::string dir) : _dir(std::move(dir)) {
        std::filesystem::create_directories(_dir);
        Viewport& vp = Viewport::main();
        _device = RenderDevice::create_offscreen(vp.get_window_size());
        if (_device) {
            vp.set_window_size(_device->get_output_size());
            TextureLoader::set_oversample(int(std::ceil(vp.get_stretch_scale() - 0.01f)));
        }
    }
    bool ok() const { return _device != nullptr; }
    void shoot(GameDriver& d, const std::string& name) {
        _renderer.build(d.root(), _list);
        _time += 1.0;
        _renderer.render(_list, *_device, _time);
        std::string error;
        const std::string path = _dir + "/" + std::to_string(++_count) + "_" + name + ".png";
        EXPECT_TRUE(_device->save_png(path, &error)) << error;
    }

private:
    std::string _dir;
    std::unique_ptr<RenderDevice> _device;
    CanvasRenderer _renderer;
    DrawList _list;
    double _time = 0.0;
    int _count = 0;
};

void choose_language(GameDriver& d, SettingsPanel* panel, const std::string& locale) {
    OptionButton* option = panel->language_option;
    ASSERT_NE(option, nullptr);
    const auto& locales = LocaleManager::get_supported_locales();
    for (size_t i = 0; i < locales.size(); ++i) {
        if (locales[i] != locale) continue;
        option->select(int(i));
        option->item_selected.emit(int(i));
    }
    d.frames(5);
}

} // namespace

TEST(ScreenTour, EveryScreenOfARun) {
    const char* dir = std::getenv("QUELMOR_SHOT_DIR");
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "set QUELMOR_SHOT_DIR to take the tour";
    const char* language = std::getenv("QUELMOR_TOUR_LANGUAGE");
    write_returning_player_profile(2, false);
    GameDriver d;
    Camera cam(dir);
    ASSERT_TRUE(cam.ok());
    ASSERT_EQ(d.boot(), "");

    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(30);
    cam.shoot(d, "login");
    auto* login = d.find_node<LoginScreen>();
    d.click(login->play_button != nullptr && login->play_button->is_visible_in_tree() ? login->play_button
                                                                                      : login->login_button);
    const bool menu = d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 10.0);
    cam.shoot(d, "after_login");
    ASSERT_TRUE(menu);
    d.frames(60);
    if (language != nullptr && *language != '\0') {
        d.click(d.find_node<MainMenu>()->settings_button);
        d.frames(20);
        auto* panel = d.find_node<SettingsPanel>();
        ASSERT_NE(panel, nullptr);
        cam.shoot(d, "menu_settings");
        choose_language(d, panel, language);
        d.frames(10);
        cam.shoot(d, "menu_settings_after");
        d.click(panel->close_button);
        d.frames(20);
    }
    cam.shoot(d, "main_menu");
    d.click(d.find_node<MainMenu>()->start_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0));
    d.seconds(3.0);
    cam.shoot(d, "island_day");

    d.tap_key(Key::TAB);
    d.frames(20);
    cam.shoot(d, "backpack");
    d.tap_key(Key::TAB);
    d.frames(10);
    cam.shoot(d, "backpack_closed");

    d.tap_key(Key::C);
    d.frames(20);
    cam.shoot(d, "stats_panel");
    d.tap_key(Key::C);
    d.frames(10);

    d.tap_key(Key::ESCAPE);
    d.frames(20);
    cam.shoot(d, "pause");
    auto* pause = d.find_node<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    d.click(pause->settings_button);
    d.frames(20);
    cam.shoot(d, "pause_settings");
    if (auto* panel = d.find_node<SettingsPanel>(); panel != nullptr && panel->settings_tabs != nullptr) {
        for (int tab = 1; tab < panel->settings_tabs->get_tab_count(); ++tab) {
            panel->settings_tabs->set_current_tab(tab);
            d.frames(5);
            cam.shoot(d, "settings_tab_" + std::to_string(tab));
        }
        panel->settings_tabs->set_current_tab(0);
    }
    if (auto* panel = d.find_node<SettingsPanel>(); panel != nullptr && panel->is_visible_in_tree()) {
        d.click(panel->close_button);
        d.frames(10);
    }
    cam.shoot(d, "pause_after_settings");
    if (pause->guide_button->is_visible_in_tree()) {
        d.click(pause->guide_button);
        d.frames(20);
        cam.shoot(d, "guide");
        d.tap_key(Key::ESCAPE);
        d.frames(20);
        cam.shoot(d, "guide_closed");
    }
    d.tap_key(Key::ESCAPE);
    d.frames(20);
    cam.shoot(d, "resumed");

    d.tap_key(Key::KEY_2);
    d.frames(10);
    cam.shoot(d, "axe_in_hand");
    d.tap_key(Key::KEY_1);
    ASSERT_TRUE(skip_to_night(d));
    d.seconds(12.0);
    cam.shoot(d, "island_night");
    d.tap_key(Key::TAB);
    d.frames(20);
    cam.shoot(d, "backpack_night");
    d.tap_key(Key::TAB);
    d.frames(10);

    // The death menu: the harness ends the player's health outright (the boss-night playthrough dies by
    // fighting).
    if (auto* health = d.player()->find_child_of_type<HealthComponent>()) health->take_true_damage(1000000);
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); }, 10.0));
    d.frames(60);
    cam.shoot(d, "death_menu");
    d.click(d.find_node<DeathMenu>()->get_reload_button());
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.player()->get_current_health() > 0; }, 30.0));
    d.seconds(3.0);
    cam.shoot(d, "tried_again");
    if (auto* health = d.player()->find_child_of_type<HealthComponent>()) health->take_true_damage(1000000);
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); }, 10.0));
    d.frames(60);
    d.click(d.find_node<DeathMenu>()->get_back_main_menu_button());
    ASSERT_TRUE(
        d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 15.0));
    d.frames(60);
    cam.shoot(d, "main_menu_again");
    if (language != nullptr && *language != '\0') {
        d.click(d.find_node<MainMenu>()->settings_button);
        d.frames(20);
        choose_language(d, d.find_node<SettingsPanel>(), "zh_CN");
        d.click(d.find_node<SettingsPanel>()->close_button);
        d.frames(10);
    }
}
