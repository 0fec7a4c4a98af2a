// MainMenu: the level carousel, the starts, the settings and quit buttons.
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/input/input_events.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/dungeon_depth_select/level_select_panel.hpp"
#include "src/scenes/ui/loading_screen/loading_screen.hpp"
#include "src/scenes/ui/main_menu/main_menu.hpp"
#include "src/scenes/ui/main_menu/menu_store_links.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"

namespace {
// One index, _carousel_index, ties the carousel together: it picks the picture, the title and the
// level mode that the start button acts on. Arrows and swipes change it through _shift_slide,
// which wraps it, redraws and then stores the choice. A start either opens a floor or boss
// selector or goes through the scene check, the inventory save and the loading screen, in that
// order. The main buttons are disabled before the loading screen is asked for and come back on
// when no change takes place.
int64_t wrap_index(int64_t index, int64_t count) {
    if (count <= 0) return 0;
    // In C++ the remainder keeps the sign of the dividend. With three pages, stepping back from
    // page 0 gives -1 % 3 = -1, and adding 3 lands on page 2; stepping on from page 2 gives 3 % 3
    // = 0.
    int64_t r = index % count;
    return r < 0 ? r + count : r;
}
} // namespace

// The modes are a list of their own beside the pictures. A page without an entry in it counts as
// MIST_JUNGLE instead of reading past the end.
int64_t MainMenu::current_level_mode() const {
    if (_carousel_index >= 0 && _carousel_index < int64_t(carousel_level_modes.size()))
        return carousel_level_modes[size_t(_carousel_index)];
    return int64_t(CarouselLevelMode::MIST_JUNGLE);
}

void MainMenu::_setup_carousel() {
    if (carousel_textures.empty()) return;
    int64_t stored = 0;
    if (PlayerManager* manager = autoload<PlayerManager>()) stored = manager->get_selected_carousel_index();
    // The stored index may not fit the present number of pages, so it is wrapped: a stored 5 with
    // three pages becomes 2. Without a manager the carousel starts on page 0. Nothing is written
    // back here.
    _carousel_index = wrap_index(stored, get_carousel_count());
    _apply_slide(false);
    const bool several = get_carousel_count() > 1;
    prev_button->set_visible(several);
    next_button->set_visible(several);
}

void MainMenu::_shift_slide(int step) {
    if (get_carousel_count() <= 1) return;
    _carousel_index = wrap_index(_carousel_index + step, get_carousel_count());
    _apply_slide(true);
    _persist_carousel_selection();
}

// The entries are translated at the moment of display. A page without a title leaves the label's
// former text standing.
void MainMenu::_apply_title_for_current_slide() {
    if (carousel_title == nullptr) return;
    if (_carousel_index >= 0 && _carousel_index < int64_t(carousel_titles.size()))
        carousel_title->set_text(LocaleManager::tr(carousel_titles[size_t(_carousel_index)]));
}

// Shows the page _carousel_index already points to; it never changes the index. A missing image
// node, an index out of range or an empty texture slot leaves the display, title included, as it
// was.
void MainMenu::_apply_slide(bool animated) {
    if (carousel_image == nullptr || carousel_textures.empty()) return;
    if (_carousel_index < 0 || _carousel_index >= get_carousel_count()) return;
    Ref<Texture2D> picture = carousel_textures[size_t(_carousel_index)];
    if (!picture) return;
    _apply_title_for_current_slide();
    // A fade still running has to be stopped first. Its callback would otherwise put the earlier
    // picture back, and two fades would write the same alpha.
    if (_carousel_tween) {
        _carousel_tween->kill();
        _carousel_tween.reset();
    }
    TextureRect* image = carousel_image;
    if (!animated || !is_inside_tree()) {
        image->set_texture(picture);
        // Full opacity is set explicitly, because the fade killed above may have left the image
        // half transparent.
        image->set_modulate(Color(1, 1, 1, 1));
        return;
    }
    // The duration is split evenly between fading out and fading in: 0.4 s gives 0.2 s each. A
    // negative setting counts as 0.
    const double half = std::max(0.0, carousel_slide_duration_sec) * 0.5;
    // Only the alpha is replaced; the colour is read afresh each time, so a tint on the image
    // survives the fade.
    auto alpha_set = [image](float a) {
        Color c = image->get_modulate();
        c.a = a;
        image->set_modulate(c);
    };
    auto alpha_get = [image] { return image->get_modulate().a; };
    _carousel_tween = image->create_tween();
    _carousel_tween->tween_property<float>(alpha_set, alpha_get, 0.0f, half);
    // The swap sits between the two fades, where alpha is 0 and the change cannot be seen. The
    // lambda holds its own reference to the picture, so the texture stays alive until then.
    _carousel_tween->tween_callback([image, picture] { image->set_texture(picture); });
    _carousel_tween->tween_property<float>(alpha_set, alpha_get, 1.0f, half);
}

