/*
 * Runs the pause, settings, guide, layout editor and death menus, records the progress of a run
 * and carries out the two exits, reload and main menu. The open flags and panel pointers live in
 * the game scene and are shared with its other parts, so a menu and its flag have to change
 * together. Settings and guide open over the pause menu and hand back to it on closing. Both exits
 * first settle and record the run, then save and ask for the new scene, and close the menus only
 * once that was accepted. `_leaving` then stops either exit from running again.
 */
#include "src/scenes/levels/main_scene/game_menus.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "platform/touch/virtual_joystick.hpp"
#include "src/resources/fishing/fish_leaderboard.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/resources/ui/screen_stack.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/levels/level.hpp"
#include "src/scenes/levels/main_scene/game.hpp"
#include "src/scenes/levels/main_scene/game_level_queries.hpp"
#include "src/scenes/levels/main_scene/game_links.hpp"
#include "src/scenes/levels/main_scene/game_overlay_host.hpp"
#include "src/scenes/levels/main_scene/game_runtime_binder.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/button_layout_editor/button_layout_editor.hpp"
#include "src/scenes/ui/death_menu/death_menu.hpp"
#include "src/scenes/ui/gameplay_guide_panel/gameplay_guide_panel.hpp"
#include "src/scenes/ui/pause_menu/pause_menu.hpp"
#include "src/scenes/ui/settings_panel/settings_panel.hpp"
#include "src/scenes/ui/touch_buttons/mobile_controls.hpp"

const std::vector<std::string>& GameMenus::mobile_draggable_buttons() { return MobileControls::draggable_buttons(); }

GameMenus::GameMenus(Game& game) : _game(game) {}

// ---------------------------------------------------------------- pause, settings, guide

void GameMenus::toggle_pause_menu() {
    // The flag decides, not the visibility of the menu, which may be hidden or stepped back under
    // another panel while the game is still paused.
    if (_game.is_pause_menu_open)
        resume_game();
    else
        pause_game();
}

void GameMenus::pause_game() {
    // An open backpack gives way to the menu. Its external container is let go as well, since
    // otherwise a chest or shop would stay attached to a hidden screen.
    if (Control* ui = _game.inventory_interface(); ui && ui->is_visible()) {
        ui->hide();
        if (GameInventoryScreen* screen = _game.inventory_screen()) screen->clear_external_inventory();
    }
    _game.is_pause_menu_open = true;
    if (_game.pause_menu) _game.pause_menu->open_menu();
    if (Control* bar = _game.hot_bar_control()) bar->hide();
    // The touch controls step away with the hot bar: the menu is what a tap there reaches. Resuming shows
    // them again (and the layout editor opened from the menu gives back this hidden state when it closes).
    if (_game._mobile_ui) _game._mobile_ui->hide();
    _game._apply_mobile_power_profile();
}

// Works without an open menu too, which `Game::_quit_game` relies on: every step then just sets
// the normal playing state.
void GameMenus::resume_game() {
    _game.is_pause_menu_open = false;
    if (_game.pause_menu) _game.pause_menu->close_menu();
    // On a desktop this keeps the touch controls hidden rather than showing them.
    if (_game._mobile_ui) _game._mobile_ui->set_visible(Game::_is_mobile_platform());
    // The hot bar returns only if nothing else covers the level: no visible backpack, no death
    // menu and no roulette. A missing backpack screen counts as closed.
    Control* ui = _game.inventory_interface();
    // Over an open roulette the hot bar stays hidden: the roulette shows it again when it closes.
    if ((ui == nullptr || !ui->is_visible()) && !_game.is_death_menu_open && RouletteGame::current() == nullptr)
        if (Control* bar = _game.hot_bar_control()) bar->show();
    // An overlay pause left from before the menu goes once nothing wants it.
    _game.overlays().unpause_after_inventory_closed();
    _game._apply_mobile_power_profile();
}

void GameMenus::open_settings() {
    // Settings exist only on top of the pause menu, because closing them hands the focus back to
    // it.
    if (!_game.is_pause_menu_open || _game._settings_panel == nullptr) return;
    // The menu's buttons step back under the settings; its dim stays over the paused level.
    if (_game.pause_menu) _game.pause_menu->step_back();
    if (Control* bar = _game.hot_bar_control()) bar->hide();
    SettingsPanel* panel = _game._settings_panel;
    panel->open();
    // The stack gets the means to close the panel itself. It holds a plain pointer, so the entry
    // has to be popped when the panel closes, as `on_settings_closed` does.
    if (ScreenStack* stack = ScreenStack::of(&_game)) stack->push_screen(panel, {"", [panel] { panel->close(); }});
}

