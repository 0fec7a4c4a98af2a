/*
 * Registers the burn scene and hands the flame sheet and fixed settings to SheetEffect.
 */
#include "src/scenes/effects/burn/burn_effect.hpp"

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(BurnEffect::SCENE_PATH, BurnEffect)

BurnEffect::BurnEffect() : SheetEffect(SHEET, {0.0f, -9.0f}, Color(1.0f, 0.55f, 0.2f, 1.0f), 0.55f, 0.3f) {
    set_name("Burn");
    set_z_index(2);
}
