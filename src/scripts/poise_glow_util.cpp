/*
 * Puts the poise glow on the drawables under a root, takes it off and detects it, leaving the
 * copies themselves to GearMarkCopies. Applying and clearing share one registry and first drop its
 * entries for dead drawables, then walk the tree. The walk skips names that belong to marks, since
 * copies are drawables too and would otherwise be given copies of their own.
 */
#include "src/scripts/poise_glow_util.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/scene/canvas_item.hpp"
#include "src/scripts/gear_mark_copies.hpp"

namespace {

// Built on first use and kept until the program ends, as the frame callbacks hold a pointer to it.
GearMarkCopies::Registry& registry() {
    static GearMarkCopies::Registry r(PoiseGlowUtil::GLOW_COPY_PREFIX);
    return r;
}

// The poise walk leaves out the marks' copies (the rims and glows never get poise copies of their own).
bool skipped_by_name(const Node* n) {
    const std::string& name = n->get_name();
    return name.starts_with("_StarOutline") || name.starts_with("_EnhanceGlow") ||
           name.starts_with(PoiseGlowUtil::GLOW_COPY_PREFIX) || GearMarkCopies::is_highlight_copy(name);
}

const CanvasEffects& material() {
    using P = PoiseGlowUtil;
    // The pointer can be kept because templates are never dropped from the registry.
    static const CanvasEffects* kept = nullptr;
    if (kept == nullptr) {
        // Rounds to the nearest byte: 0.95 * 255 + 0.5 = 242.75 gives 242, written as f2.
        auto byte = [](float v) { return std::clamp(int(v * 255.0f + 0.5f), 0, 255); };
        char key[40];
        std::snprintf(key, sizeof key, "%02x%02x%02x_%02x%02x%02x_%.2f", byte(P::POISE_COLOR_A.r),
                      byte(P::POISE_COLOR_A.g), byte(P::POISE_COLOR_A.b), byte(P::POISE_COLOR_B.r),
                      byte(P::POISE_COLOR_B.g), byte(P::POISE_COLOR_B.b), double(P::POISE_FLOW_SPEED));
        kept = &registry().template_for(
            key, GearMarkCopies::silhouette_material(P::POISE_COLOR_A, P::POISE_COLOR_B, P::POISE_FLOW_SPEED));
    }
    return *kept;
}

} // namespace

void PoiseGlowUtil::apply_poise(Node* root, const std::vector<Node*>& excluded) {
    registry().drop_dead();
    if (root == nullptr) return;
    // The width of 1.5 gives two rings, 16 copies.
    const int count = GearMarkCopies::copy_count(POISE_WIDTH);
    auto skipped = [&](const Node* n) {
        return skipped_by_name(n) || std::find(excluded.begin(), excluded.end(), n) != excluded.end();
    };
    GearMarkCopies::walk(root, skipped, false,
                         [&](Node* n) { GearMarkCopies::sync_on(registry(), n, count, material()); });
}

void PoiseGlowUtil::clear_poise(Node* root) {
    registry().drop_dead();
    if (root == nullptr) return;
    // sync_off detaches the copies before the walk counts that node's children.
    GearMarkCopies::walk(root, skipped_by_name, false, [](Node* n) { GearMarkCopies::sync_off(registry(), n); });
}

bool PoiseGlowUtil::has_poise(const Node* item) {
    if (item == nullptr) return false;
    const int n = item->get_child_count();
    for (int i = 0; i < n; ++i) {
        const auto* c = as_canvas_item(item->get_child(i));
        if (c != nullptr && c->get_name().starts_with(GLOW_COPY_PREFIX) && c->is_visible()) return true;
    }
    return false;
}
