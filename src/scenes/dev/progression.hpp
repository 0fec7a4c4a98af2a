#pragma once
// ProgressionDevScene (res://scenes/dev/progression): levels and skills at work. The player, armed with the
// starter sword, stands in a walled yard among DevGrunts with the stats panel open; a panel beside it shows
// the level, the XP towards the next level, the run's XP and kills, the checkpoint timer and the free skill
// points. A run begins when the scene starts, as in the game scene, and every frame ticks its checkpoint.
//
// Keys: G spawns four grunts, K strikes every grunt dead as the player, S settles the run (and begins the
// next), L learns the next skill that can be learned (catalog order), R resets every rank, X grants 1,000 XP
// (a dev shortcut to skill points), Q goes to the main menu without settling, so the menu's crash recovery
// grants the checkpoint with its toast. A death settles the run and shows the death menu's summary; its
// buttons revive the player into a new run. Run it on a fresh folder (QUELMOR_USER_DIR=$(mktemp -d)): it
// writes the profile.

#include <cstdint>
#include <string>

#include "src/scenes/levels/level.hpp"

class DeathMenu;
class Label;
class Player;
class PlayerStatsPanel;

class ProgressionDevScene : public Level {
    QM_CLASS(ProgressionDevScene, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/progression";
    static constexpr const char* STARTER_SWORD = "res://resources/tools/weapons/sword/长剑";
    static constexpr float ROOM_W = 480.0f;
    static constexpr float ROOM_H = 270.0f;
    static constexpr float WALL = 12.0f;
    static constexpr double PANEL_REFRESH_SEC = 0.25;
    static constexpr float INFO_WIDTH = 140.0f;
    static constexpr float STATS_PANEL_SCALE = 0.62f;
    static constexpr int64_t DEV_XP_GRANT = 1000;

    ProgressionDevScene();

    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

    Vector2 get_player_spawn_position() const override { return {330.0f, 190.0f}; }

    // The keys' actions.
    void spawn_grunts(int count);
    int kill_all_grunts();
    void settle_and_begin();
    // Answers the id learned, or "" when no skill can be learned.
    std::string learn_next_skill();
    bool reset_all_skills();
    void quit_without_settling();

    Player* get_dev_player() const;
    PlayerStatsPanel* get_stats_panel() const { return _stats_panel; }
    DeathMenu* get_death_menu() const { return _death_menu; }
    Label* get_info_label() const { return _info; }
    // Writes the panel's figures now.
    void refresh_info();

private:
    void _build_room();
    void _build_hud();
    void _on_player_death();
    void _revive();

    ObjectID _player;
    PlayerStatsPanel* _stats_panel = nullptr;
    DeathMenu* _death_menu = nullptr;
    Label* _info = nullptr;
    double _refresh_left = 0.0;
};
