/*
 * Moves and scales parallax layers with the view: the background turns the view's transform into
 * one scroll and zoom and passes them to its direct children that are ParallaxLayers.
 * get_repeat_offsets() works from the position and zoom that apply_scroll() left, so it must run
 * after it.
 */
#include "engine/render/parallax_background.hpp"

#include "engine/render/viewport.hpp"

#include <cmath>

void ParallaxLayer::apply_scroll(Vector2 scroll, Vector2 zoom) {
    _zoom = zoom;
    Vector2 p(scroll.x * _motion_scale.x + _motion_offset.x * zoom.x,
              scroll.y * _motion_scale.y + _motion_offset.y * zoom.y);
    // With mirroring the place wraps into one period left of (and above) the view's corner.
    if (_mirroring.x > 0.0f) {
        float period = _mirroring.x * zoom.x;
        // With a period of 100, both 30 and -170 become -70.
        if (period > 1e-3f) p.x = float(Math::fposmod(p.x, period)) - period;
    }
    if (_mirroring.y > 0.0f) {
        float period = _mirroring.y * zoom.y;
        if (period > 1e-3f) p.y = float(Math::fposmod(p.y, period)) - period;
    }
    if (get_position() != p) set_position(p);
    if (get_scale() != zoom) set_scale(zoom);
}

std::vector<Vector2> ParallaxLayer::get_repeat_offsets(Vector2 view_size) const {
    auto steps = [](float mirror, float zoom, float pos, float view, float& period) {
        period = mirror * zoom;
        // No mirroring, or a period under one pixel, gives the single offset 0 instead of a flood
        // of copies.
        if (mirror <= 0.0f || period < 1.0f) return std::pair<int, int>(0, 0);
        // Copies from one period before the place (content centred on the origin) to past the view.
        int last = int(std::ceil((view - pos) / period));
        // With view 800, place -70 and period 100, last is ceil(8.7) = 9, so copies run from -1 to
        // 9.
        return std::pair<int, int>(-1, std::min(last, 256));
    };
    float px = 0.0f, py = 0.0f;
    auto [x0, x1] = steps(_mirroring.x, _zoom.x, get_position().x, view_size.x, px);
    auto [y0, y1] = steps(_mirroring.y, _zoom.y, get_position().y, view_size.y, py);
    std::vector<Vector2> out;
    out.reserve(size_t((x1 - x0 + 1) * (y1 - y0 + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.push_back({float(x) * px, float(y) * py});
    return out;
}

void ParallaxBackground::update_scroll(const Transform2D& world_to_view) {
    Vector2 zoom = _ignore_zoom ? Vector2(1.0f, 1.0f) : world_to_view.get_scale();
    Vector2 scroll = world_to_view.origin + _scroll_offset;
    // The offset is added after scaling, so _base_scale does not affect it.
    scroll = {scroll.x * _base_scale.x + _base_offset.x, scroll.y * _base_scale.y + _base_offset.y};
    for (int i = 0, n = get_child_count(); i < n; ++i)
        if (auto* layer = dynamic_cast<ParallaxLayer*>(get_child(i))) layer->apply_scroll(scroll, zoom);
}

void ParallaxBackground::update_scroll() { update_scroll(Viewport::main().get_canvas_transform()); }