void MainMenu::_persist_carousel_selection() {
    if (PlayerManager* manager = autoload<PlayerManager>())
        manager->persist_carousel_selection(_carousel_index, carousel_level_modes);
}

// Mouse and touch are first reduced to press, release or drag with a position, so that the swipe
// logic below exists once. A mouse button other than the left one matches no branch and does
// nothing.
void MainMenu::_on_carousel_gui_input(InputEvent& event) {
    bool primary_press = false, primary_release = false;
    Vector2 position;
    bool is_drag = false;
    if (auto* mb = dynamic_cast<InputEventMouseButton*>(&event);
        mb != nullptr && mb->button_index == MouseButton::LEFT) {
        (mb->pressed ? primary_press : primary_release) = true;
        position = mb->position;
    } else if (auto* touch = dynamic_cast<InputEventScreenTouch*>(&event)) {
        (touch->pressed ? primary_press : primary_release) = true;
        position = touch->position;
    } else if (auto* motion = dynamic_cast<InputEventMouseMotion*>(&event)) {
        is_drag = true;
        position = motion->position;
    } else if (auto* drag = dynamic_cast<InputEventScreenDrag*>(&event)) {
        is_drag = true;
        position = drag->position;
    }
    if (primary_press) {
        _swipe_start = position;
        _swipe_dragging = true;
        return;
    }
    if (primary_release) {
        _swipe_dragging = false;
        return;
    }
    if (!_swipe_dragging || !is_drag) return;
    const float dx = position.x - _swipe_start.x;
    // The distance is measured from where the press began, not from the last motion. A drag that
    // is still too short stays armed, so slow movements add up until they reach the threshold.
    if (std::fabs(dx) < SWIPE_MIN_DISTANCE) return;
    _swipe_dragging = false; // one page per swipe
    // Pulling the picture to the left brings in the page on its right, hence a negative dx means
    // next.
    if (dx < 0)
        _show_next_slide();
    else
        _show_prev_slide();
}

// ------------------------------------------------------------------------------------------------ buttons

void MainMenu::_on_button_pressed(Button* button) {
    // One handler serves several buttons by comparing pointers. The null test matters because a
    // null argument would equal any member button that is not set.
    if (button == nullptr) return;
    if (button == start_button) {
        if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SETTINGS, MenuPanel::GUIDE, MenuPanel::GIFT,
                          MenuPanel::DUANWU, MenuPanel::DAILY_AD, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM,
                          MenuPanel::FORGE, MenuPanel::BOSS_SELECT, MenuPanel::DUNGEON_SELECT, MenuPanel::COOKING,
                          MenuPanel::PET, MenuPanel::FARM}))
            return;
        const auto mode = CarouselLevelMode(current_level_mode());
        // These two modes need a further choice, so the press only opens their selector and no
        // scene change starts here. Other modes go straight to the loading screen.
        if (mode == CarouselLevelMode::DUNGEON || mode == CarouselLevelMode::CHALLENGE_BOSS) {
            const MenuPanel selector =
                mode == CarouselLevelMode::DUNGEON ? MenuPanel::DUNGEON_SELECT : MenuPanel::BOSS_SELECT;
            Control* panel = get_panel(selector);
            if (panel == nullptr) {
                // The floor and boss selectors come with the dungeon and the bosses.
                print_line(std::string("MainMenu: the ") + panel_name(selector) +
                           " is not built yet; the start is refused");
                _notify(MSG_SCENE_NOT_READY, GameNotificationHub::WARNING);
                return;
            }
            // A LevelSelectPanel is opened through its own open(); a selector of another type is
            // simply shown. Both are then announced through _open_panel_screen.
            if (auto* list = dynamic_cast<LevelSelectPanel*>(panel))
                list->open();
            else
                panel->show();
            _open_panel_screen(panel);
            return;
        }
        _play_loading_and_change_scene();
        return;
    }
    if (button == settings_button) {
        if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SETTINGS, MenuPanel::GUIDE, MenuPanel::GIFT,
                          MenuPanel::DUANWU, MenuPanel::DAILY_AD, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM,
                          MenuPanel::FORGE, MenuPanel::COOKING, MenuPanel::PET, MenuPanel::FARM}))
            return;
        if (SettingsPanel* settings = get_settings_panel()) {
            settings->open();
            _open_panel_screen(settings);
        }
        return;
    }
    if (button == quit_button) {
        // The quit goes on whatever the save answers.
        if (PlayerManager* manager = autoload<PlayerManager>()) manager->save_complete_profile_before_scene_change();
        if (SceneTree* tree = get_tree()) tree->quit();
    }
}

