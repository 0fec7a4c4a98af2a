/*
 * Gives each grid cell an opacity from a hash of its coordinates and one shared threshold, then
 * paints the cells as rectangles. The setter stores the threshold and queues a redraw; _draw later
 * asks cell_alpha for each cell. The two measuring methods walk the same grid without drawing.
 */
#include "src/scenes/levels/dungeon_scenes/fog_mask.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

FogMask::FogMask(Vector2 size, Color colour) : _size(size), _colour(colour) { set_name("FogMask"); }

void FogMask::set_background_threshold(double t) {
    // NaN or infinity becomes 0, which gives the full cover.
    const double v = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    if (v == _threshold) return;
    _threshold = v;
    queue_redraw();
}

double FogMask::cell_value(int x, int y) {
    // Unsigned arithmetic wraps, so large or negative coordinates stay well defined and a cell
    // keeps its value across redraws.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return double(h & 0xFFFFu) / 65536.0;
}

int FogMask::visible_cells() const {
    // Rounding up keeps a partial last cell: a width of 100 gives 7 columns.
    const int nx = int(std::ceil(_size.x / CELL)), ny = int(std::ceil(_size.y / CELL));
    int n = 0;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x)
            if (_threshold < 1.0 && cell_value(x, y) >= _threshold) ++n;
    return n;
}

float FogMask::cell_alpha(int x, int y) const {
    if (_threshold >= 1.0) return 0.0f;
    if (_threshold <= 0.0) return _colour.a;
    const double value = cell_value(x, y);
    if (value < _threshold) return 0.0f;
    // Fades in over FADE_SPAN above the threshold, and the cover as a whole thins as the threshold rises.
    const double edge = std::clamp((value - _threshold) / FADE_SPAN, 0.0, 1.0);
    // With threshold 0.5 and value 0.6, edge is 0.4 and the result is 0.2 of the colour's alpha.
    return float(double(_colour.a) * (1.0 - _threshold) * edge);
}

float FogMask::darkest_alpha() const {
    const int nx = int(std::ceil(_size.x / CELL)), ny = int(std::ceil(_size.y / CELL));
    float darkest = 0.0f;
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) darkest = std::max(darkest, cell_alpha(x, y));
    return darkest;
}

void FogMask::_draw() {
    if (_threshold >= 1.0) return;
    if (_threshold <= 0.0) {
        draw_rect(Rect2(Vector2(), _size), _colour);
        return;
    }
    const int nx = int(std::ceil(_size.x / CELL)), ny = int(std::ceil(_size.y / CELL));
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const float alpha = cell_alpha(x, y);
            if (alpha <= 0.0f) continue;
            Color c = _colour;
            c.a = alpha;
            // Clips the last column and row to the cover: at width 100 the seventh column starts
            // at 96 and is 4 wide.
            draw_rect(Rect2(float(x) * CELL, float(y) * CELL, std::min(CELL, _size.x - float(x) * CELL),
                            std::min(CELL, _size.y - float(y) * CELL)),
                      c);
        }
}
