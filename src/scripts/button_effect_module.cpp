/*
 * Connects to the parent button's hover and press signals on entering the tree and answers each
 * with two parallel tweens, one on scale and one on rotation. Both handlers go through reset_tween
 * first, so hover and press share one tween slot and the latest event replaces what was running.
 * Leaving the tree disconnects the signals and kills the tween.
 */
#include "src/scripts/button_effect_module.hpp"

#include "engine/core/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"

namespace {
constexpr double PRESS_DURATION_FACTOR = 2.5;
constexpr float PRESS_START_SCALE = 0.8f;
} // namespace

ButtonEffectModule::ButtonEffectModule() { set_name("ButtonEffectModule"); }

ButtonEffectModule::~ButtonEffectModule() {
    if (tween) tween->kill();
}

// Null when there is no parent or the parent is not a button; the callers then do nothing.
BaseButton* ButtonEffectModule::get_button() const { return dynamic_cast<BaseButton*>(get_parent()); }

void ButtonEffectModule::_enter_tree() {
    BaseButton* button = get_button();
    if (button == nullptr) return;
    _entered = button->mouse_entered.connect([this] { _on_hover(true); }, this);
    _exited = button->mouse_exited.connect([this] { _on_hover(false); }, this);
    _pressed = button->pressed.connect([this] { _on_pressed(); }, this);
    // Scale and rotation act about the pivot, so it is put at the centre of the size the button
    // has at this moment.
    button->set_pivot_offset(button->get_size() * 0.5f);
}

void ButtonEffectModule::_exit_tree() {
    if (BaseButton* button = get_button()) {
        button->mouse_entered.disconnect(_entered);
        button->mouse_exited.disconnect(_exited);
        button->pressed.disconnect(_pressed);
    }
    if (tween) tween->kill();
    tween.reset();
}

void ButtonEffectModule::reset_tween() {
    if (tween) tween->kill();
    tween.reset();
    SceneTree* tree = get_tree();
    // Outside a tree the slot stays null, which is why both handlers test tween after calling
    // this.
    if (tree == nullptr) return;
    tween = tree->create_tween();
    tween->set_ease(ease_type).set_trans(trans_type).set_parallel(true).set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
}

float ButtonEffectModule::_random_tilt() const {
    const float sign = randi_range(0, 1) == 0 ? -1.0f : 1.0f;
    return float(Math::deg_to_rad(rotation_amount)) * sign;
}

void ButtonEffectModule::_on_hover(bool hovered) {
    BaseButton* button = get_button();
    if (button == nullptr) return;
    // A disabled button goes straight back to its resting scale, rotation and z index, without a
    // tween.
    if (button->is_disabled()) {
        if (tween) tween->kill();
        tween.reset();
        button->set_scale({1, 1});
        button->set_rotation(0.0f);
        button->set_z_index(0);
        return;
    }
    reset_tween();
    if (!tween) return;
    // A hovered button is drawn over its neighbours.
    button->set_z_index(hovered ? 1 : 0);
    // The callbacks hold the button weakly, so a tween step that comes after the button is gone
    // changes nothing.
    WeakRef<BaseButton> ref(button);
    auto set_scale = [ref](Vector2 s) {
        if (BaseButton* b = ref.get()) b->set_scale(s);
    };
    auto get_scale = [ref]() {
        BaseButton* b = ref.get();
        return b ? b->get_scale() : Vector2(1, 1);
    };
    auto set_rot = [ref](float r) {
        if (BaseButton* b = ref.get()) b->set_rotation(r);
    };
    auto get_rot = [ref]() {
        BaseButton* b = ref.get();
        return b ? b->get_rotation() : 0.0f;
    };
    // The getter supplies the starting value, so a pointer leaving halfway through the growth
    // shrinks the button from its present scale without a jump.
    tween->tween_property<Vector2>(set_scale, get_scale, hovered ? scale_amount : Vector2(1, 1), anim_duration);
    tween->tween_property<float>(set_rot, get_rot, hovered ? _random_tilt() : 0.0f, anim_duration);
}

void ButtonEffectModule::_on_pressed() {
    BaseButton* button = get_button();
    if (button == nullptr || button->is_disabled()) return;
    reset_tween();
    if (!tween) return;
    WeakRef<BaseButton> ref(button);
    auto set_scale = [ref](Vector2 s) {
        if (BaseButton* b = ref.get()) b->set_scale(s);
    };
    auto set_rot = [ref](float r) {
        if (BaseButton* b = ref.get()) b->set_rotation(r);
    };
    // With the default 0.07 s this gives 0.175 s.
    const double d = anim_duration * PRESS_DURATION_FACTOR;
    // Fixed starting values replace the getters: each press restarts at 0.8 and ends at the hover
    // scale, and a later mouse_exited brings it back to 1.
    tween->tween_property<Vector2>(set_scale, nullptr, scale_amount, d)
        .from(Vector2(PRESS_START_SCALE, PRESS_START_SCALE));
    tween->tween_property<float>(set_rot, nullptr, _random_tilt(), d).from(0.0f);
}
