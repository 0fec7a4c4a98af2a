#pragma once
// SkullKingBoneProjectile (res://scenes/tools/staff_scene/skull_king_staff/skull_king_bone_projectile):
// the skull king staff's bolt, a StaffProjectile with a bone's look: the bone picture in bone white, a
// pale green light, drawn at 1.6 x (a burst bone keeps the burst size). The colours by bolt kind never
// show on a bone; a burst bone still explodes as every burst bolt does.

#include "src/scenes/tools/staff_scene/staff_projectile/staff_projectile.hpp"

class SkullKingBoneProjectile : public StaffProjectile {
    QM_CLASS(SkullKingBoneProjectile, StaffProjectile)

public:
    static constexpr const char* SCENE_PATH =
        "res://scenes/tools/staff_scene/skull_king_staff/skull_king_bone_projectile";
    static constexpr const char* BONE_TEXTURE = "res://assets/Elements/Crops/bone";
    static constexpr Color BONE_TINT{0.95f, 0.95f, 0.9f, 1.0f};
    static constexpr Color BONE_LIGHT{0.85f, 0.95f, 0.75f, 1.0f};
    static constexpr float BONE_SCALE = 1.6f;

    SkullKingBoneProjectile();

    void configure(bool burst, double scale_mult = 1.35, bool skill_piercing = false,
                   const ProjectileAffixMods& affix_mods = {}, double explosion_radius = 200.0,
                   double explosion_damage_mult = 2.0) override;
    void _ready() override;

protected:
    void _apply_color_tint() override;

private:
    void _force_bone_look(bool with_size);
};
