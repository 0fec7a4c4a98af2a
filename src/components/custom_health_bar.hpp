#pragma once
// CustomHealthBar: the small bar that floats over an entity. It becomes visible when the health changes,
// shows the new value at once while a second bar (the follow bar) eases after it, and fades out once the
// follow bar has arrived and the ResetVisibility timer has run out. Over the player it is coloured from
// green through yellow to red.

#include <memory>

#include "engine/scene/tween.hpp"
#include "engine/ui/widgets.hpp"

class Timer;

class CustomHealthBar : public ProgressBar {
    QM_CLASS(CustomHealthBar, ProgressBar)
public:
    static constexpr Color COLOR_HEALTH_FULL{0.22f, 0.88f, 0.28f, 1.0f};
    static constexpr Color COLOR_HEALTH_MID{0.98f, 0.88f, 0.12f, 1.0f};
    static constexpr Color COLOR_HEALTH_LOW{0.95f, 0.12f, 0.14f, 1.0f};
    static constexpr double HEALTH_YELLOW_THRESHOLD = 0.7;
    static constexpr double FOLLOW_DURATION_SEC = 0.35;
    static constexpr double FADE_DURATION_SEC = 0.12;
    static constexpr double RESET_VISIBILITY_WAIT_SEC = 1.2;

    CustomHealthBar();

    bool use_health_color_gradient = false;

    void setup_health_bar(double max_val);
    void change_value(double new_value);
    void _on_reset_visibility_timeout();

    void _exit_tree() override;

    ProgressBar* get_follow_bar() const { return _follow_bar; }
    Timer* get_reset_visibility_timer() const { return _reset_timer; }
    // The colour of the gradient at a health ratio (clamped to 0..1).
    static Color health_color_for_ratio(double ratio);

private:
    void _apply_health_color(double value);
    void _fade_to(float alpha);
    void _set_alpha(float alpha);
    void _stop_tweens();

    ProgressBar* _follow_bar = nullptr;
    Timer* _reset_timer = nullptr;
    Ref<Tween> _value_tween;
    Ref<Tween> _alpha_tween;
};
