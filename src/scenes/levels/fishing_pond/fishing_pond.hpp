#pragma once
// FishingPond: water and lava to fish in, as tile layers the rod recognises: a layer "Water" in the group
// "fishing_water" or "Lava" in the group "lava_water", whose cells block walking (the wall layer) and are
// left out of navigation.

#include "engine/core/math.hpp"

class Node;
class TileMapLayer;

namespace FishingPond {
inline constexpr const char* WATER_ATLAS = "res://assets/Tileset/island/water_atlas";
inline constexpr Vector2i WATER_TILE{0, 0};
inline constexpr Vector2i LAVA_TILE{1, 0};
// A layer under `parent` filled over `cells` (tile coordinates, 16 px tiles), drawn below the y-sorted
// world. The name and group say which it is.
TileMapLayer* add_layer(Node* parent, Rect2i cells, bool lava);
} // namespace FishingPond
