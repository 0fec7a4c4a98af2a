#pragma once
// Developer scene res://scenes/dev/clone_duel: the game scene on the home island with three monster
// dummies standing east of the player, and the island-lord challenge through RaidManager:
//   F1 challenge Tovrin   F2 challenge Velka   F3 challenge Marrek   F4 abandon the challenge
//   F5 summon an allied clone (it hunts the dummies, else follows)   F6 summon a hostile clone
//   F7 the player dies (a running challenge is lost)   F8 summon a hostile clone whose sword burns (flame)
//   F9 a righteous light Tovrin body with the Tovrin staff's item   F10 an evil one
// The strip at the top names the challenge, the defender's health and the summons on the field.
// QUELMOR_DEV_PAGE=N (1 to 10) presses FN once the island stands.

#include "src/scenes/levels/main_scene/game.hpp"

class Label;

class CloneDuelDevScene : public Game {
    QM_CLASS(CloneDuelDevScene, Game)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/clone_duel";
    static constexpr int DUMMY_COUNT = 3;

    CloneDuelDevScene();
    void _ready() override;
    void _process(double delta) override;

    static constexpr int KEY_COUNT = 10;
    // One dev key (F1 = 1 ... F10 = 10), as the key handler calls it.
    void press(int key_number);

private:
    void _place_dummies();
    void _summon(bool justice, bool flame_sword = false);
    void _summon_body(bool justice);
    Label* _status = nullptr;
    double _status_timer = 0.0;
    bool _dummies_placed = false;
};