void GameMenus::open_gameplay_guide() {
    if (!_game.is_pause_menu_open || _game._gameplay_guide_panel == nullptr) return;
    if (_game.pause_menu) _game.pause_menu->step_back();
    if (Control* bar = _game.hot_bar_control()) bar->hide();
    // The node may be a plain control without the guide's own type. It is then merely shown and
    // never enters the screen stack.
    if (auto* guide = dynamic_cast<GameplayGuidePanel*>(_game._gameplay_guide_panel)) {
        guide->open();
        if (ScreenStack* stack = ScreenStack::of(&_game)) stack->push_screen(guide, {"", [guide] { guide->close(); }});
    } else {
        _game._gameplay_guide_panel->show();
    }
}

void GameMenus::on_settings_closed() {
    // The panel leaves the stack whatever state the pause menu is in.
    if (ScreenStack* stack = ScreenStack::of(&_game); stack && _game._settings_panel)
        stack->pop_screen(_game._settings_panel);
    // If the game was resumed in the meantime, the menu must not come forward over the running
    // level.
    if (_game.is_pause_menu_open && _game.pause_menu) {
        _game.pause_menu->come_forward();
        _game.pause_menu->focus_first_button();
    }
}

void GameMenus::on_gameplay_guide_closed() {
    if (ScreenStack* stack = ScreenStack::of(&_game); stack && _game._gameplay_guide_panel)
        stack->pop_screen(_game._gameplay_guide_panel);
    // The remaining work is the same as after the settings: the pause menu comes forward and takes
    // the focus.
    on_settings_closed();
}

void GameMenus::on_button_layout_editor_closed() {
    // The editor is not put on the screen stack when it opens, so there is nothing to pop here.
    if (_game.is_pause_menu_open && _game.pause_menu) {
        _game.pause_menu->come_forward();
        _game.pause_menu->focus_first_button();
    }
}

