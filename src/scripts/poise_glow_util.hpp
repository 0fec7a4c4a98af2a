#pragma once
// PoiseGlowUtil: the red-orange glow that flows round the player or a player clone while the poise affix
// keeps their attacks from being interrupted. Every drawn sprite under the visual root, except the
// subtrees named as excluded (the hand pivot with the wielded tool), gets 16 copies of itself as children
// ("_PoiseGlow_0" …), one and two pixels out, behind it, painted in the flowing colours (GearMarkCopies);
// clearing frees them.

#include <vector>

#include "engine/core/math.hpp"

class Node;

class PoiseGlowUtil {
public:
    static constexpr const char* GLOW_COPY_PREFIX = "_PoiseGlow_";
    static constexpr Color POISE_COLOR_A = Color(0.95f, 0.16f, 0.1f, 0.85f);
    static constexpr Color POISE_COLOR_B = Color(1.0f, 0.62f, 0.12f, 0.85f);
    static constexpr float POISE_WIDTH = 1.5f;
    static constexpr float POISE_FLOW_SPEED = 2.5f;

    static void apply_poise(Node* root, const std::vector<Node*>& excluded = {});
    static void clear_poise(Node* root);
    // Whether a drawable carries the poise glow (it has shown poise copies).
    static bool has_poise(const Node* item);
};
