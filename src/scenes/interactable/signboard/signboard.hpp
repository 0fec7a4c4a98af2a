#pragma once
// Signboard (scene res://scenes/interactable/signboard/signboard): a sign that shows a fixed message in a
// notice dialog while the game waits; one dialog at a time, closed with "知道了".

#include <string>

#include "engine/physics/physics_body_2d.hpp"
#include "src/resources/interact/portal_confirm.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class Signboard : public StaticBody2D, public PlayerInteractable {
    QM_CLASS(Signboard, StaticBody2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/signboard/signboard";
    static constexpr const char* SIGN_TEXT =
        "小子，想要进入天界必开天门，前面那便是天门，集中精神，若你能在1秒之内将其击碎便能成功。";

    float interact_detection_radius = 40.0f;
    std::string sign_title = "前辈留言";
    bool can_interact = false;

    Signboard();
    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }
    void interact() override;
    bool is_open() const { return _confirm.is_open(); }
    PortalConfirm& get_confirm() { return _confirm; }

private:
    PortalConfirm _confirm;
};
