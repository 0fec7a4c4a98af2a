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

#include "engine/core/os.hpp"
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
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/inventory/inventory_grid_panel.hpp"
#include "src/scenes/ui/inventory/inventory_interface.hpp"
#include "src/scenes/ui/inventory/inventory_screen_layout.hpp"
#include "src/scenes/ui/inventory/inventory_screen_panel.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"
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
    for (int page = 2; page <= 3; ++page) {
        d.click(d.find_node<MainMenu>()->next_button);
        d.frames(40);
        cam.shoot(d, "main_menu_page_" + std::to_string(page));
    }
    d.click(d.find_node<MainMenu>()->next_button);
    d.frames(40);
    for (const char* side : {"仓库", "种植箱"}) {
        if (Button* b = d.find_button(side)) {
            d.click(b);
            d.frames(30);
            cam.shoot(d, std::string("menu_") + (side[0] == '\xe4' ? "warehouse" : "planting_box"));
            d.tap_key(Key::ESCAPE);
            d.frames(20);
            cam.shoot(d, "menu_after_side_panel");
        }
    }
    if (std::getenv("QUELMOR_TOUR_MY_ISLAND") != nullptr) {
        d.click(d.find_node<MainMenu>()->my_island_button);
        const bool entered = d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0);
        d.seconds(3.0);
        cam.shoot(d, "my_island");
        ASSERT_TRUE(entered);
        ASSERT_TRUE(leave_to_main_menu(d));
        d.frames(30);
    }
    d.click(d.find_node<MainMenu>()->start_button);
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0));
    d.seconds(3.0);
    cam.shoot(d, "island_day");
    d.tap_key(Key::SPACE);
    d.tap_key(Key::R);
    d.frames(20);
    cam.shoot(d, "rolled_and_drank");

    d.tap_key(Key::TAB);
    d.frames(20);
    cam.shoot(d, "backpack");
    if (auto* ui = d.find_node<InventoryInterface>()) {
        auto* grid = dynamic_cast<InventoryGridPanel*>(ui->get_player_panel()->panel_control());
        auto centre = [](const Control* c) {
            const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
            return r.position + r.size * 0.5f;
        };
        if (grid != nullptr && grid->get_cell(0) != nullptr) {
            d.move_mouse(centre(grid->get_cell(0)));
            d.frames(60);
            cam.shoot(d, "backpack_tooltip");
            d.click(centre(grid->get_cell(2)));
            d.move_mouse(centre(grid->get_cell(13)) + Vector2(7, 5));
            d.frames(10);
            cam.shoot(d, "backpack_holding");
            d.click(centre(grid->get_cell(2)));
            d.frames(5);
        }
    }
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
        // The phone's layout editor, from the game tab (the last one), and back through its own buttons.
        if (panel->custom_layout_button != nullptr && panel->custom_layout_button->is_visible_in_tree()) {
            d.click(panel->custom_layout_button);
            d.frames(20);
            cam.shoot(d, "layout_editor");
            if (auto* editor = d.find_node<ButtonLayoutEditor>(); editor != nullptr && editor->is_visible()) {
                d.click(editor->cancel_button);
                d.frames(20);
                cam.shoot(d, "layout_editor_closed");
            }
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
    Vector2 died_at;
    // The phone attacks through its touch button, which the mouse does not press.
    if (!OS::is_phone() && kill_one_enemy(d, &died_at, 60.0)) {
        d.frames(3);
        cam.shoot(d, "enemy_died");
        d.frames(40);
        cam.shoot(d, "drops_landed");
        d.walk_to(died_at, 4.0, 3.0);
        d.frames(6);
        cam.shoot(d, "picking_up");
        collect_pickups_near(d, died_at, 160.0, 8.0);
        cam.shoot(d, "picked_up");
    }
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
