/*
 * Forces the bone look onto a StaffProjectile again after each base step that may restyle it:
 * construction, _ready, configure and the tint hook. Flight, hits and the blast stay with the base
 * class.
 */
#include "src/scenes/tools/staff_scene/skull_king_staff/skull_king_bone_projectile.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/animation_player.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"

QM_REGISTER_SCENE(SkullKingBoneProjectile::SCENE_PATH, SkullKingBoneProjectile)

SkullKingBoneProjectile::SkullKingBoneProjectile() {
    set_name("SkullKingBoneProjectile");
    _force_bone_look(true);
}

// Works on the nodes the base constructor made, with null checks on each. A burst bone skips the
// scale so that the size from configure stays.
void SkullKingBoneProjectile::_force_bone_look(bool with_size) {
    if (auto* anim = dynamic_cast<AnimationPlayer*>(get_node_or_null("AnimationPlayer"))) {
        anim->stop();
        anim->set_autoplay("");
    }
    if (_sprite != nullptr) {
        _sprite->set_texture(TextureLoader::load(BONE_TEXTURE));
        _sprite->set_hframes(1);
        _sprite->set_vframes(1);
        _sprite->set_frame(0);
        _sprite->set_modulate(BONE_TINT);
        if (with_size && !has_burst_visual()) _sprite->set_scale(Vector2(BONE_SCALE, BONE_SCALE));
    }
    if (_light != nullptr) _light->set_color(BONE_LIGHT);
}

// Applied on both sides of the base call, so the base starts from the bone look and cannot leave
// another one behind.
void SkullKingBoneProjectile::_ready() {
    _force_bone_look(true);
    StaffProjectile::_ready();
    _force_bone_look(true);
}

void SkullKingBoneProjectile::configure(bool burst, double scale_mult, bool skill_piercing,
                                        const ProjectileAffixMods& affix_mods, double explosion_radius,
                                        double explosion_damage_mult) {
    StaffProjectile::configure(burst, scale_mult, skill_piercing, affix_mods, explosion_radius, explosion_damage_mult);
    _force_bone_look(true);
}

// Replaces the base's choice of tint by bolt kind. The size is left alone because this hook is for
// colour only.
void SkullKingBoneProjectile::_apply_color_tint() { _force_bone_look(false); }
