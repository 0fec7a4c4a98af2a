#pragma once
// BloodDrainSkillEffect: one run of the bloodthirsty staff's drain. It ties up to five targets to the
// wielder with blood beams (BloodDrainBeam at 0.55 scale, draining look), deals every tick (0.3 s) raw =
// max(1, round(d x 0.6)) to each live target through the wielder's outgoing damage, and heals the wielder
// by floor(ratio x the tick's total dealt). It ends by itself (`finished`) when its time is up or no
// target is left, or at once through `abort` (no signal). The player blood-drain loop plays meanwhile.
// Drain damage passes no hurt area: no knock-back, no hit dedupe, no weapon lifesteal.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class BloodDrainBeam;
class ItemDataTool;
class Node2D;

class BloodDrainSkillEffect : public Node {
    QM_CLASS(BloodDrainSkillEffect, Node)

public:
    static constexpr double BEAM_VISUAL_SCALE = 0.55;
    static constexpr double MIN_DURATION_SEC = 0.1;
    static constexpr double MIN_TICK_SEC = 0.05;
    static constexpr int64_t NO_ITEM_DAMAGE = 10;

    BloodDrainSkillEffect();

    Signal<> finished;

    void begin(Node2D* wielder, const std::vector<Node2D*>& targets, std::shared_ptr<ItemDataTool> tool_data,
               double damage_mult_per_tick, double duration, double tick_interval, double lifesteal_ratio = 1.0);
    void abort() { _end(false); }
    bool is_done() const { return _done; }

    // raw damage of one tick.
    int64_t get_tick_raw_damage() const;
    int get_ticks_dealt() const { return _ticks; }
    int64_t get_total_healed() const { return _healed; }
    size_t get_target_count() const { return _targets.size(); }
    BloodDrainBeam* get_beam(size_t i) const;
    static bool is_valid_target(Node2D* target);

    void _process(double delta) override;
    void _exit_tree() override;

private:
    struct Tie {
        WeakRef<Node2D> target;
        WeakRef<BloodDrainBeam> beam;
    };
    void _drop_invalid();
    void _tick();
    void _end(bool emit);

    WeakRef<Node2D> _wielder;
    std::vector<Tie> _targets;
    std::shared_ptr<ItemDataTool> _tool_data;
    double _mult = 0.6;
    double _duration = 2.0;
    double _interval = 0.3;
    double _ratio = 0.2;
    double _elapsed = 0.0;
    double _acc = 0.0;
    bool _begun = false;
    bool _done = false;
    bool _sfx_on = false;
    int _ticks = 0;
    int64_t _healed = 0;
};
