#pragma once
// Anvil (scene res://scenes/interactable/anvil/anvil): the station for working on owned items. A solid
// prop in the group "interactable" with an interaction zone of `interact_detection_radius` (40 px) on
// the interactables' layer; the player's interaction marks it as the target, and `interact` then opens
// the anvil's action menu (AnvilService) over the current scene.

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class Anvil : public StaticBody2D, public PlayerInteractable {
    QM_CLASS(Anvil, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/anvil/anvil";
    static constexpr const char* TEXTURE = "res://assets/Props/anvil/anvil";

    float interact_detection_radius = 40.0f;
    bool can_interact = false;

    Anvil();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
};
