#pragma once
// PlacedBuildingInteract: the interact zone of a heaven building and its manage popup with three
// actions: view its attributes, move it (picked up into the backpack, then placed again), pick it up.

#include <string>

class Node;

namespace PlacedBuildingInteract {
inline constexpr const char* HINT = "选择操作";
inline constexpr const char* MSG_CANNOT_PICK_UP = "无法收起";
inline constexpr const char* MSG_CANNOT_MOVE = "无法移动";
inline constexpr const char* MSG_PICKED_UP = "已收起";
inline constexpr const char* MSG_BACKPACK_FULL = "背包已满，无法收起";
inline constexpr double TOAST_SEC = 2.2;

// The building item of a kind ("res://resources/items/placeables/<id>"); empty for other ids.
std::string item_path(const std::string& placeable_id);
// The zone through which the player finds the building (nothing for a radius of 0 or less).
void setup_interact_detection_area(Node* building, float radius);
// The popup (view / move / pick up) under the current scene; nothing without a record id.
void open_manage_panel(Node* building, const std::string& placeable_id, const std::string& placed_id,
                       const std::string& display_name);
// Answers whether the building went into the backpack.
bool try_pickup(Node* building, const std::string& placed_id);
bool try_move(Node* building, const std::string& placeable_id, const std::string& placed_id);
void try_view_attributes(Node* building, const std::string& placeable_id, const std::string& display_name);
void notify(Node* context, const std::string& message, int kind);
} // namespace PlacedBuildingInteract
