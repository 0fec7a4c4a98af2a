#pragma once
// Developer scene res://scenes/dev/kitchen: the game scene on the home island with the kitchen (the pot
// and the fridge by the farmhouse) and a backpack of ingredients. Keys:
//   F1 ten of every ingredient into the backpack, F2 +1000 cooking XP, F3 cooking level 1 again,
//   F4 open the cooking panel (as the pot does), F5 fill the backpack's free slots with stones (the
//   backpack-full dialog), F6 empty the backpack, F7 three caught fish and every backpack fish into the
//   butchery queue, F8 every adult animal of the farm into the queue, F9 empty the queue. The status line
//   shows the running butchery job and what waits.
// QUELMOR_DEV_PAGE=2 starts with the cooking panel open on 烤鱼; 3 with it open at cooking level 12; 4 with three
// fish in the butchery queue; 5 also with the butchery station's panel open.

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class KitchenDevScene : public Game {
    QM_CLASS(KitchenDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/kitchen";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    KitchenDevScene();
    void _ready() override;
    void _process(double delta) override;

    // One dev key (the keys above), as the key handler calls it.
    void press(int key_number);

private:
    void _stage_page(const std::string& page);
    Label* _status = nullptr;
    int64_t _shown_level = -1;
    int64_t _shown_xp = -1;
    int64_t _shown_waiting = -1;
    int64_t _shown_percent = -2;
};
