#include "src/scripts/enhance_glow_util.hpp"

#include <algorithm>

#include "engine/scene/canvas_item.hpp"
#include "src/resources/items/item_data.hpp"

namespace {
struct GlowTier {
    float width;
    float amount;
    Color from;
    Color to;
    float speed;
};
// The game-drawn glow colours: blue-cyan from +4, violet-magenta from +7, pink-orange from +10 and
// gold-pale gold from +13, each tier wider, brighter and livelier.
constexpr GlowTier TIERS[4] = {
    {1.5f, 0.45f, Color(0x45 / 255.0f, 0x99 / 255.0f, 1.0f, 1.0f), Color(0x1A / 255.0f, 0xD9 / 255.0f, 1.0f, 1.0f),
     0.6f},
    {2.0f, 0.6f, Color(0xB3 / 255.0f, 0x4D / 255.0f, 1.0f, 1.0f), Color(1.0f, 0x59 / 255.0f, 1.0f, 1.0f), 0.8f},
    {2.5f, 0.75f, Color(1.0f, 0x66 / 255.0f, 0xA6 / 255.0f, 1.0f), Color(1.0f, 0x99 / 255.0f, 0x4D / 255.0f, 1.0f),
     1.0f},
    {3.0f, 0.9f, Color(1.0f, 0xBF / 255.0f, 0x26 / 255.0f, 1.0f), Color(1.0f, 0xF2 / 255.0f, 0x8C / 255.0f, 1.0f),
     1.3f},
};
} // namespace

int64_t EnhanceGlowUtil::get_enhance_level(const ItemData* item) {
    if (item == nullptr) return 0;
    return std::clamp<int64_t>(item->enhance_level, 0, MAX_ENHANCE);
}

int EnhanceGlowUtil::glow_tier(int64_t enhance_level) {
    if (enhance_level >= 13) return 4;
    if (enhance_level >= 10) return 3;
    if (enhance_level >= 7) return 2;
    if (enhance_level >= 4) return 1;
    return 0;
}

void EnhanceGlowUtil::clear_glow_from_canvas_item(CanvasItem* item) {
    if (item == nullptr || item->get_effects() == nullptr) return;
    CanvasEffects& fx = item->effects();
    fx.glow_amount = 0.0f;
    fx.glow_speed = 0.0f;
}

void EnhanceGlowUtil::apply_glow_to_canvas_item(CanvasItem* item, int64_t enhance_level) {
    if (item == nullptr) return;
    const int tier = glow_tier(enhance_level);
    if (tier == 0) {
        clear_glow_from_canvas_item(item);
        return;
    }
    const GlowTier& t = TIERS[tier - 1];
    CanvasEffects& fx = item->effects();
    fx.glow_width = t.width;
    fx.glow_amount = t.amount;
    fx.glow_color = t.from;
    fx.glow_color_2 = t.to;
    fx.glow_speed = t.speed;
}

void EnhanceGlowUtil::apply_glow(Node* root, int64_t enhance_level) {
    if (root == nullptr) return;
    if (auto* ci = dynamic_cast<CanvasItem*>(root); ci != nullptr && ci->is_visible())
        apply_glow_to_canvas_item(ci, enhance_level);
    for (Node* child : root->get_children()) apply_glow(child, enhance_level);
}
