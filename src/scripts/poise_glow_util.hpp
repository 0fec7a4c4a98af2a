#pragma once
// PoiseGlowUtil: the golden outline that shows the poise affix on the player (attacks cannot be
// interrupted while it is on). It goes on every drawn sprite under a root, except the subtrees named as
// excluded (the hand and the wielded tool), and comes off the same way.

#include <vector>

class Node;

class PoiseGlowUtil {
public:
    static constexpr float OUTLINE_WIDTH = 1.0f;
    // Gold, slightly translucent.
    static constexpr float OUTLINE_R = 1.0f, OUTLINE_G = 0.82f, OUTLINE_B = 0.25f, OUTLINE_A = 0.95f;

    static void apply_poise(Node* root, const std::vector<Node*>& excluded = {});
    static void clear_poise(Node* root);
    // Whether a canvas item carries the poise outline.
    static bool has_poise(const Node* item);
};
