#pragma once
// WalkInPortal: the base of the world's walk-in ways out of a level. A trigger area on the player's body
// layer; when a body of the group "player" walks in and the member's condition holds, the member either
// acts at once (the dungeon entrance) or asks its question first (a confirm dialog that pauses the game
// until it is answered), and then sends its request on the event bus. The game scene carries the
// request out and applies its own gates again. Walking out and in again asks again.
//
// The members (one small class each, portal_family.hpp):
//   DungeonEntrance       no question; refused while the bus's dungeon-entry window is suppressed
//   DeepJungleEntrance    "迷雾丛林深处"; needs the island lord's daughter rescued
//   GoDeeper              "进入下一层"
//   ReturnToHubPortal     "返回上一层" (or, as a mine's exit, "返回主菜单")
//   ReturnToOuterJungle   the deep jungle's exit, "返回主菜单"

#include <string>

#include "engine/physics/area_2d.hpp"
#include "src/resources/interact/portal_confirm.hpp"

class Sprite2D;

class WalkInPortal : public Area2D {
    QM_CLASS(WalkInPortal, Area2D)
public:
    struct Question {
        std::string title;
        std::string message;
        std::string confirm_text;
        bool translate = false; // the texts go through the translator before the dialog
    };

    WalkInPortal();

    void _ready() override;

    // ---------------------------------------------------------------- the member's hooks
    // Whether the entry counts now. Default: yes.
    virtual bool can_enter() const { return true; }
    // Whether the member asks first. Default: yes.
    virtual bool asks() const { return true; }
    virtual Question get_question() const { return {}; }
    // Sends the member's request on the bus.
    virtual void send_request() = 0;

    // A body walked in (connected to body_entered).
    void on_body_entered(Node2D* body);
    PortalConfirm& get_confirm() { return _confirm; }

protected:
    // The portal's look: a sprite from the art folder, and the trigger shape.
    void build_look(const char* texture_path, Vector2 trigger_size);

    PortalConfirm _confirm;
    Sprite2D* _sprite = nullptr;
};
