#pragma once
// HealEffect (res://scenes/effects/heal/heal): rising green crosses in a soft ring round a body that
// heals over time; the element mage shows it while it regenerates.

#include "src/scenes/effects/sheet_effect.hpp"

class HealEffect : public SheetEffect {
    QM_CLASS(HealEffect, SheetEffect)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/heal/heal";
    HealEffect();
};
