#pragma once
// Developer scene res://scenes/dev/swap_tour: the game scene on the outer island, then a list of level
// swaps run one after another as a player would start them, for watching (and timing) each swap in a
// window. QUELMOR_DEV_SWAPS lists them, comma-separated, each QUELMOR_DEV_SWAP_GAP seconds (default 4)
// after the one before: `dungeon` (down from the island), `deeper` (the next floor), `up` (a floor up, the
// island from floor 1), `hub` (back to the island), `my_island`, `jungle`, `other_world`, `heaven`, `mine`,
// `cave`, `menu` (back to the main menu, as the pause menu's button does) and `start` (the main menu's start
// button). Each swap prints "swap_tour: NAME at frame N" (the tree's frame count) as it starts, so a frame
// log (QUELMOR_FRAME_LOG) can be cut into swaps; with QUELMOR_DEV_SWAP_LOG naming a file the lines go
// there too and the game ends a gap after the last swap (scripted runs, the window swap benchmark).
// Default list: dungeon, deeper, up, up, menu, start.
//   QUELMOR_USER_DIR=$(mktemp -d) QUELMOR_DEV_SWAPS=dungeon,deeper scripts/play --scene res://scenes/dev/swap_tour

#include "src/scenes/levels/main_scene/game.hpp"

class SwapTourDevScene : public Game {
    QM_CLASS(SwapTourDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/swap_tour";
    static constexpr const char* SWAPS_ENV = "QUELMOR_DEV_SWAPS";
    static constexpr const char* GAP_ENV = "QUELMOR_DEV_SWAP_GAP";
    static constexpr const char* LOG_ENV = "QUELMOR_DEV_SWAP_LOG";

    SwapTourDevScene();
    void _ready() override;
};
