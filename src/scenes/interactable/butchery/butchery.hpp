#pragma once
// Butchery (scene res://scenes/interactable/butchery/butchery): the butchery station of the home island.
// Walking up to it (a detection zone of radius 40) and interacting opens the butchery panel over the game
// (its own layer, a pause of its own) for the player's backpack.

#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

class ButcheryPanel;
class Sprite2D;

class Butchery : public StaticBody2D, public PlayerInteractable, public MobileInteractTalkTarget {
    QM_CLASS(Butchery, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/butchery/butchery";
    static constexpr const char* TEXTURE = "res://assets/Elements/Kitchen/butchery";
    static constexpr float DEFAULT_DETECTION_RADIUS = 40.0f;

    float interact_detection_radius = DEFAULT_DETECTION_RADIUS;
    bool can_interact = false;

    Butchery();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    ButcheryPanel* get_panel() const { return _panel; }

private:
    Sprite2D* _sprite = nullptr;
    ButcheryPanel* _panel = nullptr;
};
