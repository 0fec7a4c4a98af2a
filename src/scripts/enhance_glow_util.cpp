/*
 * Turns an enhance level into a row of GLOW_TIERS and hands that row's colours, speed and width to
 * GearMarkCopies, which adds or removes the copies. One entry point treats a single drawable and
 * the other walks a subtree, but both end in glow_one, where a level without a tier takes the
 * removal path; clearing is therefore applying level 0. They share one registry, rid of dead
 * entries before each use.
 */
#include "src/scripts/enhance_glow_util.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/scene/canvas_item.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/scripts/equip_star_outline_util.hpp"
#include "src/scripts/gear_mark_copies.hpp"

namespace {

GearMarkCopies::Registry& registry() {
    static GearMarkCopies::Registry r(EnhanceGlowUtil::GLOW_COPY_PREFIX);
    return r;
}

// The glow's walk leaves out the marks' copies with everything below them.
bool skipped(const Node* n) {
    // Copies are children of the drawables they mark, so a walk that entered them would give the
    // copies a glow of their own.
    const std::string& name = n->get_name();
    return name.starts_with("_StarOutline") || name.starts_with("_PoiseGlow") ||
           name.starts_with(EnhanceGlowUtil::GLOW_COPY_PREFIX) || GearMarkCopies::is_highlight_copy(name);
}

int hex_byte(float v) { return std::clamp(int(std::lround(v * 255.0f)), 0, 255); }

// An unchanged sync keeps the drawable's frame subscription (GearMarkCopies rebinds it on a change).
void glow_one(Node* drawable, int64_t enhance_level) {
    const int tier = enhance_level <= 0 ? 0 : EnhanceGlowUtil::glow_tier(enhance_level);
    if (tier == 0) {
        GearMarkCopies::sync_off(registry(), drawable);
        return;
    }
    const EnhanceGlowUtil::Tier& t = EnhanceGlowUtil::GLOW_TIERS[size_t(tier)];
    char key[40];
    // Tier 1 yields "4599ff_1ad9ff_1.50". Alpha and width are not part of the key: the tiers
    // already differ in colour, and width only sets the number of copies.
    std::snprintf(key, sizeof key, "%02x%02x%02x_%02x%02x%02x_%.2f", hex_byte(t.a.r), hex_byte(t.a.g), hex_byte(t.a.b),
                  hex_byte(t.b.r), hex_byte(t.b.g), hex_byte(t.b.b), double(t.flow_speed));
    const CanvasEffects& material =
        registry().template_for(key, GearMarkCopies::silhouette_material(t.a, t.b, t.flow_speed));
    GearMarkCopies::sync_on(registry(), drawable, GearMarkCopies::copy_count(t.width), material);
}

} // namespace

int64_t EnhanceGlowUtil::get_enhance_level(const ItemData* item) {
    if (item == nullptr) return 0;
    return std::clamp<int64_t>(item->enhance_level, 0, MAX_ENHANCE);
}

bool EnhanceGlowUtil::has_glow(const ItemData* item) {
    return EquipStarOutlineUtil::is_equip_or_tool_item(item) && get_enhance_level(item) >= GLOW_TIERS[1].from_level;
}

int EnhanceGlowUtil::glow_tier(int64_t enhance_level) {
    int tier = 0;
    // The last matching row wins, so the rows must stay in ascending order: level 8 passes 4 and 7
    // but not 10, giving tier 2.
    for (size_t i = 1; i < GLOW_TIERS.size(); ++i)
        if (GLOW_TIERS[i].from_level <= enhance_level) tier = int(i);
    return tier;
}

void EnhanceGlowUtil::apply_glow_to_canvas_item(CanvasItem* item, int64_t enhance_level) {
    registry().drop_dead();
    if (item == nullptr) return;
    glow_one(item, enhance_level);
}

void EnhanceGlowUtil::apply_glow(Node* root, int64_t enhance_level) {
    registry().drop_dead();
    if (root == nullptr) return;
    GearMarkCopies::walk(root, skipped, false, [&](Node* n) { glow_one(n, enhance_level); });
}
