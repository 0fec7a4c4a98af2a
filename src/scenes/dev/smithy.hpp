#pragma once
// Developer scene res://scenes/dev/smithy: the game scene with the walled test room as its level, the
// player, and the blacksmith at his post (E talks; his forge button raises the event bus's forge
// request, which opens the game's forge workshop over the paused game). Keys: F fills the backpack with
// the forge's materials, coins, magic cores, a protection scroll, reforge stones, three longswords and
// six pieces of one boss set; G raises the forge request directly. QUELMOR_DEV_PAGE=2 fills the
// backpack and opens the forge a moment after start, 3 does so and starts forging an iron helmet.

#include "src/scenes/levels/main_scene/game.hpp"

class SmithyDevScene : public Game {
    QM_CLASS(SmithyDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/smithy";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr double PAGE_DELAY_SEC = 0.5;
    static constexpr int64_t DEV_COINS = 5000000;

    SmithyDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    void fill_backpack();
    void request_forge();

private:
    void _open_page(const std::string& page);
};
