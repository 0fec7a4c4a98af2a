#pragma once
// CursedStaff (res://scenes/tools/staff_scene/cursed_staff/cursed_staff): the cursed spirit's staff. It
// fires no bolts: a normal attack places one curse formation (CurseGroundHazard) at the aim point, 0.35 x
// the base damage a tick; the skill is a cast whose end places nine (0.25 x a tick) on random living
// enemies, the rest spread over a 340 px disc around the aim point, with fuses 0.55 + i x 0.05 s. The
// radius is 50 px x (1 + stars / 3), stars clamped to 0..3. Every circle goes down through
// WeaponAffixEffects::spawn_player_curse_formation, which keeps at most 8 of the player's alive (the
// skill's ninth frees the oldest).
//
// A clone's formations: a raid defender's strike the player (the hazard's player mode) — the skill's
// first circle lands under the player and the rest in the disc; and since a clone ends its casts itself
// without relaying the animation's end, a clone's skill places its circles at the cast's start.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "src/scenes/tools/staff_scene/staff.hpp"

class CurseGroundHazard;
class RandomNumberGenerator;

class CursedStaff : public Staff {
    QM_CLASS(CursedStaff, Staff)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/tools/staff_scene/cursed_staff/cursed_staff";
    static constexpr const char* TEXTURE = "res://assets/Tools/staff_scene/cursed_staff";
    static constexpr int64_t NO_ITEM_DAMAGE = 100;

    CursedStaff();

    double formation_radius = 50.0;
    double formation_fuse_sec = 0.55;
    double formation_active_sec = 1.6;
    double formation_tick_interval = 0.5;
    double normal_tick_damage_mult = 0.35;
    double skill_tick_damage_mult = 0.25;
    int skill_formation_count = 9;
    double skill_spawn_radius = 340.0;
    double skill_fuse_stagger_sec = 0.05;
    double formation_aim_distance = 180.0;

    bool try_start_skill_burst() override;
    bool skill_uses_attack_projectiles() const override { return false; }
    bool is_skill_burst_active() const override { return _skill_cast_active; }
    bool is_channel_skill_active() const override { return false; }
    void cancel_attack(bool reset_shot_streak = true) override;
    void shoot_projectile() override;
    void on_animation_finished(const std::string& animation) override;

    double get_formation_radius() const;
    int64_t get_tick_damage(bool skill) const;
    Vector2 get_aim_point() const;
    // One formation at `at` (global); none without a world node. The placed one may already be on its
    // way out when the cap freed it (the skill's first, with none alive before).
    CurseGroundHazard* place_formation(Vector2 at, int64_t damage_per_tick, double fuse_sec);
    // The skill's formations around `centre`; the ones placed.
    std::vector<CurseGroundHazard*> place_skill_formations(Vector2 centre);
    void set_random_generator(RandomNumberGenerator* rng) { _rng = rng; }

private:
    Node* _world_node() const;
    bool _strikes_player() const;

    bool _skill_cast_active = false;
    RandomNumberGenerator* _rng = nullptr;
};
