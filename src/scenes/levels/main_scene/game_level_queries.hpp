#pragma once
// The questions the game scene asks about a level: which kind it is. A level says its kind through
// `Level::get_level_kind`; a level node that is not a `Level` is recognised by the scene path it was made
// from or its node name, as the level scenes are registered. Every query answers false for none.

#include "src/scenes/levels/level.hpp"

class Node;

namespace GameLevelQueries {
// The kind of a level node (OTHER for none or an unknown node).
Level::Kind kind_of(const Node* level);
// Dungeon floors, mines, caves, the boss challenge and any level with a room grid; never the own island.
bool is_dungeon_level_node(const Node* level);
bool is_my_island_level(const Node* level);
bool is_outer_island_level(const Node* level);
bool is_deep_jungle_level(const Node* level);
bool is_other_world_level(const Node* level);
bool is_heaven_level(const Node* level);
// A hub is the outer island or the own island (a level of no other kind, such as the test room, counts
// as a hub while it is current).
bool is_hub_level(const Node* level);
} // namespace GameLevelQueries
