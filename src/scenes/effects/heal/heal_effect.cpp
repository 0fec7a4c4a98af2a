/*
 * Registers the effect under its scene path and leaves its behaviour to SheetEffect, set up
 * through constructor arguments.
 */
#include "src/scenes/effects/heal/heal_effect.hpp"

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(HealEffect::SCENE_PATH, HealEffect)

HealEffect::HealEffect()
    : SheetEffect("res://assets/Effects/heal/heal", {0.0f, -30.0f}, Color(0.45f, 1.0f, 0.55f, 1.0f), 0.45f, 0.4f) {
    set_name("HealEffect");
}
