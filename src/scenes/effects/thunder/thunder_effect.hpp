#pragma once
// One lightning strike on a character (res://scenes/effects/thunder/thunder): an animated sprite whose
// "default" animation is a bolt falling onto the body, with a short cold light. ThunderEffectVfx plays it
// once and frees it when the animation ends.

#include "engine/scene/animated_sprite_2d.hpp"

class PointLight2D;

class ThunderEffect : public AnimatedSprite2D {
    QM_CLASS(ThunderEffect, AnimatedSprite2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/thunder/thunder";
    static constexpr const char* SHEET = "res://assets/Effects/thunder/thunder";
    ThunderEffect();

private:
    PointLight2D* _light = nullptr;
};
