#pragma once
// Developer scene: the renderer's night look in one picture, for screenshots
// (`quelmor --screenshot out.png --frames 10 --scene res://scenes/dev/render_showcase`): a tiled floor
// with walls that cast shadows from a carried light, coloured lights, glow round bright things, a
// parallax sky below the world, a beam line with a tiled gradient, a vertex-coloured trail, and a HUD
// (untinted) with a live 16 x 16 icon of an animated node.

#include "engine/scene/node2d.hpp"

class RenderShowcaseDevScene : public Node2D {
    QM_CLASS(RenderShowcaseDevScene, Node2D)
public:
    static constexpr const char* SCENE_PATH = "res://scenes/dev/render_showcase";
    RenderShowcaseDevScene();
    void _process(double delta) override;

private:
    double _time = 0.0;
    Node2D* _spinner = nullptr;
    Node2D* _carried_light = nullptr;
};
