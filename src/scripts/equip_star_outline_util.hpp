#pragma once
// The star outline on gear: a one-pixel rim in the colour of the item's star level (1 to 3 stars) drawn
// round its icon, its pickup sprite or its wielded visual, through the renderer's outline option.

#include <cstdint>

#include "engine/core/math.hpp"

class CanvasItem;
class ItemData;
class Node;

class EquipStarOutlineUtil {
public:
    static constexpr int64_t MAX_STAR = 3;
    static constexpr float WORLD_OUTLINE_WIDTH = 1.0f;

    // Armour pieces, weapons and tools, plain or affixed.
    static bool is_equip_or_tool_item(const ItemData* item);
    // The item's star level clamped to 0..3; 0 for none.
    static int64_t get_star_level(const ItemData* item);
    // The rim colour of a star level 1..3 (black, unused, for 0).
    static Color star_color(int64_t star_level);
    // Gives one drawable the outline of that star level; 0 or less removes it.
    static void sync_canvas_item_outline(CanvasItem* item, int64_t star_level, float outline_width = 1.0f);
    // Every drawable under `root` (the root included) now, and once more after the root has entered the
    // tree (children built late get it too).
    static void schedule_node_outline_sync(Node* root, int64_t star_level, float outline_width = WORLD_OUTLINE_WIDTH);
    static void sync_node_outline(Node* root, int64_t star_level, float outline_width = WORLD_OUTLINE_WIDTH);
};
