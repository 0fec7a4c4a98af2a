#pragma once
// MobileInteractIconUtil: the icon the phone's interact button shows for a target. The icon paths are
// public: interactable objects use them for their own icons.

#include "engine/render/texture.hpp"

class Node;

namespace MobileInteractIconUtil {
inline constexpr const char* HAND_ICON = "res://assets/UI/hand_closed_02";
inline constexpr const char* BUBBLE_ICON = "res://assets/UI/expression_chat";
inline constexpr const char* PLANT_ICON = "res://assets/UI/plant";
inline constexpr const char* PLACE_ICON = "res://assets/UI/plant";
inline constexpr int ICON_SIZE = 32;

Ref<Texture2D> load_icon(const char* path);
// The target's own icon when it offers one, the bubble for NPCs, farm buildings and pots, else the
// closed hand (also for no target or a freed one).
Ref<Texture2D> resolve(const Node* target);
} // namespace MobileInteractIconUtil
