#pragma once
// The walled rooms the dev scenes stand on: four walls round a floor, and the layers a level's scripts
// look for under the level.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

class CanvasLayer;
class InventoryData;
class InventoryInterface;
class Node;
class Node2D;
class Player;

namespace DevRoom {

// The four walls of a room of `size` under `parent`, each `thickness` thick: a body on the walls' layer
// and its look in `colour` (an HTML colour).
void add_walls(Node* parent, Vector2 size, float thickness, const char* colour);

// Under `level`: the damage numbers' layer (when `with_effects`), the y-sorted "YSort" holding "Enemies",
// and the "CorpseLayer", in that order; returns the YSort.
Node2D* add_level_layers(Node* level, bool with_effects);

// The player scene at `at` in `ysort`, carrying `backpack` and wearing nothing (an empty equipment
// inventory of every slot); its id, or an empty id when the player scene cannot be made.
ObjectID add_player(Node2D* ysort, std::shared_ptr<InventoryData> backpack, Vector2 at);

// The inventory screen on `ui` for `player`'s backpack and equipment, hidden, dropping nothing into the
// world; null when the screen cannot be made.
InventoryInterface* add_inventory_screen(CanvasLayer* ui, Player* player);

} // namespace DevRoom
