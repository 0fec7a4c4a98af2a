#pragma once
// CoinUi: the coin counter. It shows the wallet's balance, pops when it changes (at most every 100 ms)
// and shows the latest gain under itself for a moment: the gain fades in GAIN_RISE px lower, rises to 2 px
// under the counter and fades there, never over the balance it adds to.

#include <cstdint>
#include <memory>

#include "engine/core/math.hpp"
#include "engine/core/signal.hpp"
#include "engine/render/texture.hpp"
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
    // How far the gain rises, and the room it takes under the counter on the way (the 2 px gap, the rise
    // and one line at font size 11), for a screen that must leave the counter and its gain readable.
    static constexpr float GAIN_GAP = 2.0f;
    static constexpr float GAIN_RISE = 6.0f;
    static constexpr float GAIN_TEXT_ROOM = GAIN_GAP + GAIN_RISE + 14.0f;

    CoinUi();
    // The coin icon of the counter and of the flying coins (16 x 16).
    static Ref<Texture2D> coin_texture();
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
