/*
 * Moves a coin icon between two canvas points with a tween and pays its amount into the wallet at
 * the end. start_fly() waits until the node is ready and one more frame has passed, then _launch()
 * sets up the flight. Arrival and _exit_tree() both go through _credit(), whose flag keeps the
 * amount from being paid twice.
 */
#include "src/scenes/ui/coin_ui/coin_fly_ui.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tween.hpp"
#include "engine/ui/widgets.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/audio_manager.hpp"
#include "src/scenes/ui/coin_ui/coin_ui.hpp"

QM_REGISTER_SCENE(CoinFlyUi::SCENE_PATH, CoinFlyUi)

CoinFlyUi::CoinFlyUi() {
    set_name("CoinFlyUi");
    set_custom_minimum_size({16, 16});
    set_process_mode(PROCESS_MODE_ALWAYS);
    _icon = make_child<TextureRect>();
    _icon->set_name("Icon");
    _icon->set_texture(CoinUi::coin_texture());
    _icon->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    _icon->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_KEEP_SIZE);
}

void CoinFlyUi::remove_icon_for_test() {
    if (_icon) {
        remove_child(_icon);
        _icon = nullptr;
    }
}

void CoinFlyUi::start_fly(Vector2 from_canvas, Vector2 to_canvas, int64_t amount) {
    // A fly serves one flight: a second call is ignored, so it cannot change the amount or start
    // another tween.
    if (_started) return;
    _started = true;
    _amount = amount;
    // The fly may be freed while the ready signal or the timer is pending, so the callbacks hold
    // it weakly.
    WeakRef<CoinFlyUi> self(this);
    auto launch = [self, from_canvas, to_canvas] {
        CoinFlyUi* fly = self.get();
        if (!fly) return;
        // One more frame, so the sizes of the layout are known.
        SceneTree* tree = fly->get_tree();
        if (!tree) {
            fly->queue_free();
            return;
        }
        // The second argument lets the zero-length timer fire even while the tree is paused.
        auto timer = tree->create_timer(0.0, true);
        timer->timeout.connect([self, from_canvas, to_canvas] {
            if (CoinFlyUi* f = self.get()) f->_launch(from_canvas, to_canvas);
        });
    };
    if (is_inside_tree() && is_node_ready())
        launch();
    else
        ready.connect(launch, this, CONNECT_ONE_SHOT);
}

void CoinFlyUi::_launch(Vector2 from, Vector2 to) {
    if (!is_inside_tree()) {
        _credit();
        queue_free();
        return;
    }
    if (!_icon) {
        push_warning("CoinFlyUi: Icon node missing.");
        queue_free();
        return;
    }
    set_mouse_filter_recursive(MOUSE_FILTER_IGNORE);
    set_z_index(200);
    const Vector2 size = get_combined_minimum_size();
    set_size(size);
    set_scale({1, 1});
    set_pivot_offset(size * 0.5f);
    _icon->set_pivot_offset(_icon->get_size() * 0.5f);
    _icon->set_scale({ICON_START_SCALE, ICON_START_SCALE});
    // The points name the coin's centre: at 16 x 16, a start of (100, 50) puts the top left corner
    // at (92, 42).
    set_global_position(from - size * 0.5f);
    WeakRef<CoinFlyUi> self(this);
    auto tween = create_tween();
    tween->set_pause_mode(Tween::TWEEN_PAUSE_PROCESS);
    tween->set_parallel(true);
    // Easing in with the back curve draws the coin slightly away from the target before it speeds
    // towards it.
    tween
        ->tween_method<Vector2>(
            [self, size](Vector2 p) {
                if (CoinFlyUi* f = self.get()) f->set_global_position(p - size * 0.5f);
            },
            from, to, FLY_DURATION)
        .set_trans(TweenEasing::TRANS_BACK)
        .set_ease(TweenEasing::EASE_IN);
    tween
        ->tween_method<double>(
            [self](double s) {
                if (CoinFlyUi* f = self.get(); f && f->_icon) f->_icon->set_scale({float(s), float(s)});
            },
            ICON_START_SCALE, ICON_END_SCALE, FLY_DURATION)
        .set_trans(TweenEasing::TRANS_QUAD)
        .set_ease(TweenEasing::EASE_OUT);
    // The flight and the scaling run in parallel; chain() makes the callback wait for both.
    tween->chain();
    tween->tween_callback([self] {
        CoinFlyUi* f = self.get();
        if (!f) return;
        f->_credit();
        if (AudioManager* audio = autoload<AudioManager>()) audio->play_coin_gain_sfx();
        f->queue_free();
    });
}

void CoinFlyUi::_credit() {
    // An amount of zero or less pays nothing and leaves the flag unset. Otherwise the flag is set
    // before add_coins(), so a call that comes back here during the payment ends at once.
    if (_credited || _amount <= 0) return;
    _credited = true;
    if (PlayerManagerHooks* wallet = ItemServices::player_manager()) wallet->add_coins(_amount);
}

void CoinFlyUi::_exit_tree() { _credit(); }
