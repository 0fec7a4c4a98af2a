#pragma once
// Developer scene res://scenes/dev/level_flow: the game scene with the walled test room as its first
// level, holding the player, a signboard, the door back to the main menu and a teleport stele. The
// player stands by the door, so the door stands open and carries the interact outline; the first banner
// shows. QUELMOR_DEV_PAGE picks what else is opened a moment after start: 2 the stele's destination
// list, 3 the sign's dialog, 4 the pause menu, 5 the door's question about the main menu.

#include "src/scenes/levels/main_scene/game.hpp"

class LevelFlowDevScene : public Game {
    QM_CLASS(LevelFlowDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/level_flow";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr double PAGE_DELAY_SEC = 1.0;

    LevelFlowDevScene();
    void _ready() override;

private:
    void _open_page(const std::string& page);
};
