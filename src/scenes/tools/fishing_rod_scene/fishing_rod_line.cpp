// FishingRod: the drawn line, the hook's twitch during a bite with its phone pulses, and the catch picture
// on the hook.
#include <algorithm>
#include <cmath>

#include "engine/physics/area_2d.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/line_2d.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/tools/fishing_rod_scene/fishing_rod.hpp"

namespace {
// Unit normal of d on the side where y is not positive, which is up on screen. For d = (10, 0) the
// raw normal is (0, 1) and gets flipped to (0, -1). A vertical d has no upper side, so (0, 5)
// gives (-1, 0) and the arc bows sideways. A d of almost no length can't be normalized and counts
// as level.
Vector2 bulge_up(Vector2 d) {
    if (d.length_squared() <= 0.0001f) return {0.0f, -1.0f};
    Vector2 n = Vector2(-d.y, d.x).normalized();
    if (n.y > 0.0f) n = -n;
    return n;
}

// Mirror of bulge_up for y of zero or more. With a vertical chord neither function flips its
// normal, so arc and sag then bow to the same side.
Vector2 sag_down(Vector2 d) {
    if (d.length_squared() <= 0.001f) return {0.0f, 1.0f};
    Vector2 n = Vector2(-d.y, d.x).normalized();
    if (n.y < 0.0f) n = -n;
    return n;
}
} // namespace

double FishingRod::arc_height(Vector2 a, Vector2 b) {
    return std::clamp(double(b.distance_to(a)) * LINE_ARC_HEIGHT_RATIO, LINE_ARC_HEIGHT_MIN, LINE_ARC_HEIGHT_MAX);
}

// The bow is a half sine, whatever the name says: sin(PI * t) is 0 at t = 0 and t = 1, so the
// curve starts on a and ends on b, and it reaches the full height at t = 0.5.
Vector2 FishingRod::parabola_point(Vector2 a, Vector2 b, double t, double height) {
    return a + (b - a) * float(t) + bulge_up(b - a) * float(std::sin(Math::PI * t) * height);
}

Vector2 FishingRod::slack_line_point(Vector2 a, Vector2 b, double t, double depth) {
    return a + (b - a) * float(t) + sag_down(b - a) * float(std::sin(Math::PI * t) * depth);
}

// Depth grows with the root of slack times chord: slack 4 over chord 100 gives 20 before the
// factor and the cap. Half a pixel or less of either counts as a taut line, which also keeps
// negative values away from the root.
double FishingRod::slack_to_sag_depth(double slack, double chord) {
    if (slack <= 0.5 || chord <= 0.5) return 0.0;
    return std::clamp(std::sqrt(slack * chord) * LINE_SLACK_SAG_FACTOR, 0.0, LINE_MAX_SAG_DEPTH);
}

// Adds up the straight pieces between the sample points, so it measures the polyline that
// _draw_arc shows, not the smooth curve.
double FishingRod::estimate_arc_path_length(Vector2 a, Vector2 b, double height) {
    double total = 0.0;
    Vector2 prev = a;
    for (int i = 1; i <= LINE_ARC_SEGMENTS; ++i) {
        const Vector2 p = parabola_point(a, b, double(i) / LINE_ARC_SEGMENTS, height);
        total += p.distance_to(prev);
        prev = p;
    }
    return total;
}

// Cubic ease with equal halves: 0.25 gives 0.0625 and 0.75 gives 0.9375. The clamp lets callers
// pass elapsed / duration long after the duration has run out and still get 1.
double FishingRod::ease_in_out(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (x < 0.5) return 4.0 * x * x * x;
    const double k = 2.0 - 2.0 * x;
    return 1.0 - k * k * k / 2.0;
}

// A stronger peak gives a longer, harder pulse and a shorter pause: strength 0.5 gives 24 ms,
// amplitude 0.57 and 0.23 s, strength 1 gives 36 ms, 0.80 and 0.16 s.
FishingRod::TugPulse FishingRod::tug_pulse_for_peak(double prev_abs_wave) {
    const double strength = std::clamp(prev_abs_wave, 0.0, 1.0);
    TugPulse p;
    p.ms = int(std::round(12.0 + 24.0 * strength));
    p.amplitude = std::clamp(0.34 + 0.46 * strength, 0.34, 0.82);
    p.cooldown = 0.16 + 0.14 * (1.0 - strength);
    return p;
}

