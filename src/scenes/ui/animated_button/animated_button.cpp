/*
 * Eases the scale towards a target chosen each frame from the button's state, and leaves the
 * control alone once it is reached.
 */
#include "src/scenes/ui/animated_button/animated_button.hpp"

#include <cmath>

#include "engine/scene/scene_registry.hpp"

QM_REGISTER_SCENE(AnimatedButton::SCENE_PATH, AnimatedButton)

AnimatedButton::AnimatedButton() { set_name("AnimatedButton"); }

void AnimatedButton::_process(double delta) {
    Button::_process(delta);
    // Disabled outranks pressed, and pressed outranks hovered.
    const float target = is_disabled() ? 1.0f : is_pressing() ? PRESS_SCALE : is_hovered() ? HOVER_SCALE : 1.0f;
    if (_scale == target) return;
    // Makes the ease independent of the frame rate: at 1/60 s, t is 1 - e^-0.3, about 0.26 of the
    // remaining way.
    const float t = 1.0f - std::exp(-EASE_RATE * float(delta));
    _scale += (target - _scale) * t;
    // The ease alone only approaches the target; snapping lets the early return above take effect.
    if (std::fabs(_scale - target) < 0.002f) _scale = target;
    set_pivot_offset(get_size() * 0.5f);
    set_scale({_scale, _scale});
}
