#pragma once
// TrainingPost: the sandbox's interactable: a lantern post in the group "interactable" with an interact
// zone. The player's chosen target glows; interacting switches its lantern on and off.

#include "engine/scene/node2d.hpp"
#include "src/scenes/entities/player/player_body.hpp"

class Polygon2D;
class PointLight2D;

class TrainingPost : public Node2D, public PlayerInteractable {
    QM_CLASS(TrainingPost, Node2D)
public:
    TrainingPost();
    void _ready() override;

    void set_can_interact(bool can) override;
    void interact() override;

    bool can_interact() const { return _can_interact; }
    bool is_lit() const { return _lit; }
    int get_interactions() const { return _interactions; }

private:
    Polygon2D* _lamp = nullptr;
    PointLight2D* _light = nullptr;
    bool _can_interact = false;
    bool _lit = false;
    int _interactions = 0;
};
