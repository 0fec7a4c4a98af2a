#pragma once
// Developer scene res://scenes/dev/minigames: the in-game phone on the phone profile, over a scripted
// advert SDK that answers the lucky wheel's full-screen advert 2 s after it is asked for. The phone opens
// at once (O opens it again after it was closed); in it the lucky wheel (its advert button earns a spin,
// its spin button turns the wheel and pays the prize into the backpack) and the tile puzzle (arrow keys or
// WASD, swipes). A roulette wheel stands in the room with 50 diamonds in its deposit (R opens the roulette:
// pick a multiplier, spin; a hit pays the deposit back with deposit x multiplier more). Keys outside the
// phone: S adds three stored spins, F fills the backpack (prizes and payouts then do not fit).
// QUELMOR_DEV_PAGE=2 opens the lucky wheel, 3 the puzzle, 4 the roulette.

#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class Label;
class RouletteWheel;

class MinigamesDevScene : public Node {
    QM_CLASS(MinigamesDevScene, Node)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/minigames";
    MinigamesDevScene();
    ~MinigamesDevScene() override;
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

private:
    void _open_phone();
    void _open_roulette();
    Label* _strip = nullptr;
    WeakRef<RouletteWheel> _roulette;
};
