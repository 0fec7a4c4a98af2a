// A tour of the running game's screens: the driver plays through login, the main menu with its pages and
// side panels, the island by day and by night, the backpack, the stats panel, the pause menu and its
// settings (on a phone the layout editor), a fight, the death menu, a new try and the way back. On every
// screen it checks that no shown text is cut or reaches past the screen's edge, and in English that none
// is still Chinese; with QUELMOR_SHOT_DIR set it also saves a picture of each screen there for a person to
// look at. QUELMOR_TOUR_LANGUAGE=en switches the settings' language first; QUELMOR_OS_NAME=Android gives
// the phone's layout.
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
#include "engine/scene/canvas_layer.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/scroll_container.hpp"
#include "english_text.hpp"
#include "game_driver.hpp"
#include "island_script.hpp"
#include "src/components/health_component.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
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

// Pairs each picture with the checks on the shown text. shoot() draws the driver's node tree
// offscreen when there is a device, then walks the same tree for text faults, so one call after
// each step of the tour covers both. The checks report with ADD_FAILURE, which lets the tour go on
// to the next screen.
class Camera {
public:
    // Pictures only with a folder; the checks on what the screen shows run either way.
    explicit Camera(std::string dir) : _dir(std::move(dir)) {
        // Without a folder _device stays null and the viewport keeps its size; shoot() then only
        // checks.
        if (_dir.empty()) return;
        std::filesystem::create_directories(_dir);
        Viewport& vp = Viewport::main();
        // The device may come out in another size than asked for. The viewport takes the device's
        // real size, so that the layout and the picture agree, and the stretch scale is read only
        // after that.
        _device = RenderDevice::create_offscreen(vp.get_window_size());
        if (_device) {
            vp.set_window_size(_device->get_output_size());
            // Textures are loaded at the next whole multiple of the stretch scale. The 0.01 taken
            // off first keeps rounding noise from costing a step: a scale of 1.005 gives
            // ceil(0.995) = 1, while 1.5 gives ceil(1.49) = 2.
            TextureLoader::set_oversample(int(std::ceil(vp.get_stretch_scale() - 0.01f)));
        }
    }
    // False only when pictures were asked for and no device could be made.
    bool ok() const { return _dir.empty() || _device != nullptr; }
    void shoot(GameDriver& d, const std::string& name) {
        if (_device) {
            _renderer.build(d.root(), _list);
            // The renderer's time moves by one second a picture, whatever time the game has played
            // in between.
            _time += 1.0;
            _renderer.render(_list, *_device, _time);
            std::string error;
            // The number is raised before use and only when a picture is drawn, so the files count
            // from 1 in the order of the tour: "1_login.png", "2_after_login.png". It also keeps
            // apart pictures that share a name.
            const std::string path = _dir + "/" + std::to_string(++_count) + "_" + name + ".png";
            EXPECT_TRUE(_device->save_png(path, &error)) << error;
        }
        if (_english) report_chinese_left(d, name);
        report_cut_text(d, name);
    }

