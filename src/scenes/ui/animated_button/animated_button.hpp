#pragma once
// AnimatedButton: the shared button that answers the pointer: it grows a little while hovered and sinks
// while held, easing back when released. Everything else is a plain Button.

#include "engine/ui/button.hpp"

class AnimatedButton : public Button {
    QM_CLASS(AnimatedButton, Button)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/animated_button/animated_button";
    static constexpr float HOVER_SCALE = 1.06f;
    static constexpr float PRESS_SCALE = 0.94f;
    // Share of the way to the target covered per second (an exponential ease).
    static constexpr float EASE_RATE = 18.0f;

    AnimatedButton();
    void _process(double delta) override;
    float get_current_scale() const { return _scale; }

private:
    float _scale = 1.0f;
};
