#pragma once
// ButtonEffectModule: placed under a button, makes it grow and tilt a little while the pointer rests on
// it, and pop when pressed. Its tweens also run while the game is paused; only the newest one runs.

#include <memory>

#include "engine/core/math.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/tween.hpp"

class BaseButton;

class ButtonEffectModule : public Node {
    QM_CLASS(ButtonEffectModule, Node)
public:
    ButtonEffectModule();
    ~ButtonEffectModule() override;

    TweenEasing::EaseType ease_type = TweenEasing::EASE_IN;
    TweenEasing::TransitionType trans_type = TweenEasing::TRANS_LINEAR;
    double anim_duration = 0.07;
    Vector2 scale_amount{1.1f, 1.1f};
    float rotation_amount = 3.0f; // degrees

    // The running tween, or null.
    std::shared_ptr<Tween> tween;
    // Stops the running tween and starts a new, empty one.
    void reset_tween();

    BaseButton* get_button() const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    void _on_hover(bool hovered);
    void _on_pressed();
    float _random_tilt() const;

    Connection _entered, _exited, _pressed;
};
