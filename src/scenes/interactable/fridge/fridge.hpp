#pragma once
// Fridge (scene res://scenes/interactable/fridge/fridge): the kitchen's storage on the home island. It is
// a chest with a door: interacting asks the inventory screen to show its inventory beside the backpack;
// the screen opens the door as it attaches the fridge and shuts it as it lets go. The cooking panel never
// counts or takes anything from it. Its contents are the home storage (the warehouse inventory of the
// container service), so what is put in is saved with the profile.

#include "src/scenes/interactable/chest/chest.hpp"

class Fridge : public Chest {
    QM_CLASS(Fridge, Chest)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/interactable/fridge/fridge";
    static constexpr const char* TEXTURE = "res://assets/Elements/Kitchen/fridge";
    static constexpr float DETECTION_RADIUS = 26.0f;

    Fridge();
    void _ready() override;
};