void GameMenus::setup_button_layout_editor() {
    // A second call finds the editor already made and leaves it, so no duplicate is added under
    // the UI.
    if (_game._button_layout_editor != nullptr || _game._ui == nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(ButtonLayoutEditor::SCENE_PATH);
    // The typed pointer is taken before ownership moves to the UI node. If the scene is missing or
    // of another type, `made` still owns whatever was built and frees it on return.
    auto* editor = dynamic_cast<ButtonLayoutEditor*>(made.get());
    if (editor == nullptr) return;
    editor->hide();
    _game._ui->add_child(std::move(made));
    editor->closed.connect([this] { on_button_layout_editor_closed(); }, &_game);
    _game._button_layout_editor = editor;
}

void GameMenus::open_button_layout_editor() {
    if (_game._button_layout_editor == nullptr || _game._mobile_ui == nullptr) return;
    // The order matters: closing the settings can bring the pause menu forward again through
    // `on_settings_closed`, so the menu is hidden afterwards.
    if (_game._settings_panel) _game._settings_panel->close();
    if (_game.pause_menu) _game.pause_menu->hide();
    _game._button_layout_editor->open(_game._mobile_ui, mobile_draggable_buttons());
}

// ---------------------------------------------------------------- the touch layout

void GameMenus::capture_default_mobile_offsets() {
    if (_game._mobile_ui != nullptr) _game._mobile_ui->capture_default_offsets();
}

void GameMenus::apply_button_layout(const Json& layout) {
    if (_game._mobile_ui == nullptr) return;
    // Without settings the buttons keep a scale and alpha factor of 1.
    auto* settings = autoload<GameSettings>();
    _game._mobile_ui->apply_button_layout(layout, settings ? float(settings->button_scale) : 1.0f,
                                          settings ? float(settings->button_alpha) : 1.0f);
}

void GameMenus::apply_joystick_mode_from_settings() {
    if (_game._mobile_ui == nullptr) return;
    auto* settings = autoload<GameSettings>();
    // Missing settings mean the joystick is not fixed.
    _game._mobile_ui->set_fixed_joystick(settings && settings->is_fixed_joystick_enabled());
}

// Reapplies every setting handled here instead of finding out which one changed, so each step must
// bear being repeated.
void GameMenus::on_game_settings_changed() {
    auto* settings = autoload<GameSettings>();
    if (settings == nullptr) return;
    settings->apply_graphics_quality_to_scene(&_game);
    apply_joystick_mode_from_settings();
    if (PlayerBody* player = _game.get_player()) player->enable_point_light(_game._should_enable_player_point_light());
    // On mobile the power profile is applied in place of the frame rate setting, so the two do not
    // override each other.
    if (Game::_is_mobile_platform())
        _game._apply_mobile_power_profile();
    else
        settings->apply_runtime_fps();
    // Needed even when no button was moved, because the button scale and alpha take effect only
    // through the layout.
    apply_button_layout(settings->button_layout);
}

// ---------------------------------------------------------------- run saving

Node* GameMenus::_hub_progress_source() const {
    // The hub the game holds on to comes first, as it stays reachable while the player is in a
    // dungeon. If it is missing, or is itself a jungle or dungeon level, the level search is used.
    Node* hub = _game.get_hub_scene_instance();
    if (hub != nullptr && !GameLevelQueries::is_deep_jungle_level(hub) && !GameLevelQueries::is_dungeon_level_node(hub))
        return hub;
    Node* found = _game._find_hub_level_instance();
    // A search without a result passes through as null, which callers take as nothing to record.
    return GameLevelQueries::is_deep_jungle_level(found) ? nullptr : found;
}

void GameMenus::persist_current_run_progress() {
    auto* pm = autoload<PlayerManager>();
    // The depth is recorded before the jungle test and independently of any hub, so a dungeon run
    // counts even when no island can be found.
    if (pm && _game._is_current_level_dungeon()) pm->record_dungeon_depth(_game.current_dungeon_depth);
    // Time spent in the deep jungle does not touch the island's record.
    if (GameLevelQueries::is_deep_jungle_level(_game._get_current_level())) return;
    persist_hub_island_progress_from(_hub_progress_source(), false);
}

void GameMenus::persist_hub_island_progress_from(Node* hub, bool force_sync) {
    if (hub == nullptr || GameLevelQueries::is_deep_jungle_level(hub) || GameLevelQueries::is_dungeon_level_node(hub))
        return;
    auto* lv = dynamic_cast<Level*>(hub);
    // The survival day wins and the clock only fills in. With survival day 7 and clock day 5, day
    // 7 is recorded; with 0 and 5, day 5; with 0 and 0, nothing is. Night always follows the clock
    // when it has a day.
    int64_t day = lv ? lv->get_current_survival_day() : 0;
    // A level without a running clock is recorded as being at night.
    bool night = true;
    if (lv && lv->get_clock_day() > 0) {
        if (day <= 0) day = lv->get_clock_day();
        night = lv->is_clock_night();
    }
    if (day <= 0) return;
    if (auto* pm = autoload<PlayerManager>()) {
        pm->record_survival_day(day);
        pm->record_current_island_state(day, night, force_sync);
    }
    persist_pending_island_boss_on_death(hub);
}

void GameMenus::persist_pending_island_boss_on_death(Node* hub) {
    auto* lv = dynamic_cast<Level*>(hub);
    auto* pm = autoload<PlayerManager>();
    // Only a level with a started clock and a night spawner can owe the player a boss.
    if (lv == nullptr || pm == nullptr || lv->get_clock_day() <= 0 || !lv->has_night_spawner()) return;
    // The spawner is brought to the clock's day before it is asked for its active milestone.
    lv->set_spawner_day(lv->get_clock_day());
    int64_t target = pm->get_pending_island_boss_milestone();
    // A pending boss that is not yet beaten stays the target. If milestone 10 is pending but
    // cleared and 20 is active, 20 is stored; if 20 is cleared too, or none is active, nothing
    // changes.
    if (target <= 0 || pm->is_island_boss_milestone_cleared(target)) target = lv->get_active_boss_milestone();
    if (target > 0 && !pm->is_island_boss_milestone_cleared(target)) pm->set_pending_island_boss_milestone(target);
}

// ---------------------------------------------------------------- death

void GameMenus::player_death() {
    if (auto* achievements = autoload<GameAchievementService>(GameServiceNames::ACHIEVEMENTS))
        achievements->notify_player_death();
    auto* raid = autoload<GameRaidService>(GameServiceNames::RAID);
    // A death on the own island during a raid loses that raid. The placed objects are synced to
    // the profile before the challenge ends. A death on any other level does not end the raid
    // here.
    if (raid && raid->is_active() && GameLevelQueries::is_my_island_level(_game._get_current_level())) {
        _game.overlays().sync_placed_objects_to_profile();
        _game.end_player_challenge(true);
    }
    persist_current_run_progress();
    _game._settle_progression_run();
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::WEAPON_AFFIX_EFFECTS))
        fx->clear_player_poison(nullptr);
    Json summary = Json::object();
    // Read only after the settlement above, so that the death menu shows this run and not the one
    // before. Without the service the menu gets an empty object.
    if (auto* prog = autoload<GameProgressionService>(GameServiceNames::PROGRESSION))
        summary = prog->get_last_settle_summary();
    if (Node* container = _game.get_level_container())
        if (auto* c = dynamic_cast<CanvasItem*>(container)) c->set_visible(true);
    if (auto* pm = autoload<PlayerManager>()) pm->is_player_dead = false;
    // From here on this flag stands for the death; `resume_game` reads it to keep the hot bar
    // hidden.
    _game.is_death_menu_open = true;
    // Death can come while the pause menu is open. It is closed first so the death menu does not
    // share the screen with it.
    if (_game.is_pause_menu_open && _game.pause_menu) _game.pause_menu->close_menu();
    _game.is_pause_menu_open = false;
    if (Control* ui = _game.inventory_interface()) ui->hide();
    if (Control* bar = _game.hot_bar_control()) bar->hide();
    if (Control* stats = _game.player_stats_panel) stats->hide();
    if (Game::_is_mobile_platform() && _game._mobile_ui) _game._mobile_ui->hide();
    // The death menu is a screen that pauses the game through the screen stack.
    if (_game.death_menu) _game.death_menu->open_menu(summary);
    _game._apply_mobile_power_profile();
    print_line("player_death");
}

