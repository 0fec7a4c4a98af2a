#pragma once
// Developer scene res://scenes/dev/kitchen: the game scene on the home island with the kitchen (the pot
// and the fridge by the farmhouse) and a backpack of ingredients. Keys:
//   F1 ten of every ingredient into the backpack, F2 +1000 cooking XP, F3 cooking level 1 again,
//   F4 open the cooking panel (as the pot does), F5 fill the backpack's free slots with stones (the
//   backpack-full dialog), F6 empty the backpack, F7 three caught fish and every backpack fish into the
//   butchery queue, F8 every adult animal of the farm into the queue, F9 empty the queue, F10 block the
//   farm clock (the device clock two minutes back) or free it, F11 a grown sheep and chicken in the pens.
//   Two fish barrels with three fish each stand beside the butchery station. The status line shows the
//   running butchery job, what waits and a blocked farm clock.
// QUELMOR_DEV_PAGE=2 starts with the cooking panel open on 烤鱼; 3 with it open at cooking level 12; 4 with three
// fish in the butchery queue; 5 also with the butchery station's panel open; 6 with that panel's fish chooser
// open (backpack and barrel fish); 7 with its livestock chooser open.

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class KitchenDevScene : public Game {
    QM_CLASS(KitchenDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/kitchen";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    KitchenDevScene();
    ~KitchenDevScene() override;
    void _ready() override;
    void _process(double delta) override;

    // One dev key (the keys above), as the key handler calls it.
    void press(int key_number);

private:
    void _stage_page(const std::string& page);
    void _place_barrels();
    Label* _status = nullptr;
    int64_t _shown_level = -1;
    int64_t _shown_xp = -1;
    int64_t _shown_waiting = -1;
    int64_t _shown_percent = -2;
    bool _shown_blocked = false;
};
