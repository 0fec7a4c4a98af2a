/*
 * Builds a small coin-and-amount badge and animates it from one point to another. The constructor
 * leaves it at zero scale, so nothing shows until play() has set the text and the deferred
 * _start_tweens() begins the pop. The tween chain then ends by reporting the amount and freeing
 * the badge, so one instance serves one flight.
 */
#include "src/scenes/minigames/marble_arcade/marble_coin_reward_fly.hpp"

#include <algorithm>

#include "engine/core/deferred.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/ui/ui_kit.hpp"

MarbleCoinRewardFly::MarbleCoinRewardFly() {
    set_name("MarbleCoinRewardFly");
    set_separation(2);
    auto* icon = make_child<TextureRect>();
    icon->set_name("Icon");
    icon->set_texture(TextureLoader::load("res://assets/Icons/items/coin", {12, 12}));
    icon->set_custom_minimum_size({12, 12});
    _amount_label = UiKit::label(this, "", "", "AmountLabel");
    _amount_label->set_meta("i18n_src", std::string());
    _amount_label->add_theme_color_override("font_color", Color(1.0f, 0.86f, 0.3f, 1.0f));
    set_mouse_filter(MOUSE_FILTER_IGNORE);
    set_z_index(200);
    set_scale({0, 0});
}

void MarbleCoinRewardFly::play(Vector2 from, Vector2 to, int64_t amount) {
    // Zero or a negative amount becomes 1, and this clamped value is both shown and later emitted.
    _amount = std::max<int64_t>(1, amount);
    _amount_label->set_text(std::string("+").append(std::to_string(_amount)));
    // One frame later its size is known: centre it on the start point.
    WeakRef<MarbleCoinRewardFly> weak(this);
    ::call_deferred([weak, from, to] {
        // The weak reference makes the call do nothing if the badge was freed in the meantime.
        if (MarbleCoinRewardFly* self = weak.get()) self->_start_tweens(from, to);
    });
}

void MarbleCoinRewardFly::_start_tweens(Vector2 from, Vector2 to) {
    const Vector2 half = get_combined_minimum_size() * 0.5f;
    set_size(get_combined_minimum_size());
    // Scaling about the centre keeps the badge's middle on the flight path while it grows and
    // shrinks.
    set_pivot_offset(half);
    set_position(from - half);
    auto tween = create_tween();
    auto scale_to = [this](Vector2 v) { set_scale(v); };
    auto scale_of = [this] { return get_scale(); };
    tween->tween_property<Vector2>(scale_to, scale_of, {1.18f, 1.18f}, APPEAR_DURATION * 0.65)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_OUT);
    tween->tween_property<Vector2>(scale_to, scale_of, {1.0f, 1.0f}, APPEAR_DURATION * 0.35);
    tween
        ->tween_property<Vector2>([this](Vector2 p) { set_position(p); }, [this] { return get_position(); }, to - half,
                                  FLY_DURATION)
        .set_trans(TweenEasing::TRANS_QUAD)
        .set_ease(TweenEasing::EASE_IN);
    // Makes the shrink run alongside the flight instead of after it; the whole sequence lasts 0.16
    // + 0.34 = 0.5 s.
    tween->parallel();
    tween->tween_property<Vector2>(scale_to, scale_of, {0.45f, 0.45f}, FLY_DURATION)
        .set_trans(TweenEasing::TRANS_QUAD)
        .set_ease(TweenEasing::EASE_IN);
    // Emits before queue_free(), so listeners run while the badge still exists.
    tween->tween_callback([this] {
        finished.emit(_amount);
        queue_free();
    });
}
