#pragma once
// HeavenParallaxBg: the sky behind the heaven realm. Each parallax layer's first sprite is a template
// tile; when the background enters the tree the tile is copied into a grid of `grid_tiles_x` by
// `grid_tiles_y` tiles of 176 px (odd numbers 3..31), made into one texture and shown as the sprite
// "BgComposite" centred on the layer's origin; the template is hidden. The skies alive at once share
// a composite, and it is let go with the last of them (not kept for the next visit).
//
// Behind a level swap's black screen (the texture loader's background held, in a window) the grid's
// pixels (some 20 MB) are laid out on a worker thread and the composite is shown from the first frame
// after they are made and the pictures the level loads are finished (so its upload has a frame of its
// own): the swap's fade-in waits for it (HeavenLevel::is_level_art_ready), and when that wait runs out
// the swap waits for the worker itself (HeavenLevel::finish_level_art). Elsewhere
// (headless runs, tests, a scene started on the realm) it is made as the background enters the tree.
// The pixels are the same either way.

#include <cstdint>
#include <future>
#include <vector>

#include "engine/render/image.hpp"
#include "engine/render/parallax_background.hpp"

class Texture2D;

class HeavenParallaxBg : public ParallaxBackground {
    QM_CLASS(HeavenParallaxBg, ParallaxBackground)
public:
    static constexpr int TILE_SIZE = 176;
    static constexpr const char* SKY_TILE = "res://assets/Props/heaven/heaven_sky";

    int grid_tiles_x = 15;
    int grid_tiles_y = 11;

    HeavenParallaxBg();
    void _enter_tree() override;
    void _process(double delta) override;

    // Whether every layer shows its composite (false while one is still being made on the worker).
    bool is_composed() const { return _making.empty(); }
    // Waits for the worker and shows every composite still being made.
    void finish_composing();

private:
    // A layer whose composite the worker is laying out.
    struct Making {
        WeakRef<Node> layer;
        Ref<Texture2D> tile;
        int gx = 0, gy = 0;
        std::future<Image> pixels; // its destructor waits for the worker: a sky freed early waits for it
    };
    void _show(Node* layer, const Ref<Texture2D>& composite);
    // Shows the composites the worker has made (all of them, waiting for it, when `wait`).
    void _show_made(bool wait);

    bool _composed = false;
    std::vector<Making> _making;
};