    // A shown label or button whose text is wider than itself, or that reaches past the screen's edge
    // (outside a scrolling list).
    static void report_cut_text(GameDriver& d, const std::string& shot) {
        // One unit of slack on each side, so that a control at -0.5 from rounding still counts as
        // on the screen.
        const Rect2 screen = Viewport::main().get_visible_rect().grow(1.0f);
        GameDriver::walk(d.root(), [&](Node* n) {
            auto* c = dynamic_cast<Control*>(n);
            if (c == nullptr || !c->is_visible_in_tree()) return;
            std::string text;
            if (auto* l = dynamic_cast<Label*>(c)) text = l->get_text();
            if (auto* b = dynamic_cast<Button*>(c)) text = b->get_text();
            // Controls that are neither label nor button end here too, since their text was never
            // filled in.
            if (text.empty()) return;
            const Rect2 r = c->get_global_rect();
            const Vector2 need = c->get_combined_minimum_size();
            // Rows of a scrolling list may lie outside its window; numbers floating in the world (under a
            // 2D node) are no part of the interface's layout.
            bool scrolled = false, in_world = false;
            // The climb stops at the nearest canvas layer. An interface on its own layer is
            // therefore still checked when that layer hangs under a 2D node of the world.
            for (Node* p = n->get_parent(); p != nullptr && dynamic_cast<CanvasLayer*>(p) == nullptr;
                 p = p->get_parent()) {
                scrolled = scrolled || dynamic_cast<ScrollContainer*>(p) != nullptr;
                in_world = in_world || dynamic_cast<Node2D*>(p) != nullptr;
            }
            if (in_world) return;
            if (!scrolled && !screen.encloses(r))
                ADD_FAILURE() << "off the screen on " << shot << ": " << n->get_name() << " \"" << text << "\" at "
                              << r.position.x << "," << r.position.y << " size " << r.size.x << "x" << r.size.y;
            // Rows of scrolling lists are held to this as well; only the screen's edge is waived
            // for them. Width alone is compared, with half a unit of slack: a need of 120.4 in 120
            // passes, 121 in 120 is reported.
            if (need.x > r.size.x + 0.5f)
                ADD_FAILURE() << "text cut on " << shot << ": " << n->get_name() << " \"" << text << "\" needs "
                              << need.x << " has " << r.size.x;
        });
    }
    // Off until the tour has switched the language, as the screens before that are rightly still
    // Chinese.
    void set_english(bool on) { _english = on; }

    // In English no text on screen should still be Chinese, in its characters or its punctuation: names each
    // shown label or button that is.
    static void report_chinese_left(GameDriver& d, const std::string& shot) {
        // Unlike the check for cut text, this one makes no exception for scrolled rows or for text
        // floating in the world.
        GameDriver::walk(d.root(), [&](Node* n) {
            auto* c = dynamic_cast<Control*>(n);
            if (c == nullptr || !c->is_visible_in_tree()) return;
            std::string text;
            if (auto* l = dynamic_cast<Label*>(c)) text = l->get_text();
            if (auto* b = dynamic_cast<Button*>(c)) text = b->get_text();
            if (english_text::has_chinese(text))
                ADD_FAILURE() << "Chinese text in English on " << shot << ": " << n->get_name() << " \"" << text
                              << "\"";
        });
    }

private:
    std::string _dir;
    // Null when there is no folder or when creation failed; ok() tells the two apart.
    std::unique_ptr<RenderDevice> _device;
    CanvasRenderer _renderer;
    DrawList _list;
    double _time = 0.0;
    int _count = 0;
    bool _english = false;
};

// Picks the locale in the settings panel's list without the mouse. The position in the supported
// locales serves as the option's index, so the list must show them in that same order. A locale
// that is not supported changes nothing. The ASSERT ends this helper only, not the test that
// called it.
void choose_language(GameDriver& d, SettingsPanel* panel, const std::string& locale) {
    OptionButton* option = panel->language_option;
    ASSERT_NE(option, nullptr);
    const auto& locales = LocaleManager::get_supported_locales();
    for (size_t i = 0; i < locales.size(); ++i) {
        if (locales[i] != locale) continue;
        option->select(int(i));
        // The signal is sent by hand after the selection, so that whoever listens for a player's
        // choice hears of this one.
        option->item_selected.emit(int(i));
    }
    d.frames(5);
}

} // namespace

