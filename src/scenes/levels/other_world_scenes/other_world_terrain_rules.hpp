#pragma once
// OtherWorldTerrainRules: the tile vocabulary of the other world (which atlas tile stands for ash, void
// rock and lava) and the rules that pick a tile from a mask of neighbours. The ground is a one-tile
// terrain, so the land, path and wall rules ignore their arguments. Static: constants and functions only.

#include "engine/core/math.hpp"

class OtherWorldTerrainRules {
public:
    OtherWorldTerrainRules() = delete;

    static constexpr int BIT_N = 1, BIT_E = 2, BIT_S = 4, BIT_W = 8;
    static constexpr Vector2i LAND_ASH{0, 0};
    static constexpr Vector2i LAND_PATH = LAND_ASH, LAND_DUSTY = LAND_ASH, LAND_CENTER = LAND_ASH;
    static constexpr Vector2i VOID_ROCK{2, 2};
    static constexpr Vector2i VOID_FILL = VOID_ROCK;
    static constexpr int VOID_ALT = 1;
    static constexpr int A1_LAVA_ROW0 = 6;

    static constexpr int neighbor_mask(bool n, bool e, bool s, bool w) {
        return (n ? BIT_N : 0) | (e ? BIT_E : 0) | (s ? BIT_S : 0) | (w ? BIT_W : 0);
    }
    // The lava-blob sheet holds one tile per mask of lava neighbours, (m mod 4, m div 4).
    static constexpr Vector2i lava_blob_atlas(int mask) { return {(mask & 15) % 4, (mask & 15) / 4}; }
    static constexpr Vector2i land_atlas(int = 15) { return LAND_ASH; }
    static constexpr Vector2i path_atlas(int = 15) { return LAND_ASH; }
    static constexpr Vector2i wall_atlas(bool = false, bool = false, bool = false, bool = false) { return VOID_ROCK; }
    // Which of the three animation frames a cell's puddle shows: |x + 3y| mod 3.
    static int lava_frame_for_cell(Vector2i cell);
    // A puddle tile of the lava sheet (source 1) for a mask of puddle neighbours; the frame is held to 0..2.
    static Vector2i lava_puddle_atlas(int mask, int frame = 0);
    static constexpr Vector2i vine_atlas(int) { return {0, 12}; }
};
