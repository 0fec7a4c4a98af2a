#pragma once
// Developer scene res://scenes/dev/kitchen: the game scene on the home island with the kitchen (the pot
// and the fridge by the farmhouse) and a backpack of ingredients. Keys:
//   F1 ten of every ingredient into the backpack, F2 +1000 cooking XP, F3 cooking level 1 again,
//   F4 open the cooking panel (as the pot does), F5 fill the backpack's free slots with stones (the
//   backpack-full dialog), F6 empty the backpack.
// QUELMOR_DEV_PAGE=2 starts with the cooking panel open on 烤鱼; 3 with it open at cooking level 12.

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
};
