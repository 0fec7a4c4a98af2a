#pragma once
// The enhance glow on gear: light of two colours flowing round the item's image, in four tiers that begin
// at enhance levels +4, +7, +10 and +13, each wider, brighter and quicker; below +4 there is none. Every
// drawable that carries it gets 8, 16 or 24 copies of itself as children ("_EnhanceGlow_0" …), one to
// three pixels out, behind it, painted in the flowing colours (GearMarkCopies).

#include <array>
#include <cstdint>

#include "engine/core/math.hpp"

class CanvasItem;
class ItemData;
class Node;

class EnhanceGlowUtil {
public:
    static constexpr int64_t MAX_ENHANCE = 15;
    static constexpr const char* GLOW_COPY_PREFIX = "_EnhanceGlow_";
    static constexpr int GLOW_MAX_RINGS = 3;

    struct Tier {
        int64_t from_level;
        Color a; // alpha included
        Color b;
        float width;
        float flow_speed;
    };
    // Row 0 is no glow.
    static constexpr std::array<Tier, 5> GLOW_TIERS = {{
        {0, Color(0, 0, 0, 0), Color(0, 0, 0, 0), 0.0f, 0.0f},
        {4, Color(0.27f, 0.6f, 1.0f, 0.55f), Color(0.1f, 0.85f, 1.0f, 0.55f), 1.0f, 1.5f},
        {7, Color(0.7f, 0.3f, 1.0f, 0.65f), Color(1.0f, 0.35f, 1.0f, 0.65f), 1.5f, 2.0f},
        {10, Color(1.0f, 0.4f, 0.65f, 0.7f), Color(1.0f, 0.6f, 0.3f, 0.7f), 2.0f, 2.5f},
        {13, Color(1.0f, 0.75f, 0.15f, 0.8f), Color(1.0f, 0.95f, 0.55f, 0.8f), 2.5f, 3.0f},
    }};

    // The item's enhance level held to 0..15; 0 for none.
    static int64_t get_enhance_level(const ItemData* item);
    // Gear (armour, weapons, tools, plain or affixed) at +4 or more.
    static bool has_glow(const ItemData* item);
    // 0 below +4, then 1..4 for the tiers from +4, +7, +10 and +13.
    static int glow_tier(int64_t enhance_level);
    // The tier's colours (with its alpha), width and flow speed; transparent and 0 below +4.
    static Color get_glow_color(int64_t enhance_level) { return GLOW_TIERS[size_t(glow_tier(enhance_level))].a; }
    static Color get_glow_color_b(int64_t enhance_level) { return GLOW_TIERS[size_t(glow_tier(enhance_level))].b; }
    static float get_glow_width(int64_t enhance_level) { return GLOW_TIERS[size_t(glow_tier(enhance_level))].width; }
    static float get_glow_flow_speed(int64_t enhance_level) {
        return GLOW_TIERS[size_t(glow_tier(enhance_level))].flow_speed;
    }
    // One drawable, whatever its visibility: the glow of that level (removed below the first tier).
    static void apply_glow_to_canvas_item(CanvasItem* item, int64_t enhance_level);
    static void clear_glow_from_canvas_item(CanvasItem* item) { apply_glow_to_canvas_item(item, 0); }
    // Every qualifying drawable under `root`, the root included.
    static void apply_glow(Node* root, int64_t enhance_level);
    static void clear_glow(Node* root) { apply_glow(root, 0); }
};