// Callers run this before they touch the manager, so a refused start leaves the stored depths and
// level as they were. An empty path is refused too. The what text goes to the log only; the player
// gets a general message.
bool MainMenu::_scene_ready_or_refuse(const std::string& scene_path, const char* what) {
    if (!scene_path.empty() && SceneRegistry::has(scene_path)) return true;
    print_line(std::string("MainMenu: the ") + what + " scene " + scene_path +
               " is not registered yet; the start is refused before anything is stored");
    _notify(MSG_SCENE_NOT_READY, GameNotificationHub::WARNING);
    return false;
}

void MainMenu::_set_main_buttons_disabled(bool disabled) {
    for (Button* b : {start_button, settings_button, quit_button}) {
        if (b != nullptr) b->set_disabled(disabled);
    }
    // The flag follows the buttons, so whoever switches them back on also ends the start that was
    // under way.
    _start_under_way = disabled;
}

// False means that no loading screen was added, and the caller must enable the buttons again
// itself. After true, that is left to the tree_exited handler below.
bool MainMenu::_change_scene_behind_loading(const std::string& scene_path) {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return false;
    if (LoadingScreen::is_transitioning()) return false;
    auto screen = std::make_unique<LoadingScreen>();
    screen->target_scene = scene_path;
    // The achievements hear of a start from the menu only once it goes ahead: a start the complete save
    // refuses is no visit.
    screen->scene_changed.connect([] { MenuStoreLinks::notify_level_enter_from_menu(); });
    // A refused complete save leaves the menu standing: its buttons work again once the cover has gone.
    WeakRef<MainMenu> weak(this);
    // By the time the cover leaves, a successful change may have destroyed the menu, hence the
    // weak reference. Being in the tree is not enough either: only when the menu is still the
    // current scene did the change not happen.
    screen->tree_exited.connect([weak] {
        MainMenu* menu = weak.get();
        if (menu == nullptr || menu->is_queued_for_deletion() || !menu->is_inside_tree()) return;
        SceneTree* t = menu->get_tree();
        if (t != nullptr && t->get_current_scene() == menu) menu->_set_main_buttons_disabled(false);
    });
    // The target and the handlers are set before this, so nothing the screen does on entering the
    // tree can run ahead of them. It hangs on the root, not on the menu, and so does not go away
    // with the menu.
    tree->get_root()->add_child(std::move(screen));
    return true;
}

void MainMenu::_play_loading_and_change_scene() {
    if (!_scene_ready_or_refuse(game_scene, "game")) return;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // Both depths are cleared so that a value left by an earlier boss or dungeon choice does not
    // carry over into this start.
    manager->boss_challenge_depth = 0;
    manager->dungeon_start_depth = 0;
    _apply_selected_start_level();
    _save_player_inventory_data();
    _set_main_buttons_disabled(true);
    if (!_change_scene_behind_loading(game_scene)) _set_main_buttons_disabled(false);
}

void MainMenu::_on_my_island_ui_pressed() {
    if (_is_blocking_panel_open()) return;
    if (!_scene_ready_or_refuse(game_scene, "game")) return;
    PlayerManager* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    manager->boss_challenge_depth = 0;
    manager->dungeon_start_depth = 0;
    // The level is set directly, so the page the carousel shows has no say in this start.
    manager->set_selected_start_level(PlayerManager::MY_ISLAND);
    _set_main_buttons_disabled(true);
    if (!_change_scene_behind_loading(game_scene)) _set_main_buttons_disabled(false);
}

void MainMenu::_on_marble_game_pressed() {
    if (_any_visible({MenuPanel::INVENTORY, MenuPanel::SETTINGS, MenuPanel::SKILL_TREE, MenuPanel::COMPENDIUM,
                      MenuPanel::FORGE, MenuPanel::PET, MenuPanel::FARM}))
        return;
    if (!_scene_ready_or_refuse(MARBLE_ARCADE_SCENE, "marble arcade")) return;
    // This goes through the manager's own scene change, not through _change_scene_behind_loading,
    // and without a manager nothing happens.
    if (PlayerManager* manager = autoload<PlayerManager>()) manager->change_scene_to_file(MARBLE_ARCADE_SCENE);
}
