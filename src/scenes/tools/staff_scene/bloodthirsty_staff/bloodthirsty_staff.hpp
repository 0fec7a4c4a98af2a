#pragma once
// BloodthirstyStaff (res://scenes/tools/staff_scene/bloodthirsty_staff): the bloodfiend's staff. Its
// normal attack is the plain staff's volley; its skill is a channel that drains up to five targets
// within R = 320 px x the item's range multiplier for 2 s (2.5 s for a hostile clone), 0.6 x the base
// damage every 0.3 s, healing the wielder by a fifth of what it dealt (BloodDrainSkillEffect). Targets:
// the player's nearest enemies; an ally summon's owner's nearest enemies; a hostile clone's player when
// within R. No target: refused, no cooldown spent.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/signal.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"

class BloodDrainSkillEffect;

class BloodthirstyStaff : public Staff {
    QM_CLASS(BloodthirstyStaff, Staff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/bloodthirsty_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/bloodthirsty_staff";
    static constexpr int DRAIN_TARGET_COUNT = 5;
    static constexpr double DRAIN_RANGE_BASE = 320.0;
    static constexpr double DRAIN_DAMAGE_MULT_PER_SEC = 2.0;
    static constexpr double DRAIN_DURATION_SEC = 2.0;
    static constexpr double DEFENDER_DRAIN_DURATION_SEC = 2.5;
    static constexpr double DRAIN_TICK_SEC = 0.3;
    static constexpr double DRAIN_LIFESTEAL_RATIO = 0.2;

    BloodthirstyStaff();

    bool can_use_skill() const override;
    bool try_start_skill_burst() override;
    bool skill_uses_attack_projectiles() const override { return false; }
    bool is_skill_burst_active() const override { return _draining; }
    void shoot_projectile() override;
    void cancel_attack(bool reset_shot_streak = true) override;
    void on_animation_finished(const std::string& animation) override;
    void _exit_tree() override;

    double get_drain_range() const;
    std::vector<Node2D*> collect_targets() const;
    BloodDrainSkillEffect* get_drain() const { return _drain.get(); }

private:
    void _stop_drain();

    bool _draining = false;
    WeakRef<BloodDrainSkillEffect> _drain;
    Connection _drain_connection;
};