// ---------------------------------------------------------------- exits

bool GameMenus::_save_before_leaving(bool* save_refused_by_fallback) {
    *save_refused_by_fallback = false;
    auto* pm = autoload<PlayerManager>();
    // With no player manager nothing can be written, which counts as a failed save and keeps the
    // player in the death menu.
    if (pm == nullptr) return false;
    // True means that the player may leave, which is not always the same as a written save.
    if (pm->save_complete_profile_before_scene_change()) return true;
    auto* store = autoload<ProfileStorageManager>();
    // A store whose folder is lost writes nothing more this run and has said so; holding the player back
    // saves nothing.
    if (store != nullptr && store->is_folder_lost()) return true;
    if (store != nullptr && store->is_corruption_fallback()) {
        *save_refused_by_fallback = true;
        return false;
    }
    return false;
}

void GameMenus::_close_menus_for_exit() {
    if (_game.pause_menu) _game.pause_menu->close_menu();
    if (_game.death_menu) _game.death_menu->close_menu();
    _game.is_death_menu_open = false;
    _game.is_pause_menu_open = false;
    _game.overlays().unpause_after_inventory_closed();
    // The time scale belongs to the tree, so a slowed one would carry over into the next scene.
    if (SceneTree* tree = _game.get_tree()) tree->set_time_scale(1.0);
}

void GameMenus::reload_after_death() {
    // A second press after an accepted reload would settle and save the run again.
    if (_leaving) return;
    _game.overlays().close_challenge_inventory_view();
    // The bindings and the placed objects are brought up to date ahead of the save below, which
    // would otherwise write an older state.
    _game.sync_player_manager_save_bindings();
    _game.overlays().sync_placed_objects_to_profile();
    _game.end_player_challenge(false);
    _game._settle_progression_run();
    persist_current_run_progress();
    auto* pm = autoload<PlayerManager>();
    if (pm) pm->reset_combat_engagement_state();
    if (auto* fx = autoload<GameCombatEffects>(GameServiceNames::WEAPON_AFFIX_EFFECTS))
        fx->clear_player_poison(_game.get_player());
    // The save comes before anything lets go of the death menu: a failed save keeps the menu and the pause.
    bool refused_by_fallback = false;
    if (!_save_before_leaving(&refused_by_fallback)) {
        push_warning("Game: the complete save failed; the reload is cancelled and the death menu stays");
        if (pm) pm->_notify_save_warning(PlayerManager::MSG_SCENE_RELOAD_CANCELLED);
        _game._on_scene_change_refused();
        return;
    }
    SceneTree* tree = _game.get_tree();
    std::string error;
    // The profile is already written at this point, so a failed reload costs no progress: the
    // death menu stays and the player can try again.
    if (tree == nullptr || !tree->reload_current_scene(&error)) {
        push_warning("Game: the scene could not be reloaded: " + error);
        _game._on_scene_change_refused();
        return;
    }
    // Set only after the reload was accepted. Set any earlier, one failed attempt would block both
    // exits for good.
    _leaving = true;
    _close_menus_for_exit();
}

