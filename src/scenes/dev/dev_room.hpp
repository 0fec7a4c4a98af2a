#pragma once
// The walled rooms the dev scenes stand on: four walls round a floor, and the layers a level's scripts
// look for under the level.

#include "engine/core/math.hpp"

class Node;
class Node2D;

namespace DevRoom {

// The four walls of a room of `size` under `parent`, each `thickness` thick: a body on the walls' layer
// and its look in `colour` (an HTML colour).
void add_walls(Node* parent, Vector2 size, float thickness, const char* colour);

// Under `level`: the damage numbers' layer (when `with_effects`), the y-sorted "YSort" holding "Enemies",
// and the "CorpseLayer", in that order; returns the YSort.
Node2D* add_level_layers(Node* level, bool with_effects);

} // namespace DevRoom
