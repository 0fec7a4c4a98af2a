#pragma once
// MeshTrail2D: a ribbon behind a moving object. It records the recent world positions of the node it
// follows (its parent when it enters the tree) and rebuilds every physics step a strip of triangles
// through them, widest and most opaque at the newest point and narrowing to a point at the oldest.
// Colours run from a head colour to a tail colour, or through a band of pastel rainbow hues. It draws in
// world coordinates (outside its parent's transform), above the y-sorted layer.
//
// A projectile that ends may move the trail to its own parent, detach it and fade it out.

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node2d.hpp"

class MeshTrail2D : public Node2D {
    QM_CLASS(MeshTrail2D, Node2D)
public:
    static constexpr int DRAW_Z_INDEX = 12;

    // One surface of triangles with a colour per vertex.
    struct Mesh {
        std::vector<Vector2> vertices;
        std::vector<Color> colors;
        std::vector<int> indices;
        bool empty() const { return vertices.empty(); }
    };

    MeshTrail2D();

    int max_points = 28;
    float min_distance = 2.0f;
    float head_width = 14.0f;
    float tail_width = 0.0f;
    Color head_color{0.0f, 0.346f, 0.44f, 1.0f};
    Color tail_color{0.35f, 0.72f, 1.0f, 0.0f};
    bool use_rainbow_gradient = false;
    float rainbow_hue_offset = 0.0f; // 0..1
    float rainbow_hue_span = 0.32f;  // 0.05..0.75
    float pastel_saturation = 0.42f; // 0.1..1
    float pastel_value = 0.98f;      // 0.5..1
    float rainbow_head_alpha = 0.78f;

    // Forgets every point and empties the mesh.
    void clear_trail();
    // Stops following; the points and the last mesh stay.
    void detach_from_follow();
    // The fade factor on every vertex's opacity, clamped to 0..1; the mesh is rebuilt at once.
    void set_fade_alpha(float alpha);
    float get_fade_alpha() const { return _fade_alpha; }
    // Switches the rainbow on. The hue offset is taken when 0 or more, else picked at random; each other
    // value replaces its setting only when 0 or more.
    void configure_pastel_rainbow(float hue_offset = -1.0f, float hue_span = -1.0f, float saturation = -1.0f,
                                  float value = -1.0f, float head_alpha = -1.0f);

    // Points in world coordinates, newest first.
    const std::vector<Vector2>& get_history() const { return _history; }
    const Mesh& get_mesh() const { return _mesh; }
    Node2D* get_follow() const { return _follow.get(); }
    bool is_following() const { return _following; }
    // The colour at t (0 newest, 1 oldest), fade included.
    Color color_at(float t) const;
    // Builds the ribbon through `points` (newest first) with the present settings.
    Mesh build_mesh(const std::vector<Vector2>& points) const;
    // The same into `mesh`, keeping its buffers.
    void build_mesh_into(const std::vector<Vector2>& points, Mesh& mesh) const;

    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;

private:
    void _rebuild();

    std::vector<Vector2> _history;
    Mesh _mesh;
    WeakRef<Node2D> _follow;
    bool _following = false;
    float _fade_alpha = 1.0f;
};
