#include "src/scripts/poise_glow_util.hpp"

#include <algorithm>

#include "engine/render/canvas_effects.hpp"
#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/sprite_2d.hpp"

namespace {

bool is_drawable(Node* n) {
    return dynamic_cast<Sprite2D*>(n) != nullptr || dynamic_cast<AnimatedSprite2D*>(n) != nullptr;
}

void walk_apply(Node* n, const std::vector<Node*>& excluded) {
    if (std::find(excluded.begin(), excluded.end(), n) != excluded.end()) return;
    if (is_drawable(n)) {
        CanvasEffects& fx = static_cast<CanvasItem*>(n)->effects();
        fx.outline_width = PoiseGlowUtil::OUTLINE_WIDTH;
        fx.outline_color = Color(PoiseGlowUtil::OUTLINE_R, PoiseGlowUtil::OUTLINE_G, PoiseGlowUtil::OUTLINE_B,
                                 PoiseGlowUtil::OUTLINE_A);
        static_cast<CanvasItem*>(n)->queue_redraw();
    }
    for (Node* c : n->get_children()) walk_apply(c, excluded);
}

void walk_clear(Node* n) {
    if (is_drawable(n)) {
        auto* item = static_cast<CanvasItem*>(n);
        if (PoiseGlowUtil::has_poise(item)) {
            item->effects().outline_width = 0.0f;
            item->queue_redraw();
        }
    }
    for (Node* c : n->get_children()) walk_clear(c);
}

} // namespace

void PoiseGlowUtil::apply_poise(Node* root, const std::vector<Node*>& excluded) {
    if (root == nullptr) return;
    walk_apply(root, excluded);
}

void PoiseGlowUtil::clear_poise(Node* root) {
    if (root == nullptr) return;
    walk_clear(root);
}

bool PoiseGlowUtil::has_poise(const Node* item) {
    const auto* ci = dynamic_cast<const CanvasItem*>(item);
    if (ci == nullptr || ci->get_effects() == nullptr) return false;
    const CanvasEffects* fx = ci->get_effects();
    return fx->outline_width > 0.0f && fx->outline_color.r == OUTLINE_R && fx->outline_color.g == OUTLINE_G &&
           fx->outline_color.b == OUTLINE_B;
}
