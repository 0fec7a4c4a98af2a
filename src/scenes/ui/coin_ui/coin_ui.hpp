#pragma once
// CoinUi: the coin counter. It shows the wallet's balance, pops when it changes (at most every 100 ms)
// and shows the latest gain under itself for a moment.
// CoinFlyUi: a coin that flies from where coins were collected to a counter and credits them to the
// wallet on arrival, or when it leaves the tree before that: always exactly once.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class Label;
class TextureRect;
class Tween;

class CoinUi : public HBoxContainer, public CoinCounterTarget {
    QM_CLASS(CoinUi, HBoxContainer)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/coin_ui/coin_ui";
    static constexpr uint64_t POP_MIN_INTERVAL_MSEC = 100;

    CoinUi();
    Vector2 get_collect_global_position() const override;
    bool is_coin_counter_usable() const override { return is_inside_tree() && is_visible_in_tree(); }
    Rect2 get_coin_counter_screen_rect() const override { return get_global_rect(); }
    void on_coins_changed(int64_t coins);
    Label* get_gain_label() const { return _gain.get(); }
    int get_pop_count() const { return _pops; }

    void _ready() override;

private:
    void _pop(Control* element);
    void _show_gain(int64_t gained);

    Label* _amount = nullptr;
    TextureRect* _icon = nullptr;
    int64_t _previous = 0;
    int64_t _last_pop_msec = -999999;
    int _pops = 0;
    WeakRef<Label> _gain;
    std::shared_ptr<Tween> _gain_tween;
};

class CoinFlyUi : public Control, public CoinFlyWidget {
    QM_CLASS(CoinFlyUi, Control)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/ui/coin_ui/coin_fly_ui";
    static constexpr double FLY_DURATION = 0.45;
    static constexpr float ICON_START_SCALE = 0.4f;
    static constexpr float ICON_END_SCALE = 1.4f;

    CoinFlyUi();
    void start_fly(Vector2 from_canvas, Vector2 to_canvas, int64_t amount = 1) override;
    bool is_credited() const { return _credited; }
    // Tests build a fly without its icon.
    void remove_icon_for_test();

    void _exit_tree() override;

private:
    void _launch(Vector2 from, Vector2 to);
    void _credit();
    TextureRect* _icon = nullptr;
    int64_t _amount = 0;
    bool _credited = false;
    bool _started = false;
};
