#pragma once
// HeavenStatue (scene res://scenes/levels/heaven_scenes/heaven_statue): the statue the heaven invasion
// defends. A friendly structure in the group "heaven_statue" (which the healing towers heal): enemy
// attacks hurt it as they hurt the player. At 0 health it emits `statue_destroyed` once and is freed.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/defense_tower/heaven_structure.hpp"

class HeavenStatue : public HeavenStructure {
    QM_CLASS(HeavenStatue, HeavenStructure)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/heaven_scenes/heaven_statue";
    static constexpr const char* STATUE_GROUP = "heaven_statue";
    static constexpr int64_t MAX_HEALTH = 2000000;

    Signal<> statue_destroyed;

    HeavenStatue();

protected:
    void _on_structure_ready() override;
    void _on_destroyed() override { statue_destroyed.emit(); }
};