void FishingRod::_setup_line_nodes() {
    _line = make_child<Line2D>();
    _line->set_name("FishingLine");
    // Top level means that the parent's transform is not applied, so the points can be given in
    // global coordinates whichever node hosts the line.
    _line->set_top_level(true);
    _line->set_z_as_relative(false);
    _line->set_z_index(LINE_Z_INDEX);
    _line->set_width(1.0f);
    _line->set_default_color({1.0f, 1.0f, 1.0f, 1.0f});
    _line->set_antialiased(false);
    _line->set_joint_mode(LineJoint::SHARP);
    _line->set_begin_cap_mode(LineCap::BOX);
    _line->set_end_cap_mode(LineCap::BOX);
    _line->hide();
    // The ids are kept beside the pointers because _sync_line_draw_parent hangs these nodes under
    // another parent and must be able to find out whether they still exist.
    _line_id = _line->get_instance_id();
    _anchor_fish_sprite = make_child<Sprite2D>();
    _anchor_fish_sprite->set_name("AnchorFishSprite");
    _anchor_fish_sprite->set_top_level(true);
    _anchor_fish_sprite->set_z_as_relative(false);
    _anchor_fish_sprite->set_z_index(CATCH_SPRITE_Z_INDEX);
    _anchor_fish_sprite->hide();
    _sprite_id = _anchor_fish_sprite->get_instance_id();
}

void FishingRod::_draw_points(const Vector2* points, int count) {
    if (_line == nullptr) return;
    // The points are global, so any transform left on the node would shift the drawn line.
    _line->set_position({});
    _line->set_rotation(0.0f);
    _line->set_scale({1.0f, 1.0f});
    // With an unchanged count the points are moved in place, which spares building a new vector
    // each frame.
    if (_line->get_point_count() == count) {
        for (int i = 0; i < count; ++i) _line->set_point_position(i, points[i]);
    } else {
        _line->set_points(std::vector<Vector2>(points, points + count));
    }
    // Fewer than two points make no segment, so the line is hidden.
    _line->set_visible(count >= 2);
}

void FishingRod::_draw_arc(Vector2 a, Vector2 b, double height) {
    for (int i = 0; i < LINE_POINTS; ++i) _scratch[i] = parabola_point(a, b, double(i) / LINE_ARC_SEGMENTS, height);
    _draw_points(_scratch, LINE_POINTS);
}

void FishingRod::_draw_straight(Vector2 a, Vector2 b) {
    _scratch[0] = a;
    _scratch[1] = b;
    _draw_points(_scratch, 2);
}

void FishingRod::_draw_sag(Vector2 a, Vector2 b, double depth) {
    if (depth <= 0.01) return _draw_straight(a, b);
    for (int i = 0; i < LINE_POINTS; ++i) _scratch[i] = slack_line_point(a, b, double(i) / LINE_ARC_SEGMENTS, depth);
    _draw_points(_scratch, LINE_POINTS);
}

// Restarts both clocks and fixes how much line is out. The bow height comes from the cast's own
// start and target, the length from where the tip is now. The 12 extra pixels ensure some slack: a
// path of 104 over a chord of 100 gives 112.
void FishingRod::_start_anchor_drawing() {
    _line_settle_elapsed = 0.0;
    _line_straighten_elapsed = 0.0;
    const Vector2 tip = get_rod_tip_global();
    const double chord = tip.distance_to(_line_anchor_global);
    const double path =
        estimate_arc_path_length(tip, _line_anchor_global, arc_height(_cast_start_rod_tip_global, _cast_target_global));
    _line_paid_out_length = std::max(path, chord + 12.0);
}

// Full length while the line settles, then a cubic ease-out towards the chord. With 140 out, a
// chord of 100 and p = 0.5, 87.5% of the extra 40 is taken in, leaving 105. At p = 1 length and
// chord are equal, so there is no slack and the line is straight.
double FishingRod::_effective_paid_out_length() const {
    if (_line_settle_elapsed < LINE_ANCHOR_SETTLE_DURATION) return _line_paid_out_length;
    const Vector2 tip = get_rod_tip_global();
    const double chord = tip.distance_to(_line_anchor_global);
    const double p = std::clamp(_line_straighten_elapsed / LINE_STRAIGHTEN_DURATION, 0.0, 1.0);
    if (p >= 1.0) return chord;
    const double k = 1.0 - p;
    return _line_paid_out_length + (chord - _line_paid_out_length) * (1.0 - k * k * k);
}

double FishingRod::_anchor_sag_at(Vector2 tip) const {
    const double chord = tip.distance_to(_line_anchor_global);
    // A tip that moves further away than the line is long would give negative slack; that counts
    // as taut.
    const double slack = std::max(0.0, _effective_paid_out_length() - chord);
    return slack_to_sag_depth(slack, chord);
}

