#pragma once
// The bubbles that mark a poisoned character: a marker node of the poison bubble scene hung over the
// host's visuals container (an enemy's `visuals`, else the child "Visuals", else the host), at most one per
// name; removing frees it at the end of the frame. The weapon affix poison on an enemy uses
// "AffixPoisonDebuff", the poison on the player "BossPoisonDebuff".

#include <string>

class Node;

class PoisonDebuffVfx {
public:
    static constexpr const char* AFFIX_POISON_NODE_NAME = "AffixPoisonDebuff";
    static constexpr const char* POISON_SCENE = "res://scenes/effects/poison/poison";

    static void attach(Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
    static void remove(Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
    // The visual of that name: the host's direct child, else its visuals container's; none for none.
    static Node* find(const Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
    static bool has_marker(const Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
};
