#pragma once
// SheetEffect: a small looping effect drawn from one sprite sheet (data/assets/Effects/<name>/<name>)
// with an optional soft light: the aegis shield around the player, the holy rebirth, the poison bubbles.
// Each effect scene is a subclass that names its sheet, light colour and placement.

#include "engine/scene/node2d.hpp"

class AnimatedSprite2D;
class PointLight2D;

class SheetEffect : public Node2D {
    QM_CLASS(SheetEffect, Node2D)
public:
    // `light_energy` 0 makes no light.
    SheetEffect(const char* sheet, Vector2 offset, Color light_color, float light_energy, float light_scale);

    AnimatedSprite2D* get_sprite() const { return _sprite; }
    PointLight2D* get_light() const { return _light; }

private:
    AnimatedSprite2D* _sprite = nullptr;
    PointLight2D* _light = nullptr;
};

// The aegis shield (res://scenes/effects/shield/shield): a bubble round the body.
class ShieldEffect : public SheetEffect {
    QM_CLASS(ShieldEffect, SheetEffect)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/shield/shield";
    ShieldEffect();
};

// The holy rebirth (res://scenes/effects/rebirth/rebirth): a halo and rays over the revived body.
class RebirthEffect : public SheetEffect {
    QM_CLASS(RebirthEffect, SheetEffect)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/rebirth/rebirth";
    RebirthEffect();
};

// Poison bubbles (res://scenes/effects/poison/poison), on a poisoned body and as the buff strip's icon.
class PoisonEffect : public SheetEffect {
    QM_CLASS(PoisonEffect, SheetEffect)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/poison/poison";
    PoisonEffect();
};
