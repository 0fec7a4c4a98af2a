#pragma once
// LightDefenseTower (scene res://scenes/entities/defense_tower/light_defense_tower): shoots the nearest
// member of the group "enemy" within its range every `_attack_cooldown` seconds with a short beam of
// light (0.12 s). The damage goes straight to the enemy (no critical roll, no knock-back, not the
// player's hit); with no target the shot waits, so it fires in the first frame a target is in range.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/defense_tower/heaven_building.hpp"

class Line2D;

class LightDefenseTower : public HeavenBuilding {
    QM_CLASS(LightDefenseTower, HeavenBuilding)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/defense_tower/light_defense_tower";
    static constexpr const char* PLACEABLE_ID = "light_defense_tower";
    static constexpr const char* DISPLAY_NAME = "光明防御塔";
    static constexpr const char* TOWER_GROUP = "light_defense_tower";
    static constexpr int64_t TOWER_DAMAGE = 6000;
    static constexpr double ATTACK_RANGE = 360.0;
    static constexpr double ATTACK_COOLDOWN = 1.0;
    static constexpr double ATTACK_BEAM_LIFE = 0.12;
    static constexpr int BEAM_Z_INDEX = 30;

    Signal<> tower_destroyed;

    LightDefenseTower();
    const char* placeable_id() const override { return PLACEABLE_ID; }
    const char* display_name() const override { return DISPLAY_NAME; }
    const char* own_group() const override { return TOWER_GROUP; }

    int64_t get_tower_damage() const { return _tower_damage; }
    double get_attack_range() const { return _attack_range; }
    double get_attack_cooldown() const { return _attack_cooldown; }
    Line2D* get_beam() const { return _beam; }
    // The nearest enemy within range (a later one at the same distance wins); none without one.
    Node2D* find_target() const;

protected:
    void _apply_kind_stats(const Json& stats) override;
    void _on_building_ready() override;
    void _structure_process(double delta) override;
    void _on_destroyed() override;

private:
    bool _fire();
    void _show_beam(Node2D* target);

    int64_t _tower_damage = TOWER_DAMAGE;
    double _attack_range = ATTACK_RANGE;
    double _attack_cooldown = ATTACK_COOLDOWN;
    double _attack_accum = 0.0;
    Line2D* _beam = nullptr;
    bool _beam_fade_active = false;
};
