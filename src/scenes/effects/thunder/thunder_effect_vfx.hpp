#pragma once
// ThunderEffectVfx: the one-shot lightning strike of the thunder affix. `play` hangs a short bright bolt
// from above onto the host's visuals node (its "Visuals" child, else the host); it flickers and frees
// itself after LIFETIME_SEC.

#include "engine/scene/node2d.hpp"

class ThunderEffectVfx : public Node2D {
    QM_CLASS(ThunderEffectVfx, Node2D)

public:
    static constexpr double LIFETIME_SEC = 0.45;
    static constexpr const char* NODE_NAME = "ThunderEffect";

    ThunderEffectVfx();
    // Plays one strike on `host`; nothing for none.
    static ThunderEffectVfx* play(Node* host);

    void _process(double delta) override;
    void _draw() override;

private:
    double _age = 0.0;
};
