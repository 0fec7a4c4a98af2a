#pragma once
// The flames on a burning character (res://scenes/effects/burn/burn): a looping flame sheet over the
// body with a warm point light, shown by BurnDebuffVfx until its caller removes it.

#include "src/scenes/effects/sheet_effect.hpp"

class BurnEffect : public SheetEffect {
    QM_CLASS(BurnEffect, SheetEffect)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/burn/burn";
    static constexpr const char* SHEET = "res://assets/Effects/burn/burn";
    BurnEffect();
};
