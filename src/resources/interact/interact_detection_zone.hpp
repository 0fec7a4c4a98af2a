#pragma once
// The interact detection zone every interactable carries: a child trigger area "InteractDetectionZone"
// on the interactables' layer (mask 0, detectable), in the group "interactable_zone", with the meta
// "interactable_owner" naming its owner and one circle of the owner's detection radius. The player's
// interact area finds owners through it.

class Area2D;
class Node;

namespace InteractDetectionZone {
inline constexpr const char* NODE_NAME = "InteractDetectionZone";
inline constexpr const char* OWNER_META = "interactable_owner";
// Builds the zone under `owner` (nothing for a radius of 0 or less, or when it has one already).
Area2D* build(Node* owner, float radius);
} // namespace InteractDetectionZone
