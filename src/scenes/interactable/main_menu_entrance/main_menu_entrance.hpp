#pragma once
// MainMenuEntrance (scene res://scenes/interactable/main_menu_entrance/main_menu_entrance): a door that
// a level places to let the player leave for the main menu. It is an interactable, never a trigger
// itself: the door opens while the player has it as interact target and closes when the player turns
// away (with the door sounds); interacting asks "返回主菜单" and, confirmed, sends the bus's
// main-menu request, which saves first.

#include "engine/core/math.hpp"
#include "engine/physics/area_2d.hpp"
#include "src/resources/interact/portal_confirm.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class Sprite2D;

class MainMenuEntrance : public Area2D, public PlayerInteractable {
    QM_CLASS(MainMenuEntrance, Area2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/main_menu_entrance/main_menu_entrance";
    static constexpr const char* DOOR_ATLAS = "res://assets/Props/door/door_atlas";
    static constexpr Rect2 DOOR_REGION_OPEN{80, 96, 32, 30};
    static constexpr Rect2 DOOR_REGION_CLOSED{112, 96, 32, 30};

    float interact_detection_radius = 48.0f;

    MainMenuEntrance();

    void _ready() override;

    bool can_interact() const { return _can_interact; }
    void set_can_interact(bool can) override;
    void interact() override;

    bool is_door_open() const { return _door_open; }
    bool is_dialog_open() const { return _dialog_open; }
    Sprite2D* get_door() const { return _door; }
    PortalConfirm& get_confirm() { return _confirm; }

private:
    void _set_door_open(bool open);
    void _ask();

    Sprite2D* _door = nullptr;
    PortalConfirm _confirm;
    bool _can_interact = false;
    bool _dialog_open = false;
    bool _door_open = false;
    bool _door_sfx_enabled = false;
    bool _ask_pending = false;
};
