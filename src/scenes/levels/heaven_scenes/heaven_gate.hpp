#pragma once
// HeavenGate (scene res://scenes/levels/heaven_scenes/heaven_gate): the gate across the bridge into the
// heaven realm on the first visit. It heals `heal_per_second` (300000 by default) every second, spread
// over the physics steps, so the player must take its whole health away faster than it heals back. A
// solid bar on the wall layer closes the bridge while it stands. At 0 health it emits `gate_defeated`
// once and is freed; breaking it emits no `enemy_died`.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/defense_tower/heaven_structure.hpp"

class HeavenGate : public HeavenStructure {
    QM_CLASS(HeavenGate, HeavenStructure)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/heaven_scenes/heaven_gate";
    static constexpr double HEAL_FLOATER_INTERVAL = 0.4;
    static constexpr int64_t MAX_HEALTH = 3000000;
    // The bar reaches past the bridge's cloud rim on both sides: the player keeps its footing up to 8 px
    // beyond the last cloud tile, so a bar only as wide as the bridge could be walked round.
    static constexpr float BAR_WIDTH = 144.0f;

    Signal<> gate_defeated;
    int64_t heal_per_second = 300000;

    HeavenGate();
    // The health healed in the last physics step (tests and the dev strip read it).
    int64_t get_last_step_heal() const { return _last_step_heal; }

protected:
    void _structure_physics_process(double delta) override;
    void _on_destroyed() override;

private:
    double _floater_countdown = 0.0;
    int64_t _last_step_heal = 0;
};
