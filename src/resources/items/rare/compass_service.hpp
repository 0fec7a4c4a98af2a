#pragma once
// CompassService: the compass tells the player's distance from the deep jungle's centre and tile
// position, at most once per 0.6 s on the wall clock (a failed reading does not start the wait).

#include <cstdint>

#include "engine/core/math.hpp"

class Node;
class PlayerBody;
class SceneTree;
class TileMapLayer;

// The deep jungle's world streamer as the compass reads it (a member of the group "island_nav_streamer").
class DeepJungleCenterSource {
public:
    virtual ~DeepJungleCenterSource() = default;
    // The tile cell at the centre of the deep jungle's world, where the player arrives.
    virtual Vector2i get_world_center_tiles() const = 0;
};

class CompassService {
public:
    static constexpr double COOLDOWN_SEC = 0.6;
    static constexpr const char* DEEP_LEVEL_NAME = "MistJungleDeep";
    static constexpr const char* READY_KEY = "compass_last_read_msec";
    static constexpr const char* MSG_UNAVAILABLE = "无法使用指南针";
    static constexpr const char* MSG_NOT_DEEP = "指南针只能在迷雾丛林深处使用";
    static constexpr const char* MSG_NO_COORDS = "无法读取深处坐标";
    static constexpr const char* MSG_READING = "指南针：距出生点 %d 格，当前坐标 (%d, %d)";
    static constexpr double WARNING_SEC = 2.2;
    static constexpr double READING_SEC = 3.0;

    static void try_read(PlayerBody* player);
    // The whole-tile distance between two cells (halves away from zero).
    static int64_t tile_distance(Vector2i a, Vector2i b);
    // The deep jungle's streamer and ground layer of the running level; none when absent.
    static DeepJungleCenterSource* find_streamer(SceneTree* tree);
    static TileMapLayer* find_ground(SceneTree* tree);
};
