#pragma once
// Developer scene res://scenes/dev/physics_sandbox: a walled yard where walkers slide along walls
// and round pillars, balls bounce, and floor pads light up while something stands on them. Every
// shape is drawn so the collision world can be checked by eye (and in screenshots).

#include "engine/scene/node2d.hpp"

class PhysicsSandboxDevScene : public Node2D {
    QM_CLASS(PhysicsSandboxDevScene, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/physics_sandbox";
    PhysicsSandboxDevScene();
    void _ready() override;
    void _draw() override;
};
