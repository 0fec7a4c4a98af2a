/*
 * Shows the wallet's balance as an icon and a number and animates its changes. The wallet's signal
 * leads to on_coins_changed(), which compares the new balance with _previous to find the gain,
 * then starts the gain label and the pop. The pop is limited in rate, while the number and the
 * gain are updated on every call.
 */
#include "src/scenes/ui/coin_ui/coin_ui.hpp"

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/ui/game_theme.hpp"
#include "src/resources/ui/ui_style.hpp"

QM_REGISTER_SCENE(CoinUi::SCENE_PATH, CoinUi)

Ref<Texture2D> CoinUi::coin_texture() { return TextureLoader::load("res://assets/Icons/items/coin", {16, 16}); }

CoinUi::CoinUi() {
    set_name("CoinUi");
    GameTheme::apply(this);
    set_separation(3);
    _icon = make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_texture(coin_texture());
    _icon->set_custom_minimum_size({16, 16});
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    _icon->set_v_size_flags(SIZE_SHRINK_CENTER);
    _amount = make_child<Label>("0");
    _amount->set_name("AmountLabel");
    _amount->set_meta("i18n_src", std::string()); // a number: never translated
    _amount->set_vertical_alignment(VerticalAlignment::CENTER);
    _amount->add_theme_font_size_override("font_size", 11);
    _amount->add_theme_color_override("font_color", Color(1.0f, 0.9f, 0.45f, 1.0f));
    _amount->add_theme_constant_override("outline_size", 2);
    _amount->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
}

void CoinUi::_ready() {
    add_to_group(GameGroups::COIN_UI);
    _icon->set_pivot_offset(_icon->get_combined_minimum_size() * 0.5f);
    PlayerManagerHooks* wallet = ItemServices::player_manager();
    // Without a wallet the counter keeps _previous at 0 and shows that.
    if (wallet) {
        if (Signal<int64_t>* sig = wallet->coins_changed_signal())
            sig->connect([this](int64_t coins) { on_coins_changed(coins); }, this);
        _previous = wallet->get_coins();
    }
    // _previous already holds this balance, so the difference is 0 and no gain appears at the
    // start; the call still fills in the number and counts as the first pop.
    on_coins_changed(_previous);
}

Vector2 CoinUi::get_collect_global_position() const {
    if (_icon && is_inside_tree()) return _icon->get_global_rect().get_center();
    return get_global_rect().get_center();
}

void CoinUi::on_coins_changed(int64_t coins) {
    if (!_amount || !_icon) return;
    _amount->set_text(std::to_string(coins));
    // From 120 to 150 shows "+30". Spending gives a negative difference: no gain label, but the
    // counter may still pop.
    const int64_t gained = coins - _previous;
    _previous = coins;
    if (gained > 0) _show_gain(gained);
    const int64_t now = int64_t(Time::get_ticks_msec());
    // Changes at 1000, 1050 and 1110 ms pop at 1000 and 1110. This check stands after the text and
    // _previous are updated, so a skipped pop loses no balance or gain.
    if (now - _last_pop_msec < int64_t(POP_MIN_INTERVAL_MSEC)) return;
    _last_pop_msec = now;
    ++_pops;
    _pop(_amount);
    _pop(_icon);
}

void CoinUi::_pop(Control* element) {
    // The tween needs a scene tree, so outside one the element keeps its scale.
    if (!is_inside_tree()) return;
    element->set_pivot_offset(element->get_size() * 0.5f);
    element->set_scale({1, 1});
    WeakRef<Control> weak(element);
    auto set = [weak](double s) {
        if (Control* c = weak.get()) c->set_scale({float(s), float(s)});
    };
    auto tween = create_tween();
    tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    // The two steps run one after the other: up to 1.25 in 0.08 s and back to 1 in 0.1 s.
    tween->tween_method<double>(set, 1.0, 1.25, 0.08);
    tween->tween_method<double>(set, 1.25, 1.0, 0.1);
}

// Gains are not added up: a new one replaces the label of the last. The old tween is killed first
// so that it stops driving a label about to be freed.
void CoinUi::_show_gain(int64_t gained) {
    if (_gain_tween) _gain_tween->kill();
    if (Label* old = _gain.get()) old->queue_free();
    auto made = std::make_unique<Label>(std::string("+").append(std::to_string(gained)));
    // Outside the row's layout (top level before it joins, so the row never lays it out): the counter
    // keeps its width while a gain shows.
    made->set_top_level(true);
    Label* label = add_child(std::move(made));
    label->set_meta("i18n_src", std::string());
    label->add_theme_font_size_override("font_size", 11);
    label->add_theme_color_override("font_color", Color(1.0f, 0.85f, 0.3f, 1.0f));
    label->add_theme_color_override("font_outline_color", Color(0, 0, 0, 0.85f));
    label->add_theme_constant_override("outline_size", 2);
    label->set_horizontal_alignment(HorizontalAlignment::CENTER);
    // A minimum width equal to the counter's whole pixels, at least 1, lets the centred text stand
    // under the middle of the counter.
    label->set_custom_minimum_size({std::max(1.0f, std::floor(get_size().x)), 0});
    label->set_modulate(Color(1, 1, 1, 0));
    _gain = WeakRef<Label>(label);
    // Outside the tree the label remains, fully transparent, until the next gain replaces it.
    if (!is_inside_tree()) return;
    // Placed by hand under the counter (in canvas space, as a top-level item), rising towards it; it stops
    // short of the counter, so the balance and the gain both stay readable.
    auto place = [weak = WeakRef<Label>(label), this](double dy) {
        if (Label* l = weak.get()) {
            // The counter's position is read at each step, so the gain follows a counter that
            // moves. With a counter 16 px high the label starts 24 px below its top and ends at
            // 18, the 2 px gap.
            l->set_size(l->get_combined_minimum_size());
            l->set_global_position(get_global_position() +
                                   Vector2(0.0f, get_size().y + GAIN_GAP + GAIN_RISE - float(dy)));
        }
    };
    // Placed before the fade-in, since the rise, which moves the label, starts only after it.
    place(0);
    WeakRef<Label> weak(label);
    _gain_tween = create_tween();
    _gain_tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    // Steps in sequence: 0.1 s fade in, 2 s rise, 0.3 s fade out, then the label is freed, about
    // 2.4 s in all.
    _gain_tween->tween_method<double>(
        [weak](double a) {
            if (Label* l = weak.get()) l->set_modulate(Color(1, 1, 1, float(a)));
        },
        0.0, 1.0, 0.1);
    _gain_tween->tween_method<double>(place, 0.0, double(GAIN_RISE), 2.0);
    _gain_tween->tween_method<double>(
        [weak](double a) {
            if (Label* l = weak.get()) l->set_modulate(Color(1, 1, 1, float(a)));
        },
        1.0, 0.0, 0.3);
    _gain_tween->tween_callback([weak] {
        if (Label* l = weak.get()) l->queue_free();
    });
}
