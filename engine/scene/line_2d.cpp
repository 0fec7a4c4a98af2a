/*
 * Edits a line's points and turns the stored state of lines and polygons into one draw call per
 * node. Point edits change the list and queue a redraw; colours and default texture coordinates
 * are worked out afresh at each draw, on local copies. A line under 2 points or a polygon under 3
 * draws nothing.
 */
#include "engine/scene/line_2d.hpp"

#include "engine/render/texture.hpp"

#include <algorithm>

void Line2D::add_point(Vector2 p, int at) {
    // The default -1, or an index at or past the end, appends; with 3 points, 1 makes the new
    // point the second.
    if (at < 0 || at >= int(_points.size()))
        _points.push_back(p);
    else
        _points.insert(_points.begin() + at, p);
    queue_redraw();
}

void Line2D::remove_point(int index) {
    if (index < 0 || index >= int(_points.size())) return;
    _points.erase(_points.begin() + index);
    queue_redraw();
}

void Line2D::set_point_position(int index, Vector2 p) {
    if (index < 0 || index >= int(_points.size())) return;
    _points[size_t(index)] = p;
    queue_redraw();
}

void Line2D::_draw() {
    if (_points.size() < 2) return;
    std::vector<Color> colors;
    if (_gradient.empty()) {
        colors.push_back(_color);
    } else {
        // Colour of each point by its distance along the line.
        std::vector<float> dist(_points.size(), 0.0f);
        // The closing segment of a closed line is not measured.
        for (size_t i = 1; i < _points.size(); ++i) dist[i] = dist[i - 1] + _points[i - 1].distance_to(_points[i]);
        // Keeps the division below finite when all points coincide: t is then 0 for the whole
        // line.
        float total = std::max(dist.back(), 1e-6f);
        auto stops = _gradient;
        std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (float d : dist) {
            float t = d / total;
            Color c = stops.front().second;
            for (size_t k = 0; k + 1 < stops.size(); ++k) {
                if (t >= stops[k].first && t <= stops[k + 1].first) {
                    // Stops at 0.2 and 0.6 with t = 0.3 give 0.1 / 0.4, a quarter of the way; the
                    // floor covers two stops at one offset.
                    float span = std::max(1e-6f, stops[k + 1].first - stops[k].first);
                    c = stops[k].second.lerp(stops[k + 1].second, (t - stops[k].first) / span);
                    break;
                }
                if (t > stops[k + 1].first) c = stops[k + 1].second;
            }
            colors.push_back(c * _color);
        }
    }
    Ref<Texture2D> tex = _texture_mode == LINE_TEXTURE_NONE ? nullptr : _texture;
    draw_path_commands().draw_path(_points, colors, _width, _closed, _joint, _begin_cap, _end_cap, tex,
                                   _texture_mode == LINE_TEXTURE_TILE, _antialiased);
}

void Polygon2D::_draw() {
    if (_polygon.size() < 3) return;
    std::vector<Vector2> pts = _polygon;
    for (Vector2& p : pts) p += _offset;
    std::vector<Color> colors = _vertex_colors.size() == _polygon.size() ? _vertex_colors : std::vector<Color>{_color};
    if (_vertex_colors.size() == _polygon.size())
        for (Color& c : colors) c = c * _color;
    std::vector<Vector2> uv = _uv;
    // Taken from the points before the offset, so the texture moves with the shape.
    if (_texture && uv.size() != _polygon.size()) uv = _polygon;
    draw_polygon(pts, colors, uv, _texture);
}
