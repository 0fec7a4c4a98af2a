#pragma once
// Developer scene res://scenes/dev/heaven_defence: the game scene on the home island with every
// placeable in the backpack and coins to spare, to place chests, a stand, a rack, the stele and the
// wheel at home, then go up to the heaven realm and place, upgrade and move the defence buildings and
// run the statue's defence. Keys:
//   F1 every placeable again (and 20 000 000 coins), F2 to the heaven realm, F3 break the gate at once,
//   F4 the craftsman's upgrade panel, F5 the mage's duty (accepts the defence and starts the invasion),
//   F6 back to the home island.
// QUELMOR_DEV_PAGE=2 goes up to the heaven realm at the start; 3 past the gate with the upgrade panel
// open, 4 past the gate with the invasion running.

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class HeavenDefenceDevScene : public Game {
    QM_CLASS(HeavenDefenceDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/heaven_defence";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr int64_t DEV_COINS = 20000000;

    HeavenDefenceDevScene();
    void _ready() override;
    void _process(double delta) override;

    // One dev key (1 = F1 ...), as the key handler calls it.
    void press(int key_number);
    void give_every_placeable();

private:
    Label* _status = nullptr;
};
