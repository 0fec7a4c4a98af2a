#pragma once
// FishingUtil: whether a world point lies on water or on lava tiles. The layers are the tile layers of the
// group "fishing_water" ("lava_water"); a scene without such a group is searched by layer name ("Water",
// "CliffWater"; "Lava"), in the current scene first, then in the whole tree. The point and the four points
// 8 px to its left, right, top and bottom are tested. Nothing is cached: levels with water put their
// layers in the group.

#include <array>
#include <vector>

#include "engine/core/math.hpp"

class Node;
class TileMapLayer;

class FishingUtil {
public:
    FishingUtil() = delete;
    static constexpr const char* WATER_GROUP = "fishing_water";
    static constexpr const char* LAVA_GROUP = "lava_water";
    static constexpr std::array<const char*, 2> WATER_LAYER_NAMES = {"Water", "CliffWater"};
    static constexpr std::array<const char*, 1> LAVA_LAYER_NAMES = {"Lava"};
    static constexpr std::array<Vector2, 5> WATER_SAMPLE_OFFSETS = {Vector2{0, 0}, Vector2{0, 8}, Vector2{8, 0},
                                                                    Vector2{-8, 0}, Vector2{0, -8}};

    // `context` must lie in the running scene tree; otherwise the answer is false.
    static bool is_water_at(Vector2 point, const Node* context);
    static bool is_lava_at(Vector2 point, const Node* context);
};
