/*
 * Runs a staff whose volleys are bones and whose skill summons an ally instead of shooting. Both
 * share the attack clip: _skill_cast_active, set once a summon has succeeded, tells
 * on_animation_finished whether the ending clip was a cast or a shot. The bone scene is written
 * again around each base call that could use or replace it.
 */
#include "src/scenes/tools/staff_scene/skull_king_staff/skull_king_staff.hpp"

#include "engine/render/texture.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/rare/skull_king_boss_summon_service.hpp"
#include "src/scenes/entities/enemies/enemy.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(SkullKingStaff::SCENE_PATH, SkullKingStaff)

SkullKingStaff::SkullKingStaff() {
    set_name("SkullKingStaff");
    projectile_scene = BONE_PROJECTILE_SCENE;
    if (Sprite2D* sprite = get_sprite()) sprite->set_texture(TextureLoader::load(TEXTURE));
}

// Set before the base call for anything that reads it there, and after it so that a projectile
// taken from the item does not stick.
void SkullKingStaff::apply_stats() {
    projectile_scene = BONE_PROJECTILE_SCENE;
    Staff::apply_stats();
    projectile_scene = BONE_PROJECTILE_SCENE;
}

// Raid defenders are turned away first, so neither later test can give them an owner.
PlayerBody* SkullKingStaff::get_owner_player() const {
    Node* wielder = get_wielder();
    if (WeaponAiWielderUtil::is_raid_defender(wielder)) return nullptr;
    if (auto* player = dynamic_cast<PlayerBody*>(wielder)) return player;
    // An ally summon serves the player who summoned it, whatever it is chasing now.
    if (WeaponAiWielderUtil::is_justice_summon(wielder))
        if (auto* ai = dynamic_cast<AiWeaponWielder*>(wielder))
            return dynamic_cast<PlayerBody*>(ai->get_summon_owner());
    return nullptr;
}

bool SkullKingStaff::can_use_skill() const {
    if (_skill_cast_active) return false;
    return Staff::can_use_skill();
}

// The summon comes before the flag, the cooldown notice and the clip, so a refusal returns with
// the staff's state unchanged.
bool SkullKingStaff::try_start_skill_burst() {
    if (!can_use_skill()) return false;
    PlayerBody* owner = get_owner_player();
    if (owner == nullptr) return false;
    const int64_t stars = EquipStarUtil::get_star_level(current_tool_data.get());
    if (SkullKingBossSummonService::spawn_ally(owner, stars) == nullptr) return false;
    _skill_cast_active = true;
    WeaponAiWielderUtil::notify_weapon_skill_used(get_wielder(), current_tool_data.get(), skill_cooldown);
    play_attack_animation();
    return true;
}

// Clears the cast first; otherwise can_use_skill would go on refusing after a broken-off cast.
void SkullKingStaff::cancel_attack(bool reset_shot_streak) {
    _skill_cast_active = false;
    Staff::cancel_attack(reset_shot_streak);
}

void SkullKingStaff::shoot_projectile() {
    projectile_scene = BONE_PROJECTILE_SCENE;
    Staff::shoot_projectile();
}

// A cast's end closes the visual and returns before the base handler, so the cast fires no bone.
// Clips other than the attack are ignored.
void SkullKingStaff::on_animation_finished(const std::string& animation) {
    if (animation != ANIM_ATTACK) return;
    if (_skill_cast_active) {
        _skill_cast_active = false;
        finish_attack_visual();
        return;
    }
    Staff::on_animation_finished(animation);
}
