#pragma once
// TestRoomLevel (scene res://scenes/levels/test_room/test_room): a walled room of stone floor, the level
// the game scene opens in place of the outer island until the island exists, and the room of the level
// flow dev scene. It has the common children of a level (Enemies, YSort, CorpseLayer) and four walls on
// the wall layer; it has no clock, so it counts as a hub of no particular kind.

#include "src/scenes/levels/level.hpp"

class TestRoomLevel : public Level {
    QM_CLASS(TestRoomLevel, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/test_room/test_room";
    static constexpr float ROOM_WIDTH = 448.0f;
    static constexpr float ROOM_HEIGHT = 288.0f;
    static constexpr float WALL = 16.0f;

    TestRoomLevel();

    Vector2 get_player_spawn_position() const override { return {0.0f, 24.0f}; }
    void _draw() override;

protected:
    // Opened alone, the level brings its own player.
    void start_level() override {
        add_player_when_missing();
        Level::start_level();
    }
};
