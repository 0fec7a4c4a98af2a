#pragma once
// CoinFlyUi: a coin that flies from where coins were collected to a counter and credits them to the
// wallet on arrival, or when it leaves the tree before that: always exactly once.

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/ui/control.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class TextureRect;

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
