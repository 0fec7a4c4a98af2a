#pragma once
// MarbleCoinRewardFly: the badge with the amount won, which pops up in the middle of the view and flies
// to the coin counter; the win is credited when it arrives (`finished`).

#include <cstdint>

#include "engine/core/signal.hpp"
#include "engine/ui/container.hpp"

class Label;

class MarbleCoinRewardFly : public HBoxContainer {
    QM_CLASS(MarbleCoinRewardFly, HBoxContainer)
public:
    static constexpr double APPEAR_DURATION = 0.16;
    static constexpr double FLY_DURATION = 0.34;

    MarbleCoinRewardFly();

    // Plays the badge from one canvas point to another; emits `finished` with the amount and frees itself.
    void play(Vector2 from, Vector2 to, int64_t amount);
    int64_t get_amount() const { return _amount; }

    Signal<int64_t> finished;

private:
    void _start_tweens(Vector2 from, Vector2 to);
    Label* _amount_label = nullptr;
    int64_t _amount = 1;
};
