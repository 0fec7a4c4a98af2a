#pragma once
// BloodDrainBeam: the wavy blood beam between a drainer and one target — the bloodthirsty staff's drain
// and the bloodfiend's life drain. Two lines, a wide "GlowLine" and a narrow "CoreLine", run from the
// source's beam origin to 8 px above the target as a travelling sine wave that is flat at both ends. Its
// strength eases toward 0.5 in the charging look and toward 1.0 in the draining look, widening the lines
// and the swing. It sits at the world origin, ignores its parent's transform, draws at the absolute draw
// order 14 and frees itself once the source or the target is gone.

#include <functional>

#include "engine/scene/node2d.hpp"

class Line2D;

// A drainer that starts its beams somewhere other than its position (a hand, a projectile point).
class BloodDrainBeamSource {
public:
    virtual ~BloodDrainBeamSource() = default;
    virtual Vector2 _get_blood_drain_beam_origin() const = 0;
};

class BloodDrainBeam : public Node2D {
    QM_CLASS(BloodDrainBeam, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/effects/blood_drain_beam/blood_drain_beam";
    static constexpr int DRAW_ORDER = 14;
    static constexpr double CHARGING_STRENGTH = 0.5;
    static constexpr double DRAINING_STRENGTH = 1.0;
    static constexpr double STRENGTH_EASE_PER_SEC = 7.0;

    BloodDrainBeam();

    int segment_count = 28;
    double wave_amplitude = 12.0;
    double wave_cycles = 3.5;
    double wave_speed = 9.0;
    double glow_width = 30.0;
    double core_width = 14.0;
    Vector2 target_offset{0.0f, -8.0f};

    // Before the beam enters the tree. The origin is the source's beam origin when it offers one (a
    // BloodDrainBeamSource or the player's hand), else the source's position.
    void setup(Node2D* source, Node2D* target);
    // Widths and swing times the scale clamped to 0.2 .. 2.0.
    void apply_visual_scale(double scale);
    void set_drain_active(bool active) { _draining = active; }
    bool is_drain_active() const { return _draining; }
    double get_strength() const { return _strength; }
    Node2D* get_source() const { return _source.get(); }
    Node2D* get_target() const { return _target.get(); }
    Line2D* get_glow_line() const { return _glow; }
    Line2D* get_core_line() const { return _core; }

    void _enter_tree() override;
    void _process(double delta) override;

private:
    void _update_lines();

    WeakRef<Node2D> _source;
    WeakRef<Node2D> _target;
    std::function<Vector2()> _origin;
    double _phase = 0.0;
    double _strength = CHARGING_STRENGTH;
    bool _draining = false;
    Line2D* _glow = nullptr;
    Line2D* _core = nullptr;
};