// One long run in which each step starts from the screen the last one left, so a panel opened here
// has to be closed again before the next keys and clicks. Waiting some frames before a picture
// lets the screen settle first.
TEST(ScreenTour, EveryScreenOfARun) {
    const char* dir = std::getenv("QUELMOR_SHOT_DIR");
    const char* language = std::getenv("QUELMOR_TOUR_LANGUAGE");
    // Written before the game boots, so that the start finds this profile.
    write_returning_player_profile(2, false);
    GameDriver d;
    // Made before the boot, so that the screens are laid out from the start in the size of the
    // pictures. The null check is needed because a std::string cannot be built from a null
    // pointer.
    Camera cam(dir != nullptr ? dir : "");
    ASSERT_TRUE(cam.ok());
    ASSERT_EQ(d.boot(), "");

    ASSERT_TRUE(d.run_until([&] { return d.find_node<LoginScreen>() != nullptr; }, 5.0));
    d.frames(30);
    cam.shoot(d, "login");
    auto* login = d.find_node<LoginScreen>();
    // The play button is taken when the login screen shows it, otherwise the login button.
    d.click(login->play_button != nullptr && login->play_button->is_visible_in_tree() ? login->play_button
                                                                                      : login->login_button);
    // The result is kept and asserted only after the picture, so that a login that leads nowhere
    // still leaves a picture of where it stopped.
    const bool menu = d.run_until([&] { return d.find_node<MainMenu>() != nullptr; }, 10.0);
    cam.shoot(d, "after_login");
    ASSERT_TRUE(menu);
    d.frames(60);
    cam.shoot(d, "gameplay_guide");
    close_intro_guide(d);
    if (language != nullptr && *language != '\0') {
        d.click(d.find_node<MainMenu>()->settings_button);
        d.frames(20);
        auto* panel = d.find_node<SettingsPanel>();
        ASSERT_NE(panel, nullptr);
        cam.shoot(d, "menu_settings");
        choose_language(d, panel, language);
        // Only the exact value "en" turns the check for Chinese on; another language is toured
        // with the check for cut text alone.
        cam.set_english(std::string(language) == "en");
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
    // One more turn after page 3, without a picture; the buttons below are clicked from the page
    // it leads to.
    d.click(d.find_node<MainMenu>()->next_button);
    d.frames(40);
    for (const char* side : {"仓库", "种植箱"}) {
        // A side button that is not found is passed over without a failure.
        if (Button* b = d.find_button(side)) {
            d.click(b);
            d.frames(30);
            // The first UTF-8 byte tells the two names apart and gives the file an ASCII name: 仓
            // is E4 BB 93, so "warehouse"; 种 is E7 A7 8D, so "planting_box".
            cam.shoot(d, std::string("menu_") + (side[0] == '\xe4' ? "warehouse" : "planting_box"));
            d.tap_key(Key::ESCAPE);
            d.frames(20);
            cam.shoot(d, "menu_after_side_panel");
        }
    }
    // Setting the variable is enough here, even to an empty value, unlike the language above.
    if (std::getenv("QUELMOR_TOUR_MY_ISLAND") != nullptr) {
        d.click(d.find_node<MainMenu>()->my_island_button);
        const bool entered = d.run_until([&] { return d.player() != nullptr && d.find_node<Game>() != nullptr; }, 30.0);
        d.seconds(3.0);
        cam.shoot(d, "my_island");
        ASSERT_TRUE(entered);
        // Back to the menu, whose start button the next step needs.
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
        // The middle of a cell in screen coordinates, where the mouse works: a cell at (100, 40)
        // of size 32 by 32 gives (116, 56).
        auto centre = [](const Control* c) {
            const Rect2 r = InventoryScreenLayout::control_screen_rect(c);
            return r.position + r.size * 0.5f;
        };
        // The steps below also use cells 2 and 13, so the grid has to hold at least 14.
        if (grid != nullptr && grid->get_cell(0) != nullptr) {
            d.move_mouse(centre(grid->get_cell(0)));
            d.frames(60);
            cam.shoot(d, "backpack_tooltip");
            d.click(centre(grid->get_cell(2)));
            d.move_mouse(centre(grid->get_cell(13)) + Vector2(7, 5));
            d.frames(10);
            cam.shoot(d, "backpack_holding");
            // The second click on cell 2 puts back what the first one took, so that the backpack
            // closes with nothing in hand.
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
        // Starts at 1 because "pause_settings" already shows the panel as it opens. The loop ends
        // on the last tab, which the step after it relies on.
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
    // Looked up afresh and clicked only while shown, since the steps above may have changed what
    // is open.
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
    // Closes the pause menu; the number keys below are meant for the running game.
    d.tap_key(Key::ESCAPE);
    d.frames(20);
    cam.shoot(d, "resumed");

    d.tap_key(Key::KEY_2);
    d.frames(10);
    cam.shoot(d, "axe_in_hand");
    // Back to the first slot, so that the fight is not fought with the axe.
    d.tap_key(Key::KEY_1);
    ASSERT_TRUE(skip_to_night(d));
    d.seconds(12.0);
    cam.shoot(d, "island_night");
    // A short fight with whatever comes near (the phone attacks through its touch button, which the mouse
    // does not press): the pictures show hits, deaths, drops and pickups as they happen.
    if (!OS::is_phone()) {
        // At most 40 rounds, fewer if the player dies or is gone. A round without an enemy waits
        // half a second, so a quiet night costs 20 seconds at most. How the fight ends is not
        // checked.
        for (int i = 0; i < 40 && d.player() != nullptr && d.player()->get_current_health() > 0; ++i) {
            Enemy* e = nearest_living_enemy(d);
            if (e == nullptr) {
                d.seconds(0.5);
                continue;
            }
            // Done before the enemy's position is read, since stepping away from the stairs may
            // take time in which the enemy moves.
            fight_clear_of_stairs(d);
            const Vector2 at = e->get_global_position();
            // Walks until 26 away and strikes from 30 or nearer, so a finished walk ends within
            // reach. Each walk is cut at half a second, after which the next round aims anew: an
            // enemy 100 away is walked to, one 28 away is struck.
            if ((at - d.player_position()).length() > 30.0f)
                walk_on_island(d, at, 26.0, 0.5);
            else
                d.attack_at(at, 1, 20);
        }
        // Lets go of whatever the last walk or blow still held down, before the pictures and the
        // pickups.
        d.release_all_keys();
        cam.shoot(d, "fight");
        collect_pickups_near(d, d.player_position(), 160.0, 6.0);
        cam.shoot(d, "picked_up");
    }
    d.tap_key(Key::TAB);
    d.frames(20);
    cam.shoot(d, "backpack_night");
    d.tap_key(Key::TAB);
    d.frames(10);

    // The death menu: the harness ends the player's health outright (the boss-night playthrough dies by
    // fighting).
    if (auto* health = d.player() != nullptr ? d.player()->find_child_of_type<HealthComponent>() : nullptr)
        health->take_true_damage(1000000);
    // The menu has to be visible as well as present, since its node may exist while hidden.
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); }, 10.0));
    d.frames(60);
    cam.shoot(d, "death_menu");
    d.click(d.find_node<DeathMenu>()->get_reload_button());
    // Waits for health above 0 because finding a player is not enough: the dead one may still be
    // in the tree.
    ASSERT_TRUE(d.run_until([&] { return d.player() != nullptr && d.player()->get_current_health() > 0; }, 30.0));
    d.seconds(3.0);
    cam.shoot(d, "tried_again");
    // A second death, to leave by the menu's other button. Without a player no damage is dealt,
    // and the wait below then fails after its 10 seconds.
    if (auto* health = d.player() != nullptr ? d.player()->find_child_of_type<HealthComponent>() : nullptr)
        health->take_true_damage(1000000);
    ASSERT_TRUE(d.run_until(
        [&] { return d.find_node<DeathMenu>() != nullptr && d.find_node<DeathMenu>()->is_visible_in_tree(); }, 10.0));
    d.frames(60);
    d.click(d.find_node<DeathMenu>()->get_back_main_menu_button());
    // The run has ended only when the Game node is gone too, not as soon as the main menu appears.
    ASSERT_TRUE(
        d.run_until([&] { return d.find_node<MainMenu>() != nullptr && d.find_node<Game>() == nullptr; }, 15.0));
    d.frames(60);
    cam.shoot(d, "main_menu_again");
    // Puts the language back to Chinese after a tour that switched it. This follows the last
    // picture, because the check for Chinese text is still on.
    if (language != nullptr && *language != '\0') {
        d.click(d.find_node<MainMenu>()->settings_button);
        d.frames(20);
        choose_language(d, d.find_node<SettingsPanel>(), "zh_CN");
        d.click(d.find_node<SettingsPanel>()->close_button);
        d.frames(10);
    }
}
