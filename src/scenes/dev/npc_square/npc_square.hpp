#pragma once
// NpcSquare (res://scenes/dev/npc_square): the player on a walled square with the talking characters:
// the four rescued characters (their hub copies appear once rescued), the blacksmith, the fishing guy and the shady
// merchant, over a scripted farm and butchery (assists unlocked, preferences kept in memory) and a logged-in store
// stand-in that records every achievement it is sent. Keys: F1 a rescue copy of the next character not
// yet rescued on the square's open south side; F2 the quests' objective items into the backpack; F3 a swordfish (as a
// hooked one: the fight is marked); F4 a minotaur; F5 a training scarecrow; F6 strikes every monster down;
// Tab the achievement overlay (the 28 with their progress and the store calls). The mage guards a statue on the
// west side: once his quest is accepted his button starts the sky realm's invasion there (skulls from the two
// rifts in the west corners, the countdown, then the skull king); F6 strikes its monsters down too.
// QUELMOR_DEV_PAGE=2 shows the blacksmith guide's pages over the square, 3 starts with the four rescued, 4 with
// the mage's defence accepted and its invasion running. Run it on a
// fresh QUELMOR_USER_DIR: rescues, quests and achievements are saved.

#include <memory>
#include <string>

#include "src/scenes/levels/level.hpp"

class FakeStoreServices;
class HeavenInvasion;
class Label;
class StoreServices;

class NpcSquare : public Level {
    QM_CLASS(NpcSquare, Level)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/npc_square";
    static constexpr float ROOM_W = 480.0f, ROOM_H = 300.0f, WALL = 8.0f;
    static constexpr Vector2 STATUE_AT{48.0f, 170.0f}, RIFT_NORTH{36.0f, 92.0f}, RIFT_SOUTH{36.0f, 272.0f};

    NpcSquare();
    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;
    Vector2 get_player_spawn_position() const override { return {ROOM_W * 0.5f, 210.0f}; }

    // The keys' actions (the headless walk drives them as the keys do).
    void spawn_next_rescue_copy();
    void give_objective_items();
    void spawn_monster(const char* scene, bool swordfish);
    void strike_all_monsters();
    std::string overlay_text() const;
    Node* get_room_player() const;
    HeavenInvasion* get_invasion() const { return _invasion; }

private:
    void _build();
    Node2D* _ysort = nullptr;
    HeavenInvasion* _invasion = nullptr;
    Label* _overlay = nullptr;
    Label* _notes = nullptr;
    ObjectID _player;
    std::shared_ptr<StoreServices> _saved_store;
    std::shared_ptr<FakeStoreServices> _store;
    double _overlay_refresh = 0.0;
};
