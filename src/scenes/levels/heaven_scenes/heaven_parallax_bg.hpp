#pragma once
// HeavenParallaxBg: the sky behind the heaven realm. Each parallax layer's first sprite is a template
// tile; when the background enters the tree the tile is copied into a grid of `grid_tiles_x` by
// `grid_tiles_y` tiles of 176 px (odd numbers 3..31), made into one texture and shown as the sprite
// "BgComposite" centred on the layer's origin; the template is hidden. The skies alive at once share
// a composite, and it is let go with the last of them (not kept for the next visit).

#include <cstdint>

#include "engine/render/parallax_background.hpp"

class HeavenParallaxBg : public ParallaxBackground {
    QM_CLASS(HeavenParallaxBg, ParallaxBackground)
public:
    static constexpr int TILE_SIZE = 176;
    static constexpr const char* SKY_TILE = "res://assets/Props/heaven/heaven_sky";

    int grid_tiles_x = 15;
    int grid_tiles_y = 11;

    HeavenParallaxBg();
    void _enter_tree() override;

private:
    bool _composed = false;
};
