#pragma once
// The members of the walk-in portal family (WalkInPortal), each registered at its scene path.

#include "src/scenes/entities/portals/walk_in_portal.hpp"

// Stands in a hub; takes the player to the dungeon at the best depth at once.
class DungeonEntrance : public WalkInPortal {
    QM_CLASS(DungeonEntrance, WalkInPortal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/dungeon_entrance/dungeon_entrance";
    DungeonEntrance();
    bool can_enter() const override;
    bool asks() const override { return false; }
    void send_request() override;
};

// At the outer end of the island's passage; open once the island lord's daughter is rescued.
class DeepJungleEntrance : public WalkInPortal {
    QM_CLASS(DeepJungleEntrance, WalkInPortal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/deep_jungle_entrance/deep_jungle_entrance";
    DeepJungleEntrance();
    bool can_enter() const override;
    Question get_question() const override;
    void send_request() override;
};

// A dungeon boss room's way down to the next floor.
class GoDeeper : public WalkInPortal {
    QM_CLASS(GoDeeper, WalkInPortal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/go_deeper/go_deeper";
    GoDeeper();
    Question get_question() const override;
    void send_request() override;
};

// A boss room's way up a floor (to the hub from floor 1); in a mine's exit room the way out to the menu.
class ReturnToHubPortal : public WalkInPortal {
    QM_CLASS(ReturnToHubPortal, WalkInPortal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/return_to_hub/return_to_hub";
    bool is_mine_exit = false;
    ReturnToHubPortal();
    Question get_question() const override;
    void send_request() override;
};

// The deep jungle's exit back to the main menu.
class ReturnToOuterJunglePortal : public WalkInPortal {
    QM_CLASS(ReturnToOuterJunglePortal, WalkInPortal)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/return_to_outer_jungle/return_to_outer_jungle";
    ReturnToOuterJunglePortal();
    Question get_question() const override;
    void send_request() override;
};
