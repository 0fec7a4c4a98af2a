#pragma once
// Developer scene res://scenes/dev/island: the outer island with the player standing at its centre,
// the clock, the HUD's day label, phase bar and skip button. Until the game scene hosts the island,
// this is where it is walked.

#include "engine/scene/node2d.hpp"

class IslandDevScene : public Node2D {
    QM_CLASS(IslandDevScene, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/island";
    static constexpr const char* PAGE_ENV = "QUELMOR_DEV_PAGE";
    IslandDevScene();
};
