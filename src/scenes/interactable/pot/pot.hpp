#pragma once
// Pot (scene res://scenes/interactable/pot/pot): the cooking pot of the home island. Walking up to it (a
// detection zone of radius 40) and interacting asks the game scene for the cooking panel
// (`cooking_open_requested` on the event bus), which the game opens on the player's own island only.

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

class Sprite2D;

class Pot : public StaticBody2D, public PlayerInteractable, public MobileInteractTalkTarget {
    QM_CLASS(Pot, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/pot/pot";
    static constexpr const char* TEXTURE = "res://assets/Elements/Kitchen/pot";
    static constexpr int INTERACT_ZONE_COLLISION_LAYER = 16;
    static constexpr float DEFAULT_DETECTION_RADIUS = 40.0f;

    float interact_detection_radius = DEFAULT_DETECTION_RADIUS;
    bool can_interact = false;

    Pot();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;

private:
    Sprite2D* _sprite = nullptr;
};
