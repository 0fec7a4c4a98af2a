#pragma once
// SkullKingStaff (res://scenes/tools/staff_scene/skull_king_staff/skull_king_staff): a staff that always
// shoots bones (SkullKingBoneProjectile, whatever projectile the item names), with the plain staff's
// rhythm (two bones, then a burst bone). Its skill is a cast that calls the skull king up as the player's
// ally through the SkullKingBossSummonService, at the staff's star level (0..3); a refused summon starts
// nothing and spends no cooldown. A raid defender's skill never starts; an ally summon's serves the
// player who summoned it.

#include <memory>

#include "src/scenes/tools/staff_scene/staff.hpp"

class PlayerBody;

class SkullKingStaff : public Staff {
    QM_CLASS(SkullKingStaff, Staff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/skull_king_staff/skull_king_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/skull_king_staff";
    static constexpr const char* BONE_PROJECTILE_SCENE =
        "res://scenes/tools/staff_scene/skull_king_staff/skull_king_bone_projectile";

    SkullKingStaff();

    void apply_stats() override;
    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool skill_uses_attack_projectiles() const override { return false; }
    bool is_skill_burst_active() const override { return _skill_cast_active; }
    bool is_channel_skill_active() const override { return false; }
    void cancel_attack(bool reset_shot_streak = true) override;
    void shoot_projectile() override;
    void on_animation_finished(const std::string& animation) override;

    // The player the skull king would serve (see above), none for anyone else.
    PlayerBody* get_owner_player() const;

private:
    bool _skill_cast_active = false;
};
