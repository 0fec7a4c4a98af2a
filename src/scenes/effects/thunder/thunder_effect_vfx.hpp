#pragma once
// ThunderEffectVfx (res://scenes/effects/thunder/thunder): the one-shot lightning strike of the thunder
// affix. `play` hangs a new strike (a short bright bolt from above) on the host's visuals container (an
// enemy's `visuals`, else the child "Visuals", else the host); it flickers and frees itself after
// FALLBACK_DURATION. Two quick procs show two strikes.

#include "engine/scene/node2d.hpp"

class ThunderEffectVfx : public Node2D {
    QM_CLASS(ThunderEffectVfx, Node2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/thunder/thunder";
    static constexpr double FALLBACK_DURATION = 0.45;
    static constexpr const char* NODE_NAME = "ThunderEffect";

    ThunderEffectVfx();
    // Plays one strike on `host`; nothing for none.
    static ThunderEffectVfx* play(Node* host);

    void _process(double delta) override;
    void _draw() override;

private:
    double _age = 0.0;
};
