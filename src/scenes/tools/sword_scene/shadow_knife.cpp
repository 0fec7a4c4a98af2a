/*
 * Pairs the ComboFinisher rules for the third slash with a skill that throws a projectile instead
 * of cutting. Starting the skill animation leads straight to throw_vortex, which checks wielder
 * and player before it spawns anything. The wielder decides whether a throw is allowed, but the
 * live player is the one passed on as its owner.
 */
#include "src/scenes/tools/sword_scene/shadow_knife.hpp"

#include "engine/scene/scene_registry.hpp"
#include "src/resources/items/gear/equip_star_util.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/tools/sword_scene/combo_finisher.hpp"
#include "src/scenes/tools/sword_scene/sword_projectile/shadow_knife_projectile.hpp"
#include "src/scenes/tools/weapon_ai_wielder_util.hpp"

QM_REGISTER_SCENE(ShadowKnife::SCENE_PATH, ShadowKnife)

ShadowKnife::ShadowKnife() : Sword(TEXTURE) { set_name("ShadowKnife"); }

ToolScene::HitWindow ShadowKnife::get_hit_window(const std::string& animation) const {
    if (animation == ANIM_SLASH3) return KNIFE_SLASH3_WINDOW;
    // The empty window keeps the blade from hitting during the skill, leaving the damage to the
    // vortex.
    if (animation == ANIM_SKILL) return {};
    return Sword::get_hit_window(animation);
}

double ShadowKnife::get_attack_cooldown_sec(int for_combo_stage) const {
    return ComboFinisher::cooldown_for_stage(for_combo_stage, combo_finisher_cooldown, base_cooldown);
}

void ShadowKnife::_apply_finisher_cooldown() { ComboFinisher::apply_cooldown(*this, combo_finisher_cooldown); }

void ShadowKnife::on_animation_finished(const std::string& animation) {
    if (animation == ANIM_SLASH3) {
        ComboFinisher::finish(*this, combo_finisher_cooldown);
        // Sword's handler is skipped for this slash, since finish has already closed the combo.
        return;
    }
    Sword::on_animation_finished(animation);
}

// The throw is tied to the start of the animation, so each call throws at most one vortex.
void ShadowKnife::play_skill_animation() {
    Sword::play_skill_animation();
    throw_vortex();
}

Node* ShadowKnife::throw_vortex() {
    Node* wielder = get_wielder();
    // The checks on the wielder come first: a raid defender gets null even when a live player
    // exists.
    if (wielder == nullptr || !is_inside_tree() || WeaponAiWielderUtil::is_raid_defender(wielder)) return nullptr;
    PlayerBody* player = WeaponAiWielderUtil::current_player();
    // The vortex is added under the player's parent, so a player that is leaving or has no parent
    // cannot receive one.
    if (player == nullptr || player->is_queued_for_deletion() || player->get_parent() == nullptr) return nullptr;
    // Without an item the vortex is thrown at 0 stars.
    const int64_t stars = current_tool_data ? EquipStarUtil::clamp_star(current_tool_data->star_level) : 0;
    // Position, direction and damage come from the sword qi helpers, so changing those also
    // changes the vortex.
    return ShadowKnifeProjectile::spawn(player->get_parent(), get_sword_qi_spawn_pos(), player,
                                        get_sword_qi_reference_damage(), get_sword_qi_direction(),
                                        SKILL_PROJECTILE_TRAVEL_PX, stars);
}
