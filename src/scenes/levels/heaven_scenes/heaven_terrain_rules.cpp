/*
 * Picks atlas tiles for the sky realm, either from a mask of neighbours or by a random draw.
 */
#include "src/scenes/levels/heaven_scenes/heaven_terrain_rules.hpp"

#include "engine/core/rng.hpp"

namespace {
template <size_t N>
Vector2i pick(const Vector2i (&tiles)[N], RandomNumberGenerator& rng) {
    // Each pick uses up one generator value, so the order of calls decides which tiles a seed
    // gives.
    return tiles[rng.randi() % N];
}
} // namespace

Vector2i HeavenTerrainRules::wall_atlas(bool n, bool e, bool s, bool w) {
    // East and west give 2 + 8 = 10, edge B; south alone gives 4, edge C.
    switch (neighbor_mask(n, e, s, w)) {
    case 2:
    case 6:
    case 8:
    case 10:
    case 11: return CLOUD_EDGE_B;
    case 4:
    case 7:
    case 12:
    case 13: return CLOUD_EDGE_C;
    default: return CLOUD_EDGE_A; // 0, 1, 3, 5, 9, 14, 15
    }
}

Vector2i HeavenTerrainRules::floor_atlas(RandomNumberGenerator& rng) { return pick(FLOOR_TILES, rng); }
Vector2i HeavenTerrainRules::plaza_atlas(RandomNumberGenerator& rng) { return pick(PLAZA_TILES, rng); }
Vector2i HeavenTerrainRules::road_atlas(RandomNumberGenerator& rng) { return pick(ROAD_VARIANTS, rng); }