void GameMenus::back_main_menu() {
    if (_leaving) return;
    // The hand is settled before anything is saved; a stack that can go nowhere cancels the way back.
    if (GameInventoryScreen* screen = _game.inventory_screen(); screen && !screen->settle_held_stack()) {
        GameNotificationHub::toast(Game::MSG_BACKPACK_FULL, GameNotificationHub::WARNING, 2.5);
        return;
    }
    auto* pm = autoload<PlayerManager>();
    // The challenge ends as not lost, and the run is settled and recorded before anything is
    // saved.
    _game.end_player_challenge(false);
    _game._settle_progression_run();
    persist_current_run_progress();
    // The panel interface knows nothing of visibility, so the same node is asked as a `Control`. A
    // bench that is hidden or is no control is left alone.
    if (GameWorkshopPanel* bench = _game.workshop_panel(Game::WORKBENCH);
        bench && dynamic_cast<Control*>(bench) && dynamic_cast<Control*>(bench)->is_visible())
        bench->close_workshop();
    _game._close_player_inventory();
    _game.sync_player_manager_save_bindings();
    _game.overlays().sync_placed_objects_to_profile();
    SceneTree* tree = _game.get_tree();
    if (tree == nullptr) return;
    if (!SceneRegistry::has(_game.main_menu_scene)) {
        // Nowhere to go yet: the game stands as it was.
        push_warning("Game: no main menu scene is registered; the way back is cancelled");
        GameNotificationHub::toast(MSG_NO_MAIN_MENU, GameNotificationHub::WARNING, 3.5);
        _game._on_scene_change_refused();
        return;
    }
    // Save first, through the player manager: only a written save (or a store waiting on the player's
    // answer about a damaged save, which the main menu offers) lets the game go; on a refusal nothing
    // below has happened and the manager has shown its warning.
    if (pm != nullptr) {
        // This one call both saves and changes the scene, so there is no separate save step on
        // this route.
        if (!pm->change_scene_to_file(_game.main_menu_scene)) {
            push_warning("Game: the way back to the main menu is cancelled; the game stands as it was");
            _game._on_scene_change_refused();
            return;
        }
    } else {
        // Without a player manager there is no profile to write, and the tree changes the scene
        // directly. The reload, in contrast, refuses to go on in that case.
        std::string error;
        if (!tree->change_scene_to_file(_game.main_menu_scene, &error)) {
            push_warning("Game: the main menu could not be opened: " + error);
            _game._on_scene_change_refused();
            return;
        }
    }
    _leaving = true;
    if (pm) {
        // The player manager outlives this scene, so the values of the finished run are cleared
        // here or they would reach the next game.
        pm->boss_challenge_depth = 0;
        pm->dungeon_start_depth = 0;
        pm->reset_combat_cooldowns();
        pm->is_player_dead = false;
        // The player's body goes away with the scene; the manager must not keep pointing at it.
        pm->set_player(nullptr);
    }
    _close_menus_for_exit();
    _game._apply_mobile_power_profile();
    _game._restore_desktop_power_profile();
    // The level is still used after the scene change was accepted, so this relies on the old scene
    // not being freed before the method ends.
    _game._shutdown_level_streamers(_game._get_current_level());
    _game._release_detached_hub();
    if (auto* achievements = autoload<GameAchievementService>(GameServiceNames::ACHIEVEMENTS))
        achievements->notify_returned_to_main_menu();
    // The heaviest fish goes to the phone's fishing board on every way back.
    FishLeaderboard::submit_best_recorded();
}
