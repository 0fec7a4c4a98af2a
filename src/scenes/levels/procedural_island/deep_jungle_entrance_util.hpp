#pragma once
// The straight corridor the outer island opens, once the island lord's daughter is rescued, from near its
// centre through the forest and the wall of sham trees to the entrance of the deep jungle. Its direction
// follows from the world seed; its width stays about `width` tiles along its length.

#include <cstdint>

#include "engine/core/math.hpp"

class TileMapLayer;

namespace DeepJungleEntranceUtil {
inline constexpr double DEFAULT_CORRIDOR_WIDTH_TILES = 5.0;
inline constexpr double PASSAGE_OUTER_EXTENSION_TILES = 4.0;
inline constexpr double ENTRANCE_END_INSET_TILES = 1.5;

double get_entrance_angle_rad(int64_t world_seed);
bool is_passage_cell(Vector2i cell, Vector2i center, double angle, double safe_radius, double impassable_radius,
                     double width = DEFAULT_CORRIDOR_WIDTH_TILES);
double get_passage_outer_radius_tiles(double impassable_radius);
Vector2i get_entrance_tile(Vector2i center, double impassable_radius, double angle,
                           double inset = ENTRANCE_END_INSET_TILES);
Vector2 tile_to_world_pos(const TileMapLayer* ground, Vector2i cell);
} // namespace DeepJungleEntranceUtil
