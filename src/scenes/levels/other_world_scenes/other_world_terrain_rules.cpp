/*
 * Picks lava tiles by arithmetic alone, so a cell has the same frame each time.
 */
#include "src/scenes/levels/other_world_scenes/other_world_terrain_rules.hpp"

#include <algorithm>
#include <cstdlib>

// The absolute value keeps negative cells in 0..2: (-1, -2) gives 7 mod 3 = 1.
int OtherWorldTerrainRules::lava_frame_for_cell(Vector2i cell) { return std::abs(cell.x + 3 * cell.y) % 3; }

Vector2i OtherWorldTerrainRules::lava_puddle_atlas(int mask, int frame) {
    // A frame is two columns wide: frame 1 with mask 6 gives (2, 7).
    const int col = 2 * std::clamp(frame, 0, 2);
    switch (mask & 15) {
    case 6: return {col, A1_LAVA_ROW0 + 1};      // east and south
    case 12: return {col + 1, A1_LAVA_ROW0 + 1}; // south and west
    case 3: return {col, A1_LAVA_ROW0 + 2};      // north and east
    case 9: return {col + 1, A1_LAVA_ROW0 + 2};  // north and west
    default: return {col, A1_LAVA_ROW0};
    }
}
