#pragma once
// FogMask: the dark cover over a room the player has not seen yet. It is drawn as a grid of 16 px cells,
// each with a fixed value in 0 .. 1 of its own; `background_threshold` is the draw option of the reveal:
// a cell shows only while its value lies at or above the threshold, so raising the threshold from 0 to 1
// dissolves the cover cell by cell, and 1 hides it whole. The cover thins as it dissolves: a cell fades
// out as the threshold nears its value, and the whole cover loses its darkness with the threshold, so a
// reveal under way leaves a thinning haze over the room, never dark squares.

#include "engine/scene/node2d.hpp"

class FogMask : public Node2D {
    QM_CLASS(FogMask, Node2D)
public:
    static constexpr float CELL = 16.0f;

    FogMask(Vector2 size, Color colour);

    double get_background_threshold() const { return _threshold; }
    void set_background_threshold(double t);
    // The value of a cell (a hash of its coordinates), in 0 .. 1.
    static double cell_value(int x, int y);
    // How many cells the cover draws at the present threshold.
    int visible_cells() const;
    // The opacity a cell is drawn with at the present threshold (0 when it no longer shows).
    float cell_alpha(int x, int y) const;
    // The darkest cell's opacity at the present threshold.
    float darkest_alpha() const;
    // How far below a cell's value the threshold starts to fade it.
    static constexpr double FADE_SPAN = 0.25;

    void _draw() override;

private:
    Vector2 _size;
    Color _colour;
    double _threshold = 0.0;
};
