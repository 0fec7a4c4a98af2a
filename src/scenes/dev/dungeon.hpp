#pragma once
// Developer scene res://scenes/dev/dungeon: the game scene on dungeon floor 1 with its banner, minimap
// and rooms. Keys: = raises the depth the next way down opens by 1, ] by 10; G goes down to it, U goes up
// one floor (to the island from floor 1); K kills the monsters of the player's room. QUELMOR_DEV_PAGE=2
// opens a gold mine instead, 3 floor 1 with culling off (all 15 rooms built at once).

#include <cstdint>

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class DungeonDevScene : public Game {
    QM_CLASS(DungeonDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/dungeon";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    DungeonDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    int64_t next_depth() const { return _next_depth; }
    // Kills every listed monster of the player's room; answers how many.
    int kill_room_monsters();

private:
    void _show_next_depth();

    int64_t _next_depth = 2;
    Label* _hint = nullptr;
};
