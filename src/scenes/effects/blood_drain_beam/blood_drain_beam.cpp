/*
 * Samples one swaying curve between two nodes and writes it into both lines. setup() stores weak
 * references and chooses where the beam starts, _enter_tree() sizes the point lists, and
 * _process() then eases the strength and advances the phase, which _update_lines() turns into
 * points, widths and colours. Without a setup() before the first _process() the references are
 * empty and the beam frees itself.
 */
#include "src/scenes/effects/blood_drain_beam/blood_drain_beam.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/line_2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "src/scenes/entities/player/player.hpp"

QM_REGISTER_SCENE(BloodDrainBeam::SCENE_PATH, BloodDrainBeam)

namespace {

// The glow is the bloodfiend's crimson, the core a hot pink that brightens while draining.
constexpr Color GLOW{0.69f, 0.12f, 0.23f, 1.0f};
constexpr Color CORE_CHARGING{0.85f, 0.25f, 0.35f, 1.0f};
constexpr Color CORE_DRAINING{1.0f, 0.55f, 0.62f, 1.0f};

} // namespace

BloodDrainBeam::BloodDrainBeam() {
    set_name("BloodDrainBeam");
    for (const char* name : {"GlowLine", "CoreLine"}) {
        auto* line = make_child<Line2D>();
        line->set_name(name);
        line->set_joint_mode(LineJoint::ROUND);
        line->set_begin_cap_mode(LineCap::ROUND);
        line->set_end_cap_mode(LineCap::ROUND);
        // The glow is a wide translucent band whose edge needs no smoothing fringe; the core keeps it.
        const bool glow = std::string(name) == "GlowLine";
        line->set_antialiased(!glow);
        (glow ? _glow : _core) = line;
    }
}

void BloodDrainBeam::setup(Node2D* source, Node2D* target) {
    _source = WeakRef<Node2D>(source);
    _target = WeakRef<Node2D>(target);
    _origin = {};
    // The lambdas test this weak copy before they use the captured raw pointer, so a freed source
    // yields a zero vector instead of a dangling call. Any other kind of source leaves _origin
    // empty, and _update_lines() uses its global position.
    WeakRef<Node2D> src = _source;
    if (auto* s = dynamic_cast<BloodDrainBeamSource*>(source)) {
        _origin = [src, s]() { return src.get() != nullptr ? s->_get_blood_drain_beam_origin() : Vector2(); };
    } else if (auto* p = dynamic_cast<Player*>(source)) {
        _origin = [src, p]() { return src.get() != nullptr ? p->_get_blood_drain_beam_origin() : Vector2(); };
    }
}

void BloodDrainBeam::apply_visual_scale(double scale) {
    // A scale that is not finite counts as 1. The fields are multiplied in place, so calls
    // compound: 0.5 applied twice takes glow_width from 30 to 7.5.
    const double s = std::isfinite(scale) ? std::clamp(scale, 0.2, 2.0) : 1.0;
    glow_width *= s;
    core_width *= s;
    wave_amplitude *= s;
}

void BloodDrainBeam::_enter_tree() {
    set_top_level(true);
    set_global_position(Vector2());
    set_z_as_relative(false);
    set_z_index(DRAW_ORDER);
    // Segments need one point more than their number: the default 28 gives 29.
    const int n = std::max(1, segment_count) + 1;
    for (Line2D* line : {_glow, _core}) {
        std::vector<Vector2> pts(static_cast<size_t>(n), Vector2{});
        line->set_points(std::move(pts));
    }
    _update_lines();
}

void BloodDrainBeam::_process(double delta) {
    if (_source.get() == nullptr || _target.get() == nullptr || _source.get()->is_queued_for_deletion() ||
        _target.get()->is_queued_for_deletion()) {
        queue_free();
        return;
    }
    const double goal = _draining ? DRAINING_STRENGTH : CHARGING_STRENGTH;
    // Covers a share of the remaining gap, capped at 1 so a long frame cannot overshoot. From 0.5
    // toward 1.0 with a delta of 0.1 the share is 0.7 and the strength becomes 0.85.
    _strength += (goal - _strength) * std::min(1.0, delta * STRENGTH_EASE_PER_SEC);
    _phase += delta * wave_speed;
    _update_lines();
}

void BloodDrainBeam::_update_lines() {
    Node2D* source = _source.get();
    Node2D* target = _target.get();
    if (source == nullptr || target == nullptr || !source->is_inside_tree() || !target->is_inside_tree()) return;
    const Vector2 from = _origin ? _origin() : source->get_global_position();
    const Vector2 to = target->get_global_position() + target_offset;
    const Vector2 d = to - from;
    // Ends within 0.01 px of each other give no usable direction, so the beam then points right.
    const Vector2 along = d.length_squared() > 0.0001f ? d.normalized() : Vector2(1.0f, 0.0f);
    const Vector2 normal(-along.y, along.x);
    const double amp = wave_amplitude * _strength;
    const int segs = std::max(1, segment_count);
    for (int k = 0; k <= segs && k < _glow->get_point_count() && k < _core->get_point_count(); ++k) {
        const double t = double(k) / double(segs);
        // The second sine is 0 at both ends and 1 in the middle, which pins the beam to its ends.
        // A growing _phase moves the crests toward smaller t, from the target to the source.
        const double sway = std::sin(t * Math::TAU * wave_cycles + _phase) * amp * std::sin(t * Math::PI);
        const Vector2 p = from + d * float(t) + normal * float(sway);
        _glow->set_point_position(k, p);
        _core->set_point_position(k, p);
    }
    _glow->set_width(float(glow_width * _strength));
    _core->set_width(float(core_width * _strength));
    const float s = float(_strength);
    _glow->set_default_color(Color(GLOW.r, GLOW.g, GLOW.b, (_draining ? 0.45f : 0.3f) * s));
    const Color core = _draining ? CORE_DRAINING : CORE_CHARGING;
    _core->set_default_color(Color(core.r, core.g, core.b, 0.55f + 0.45f * s));
}
