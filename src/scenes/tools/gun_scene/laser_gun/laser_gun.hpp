#pragma once
// LaserGun (res://scenes/tools/gun_scene/laser_gun/laser_gun) and MK14Gun (res://scenes/tools/gun_scene/
// mk14/mk14): two guns whose skill replaces the three-shot burst.
//   LaserGun  an 8 s overload at twice the attack speed; it never fires powered shots and fires
//             LaserGunProjectile (piercing bolts that bounce ten times and leave fading trails)
//   MK14Gun   a 5 s barrage in which every shot is a forced critical (powered) at normal speed; its
//             skill cooldown is 20 s
// Neither raises the base gun's burst flag, so their shots are never skill-piercing and never chain; the
// skill survives the wielder's hurt and roll, and a cancel while it lasts keeps the powered count. The
// skill timers count in real time, also while the game is paused; a later barrage is never cut short by
// an earlier barrage's timer.

#include <cstdint>

#include "src/scenes/tools/gun_scene/gun.hpp"

class LaserGun : public Gun {
    QM_CLASS(LaserGun, Gun)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/gun_scene/laser_gun/laser_gun";
    static constexpr const char* TEXTURE = "res://assets/Tools/gun_scene/laser_gun";
    // The hell cat's laser gun of the boss set: the laser gun, with its own in-hand sheet.
    static constexpr const char* HELL_CAT_LASER_GUN_SCENE_PATH =
        "res://scenes/tools/gun_scene/laser_gun/hell_cat_laser_gun";
    static constexpr const char* HELL_CAT_LASER_GUN_TEXTURE = "res://assets/Tools/gun_scene/hell_cat_laser_gun";
    static constexpr double OVERLOAD_ATTACK_SPEED_MULT = 2.0;

    LaserGun();

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool is_skill_burst_active() const override { return _overload_active; }
    bool skill_blocks_normal_attacks() const override { return false; }
    bool skill_survives_attack_interrupt() const override { return _overload_active; }
    double get_effective_attack_speed() const override;
    void cancel_attack(bool reset_shot_streak = true) override;
    void on_animation_finished(const std::string& animation) override;
    void shoot_projectile() override;
    void _exit_tree() override;

    double overload_duration_sec = 8.0;

private:
    void _end_overload();
    bool _overload_active = false;
};

class MK14Gun : public Gun {
    QM_CLASS(MK14Gun, Gun)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/gun_scene/mk14/mk14";
    static constexpr const char* TEXTURE = "res://assets/Tools/gun_scene/mk14";
    static constexpr double SKILL_COOLDOWN_SEC = 20.0;

    MK14Gun();

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool is_skill_burst_active() const override { return _crit_barrage_active; }
    bool skill_blocks_normal_attacks() const override { return false; }
    bool skill_survives_attack_interrupt() const override { return _crit_barrage_active; }
    double get_effective_attack_speed() const override;
    void cancel_attack(bool reset_shot_streak = true) override;
    void on_animation_finished(const std::string& animation) override;
    void shoot_projectile() override;
    void _enter_tree() override;
    void _exit_tree() override;

    double crit_barrage_duration_sec = 5.0;
    int64_t get_barrage_token() const { return _barrage_token; }
    // Ends the barrage early (the wielder left, a test); a pending timer of it then does nothing.
    void end_crit_barrage();

private:
    bool _crit_barrage_active = false;
    int64_t _barrage_token = 0;
};
