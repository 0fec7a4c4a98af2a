/*
 * Drives two stacked progress bars: this one jumps to the new health while the follow bar tweens
 * towards it. change_value fades the bar in, stops the timer and starts the follow tween; the end
 * of that tween starts the timer, whose timeout fades the bar out. setup_health_bar returns both
 * bars to full and hidden without animation. Fade and follow movement have separate tweens, so
 * they can run side by side.
 */
#include "src/components/custom_health_bar.hpp"

#include <algorithm>

#include "engine/scene/timer.hpp"

CustomHealthBar::CustomHealthBar() {
    set_name("CustomHealthBar");
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    auto follow = std::make_unique<ProgressBar>();
    follow->set_name("FollowBar");
    follow->set_mouse_filter(MOUSE_FILTER_IGNORE);
    follow->set_show_behind_parent(true);
    follow->set_anchors_preset(PRESET_FULL_RECT);
    _follow_bar = add_child(std::move(follow));
    auto timer = std::make_unique<Timer>();
    timer->set_name("ResetVisibility");
    timer->set_one_shot(true);
    timer->set_wait_time(RESET_VISIBILITY_WAIT_SEC);
    _reset_timer = add_child(std::move(timer));
    _reset_timer->timeout.connect([this]() { _on_reset_visibility_timeout(); }, this);
}

Color CustomHealthBar::health_color_for_ratio(double ratio) {
    ratio = std::clamp(ratio, 0.0, 1.0);
    // Both branches meet at COLOR_HEALTH_MID. A ratio of 0.85 lies halfway from 0.7 to 1 and mixes
    // yellow and green equally; 0.35 does the same with red and yellow.
    if (ratio >= HEALTH_YELLOW_THRESHOLD) {
        const double t = (ratio - HEALTH_YELLOW_THRESHOLD) / (1.0 - HEALTH_YELLOW_THRESHOLD);
        return COLOR_HEALTH_MID.lerp(COLOR_HEALTH_FULL, float(t));
    }
    return COLOR_HEALTH_LOW.lerp(COLOR_HEALTH_MID, float(ratio / HEALTH_YELLOW_THRESHOLD));
}

void CustomHealthBar::_apply_health_color(double value) {
    if (!use_health_color_gradient) return;
    const double max = get_max();
    // A maximum of 0 counts as an empty bar instead of dividing by zero.
    const double ratio = max > 0.0 ? value / max : 0.0;
    set_fill_color(health_color_for_ratio(ratio));
}

void CustomHealthBar::_set_alpha(float alpha) {
    Color m = get_modulate();
    m.a = alpha;
    set_modulate(m);
}

void CustomHealthBar::_stop_tweens() {
    if (_value_tween) _value_tween->kill();
    if (_alpha_tween) _alpha_tween->kill();
    _value_tween.reset();
    _alpha_tween.reset();
}

void CustomHealthBar::_fade_to(float alpha) {
    if (!is_inside_tree()) {
        _set_alpha(alpha);
        return;
    }
    // Killed before the comparison below: a fade-out that has only just begun may still read alpha
    // 1 and would carry on after the early return.
    if (_alpha_tween) _alpha_tween->kill();
    // Already there (a bar shown again by each hit): a tween from the alpha to itself would change
    // nothing, so none is made.
    if (get_modulate().a == alpha) {
        _alpha_tween.reset();
        return;
    }
    _alpha_tween = create_tween();
    _alpha_tween
        ->tween_property<float>([this](float a) { _set_alpha(a); }, [this]() { return get_modulate().a; }, alpha,
                                FADE_DURATION_SEC)
        .set_trans(TweenEasing::TRANS_SINE);
}

void CustomHealthBar::setup_health_bar(double max_val) {
    _stop_tweens();
    _reset_timer->stop();
    _set_alpha(0.0f);
    set_max(max_val);
    set_value(max_val);
    _follow_bar->set_max(max_val);
    _follow_bar->set_value(max_val);
    _apply_health_color(max_val);
}

void CustomHealthBar::change_value(double new_value) {
    if (!is_inside_tree()) {
        set_value(new_value);
        _follow_bar->set_value(new_value);
        _apply_health_color(new_value);
        return;
    }
    _fade_to(1.0f);
    set_value(new_value);
    _apply_health_color(new_value);
    if (_value_tween) _value_tween->kill();
    // A further hit during the easing or the wait cancels both, so hiding is counted from the last
    // hit: 0.35 s of easing, then the 1.2 s wait.
    _reset_timer->stop();
    ProgressBar* follow = _follow_bar;
    _value_tween = create_tween();
    _value_tween
        ->tween_property<double>([follow](double v) { follow->set_value(v); },
                                 [follow]() { return follow->get_value(); }, new_value, FOLLOW_DURATION_SEC)
        .set_trans(TweenEasing::TRANS_SINE);
    _value_tween->tween_callback([this]() { _reset_timer->start(); });
}

void CustomHealthBar::_on_reset_visibility_timeout() { _fade_to(0.0f); }

void CustomHealthBar::_exit_tree() {
    // Ends the animations and the countdown, so neither goes on working on a bar that has left the
    // tree.
    _stop_tweens();
    _reset_timer->stop();
}
