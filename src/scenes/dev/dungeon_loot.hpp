#pragma once
// Developer scene res://scenes/dev/dungeon_loot: the dungeon's loot and arenas.
//   default page: the game scene on a walled floor with a panel of the loot rules. Keys: Up/Down the
//     depth (±1, PageUp/PageDown ±10), Tab the enemy kind (an elite, a boss of the depth's band, a
//     swordfish, a shooter, an eye), R rolls 1,000 kills and lists the shares beside the rules' figures,
//     C shows the chest of the next seed (T the chest world: deep jungle by tier, other world; L legendary),
//     E opens the mysterious elder's shop of the depth.
//   QUELMOR_DEV_PAGE=2: the outer island with the three cave scrolls in the backpack (use one with its
//     hot bar key).
//   QUELMOR_DEV_PAGE=3: the boss challenge of depth 10 (QUELMOR_DEV_DEPTH sets another).
//   QUELMOR_DEV_PAGE=4: the mysterious cave.

#include "src/scenes/levels/main_scene/game.hpp"

class DungeonLootDevScene : public Game {
    QM_CLASS(DungeonLootDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/dungeon_loot";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr const char* DEPTH_ENV = "QUELMOR_DEV_DEPTH";

    DungeonLootDevScene();
    void _ready() override;

private:
    std::string _page;
};
