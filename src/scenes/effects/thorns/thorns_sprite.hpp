#pragma once
// The thorns burst's picture (res://scenes/effects/thorns/thorns): an animated sprite that plays its
// "default" animation once and frees itself. It works on its own deep copy of the frames, so switching
// the loop off never touches the frames other instances share; without frames or without "default" it
// frees itself at once.

#include "engine/scene/animated_sprite_2d.hpp"

class ThornsSprite : public AnimatedSprite2D {
    QM_CLASS(ThornsSprite, AnimatedSprite2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/thorns/thorns";
    static constexpr const char* SHEET = "res://assets/Effects/thorns/thorns";
    static constexpr const char* ANIMATION = "default";
    ThornsSprite();

    void _enter_tree() override;
};
