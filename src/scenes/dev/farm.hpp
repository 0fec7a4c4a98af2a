#pragma once
// Developer scene res://scenes/dev/farm: the game scene on the home island (plots, hens, the farmhouse,
// the planting box, the livestock pens) with the farm clock on a clock of its own that keys move:
//   F1 +5 minutes, F2 +1 hour (time passes), F3 away for 8 days (a restart after an absence),
//   F4 device clock 2 minutes back, F5 device clock 10 minutes ahead (the anomaly toast, still animals),
//   F6 device clock back in step, F7 the farm time fix, F8 the player's level (1, 5, 14, 15, 20 ... 1000: the seed and
//   workbench gates),
//   F9 place the next livestock (coins and feed are handed over first), F10 finish the steward quests,
//   F11 ten wheat and 500 coins.
// QUELMOR_DEV_PAGE=2 starts with planted plots, fed hens and one animal of each species; 3 also with
// the device clock 10 minutes ahead; 4 opens the farm panel on page 2; 5 opens the workbench at level 15
// with the first planting box tier's price and a nameplate's materials at hand. The workbench stands
// west of the planting box.

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class FarmDevScene : public Game {
    QM_CLASS(FarmDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/farm";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";

    FarmDevScene();
    ~FarmDevScene() override;
    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

    // One dev key (the keys above), as the key handler calls it.
    void press(int key_number);

private:
    void _stage_page(const std::string& page);
    void _place_next_livestock();
    void _set_level(int64_t level);
    Label* _status = nullptr;
    int _level_index = 0;
};
