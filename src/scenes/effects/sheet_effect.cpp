/*
 * Builds each effect's nodes in the base constructor: an optional light, then a sprite at the same
 * offset that autoplays the sheet's "idle" animation; the subclasses supply the values and the
 * node name.
 */
#include "src/scenes/effects/sheet_effect.hpp"

#include "engine/scene/animated_sprite_2d.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_frames.hpp"

QM_REGISTER_SCENE(ShieldEffect::SCENE_PATH, ShieldEffect)
QM_REGISTER_SCENE(RebirthEffect::SCENE_PATH, RebirthEffect)
QM_REGISTER_SCENE(PoisonEffect::SCENE_PATH, PoisonEffect)

SheetEffect::SheetEffect(const char* sheet, Vector2 offset, Color light_color, float light_energy, float light_scale) {
    // Without energy no light node is made and `get_light()` answers null, so callers must test
    // it.
    if (light_energy > 0.0f) {
        _light = make_child<PointLight2D>();
        _light->set_name("PointLight2D");
        _light->set_texture(PointLight2D::make_radial_texture(128));
        _light->set_color(light_color);
        _light->set_energy(light_energy);
        _light->set_texture_scale(light_scale);
        _light->set_position(offset);
    }
    _sprite = make_child<AnimatedSprite2D>();
    _sprite->set_name("AnimatedSprite2D");
    _sprite->set_position(offset);
    // A sheet that fails to load leaves the sprite without frames, but `get_sprite()` still
    // answers a node.
    if (Ref<SpriteFrames> frames = SpriteFrames::load_sheet(sheet)) {
        _sprite->set_sprite_frames(frames);
        _sprite->set_autoplay("idle");
    }
}

ShieldEffect::ShieldEffect()
    : SheetEffect("res://assets/Effects/shield/shield", {0.0f, -11.0f}, Color(0.5f, 0.9f, 1.0f, 1.0f), 0.5f, 0.35f) {
    set_name("Shield");
}

RebirthEffect::RebirthEffect()
    : SheetEffect("res://assets/Effects/rebirth/rebirth", {0.0f, 0.0f}, Color(1.0f, 0.85f, 0.45f, 1.0f), 0.8f, 0.5f) {
    set_name("Rebirth");
}

// Energy 0 skips the light, so the colour and scale given here have no effect.
PoisonEffect::PoisonEffect() : SheetEffect("res://assets/Effects/poison/poison", {0.0f, 0.0f}, Color(), 0.0f, 0.0f) {
    set_name("Poison");
}
