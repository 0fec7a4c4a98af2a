#pragma once
// ThunderEffectVfx: the one-shot lightning strike of the thunder affix, as a static function. `play` adds
// one strike of res://scenes/effects/thunder/thunder at the origin of the host's visuals container
// (BurnDebuffVfx's rules) and registers its light; every call adds a new strike. The strike plays its
// "default" animation once and frees itself; a scene without that animation is freed after 0.45 s.

class Node;

class ThunderEffectVfx {
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/thunder/thunder";
    static constexpr const char* ANIMATION = "default";
    static constexpr double FALLBACK_DURATION = 0.45;
    static constexpr double LIFETIME_SEC = FALLBACK_DURATION;

    // The new strike, or none for an invalid host.
    static Node* play(Node* host);
};
