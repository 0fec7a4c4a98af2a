#pragma once
// Workbench (scene res://scenes/interactable/workbench/workbench): the station on the home island.
// Walking up to it (a detection zone of radius 40; the bench itself does not block) and interacting asks
// the game scene for the workbench panel (`workbench_open_requested` on the event bus), which the game
// scene opens on the player's own island over a paused game.

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class Sprite2D;

class Workbench : public StaticBody2D, public PlayerInteractable {
    QM_CLASS(Workbench, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/workbench/workbench";
    static constexpr const char* TEXTURE = "res://assets/Elements/Workbench/workbench";
    static constexpr int INTERACT_ZONE_COLLISION_LAYER = 16;
    static constexpr float DEFAULT_DETECTION_RADIUS = 40.0f;

    float interact_detection_radius = DEFAULT_DETECTION_RADIUS;
    bool can_interact = false;

    Workbench();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;

private:
    Sprite2D* _sprite = nullptr;
};
