#pragma once
// LightHealingTower (scene res://scenes/entities/defense_tower/light_healing_tower): once a second it
// heals the player, every other placed object and the heaven statue within its range by `_heal_per_sec`
// (never itself; the player gets a heal number). It draws its range round itself.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/defense_tower/heaven_building.hpp"

class LightHealingTower : public HeavenBuilding {
    QM_CLASS(LightHealingTower, HeavenBuilding)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/defense_tower/light_healing_tower";
    static constexpr const char* PLACEABLE_ID = "light_healing_tower";
    static constexpr const char* DISPLAY_NAME = "治愈防御塔";
    static constexpr const char* HEALING_TOWER_GROUP = "light_healing_tower";
    static constexpr double BASE_HEAL_RANGE = 100.0;
    static constexpr double HEAL_TICK_INTERVAL = 1.0;
    static inline const Color RANGE_COLOR{0.3f, 1.0f, 0.45f, 1.0f};

    Signal<> tower_destroyed;

    LightHealingTower();
    const char* placeable_id() const override { return PLACEABLE_ID; }
    const char* display_name() const override { return DISPLAY_NAME; }
    const char* own_group() const override { return HEALING_TOWER_GROUP; }
    void _draw() override;

    int64_t get_heal_per_sec() const { return _heal_per_sec; }
    double get_heal_range() const { return _heal_range; }
    double get_heal_accum() const { return _heal_accum; }
    void set_heal_accum(double seconds) { _heal_accum = seconds; }
    // One heal pass now.
    void heal_pass();

protected:
    void _apply_kind_stats(const Json& stats) override;
    void _on_building_ready() override;
    void _structure_process(double delta) override;
    void _on_destroyed() override;

private:
    void _heal_target(Node2D* target, bool is_player);

    int64_t _heal_per_sec = 600;
    double _heal_range = BASE_HEAL_RANGE;
    double _heal_range_sq = BASE_HEAL_RANGE * BASE_HEAL_RANGE;
    double _heal_accum = 0.0;
};
