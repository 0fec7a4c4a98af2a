#pragma once
// The enhance glow on gear: light of flowing colours round the item's image, in four tiers that begin at
// enhance levels +4, +7, +10 and +13, each wider and brighter; below +4 there is none.

#include <cstdint>

class CanvasItem;
class ItemData;
class Node;

class EnhanceGlowUtil {
public:
    static constexpr int64_t MAX_ENHANCE = 15;

    // The item's enhance level clamped to 0..15; 0 for none.
    static int64_t get_enhance_level(const ItemData* item);
    // 0 below +4, then 1..4 for the tiers from +4, +7, +10 and +13.
    static int glow_tier(int64_t enhance_level);
    // Gives one drawable the glow of that level (removes it below the first tier).
    static void apply_glow_to_canvas_item(CanvasItem* item, int64_t enhance_level);
    static void clear_glow_from_canvas_item(CanvasItem* item);
    // Every visible drawable under `root`, the root included.
    static void apply_glow(Node* root, int64_t enhance_level);
};
