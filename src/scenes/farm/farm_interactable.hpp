#pragma once
// FarmInteractable: the base of the in-world farm markers (a crop plot, a hen's slot). It joins the group
// "interactable" and carries the interact detection zone (layer 16, mask empty, group
// "interactable_zone", meta "interactable_owner") of `interact_detection_radius`; the player sets
// `can_interact` while the marker is its target and calls `interact`. Markers hold no farm state: every
// action is a call of FarmManager and every picture comes from its views.

#include <memory>

#include "engine/scene/node2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/touch_buttons/touch_hud_links.hpp"

class InventoryData;

class FarmInteractable : public Node2D, public PlayerInteractable, public MobileInteractIconSource {
    QM_CLASS(FarmInteractable, Node2D)
public:
    static constexpr int INTERACT_ZONE_COLLISION_LAYER = 16;
    static constexpr float DEFAULT_DETECTION_RADIUS = 22.0f;
    static constexpr double TOAST_SEC = 2.5;

    float interact_detection_radius = DEFAULT_DETECTION_RADIUS;
    bool can_interact = false;

    void _ready() override;
    void set_can_interact(bool can) override { can_interact = can; }

protected:
    // The backpack of the first node of the group "player"; null when there is none.
    std::shared_ptr<InventoryData> _find_backpack() const;
    static void _info(const std::string& text);
    static void _warn(const std::string& text);
};
