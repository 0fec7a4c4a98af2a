#pragma once
// HubServiceCharacters: places the home island's two service characters, the blacksmith and the fishing
// guy, under a level node (the island's y-sorted world). Each keeps a fixed node name ("Blacksmith",
// "FishingGuy"), so a second call moves the existing ones instead of adding more.

#include "engine/core/math.hpp"

class Node;
class Npc;

namespace HubServiceCharacters {
struct Placed {
    Npc* blacksmith = nullptr;
    Npc* fishing_guy = nullptr;
};
Placed place(Node* parent, Vector2 blacksmith_at, Vector2 fishing_guy_at);
// The enhancer ("Enhancer") beside the blacksmith; moved like the others on a second call.
Npc* place_enhancer(Node* parent, Vector2 at);
} // namespace HubServiceCharacters
