#pragma once
// Staff (res://scenes/tools/staff_scene/staff): the tool scene of every magic staff and the base of the
// special staffs. A staff fires one StaffProjectile when its "attack" ends; every third normal volley in
// a row (normal, normal, burst) is an explosive burst bolt that deals no direct hit but blasts every
// enemy within `burst_explosion_radius` (80 px) for `burst_shot_damage_mult` (2) x its damage. The skill
// is a burst of three piercing bolts at twice the attack speed; skill bolts are never bursts and leave
// the count alone.
//
// It fires for three wielders:
//   player         bolt at the spawn point toward the pointer (phones: the auto-aim or stick point),
//                  credited to the player, under the player's parent
//   raid defender  bolt 22 px ahead of the clone's hand toward its target, put in raid-defender mode
//                  after it entered the clone's parent (it hits the player)
//   ally summon    the same start and aim, credited to the summon under its parent
//
// What the special staffs redefine (each calls the base where it keeps the base's behaviour): `_ready`,
// `can_use_skill`, `try_start_skill_burst`, `is_skill_burst_active`, `skill_uses_attack_projectiles`,
// `is_channel_skill_active`, `finish_attack_visual`, `cancel_attack`, `shoot_projectile`, `setup`,
// `apply_stats`, `on_animation_finished`, `_exit_tree`. They reuse `_get_spawn_global`,
// `_resolve_player_shoot_direction`, `_resolve_defender_shoot_direction`, `_play_shoot_sfx`,
// `fire_volley` and `play_attack_animation`.

#include <cstdint>

#include "src/scenes/tools/ranged_tool_scene.hpp"

class StaffProjectile;

class Staff : public RangedToolScene {
    QM_CLASS(Staff, RangedToolScene)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/staff";
    static constexpr int SKIN_FRAME_COUNT = 9;
    static constexpr int SKILL_SHOT_COUNT = 3;
    static constexpr int NORMAL_SHOTS_BEFORE_BURST = 2;
    static constexpr float CLONE_SPAWN_AHEAD_PX = 22.0f;
    static constexpr double ATTACK_LENGTH = 0.35;
    static constexpr double COOLDOWN_SEC = 0.7;

    Staff();

    uint32_t get_tool_class_bits() const override { return RangedToolScene::get_tool_class_bits() | STAFF; }
    int get_skin_frame_count() const override { return SKIN_FRAME_COUNT; }
    int get_skill_shot_count() const override { return SKILL_SHOT_COUNT; }

    // The skill is a chain of attack shots (special staffs that cast answer false).
    bool skill_uses_attack_projectiles() const override { return true; }
    bool is_channel_skill_active() const override {
        return is_skill_burst_active() && !skill_uses_attack_projectiles();
    }
    void shoot_projectile() override;

    // Where bolts start: a clone's staff spawn point (its hand), else "Spawn".
    Vector2 _get_spawn_global() const override;
    // Unit vector from `from` toward the pointer (phones: the auto-aim or stick point).
    Vector2 _resolve_player_shoot_direction(Vector2 from) const;
    // Unit vector toward the clone's target, else along its movement, else right.
    Vector2 _resolve_defender_shoot_direction(Vector2 from) const;
    // The burst rule: advances or resets the count; true for a burst volley.
    bool _consume_burst_shot_state(bool skill_piercing);
    // One volley by the wielder's path (see above); the bolt fired, none when nothing was.
    Node* fire_volley();

    double burst_shot_damage_mult = 2.0;
    double burst_shot_visual_scale = 1.35;
    double burst_explosion_radius = 80.0;

protected:
    int64_t _bolt_damage(bool skill_piercing) const;
    void _configure_bolt(Node* shot, bool burst, bool skill_piercing);
};
