#pragma once
// HeavenGate (scene res://scenes/levels/heaven_scenes/heaven_gate): the gate across the bridge into the
// heaven realm on the first visit. It heals `heal_per_second` (300000 by default) every second, spread
// over the physics steps (5000 a step, far more than its whole health), so the player must take its whole
// health away within one step. A
// solid bar on the wall layer closes the bridge while it stands; the level stretches it over the whole
// width a player can stand on in the gate's row, the void cloud rim beside the bridge included. At 0 health it emits
// `gate_defeated` once and is freed; breaking it emits no `enemy_died`.

#include <cstdint>

#include "engine/core/signal.hpp"
#include "src/scenes/entities/defense_tower/heaven_structure.hpp"

class CollisionShape2D;

class HeavenGate : public HeavenStructure {
    QM_CLASS(HeavenGate, HeavenStructure)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/levels/heaven_scenes/heaven_gate";
    static constexpr double HEAL_FLOATER_INTERVAL = 0.4;
    // "集中精神，若你能在1秒之内将其击碎": the gate is whole again in the next step whatever a step leaves
    // of it, so only an instant that takes its whole health breaks it. 190 lies just beyond the hardest
    // instant of a fighter come from floor 80 with the dark warrior's blade as it dropped, even with the
    // ten strength pills eaten (a blow of 39 at most landing with a tick of the hell cat set's fire, 150),
    // and within reach of the same fighter whose blade was fused to two stars (a blow of 43 at the least).
    static constexpr int64_t MAX_HEALTH = 190;
    static constexpr float BAR_WIDTH = 96.0f;

    Signal<> gate_defeated;
    int64_t heal_per_second = 300000;

    HeavenGate();
    // The health healed in the last physics step (tests and the dev strip read it).
    int64_t get_last_step_heal() const { return _last_step_heal; }
    // The bar from `left` to `right`, in the gate's own x (BAR_WIDTH centred on the gate until set).
    void set_bar_span(float left, float right);

protected:
    void _structure_physics_process(double delta) override;
    void _on_destroyed() override;

private:
    CollisionShape2D* _bar_shape = nullptr;
    double _floater_countdown = 0.0;
    int64_t _last_step_heal = 0;
};
