#pragma once
// PoisonDebuffVfx: the bubbles of res://scenes/effects/poison/poison on a poisoned character, at most one
// per name, under the host's visuals container (BurnDebuffVfx's rules), until its caller removes it. The
// weapon affix poison on an enemy uses "AffixPoisonDebuff", the poison on the player "BossPoisonDebuff".
// It has no test like the burn's `is_burning`.

#include <string>

class Node;

class PoisonDebuffVfx {
public:
    static constexpr const char* AFFIX_POISON_NODE_NAME = "AffixPoisonDebuff";
    static constexpr const char* SCENE_PATH = "res://scenes/effects/poison/poison";
    static constexpr const char* POISON_SCENE = SCENE_PATH;

    static void attach(Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
    static void remove(Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
    // The visual of that name (the host's child, else its visuals container's), or none.
    static Node* find(Node* host, const std::string& name);
    static bool has_marker(const Node* host, const std::string& name = AFFIX_POISON_NODE_NAME);
};
