#pragma once
// The star outline on gear: a one-pixel rim in the colour of the item's star level (1 to 3 stars) round
// its icon, its pickup sprite or its worn and wielded visuals. Every drawable that carries it gets eight
// copies of itself as children ("_StarOutline_0" … "_StarOutline_7"), a pixel out in eight directions,
// behind it, painted as flat silhouettes in the star colour (GearMarkCopies).

#include <array>
#include <cstdint>

#include "engine/core/math.hpp"

class CanvasItem;
class ItemData;
class Node;

class EquipStarOutlineUtil {
public:
    static constexpr int64_t MAX_STAR = 3;
    static constexpr const char* OUTLINE_LAYER_PREFIX = "_StarOutline_";
    static constexpr int OUTLINE_MAX_RINGS = 3;
    static constexpr float OUTLINE_WIDTH_WORLD = 1.0f;
    static constexpr float OUTLINE_WIDTH_UI = 1.0f;
    // Pink, gold and red for one, two and three stars.
    static constexpr std::array<Color, 3> STAR_OUTLINE_COLORS = {
        Color(1.0f, 0.45f, 0.75f, 1.0f), Color(1.0f, 0.92f, 0.2f, 1.0f), Color(1.0f, 0.22f, 0.18f, 1.0f)};

    // Armour pieces, weapons and tools, plain or affixed.
    static bool is_equip_or_tool_item(const ItemData* item);
    // The item's star level held to 0..3; 0 for none.
    static int64_t get_star_level(const ItemData* item);
    // The rim colour of a star level held to 1..3.
    static Color get_outline_color(int64_t star_level);
    // One drawable, whatever its visibility: the outline of that star level; 0 or less removes it.
    static void sync_canvas_item_outline(CanvasItem* item, int64_t star_level, float outline_width = OUTLINE_WIDTH_UI);
    // Every qualifying drawable under `root` (the root included); star 0 or less removes the outline.
    static void sync_node_outline(Node* root, int64_t star_level, float outline_width = OUTLINE_WIDTH_WORLD);
    // sync_node_outline now and once more at the next frame, so that children built late get it too. Roots
    // scheduled in one frame share one pass; a root scheduled twice is passed once, with the later values.
    static void schedule_node_outline_sync(Node* root, int64_t star_level, float outline_width = OUTLINE_WIDTH_WORLD);
    static void clear_node_outline(Node* root) { sync_node_outline(root, 0); }

    // For tests: roots waiting for their next-frame pass.
    static size_t pending_pass_count();
};
