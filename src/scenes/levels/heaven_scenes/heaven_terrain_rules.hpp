#pragma once
// HeavenTerrainRules: the tile vocabulary of the sky realm's cloud sheets (atlas coordinates of 16 px tiles
// in the five sources of the heaven tile set) and the pickers that choose a cloud, edge, floor, plaza or
// road tile from a mask of neighbours or a generator. The tile-set preparer (HeavenTilesetFactory) reads
// the constants. The realm has no water: the water pickers answer "no tile". Static: constants and
// functions only.

#include <cstdint>

#include "engine/core/math.hpp"

class RandomNumberGenerator;

class HeavenTerrainRules {
public:
    HeavenTerrainRules() = delete;

    // Tile sources of the heaven tile set.
    static constexpr int SRC_A2 = 0, SRC_A1 = 1, SRC_A5 = 2, SRC_CLOUDSET = 3, SRC_B = 4;
    static constexpr int BIT_N = 1, BIT_E = 2, BIT_S = 4, BIT_W = 8;

    // Cloud land.
    static constexpr Vector2i CLOUD_FULL{0, 0}, CLOUD_NW{1, 0}, CLOUD_NE{0, 1}, CLOUD_N{1, 1};
    // The void cloud and the alternative that carries its tint.
    static constexpr Vector2i VOID_CLOUD{4, 1};
    static constexpr int VOID_ALT = 0;
    // Cloud edges.
    static constexpr Vector2i CLOUD_EDGE_A{7, 0}, CLOUD_EDGE_B{7, 1}, CLOUD_EDGE_C{7, 2};
    static constexpr Vector2i CLOUD_MOSS_A{0, 1};

    static constexpr Vector2i FLOOR_TILES[7] = {{1, 8}, {2, 8}, {3, 8}, {1, 9}, {3, 9}, {4, 9}, {5, 9}};
    static constexpr Vector2i FLOOR_EDGE_TOP{1, 8}, FLOOR_EDGE_BOTTOM{1, 9};
    // The plaza and the roads share the same nine tiles, x 16..18 by y 1..3, row by row.
    static constexpr Vector2i PLAZA_TILES[9] = {{16, 1}, {17, 1}, {18, 1}, {16, 2}, {17, 2},
                                                {18, 2}, {16, 3}, {17, 3}, {18, 3}};
    static constexpr Vector2i ROAD_VARIANTS[9] = {{16, 1}, {17, 1}, {18, 1}, {16, 2}, {17, 2},
                                                  {18, 2}, {16, 3}, {17, 3}, {18, 3}};

    struct TileRect {
        Vector2i position;
        Vector2i size;
    };
    // Buildings of the cloud set, in tiles.
    static constexpr TileRect CLOUDSET_BUILDING_RECTS[3] = {
        {{0, 11}, {10, 4}}, {{11, 11}, {10, 4}}, {{33, 6}, {12, 5}}};
    // One-tile soft props.
    static constexpr Vector2i SOFT_PROP_RECTS[5] = {{9, 10}, {6, 9}, {7, 9}, {6, 13}, {7, 14}};
    static constexpr double PROP_SCALE_MIN = 0.8, PROP_SCALE_MAX = 1.0;
    static constexpr int WATER_ROW0 = -1;
    static constexpr Vector2i NO_TILE{-1, -1};

    static constexpr int neighbor_mask(bool n, bool e, bool s, bool w) {
        return (n ? BIT_N : 0) | (e ? BIT_E : 0) | (s ? BIT_S : 0) | (w ? BIT_W : 0);
    }
    // The cloud tile for a mask of land neighbours: the north-west cloud for north and south (5), the
    // full cloud for every other mask.
    static constexpr Vector2i land_atlas(int mask) { return (mask & 15) == 5 ? CLOUD_NW : CLOUD_FULL; }
    // The edge tile for the void's land neighbours (same bits as `neighbor_mask`).
    static Vector2i wall_atlas(bool n, bool e, bool s, bool w);
    // A tile of the list drawn with the generator's next 32-bit value (modulo the list's length).
    static Vector2i floor_atlas(RandomNumberGenerator& rng);
    static Vector2i plaza_atlas(RandomNumberGenerator& rng);
    static Vector2i road_atlas(RandomNumberGenerator& rng);
    static constexpr Vector2i water_puddle_atlas(int mask = 0, int frame = 0) {
        (void)mask;
        (void)frame;
        return NO_TILE;
    }
    static constexpr int neighbor_mask_for_water(bool n, bool e, bool s, bool w) {
        (void)n;
        (void)e;
        (void)s;
        (void)w;
        return 0;
    }
};
