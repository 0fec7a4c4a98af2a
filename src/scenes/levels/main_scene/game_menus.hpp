#pragma once
// GameMenus: the part of the game scene that stops, configures and ends a run: the pause menu with its
// settings and guide, the phone's touch-button layout and joystick mode, changed settings, the player's
// death, the reload after death and the way back to the main menu, and the step that writes the
// island's survival progress (day, night, a pending boss night) into the profile.
//
// Both exits save first. When the save fails nothing is torn down: the game stands as it was, under the
// pause or death menu it came from, with the player manager's warning. While the profile store waits
// for the player's answer about a damaged save, the way back to the main menu goes ahead without the
// save (nothing can be written then) and the main menu makes the offer.

#include <string>
#include <vector>

#include "engine/core/json.hpp"

class Game;
class Node;

class GameMenus {
public:
    // The touch buttons the player may move, in this order (children of the phone HUD "UI/Mobile").
    static const std::vector<std::string>& mobile_draggable_buttons();
    static constexpr const char* MSG_NO_MAIN_MENU = "主菜单暂不可用，已取消返回";

    explicit GameMenus(Game& game);

    void toggle_pause_menu();
    void pause_game();
    void resume_game();
    void open_settings();
    void open_gameplay_guide();
    void on_settings_closed();
    void on_gameplay_guide_closed();
    void on_button_layout_editor_closed();
    void setup_button_layout_editor();
    void open_button_layout_editor();
    void capture_default_mobile_offsets();
    void apply_button_layout(const Json& layout);
    void apply_joystick_mode_from_settings();
    void on_game_settings_changed();

    void reload_after_death();
    void back_main_menu();
    void player_death();
    void persist_current_run_progress();
    void persist_hub_island_progress_from(Node* hub, bool force_sync);
    void persist_pending_island_boss_on_death(Node* hub);

private:
    Node* _hub_progress_source() const;
    bool _save_before_leaving(bool* save_refused_by_fallback);
    void _close_menus_for_exit();

    Game& _game;
    bool _leaving = false;
};