void FishingRod::_draw_anchored(double delta) {
    // A delta of zero redraws the line without moving the clocks. The straighten clock starts only
    // once the settle time is reached.
    if (delta > 0.0) {
        _line_settle_elapsed += delta;
        if (_line_settle_elapsed >= LINE_ANCHOR_SETTLE_DURATION) _line_straighten_elapsed += delta;
    }
    const Vector2 tip = get_rod_tip_global();
    // The tug shifts only the drawn end. The sag is still worked out from the resting anchor, so
    // the twitch doesn't alter the slack.
    const Vector2 visual_anchor = _line_anchor_global + _fish_tug_offset;
    const double tug_sag = _fish_biting ? std::fabs(std::sin(9.5 * _fish_tug_elapsed)) * FISH_TUG_SAG_BONUS : 0.0;
    const double target_sag = _anchor_sag_at(tip) + tug_sag;
    const double blend = ease_in_out(_line_settle_elapsed / LINE_ANCHOR_SETTLE_DURATION);
    // While settling, each point slides from the cast's upward arc to the hanging curve at the
    // same t, so the line drops without a jump. Past 0.999 the difference can't be seen and the
    // sag is drawn directly.
    if (blend < 0.999) {
        const double h = arc_height(tip, visual_anchor);
        for (int i = 0; i < LINE_POINTS; ++i) {
            const double t = double(i) / LINE_ARC_SEGMENTS;
            const Vector2 arc = parabola_point(tip, visual_anchor, t, h);
            const Vector2 sag = target_sag > 0.01 ? slack_line_point(tip, visual_anchor, t, target_sag)
                                                  : tip + (visual_anchor - tip) * float(t);
            _scratch2[i] = arc + (sag - arc) * float(blend);
        }
        _draw_points(_scratch2, LINE_POINTS);
    } else {
        _draw_sag(tip, visual_anchor, target_sag);
    }
    _set_hook_point(visual_anchor);
}

void FishingRod::_update_fish_tug(double delta) {
    _fish_tug_elapsed += std::max(0.0, delta);
    Vector2 dir = _line_anchor_global - get_rod_tip_global();
    dir = dir.length_squared() > 0.0001f ? dir.normalized() : _cast_direction;
    // The weights add up to 1, so the offset stays within FISH_TUG_OFFSET_AMPLITUDE. Two
    // frequencies keep the twitch from looking like a plain swing.
    const double w = 0.65 * std::sin(9.5 * _fish_tug_elapsed) + 0.35 * std::sin(15.0 * _fish_tug_elapsed);
    _fish_tug_offset = dir * float(w * FISH_TUG_OFFSET_AMPLITUDE);
    _play_fish_tug_haptic(w, delta);
}

void FishingRod::_play_fish_tug_haptic(double wave, double delta) {
    _fish_tug_haptic_cooldown = std::max(0.0, _fish_tug_haptic_cooldown - std::max(0.0, delta));
    const double now = std::fabs(wave), prev = std::fabs(_fish_tug_haptic_prev_wave);
    // The first frame on which the wave's size falls marks the peak just passed: 0.80 then 0.78
    // pulses for 0.80. Peaks under 0.38 are too weak, and the cooldown blocks the later frames of
    // the same fall.
    if (now < prev && prev >= 0.38 && _fish_tug_haptic_cooldown <= 0.0) {
        const TugPulse pulse = tug_pulse_for_peak(prev);
        if (auto* settings = autoload<GameSettings>()) settings->vibrate_fishing_tug_pull(pulse.ms, pulse.amplitude);
        _fish_tug_haptic_cooldown = pulse.cooldown;
    }
    _fish_tug_haptic_prev_wave = wave;
}

// While a cast is under way the line and the picture hang under the wielder; when idle, or without
// a wielder, they return to the rod. The lookup by id skips nodes that are already gone.
void FishingRod::_sync_line_draw_parent() {
    Node* host = _line_state != LineState::IDLE ? static_cast<Node*>(wielder_node()) : this;
    if (host == nullptr) host = this;
    for (ObjectID id : {_line_id, _sprite_id}) {
        auto* node = dynamic_cast<Node*>(ObjectDB::get_instance(id));
        if (node == nullptr || node->get_parent() == host || node->is_queued_for_deletion()) continue;
        // A rod that has left the tree can't usefully take its nodes back, so they are freed.
        if (host == this && !is_inside_tree()) {
            node->queue_free();
            continue;
        }
        node->reparent(host, false);
    }
}

void FishingRod::_update_catch_sprite(Vector2 hook_point) {
    if (_anchor_fish_sprite == nullptr) return;
    const bool has_catch =
        _active_fish_item != nullptr || _active_swordfish_encounter || _active_lava_swordfish_encounter;
    if (!_show_fish_at_hook || !has_catch) {
        _anchor_fish_sprite->hide();
        return;
    }
    _anchor_fish_sprite->set_global_position(hook_point);
    _apply_caught_fish_flip(hook_point);
    _anchor_fish_sprite->show();
}

void FishingRod::_apply_caught_fish_flip(Vector2 hook_point) {
    if (_anchor_fish_sprite == nullptr) return;
    Node2D* w = wielder_node();
    const Vector2 reference = w != nullptr ? w->get_global_position() : get_rod_tip_global();
    // The picture is mirrored when the hook lies to the right of the wielder, or of the rod tip if
    // there is no wielder.
    _anchor_fish_sprite->set_flip_h(reference.x < hook_point.x);
}
