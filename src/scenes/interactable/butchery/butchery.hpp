#pragma once
// Butchery (scene res://scenes/interactable/butchery/butchery): the butchery station of the home island.
// Walking up to it (a detection zone of radius 40) and interacting opens the butchery panel over the game
// (its own layer, a pause of its own) for the player's backpack; once the butcher's assist is unlocked its
// hint tells that adult livestock can be left to him.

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
    static constexpr const char* MSG_NO_BACKPACK = "无法访问背包";
    static constexpr double TOAST_SEC = 2.2;
    // The hint once the butcher's assist is unlocked, one line each.
    static constexpr const char* HINT_FISH = "鱼类需手动加入队列后确认，关闭面板不会中断进度";
    static constexpr const char* HINT_LIVESTOCK = "成年家畜可在屠夫处开启自动屠宰";
    static constexpr const char* HINT_STORAGE = "产物优先放入种植箱，溢出再放入背包";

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
