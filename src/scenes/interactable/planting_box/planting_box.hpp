#pragma once
// PlantingBox (scene res://scenes/interactable/planting_box/planting_box): the farm's storage chest on
// the home island, first of the farm inventories (harvests, eggs and meat land in it before the
// backpack). The game scene finds it by its name, hands it the global planting-box inventory and routes
// its `toggle_inventory` to the inventory screen, which shows it beside the backpack as "种植箱". It has
// no detection zone of its own: the player's interaction area finds its body.

#include "src/scenes/interactable/chest/chest.hpp"

class PlantingBox : public Chest {
    QM_CLASS(PlantingBox, Chest)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/planting_box/planting_box";
    static constexpr const char* BOX_TEXTURE = "res://assets/Elements/Farm/planting_box";

    PlantingBox();
    void _ready() override;
};
