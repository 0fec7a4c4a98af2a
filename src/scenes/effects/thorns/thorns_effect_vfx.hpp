#pragma once
// ThornsEffectVfx: the thorns answer of the armour affix. A burst of spikes at the attacker that hurts
// every living, damageable enemy within the thorns radius of it by the damage taken times the reflect
// ratio (rounded down, at least 1), and a short visual of the spikes.

#include <cstdint>

class Node;
class Node2D;

class ThornsEffectVfx {
public:
    static constexpr double VISUAL_SEC = 0.35;
    static constexpr const char* VISUAL_NAME = "VFXThornsBurst";

    // Returns how many enemies it hurt. `host` carries the visual's parent (the player); nothing
    // happens without a host or attacker.
    static int apply_reflect_burst(Node* host, int64_t damage_dealt, double reflect_ratio, Node* attacker,
                                   const char* target_group);
    // Where the burst is centred: the attacker's hurt area, else its position.
    static bool burst_centre(Node* attacker, float& x, float& y);
};
