#pragma once
// Ranking (scene res://scenes/interactable/ranking/ranking): a leaderboard board standing in a level. Its
// interaction lists the four store boards (coins, jungle days, dungeon floors, fish); a choice opens that
// board where the store's leaderboards exist (a store that draws no board of its own answers with the
// rows, which the game shows), and anywhere else says "排行榜仅支持 Android 平台".

#include <string>

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class ActionSelectPopup;

class Ranking : public StaticBody2D, public PlayerInteractable {
    QM_CLASS(Ranking, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/ranking/ranking";
    static constexpr const char* MSG_ANDROID_ONLY = "排行榜仅支持 Android 平台";
    static constexpr double MSG_SECONDS = 2.2;

    float interact_detection_radius = 40.0f;
    bool can_interact = false;

    Ranking();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    ActionSelectPopup* get_popup() const;

    void _open_coins_leaderboard();
    void _open_jungle_leaderboard();
    void _open_dungeon_leaderboard();
    void _open_fishing_leaderboard();

private:
    void _try_open_leaderboard(const std::string& board_id, const char* title);
    WeakRef<ActionSelectPopup> _popup;
};
