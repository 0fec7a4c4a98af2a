#pragma once
// The island's plain decorations: grass tufts, flowers, pebbles and bushes. A sprite on the ground (one
// node: the streamer scatters hundreds a burst), no collision; the cell stays walkable. Decorations are
// not pooled: the streamer makes them with their chunk and frees them with it.

#include "engine/scene/sprite_2d.hpp"

class GrasslandDecoration : public Sprite2D {
    QM_CLASS(GrasslandDecoration, Sprite2D)

public:
    explicit GrasslandDecoration(const char* texture = "res://assets/Props/decorations/grass_tuft");

    // Registers a decoration scene drawing `texture` (a text that lives for the whole run).
    static void register_kind(const char* scene, const char* texture);
};
