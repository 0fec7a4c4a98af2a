#pragma once
// RaidExitPortal (scene res://scenes/interactable/raid_exit_portal/raid_exit_portal): the way out of the
// island challenge. Hidden and inert until `set_raid_active(true)`; interacting then ends the challenge
// normally through the game scene.

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class RaidExitPortal : public StaticBody2D, public PlayerInteractable {
    QM_CLASS(RaidExitPortal, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/raid_exit_portal/raid_exit_portal";
    static constexpr const char* GROUP = "raid_exit_portal";
    float interact_detection_radius = 40.0f;
    bool can_interact = false;

    RaidExitPortal();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    void set_raid_active(bool active);
    bool is_raid_active() const { return _active; }

private:
    bool _active = false;
};
