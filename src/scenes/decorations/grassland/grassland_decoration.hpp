#pragma once
// The island's plain decorations: grass tufts, flowers, pebbles and bushes. Sprites on the ground, no
// collision; the cell stays walkable.

#include "engine/scene/node2d.hpp"

class GrasslandDecoration : public Node2D {
    QM_CLASS(GrasslandDecoration, Node2D)

public:
    explicit GrasslandDecoration(const char* texture = "res://assets/Props/decorations/grass_tuft");
};
