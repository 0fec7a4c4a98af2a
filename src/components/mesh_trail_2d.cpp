#include "src/components/mesh_trail_2d.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/rng.hpp"

namespace {
Color from_hsv(float h, float s, float v, float a) {
    h = h - std::floor(h);
    const float scaled = h * 6.0f;
    const int sector = int(scaled) % 6;
    const float f = scaled - std::floor(scaled);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (sector) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
    }
}
} // namespace

MeshTrail2D::MeshTrail2D() { set_name("MeshTrail2D"); }

void MeshTrail2D::_enter_tree() {
    // The mesh starts empty at construction; a trail moved to another parent (a bolt that ended) keeps
    // the shape it had.
    // Drawn in world coordinates: its own position is the world origin.
    set_top_level(true);
    set_position(Vector2());
    set_z_as_relative(false);
    set_z_index(DRAW_Z_INDEX);
    // The ribbon is drawn with its vertex colours and their opacity; no other material is needed.
    _follow = WeakRef<Node2D>(dynamic_cast<Node2D*>(get_parent()));
    _following = _follow.get() != nullptr;
    set_physics_process(_following);
}

void MeshTrail2D::clear_trail() {
    _history.clear();
    _mesh.vertices.clear();
    _mesh.colors.clear();
    _mesh.indices.clear();
    queue_redraw();
}

void MeshTrail2D::detach_from_follow() {
    _follow = WeakRef<Node2D>();
    _following = false;
    set_physics_process(false);
}

void MeshTrail2D::set_fade_alpha(float alpha) {
    _fade_alpha = Math::clamp(alpha, 0.0f, 1.0f);
    _rebuild();
}

void MeshTrail2D::configure_pastel_rainbow(float hue_offset, float hue_span, float saturation, float value,
                                           float head_alpha) {
    use_rainbow_gradient = true;
    rainbow_hue_offset = hue_offset >= 0.0f ? hue_offset : float(randf());
    if (hue_span >= 0.0f) rainbow_hue_span = hue_span;
    if (saturation >= 0.0f) pastel_saturation = saturation;
    if (value >= 0.0f) pastel_value = value;
    if (head_alpha >= 0.0f) rainbow_head_alpha = head_alpha;
}

Color MeshTrail2D::color_at(float t) const {
    Color c;
    if (use_rainbow_gradient) {
        const float hue = float(Math::fposmod(rainbow_hue_offset + t * rainbow_hue_span, 1.0));
        c = from_hsv(hue, pastel_saturation, pastel_value, rainbow_head_alpha * (1.0f - t));
    } else {
        c = head_color.lerp(tail_color, t);
    }
    c.a *= _fade_alpha;
    return c;
}

MeshTrail2D::Mesh MeshTrail2D::build_mesh(const std::vector<Vector2>& points) const {
    Mesh mesh;
    build_mesh_into(points, mesh);
    return mesh;
}

void MeshTrail2D::build_mesh_into(const std::vector<Vector2>& points, Mesh& mesh) const {
    mesh.vertices.clear();
    mesh.colors.clear();
    mesh.indices.clear();
    const size_t n = points.size();
    if (n < 2) return;
    mesh.vertices.reserve(n * 2);
    mesh.colors.reserve(n * 2);
    mesh.indices.reserve((n - 1) * 6);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        const float width = head_width + (tail_width - head_width) * t;
        const Color color = color_at(t);
        Vector2 tangent;
        if (i == 0)
            tangent = points[0] - points[1];
        else if (i == n - 1)
            tangent = points[n - 2] - points[n - 1];
        else
            tangent = points[i - 1] - points[i + 1];
        tangent = tangent.length_squared() < 0.000001f ? Vector2(1, 0) : tangent.normalized();
        const Vector2 normal(tangent.y, -tangent.x);
        mesh.vertices.push_back(points[i] + normal * (width * 0.5f));
        mesh.vertices.push_back(points[i] - normal * (width * 0.5f));
        mesh.colors.push_back(color);
        mesh.colors.push_back(color);
    }
    for (size_t i = 1; i < n; ++i) {
        const int b = int(2 * (i - 1));
        const int c = int(2 * i);
        mesh.indices.insert(mesh.indices.end(), {b, b + 1, c, c + 1, c, b + 1});
    }
    // The ribbon ends in a point whatever the tail width.
    mesh.vertices[2 * n - 2] = points[n - 1];
    mesh.vertices[2 * n - 1] = points[n - 1];
}

void MeshTrail2D::_rebuild() {
    // The buffers are reused, so a trail that keeps its length rebuilds without allocating.
    build_mesh_into(_history, _mesh);
    queue_redraw();
}

void MeshTrail2D::_physics_process(double /*delta*/) {
    Node2D* follow = _follow.get();
    if (!_following || follow == nullptr || follow->is_queued_for_deletion()) {
        // The followed node is gone: keep the last mesh and stop updating.
        if (_following) detach_from_follow();
        return;
    }
    set_position(Vector2());
    const Vector2 head = follow->get_global_position();
    const float min_sq = min_distance * min_distance;
    if (_history.empty() || head.distance_squared_to(_history.front()) >= min_sq) {
        const size_t keep = size_t(std::max(1, max_points - 1));
        // The newest point in front, at most `keep` older ones behind it, in place.
        if (_history.size() > keep) _history.resize(keep);
        _history.insert(_history.begin(), head);
    }
    _rebuild();
}

void MeshTrail2D::_draw() {
    if (_mesh.empty()) return;
    draw_triangles(_mesh.vertices, _mesh.colors, {}, _mesh.indices);
}
