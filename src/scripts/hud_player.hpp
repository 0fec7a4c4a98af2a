#pragma once
// Which player body the HUD elements follow: the player manager's live player when it has one inside the
// tree, else the first node of the group "player".

class Node;

namespace HudPlayer {
// The body to bind, or null. `from` is any node of the tree (its tree is searched).
Node* resolve(const Node* from);
} // namespace HudPlayer
