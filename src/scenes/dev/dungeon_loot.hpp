#pragma once
// Developer scene res://scenes/dev/dungeon_loot: the dungeon's loot and arenas.
//   default page: the game scene in the walled test room with the mysterious elder beside the player
//     (E talks, its trade button opens its shop) and a panel of the loot rules. Keys: Up/Down the depth
//     (±1; PageUp/PageDown ±10), Tab the enemy (an elite, the boss of the depth's band, a swordfish, an
//     elite shooter, the eye), R rolls 1,000 kills of it and lists the shares beside the rules' figures
//     (a special drop counts as a potion when it is a consumable), C shows the chest of the next seed,
//     T switches the chest world (deep jungle / other world), [ and ] the deep jungle chest's tier (±6),
//     L legendary chests on/off, M opens the elder's shop of the depth. The panel's first two lines name
//     the keys, the next what is shown: the kills rolled (enemy, key and depth) or the chest (world, seed, tier).
//   QUELMOR_DEV_PAGE=2: the outer island with the three cave scrolls in the backpack (use one from the
//     hot bar).
//   QUELMOR_DEV_PAGE=3: the boss challenge of depth 10 (QUELMOR_DEV_DEPTH sets another).
//   QUELMOR_DEV_PAGE=4: the mysterious cave.
//   QUELMOR_DEV_PAGE=5 / 6: the main menu's floor picker / boss challenge list over a best depth of 35.

#include <cstdint>
#include <string>

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class DungeonLootDevScene : public Game {
    QM_CLASS(DungeonLootDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/dungeon_loot";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    static constexpr const char* DEPTH_ENV = "QUELMOR_DEV_DEPTH";
    static constexpr int ROLLS = 1000;

    struct Enemy {
        const char* label;
        bool elite, boss;
    };

    DungeonLootDevScene();
    void _ready() override;
    void _unhandled_input(InputEvent& event) override;

    // The text of 1,000 rolls for the current depth and enemy (also for the tests).
    std::string roll_shares();
    std::string show_chest();
    int64_t get_depth() const { return _depth; }

private:
    std::string _enemy_key() const;
    void _refresh(const std::string& body);
    std::string _header() const;

    std::string _page;
    int64_t _depth = 10;
    int _enemy = 0;
    bool _jungle = true;
    bool _legendary = false;
    int64_t _tier = 6;
    uint64_t _seed = 1;
    Label* _panel = nullptr;
};
