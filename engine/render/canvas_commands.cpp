/*
 * Records 2D drawing calls into flat lists of vertices, indices, glyphs, text runs and commands.
 * Shapes take their base index from begin_mesh, which opens a mesh command or extends the last
 * one, then add vertices and triangles to it; text goes through text_line, which adds a run and a
 * command of its own. The current transform is applied while recording, so a later change of it
 * leaves earlier vertices and glyphs alone. Lines, arcs and polylines all end in draw_path, and
 * polygons are cut into triangles by Geometry2D first.
 */
#include "engine/render/canvas_commands.hpp"

#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"

#include <cmath>

namespace {

constexpr float MITER_LIMIT = 2.0f; // miters longer than this many half-widths become bevels
constexpr float AA_FRINGE = 0.6f;   // feather width of antialiased lines, logical pixels
// A rounded joint is a fan of steps of at most this angle; a gentler turn is one triangle.
constexpr float ROUND_STEP_RAD = 0.35f;
// Two unit normals whose dot product is at least this (about 0.94) are at most one step apart, so
// a gentle joint is recognised without an atan2.
const float ROUND_ONE_STEP_COS = std::cos(ROUND_STEP_RAD);

// More points for larger circles, within bounds: radius 1 gives 11, raised to 12; radius 50 gives
// 70; radius 100 gives 130, cut to 128.
int circle_points(float radius) { return Math::clamp(int(std::fabs(radius) * 1.2f) + 10, 12, 128); }

float line_width(float w) { return w <= 0.0f ? 1.0f : w; }

// Keeps the red, green and blue, so a feathered edge fades in alpha alone and does not darken
// towards black.
Color transparent(Color c) { return c.with_alpha(0.0f); }

// Room for `extra` more elements in one step: a quad or a mesh takes its vertices and indices in one
// allocation on an item's first draw instead of a growth per element, and growth still at least doubles.
template <class T>
void make_room(std::vector<T>& list, size_t extra) {
    // With 98 elements in a capacity of 100, asking for 4 more needs 102 and reserves 200.
    // Reserving just 102 would bring back a reallocation every few calls.
    const size_t need = list.size() + extra;
    if (need > list.capacity()) list.reserve(std::max(need, 2 * list.capacity()));
}

} // namespace

// The lists keep their capacity, so recording again need not allocate from nothing. The transform
// and the blend mode go back to their defaults too, or the next recording would start with the
// last one's state.
void CanvasCommandBuffer::clear() {
    _commands.clear();
    _vertices.clear();
    _indices.clear();
    _runs.clear();
    _glyphs.clear();
    _xform = Transform2D();
    _identity = true;
    _blend = BlendMode::MIX;
}

void CanvasCommandBuffer::set_transform(Vector2 position, float rotation, Vector2 scale) {
    set_transform(Transform2D(rotation, scale, position));
}

// Neighbouring draws with the same texture and blend share one command; a text command in between
// starts a new one, which keeps the drawing order. The answer is the index that the next pushed
// vertex will get, so it must be taken before any vertex of the shape is pushed. The transform
// plays no part in the match, as vertices are stored already transformed.
uint32_t CanvasCommandBuffer::begin_mesh(const Ref<Texture2D>& texture) {
    if (_commands.empty() || _commands.back().kind != CanvasCommand::Kind::MESH ||
        _commands.back().texture != texture || _commands.back().blend != _blend) {
        CanvasCommand cmd;
        cmd.kind = CanvasCommand::Kind::MESH;
        cmd.blend = _blend;
        cmd.texture = texture;
        cmd.first_index = uint32_t(_indices.size());
        _commands.push_back(std::move(cmd));
    }
    return uint32_t(_vertices.size());
}

void CanvasCommandBuffer::make_room_for(size_t vertices, size_t indices) {
    make_room(_vertices, vertices);
    make_room(_indices, indices);
}

void CanvasCommandBuffer::push_vertex(Vector2 p, Color c, Vector2 uv) { _vertices.push_back({xf(p), c, uv}); }

// The indices count from the start of _vertices, not from the command's first vertex. The count
// goes to the last command, so begin_mesh must have run for this shape with no other command added
// since.
void CanvasCommandBuffer::push_triangle(uint32_t a, uint32_t b, uint32_t c) {
    _indices.push_back(a);
    _indices.push_back(b);
    _indices.push_back(c);
    _commands.back().index_count += 3;
}

// The corners go round the outline in order; the quad is split along the diagonal from a to c, and
// differing corner colours blend across the two triangles.
void CanvasCommandBuffer::quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color ca, Color cb, Color cc, Color cd) {
    make_room_for(4, 6);
    uint32_t base = begin_mesh(nullptr);
    push_vertex(a, ca);
    push_vertex(b, cb);
    push_vertex(c, cc);
    push_vertex(d, cd);
    push_triangle(base, base + 1, base + 2);
    push_triangle(base, base + 2, base + 3);
}

void CanvasCommandBuffer::add_mesh(const CanvasVertex* vertices, size_t vertex_count, const uint32_t* indices,
                                   size_t index_count, const Ref<Texture2D>& texture) {
    // The caller's indices count from its own first vertex and are shifted by base: with 100
    // vertices already stored, index 2 becomes 102. The vertices are copied as they stand, without
    // the current transform. A triangle that names a vertex out of range is skipped, and one or
    // two indices left over at the end are ignored.
    if (vertex_count == 0 || index_count < 3) return;
    make_room_for(vertex_count, index_count);
    uint32_t base = begin_mesh(texture);
    _vertices.insert(_vertices.end(), vertices, vertices + vertex_count);
    for (size_t i = 0; i + 2 < index_count; i += 3) {
        if (indices[i] >= vertex_count || indices[i + 1] >= vertex_count || indices[i + 2] >= vertex_count) continue;
        push_triangle(base + indices[i], base + indices[i + 1], base + indices[i + 2]);
    }
}

void CanvasCommandBuffer::draw_line(Vector2 from, Vector2 to, Color color, float width, bool antialiased) {
    draw_path({from, to}, {color}, line_width(width), false, LineJoint::SHARP, LineCap::NONE, LineCap::NONE, nullptr,
              false, antialiased);
}

// Dashes and gaps are equally long, and the last dash is cut at the end point: a length of 8 with
// a dash of 3 draws 0 to 3 and 6 to 8. Coinciding ends return early, before the division by the
// length.
void CanvasCommandBuffer::draw_dashed_line(Vector2 from, Vector2 to, Color color, float width, float dash) {
    float len = from.distance_to(to);
    if (len <= 0.0f) return;
    if (dash <= 0.0f) dash = 2.0f;
    Vector2 dir = (to - from) / len;
    for (float t = 0.0f; t < len; t += dash * 2.0f)
        draw_line(from + dir * t, from + dir * std::min(len, t + dash), color, width);
}

void CanvasCommandBuffer::draw_polyline(const std::vector<Vector2>& points, Color color, float width, bool aa) {
    draw_path(points, {color}, line_width(width), false, LineJoint::SHARP, LineCap::NONE, LineCap::NONE, nullptr, false,
              aa);
}

void CanvasCommandBuffer::draw_polyline_colors(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                                               float width, bool aa) {
    draw_path(points, colors, line_width(width), false, LineJoint::SHARP, LineCap::NONE, LineCap::NONE, nullptr, false,
              aa);
}

// Points are taken in pairs, each a separate line; an odd point at the end is ignored.
void CanvasCommandBuffer::draw_multiline(const std::vector<Vector2>& points, Color color, float width) {
    for (size_t i = 0; i + 1 < points.size(); i += 2) draw_line(points[i], points[i + 1], color, width);
}

// Works in three passes over the cleaned points: a quad for each segment, a filler on the outer
// side of each bend, and round caps on open paths. Colours are given per input point when the
// counts match; otherwise the first one serves for the whole path, and an empty list means the
// default Color.
void CanvasCommandBuffer::draw_path(const std::vector<Vector2>& in_points, const std::vector<Color>& colors,
                                    float width, bool closed, LineJoint joint, LineCap begin_cap, LineCap end_cap,
                                    const Ref<Texture2D>& texture, bool tile_texture, bool antialiased) {
    // Drop repeated points: they have no direction. The working lists are kept between calls (lines
    // are redrawn every frame), so a path allocates nothing once they have grown.
    thread_local std::vector<Vector2> pts;
    thread_local std::vector<Color> cols;
    thread_local std::vector<float> dist;
    thread_local std::vector<Vector2> dirs;
    pts.clear();
    cols.clear();
    pts.reserve(in_points.size());
    for (size_t i = 0; i < in_points.size(); ++i) {
        // The comparison is with the last point kept, not the last one read, so a run of tiny
        // steps still yields a point once it has moved about 0.0001 away. Colours are pushed
        // together with points to keep both lists parallel.
        if (!pts.empty() && pts.back().distance_squared_to(in_points[i]) < 1e-8f) continue;
        pts.push_back(in_points[i]);
        cols.push_back(colors.empty() ? Color() : (colors.size() == in_points.size() ? colors[i] : colors[0]));
    }
    // A closed path may repeat its first point at the end. The copy goes, since the closing
    // segment is added anyway and would otherwise have no length.
    if (closed && pts.size() > 2 && pts.front().distance_squared_to(pts.back()) < 1e-8f) {
        pts.pop_back();
        cols.pop_back();
    }
    if (pts.size() < 2) return;
    const float hw = std::max(0.05f, width * 0.5f);
    const size_t n = pts.size();
    // Four points make three segments when open and four when closed. The closing segment ends at
    // dist[n], not at dist[0], so its texture coordinate keeps growing instead of jumping back to
    // zero.
    const size_t segs = closed ? n : n - 1;

    // Distance along the path for texture coordinates, and each segment's direction (its joints use
    // it again).
    dist.assign(n + 1, 0.0f);
    dirs.resize(segs);
    for (size_t i = 1; i <= segs; ++i) {
        const Vector2 step = pts[i == n ? 0 : i] - pts[i - 1];
        const float len = step.length();
        dist[i] = dist[i - 1] + len;
        dirs[i - 1] = len > 0.0f ? step / len : Vector2();
    }
    const float total = std::max(dist[segs], 1e-6f);
    float tex_len = total;
    if (texture && tile_texture && texture->get_height() > 0)
        tex_len = float(texture->get_width()) * (width / float(texture->get_height()));
    auto u_at = [&](float d) { return texture ? (tile_texture ? d / std::max(tex_len, 1e-6f) : d / total) : 0.0f; };
    // Joints and caps take one coordinate, folded into the texture's one repeat.
    auto u_fold = [&](float u) { return tile_texture ? u - std::floor(u) : u; };

    uint32_t base;
    auto add_quad = [&](Vector2 a0, Vector2 a1, Vector2 b0, Vector2 b1, Color ca, Color cb, float ua, float ub) {
        base = begin_mesh(texture);
        push_vertex(a0, ca, {ua, 0.0f});
        push_vertex(b0, cb, {ub, 0.0f});
        push_vertex(b1, cb, {ub, 1.0f});
        push_vertex(a1, ca, {ua, 1.0f});
        push_triangle(base, base + 1, base + 2);
        push_triangle(base, base + 2, base + 3);
    };
    // Adds the centre and steps + 1 rim points, so the first triangle is base, base + 1, base + 2.
    // from_dir must be a unit vector, as hw alone sets the radius, and the sign of sweep chooses
    // the way round.
    auto add_fan = [&](Vector2 center, Color c, float u, Vector2 from_dir, float sweep, int steps) {
        base = begin_mesh(texture);
        push_vertex(center, c, {u, 0.5f});
        // One rotation step, applied again and again (a fan has at most a few dozen steps).
        const float step = sweep / float(steps);
        const float cs = std::cos(step), sn = std::sin(step);
        Vector2 d = from_dir;
        for (int k = 0; k <= steps; ++k) {
            if (k > 0) d = Vector2{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
            push_vertex(center + d * hw, c, {u, 0.5f});
            if (k > 0) push_triangle(base, base + k, base + k + 1);
        }
    };

    for (size_t s = 0; s < segs; ++s) {
        size_t i0 = s, i1 = s + 1 == n ? 0 : s + 1;
        Vector2 a = pts[i0], b = pts[i1];
        Vector2 dir = dirs[s];
        Vector2 nrm{-dir.y, dir.x};
        float ua = u_at(dist[s]), ub = u_at(dist[s + 1]);
        // A box cap lengthens the end segment by half the width. Its texture coordinates stay
        // those of the path's real end, so the texture stretches slightly over the cap.
        if (!closed && s == 0 && begin_cap == LineCap::BOX) a -= dir * hw;
        if (!closed && s == segs - 1 && end_cap == LineCap::BOX) b += dir * hw;
        if (texture && tile_texture && ub - ua > 1e-6f) {
            // Texture coordinates must stay inside 0..1, so a tiled segment is cut where each repeat ends.
            const Vector2 p0 = a + nrm * hw, p1 = a - nrm * hw, q0 = b + nrm * hw, q1 = b - nrm * hw;
            // Here u runs along the path in repeats, while t is the matching fraction of the
            // segment for positions and colours. From 0.75 to 2.25 the pieces are 0.75 to 1, 0 to
            // 1 and 0 to 0.25, with t going 0, 1/6, 5/6, 1.
            float u = ua, t = 0.0f;
            for (int piece = 0; piece < 4096 && u < ub - 1e-6f; ++piece) {
                const float start = std::floor(u);
                const float next = std::min(ub, start + 1.0f);
                const float t2 = (next - ua) / (ub - ua);
                add_quad(p0.lerp(q0, t), p1.lerp(q1, t), p0.lerp(q0, t2), p1.lerp(q1, t2), cols[i0].lerp(cols[i1], t),
                         cols[i0].lerp(cols[i1], t2), u - start, next - start);
                u = next;
                t = t2;
            }
        } else {
            add_quad(a + nrm * hw, a - nrm * hw, b + nrm * hw, b - nrm * hw, cols[i0], cols[i1], ua, ub);
        }
        // Adds a strip outside each long side, from the full colour at the edge to transparent
        // AA_FRINGE further out. The solid part keeps its width, and the segment's two ends get no
        // strip.
        if (antialiased && !texture) {
            Vector2 f = nrm * (hw + AA_FRINGE);
            quad(a + f, a + nrm * hw, b + nrm * hw, b + f, transparent(cols[i0]), cols[i0], cols[i1],
                 transparent(cols[i1]));
            quad(a - nrm * hw, a - f, b - f, b - nrm * hw, cols[i0], transparent(cols[i0]), transparent(cols[i1]),
                 cols[i1]);
        }
    }

    // Joints between consecutive segments.
    const size_t joints_from = closed ? 0 : 1;
    // An open path of four points bends at points 1 and 2 only, while a closed one has a joint at
    // all four, where point 0 joins the closing segment to the first.
    const size_t joints_to = closed ? n : n - 1;
    for (size_t i = joints_from; i < joints_to; ++i) {
        Vector2 p = pts[i];
        Vector2 d0 = dirs[i == 0 ? segs - 1 : i - 1];
        Vector2 d1 = dirs[i];
        float turn = d0.cross(d1);
        // A path that doubles straight back also has a cross product near zero. The dot product
        // tells it apart, so the reversal still gets its joint.
        if (std::fabs(turn) < 1e-5f && d0.dot(d1) > 0.0f) continue; // straight on
        Vector2 n0{-d0.y, d0.x}, n1{-d1.y, d1.x};
        // The outer side is left of the path when it turns right (cross < 0).
        float side = turn < 0.0f ? 1.0f : -1.0f;
        // At a bend the two segment quads overlap on the inner side and leave a wedge open on the
        // outer one, so only the outer normals are used to fill it.
        Vector2 o0 = n0 * side, o1 = n1 * side;
        float u = u_fold(u_at(dist[i]));
        Color c = cols[i];
        if (joint == LineJoint::ROUND && o0.dot(o1) >= ROUND_ONE_STEP_COS) {
            // A gentle turn rounds in one step: the triangle between the two edges.
            base = begin_mesh(texture);
            push_vertex(p, c, {u, 0.5f});
            push_vertex(p + o0 * hw, c, {u, 0.5f});
            push_vertex(p + o1 * hw, c, {u, 0.5f});
            push_triangle(base, base + 1, base + 2);
            continue;
        }
        if (joint == LineJoint::ROUND) {
            // The signed angle from one outer normal to the other, so the fan turns the right way
            // for left and right bends alike. A right angle is about 1.57 rad, and 1.57 / 0.35 =
            // 4.49 gives five steps.
            float sweep = std::atan2(o0.cross(o1), o0.dot(o1));
            // Steps of at most 0.35 rad (20 degrees).
            int steps = std::max(1, int(std::ceil(std::fabs(sweep) / ROUND_STEP_RAD)));
            add_fan(p, c, u, o0, sweep, steps);
            continue;
        }
        Vector2 miter_dir = (o0 + o1).normalized();
        float cos_half = miter_dir.dot(o0);
        // cos_half is the cosine of half the turn, and the miter's tip lies hw / cos_half from the
        // point. A right-angle turn gives 1 / 0.707 = 1.41 and keeps its tip; a turn of 150
        // degrees gives 1 / 0.259 = 3.86 and is bevelled. The 1e-3 test comes first so that a
        // reversal, where the cosine nears zero, never reaches the division.
        bool use_miter = joint == LineJoint::SHARP && cos_half > 1e-3f && (1.0f / cos_half) <= MITER_LIMIT;
        base = begin_mesh(texture);
        push_vertex(p, c, {u, 0.5f});
        push_vertex(p + o0 * hw, c, {u, 0.5f});
        if (use_miter) {
            push_vertex(p + miter_dir * (hw / cos_half), c, {u, 0.5f});
            push_vertex(p + o1 * hw, c, {u, 0.5f});
            push_triangle(base, base + 1, base + 2);
            push_triangle(base, base + 2, base + 3);
        } else {
            push_vertex(p + o1 * hw, c, {u, 0.5f});
            push_triangle(base, base + 1, base + 2);
        }
    }

    if (!closed) {
        // Both round caps are half turns of positive sweep. Starting from opposite normals makes
        // each one bulge away from the path: for a path going along +x, the first passes through
        // -x and the last through +x.
        if (begin_cap == LineCap::ROUND) {
            Vector2 d = (pts[1] - pts[0]).normalized();
            add_fan(pts[0], cols[0], u_at(0), Vector2{-d.y, d.x}, float(Math::PI), 8);
        }
        if (end_cap == LineCap::ROUND) {
            Vector2 d = (pts[n - 1] - pts[n - 2]).normalized();
            add_fan(pts[n - 1], cols[n - 1], u_fold(u_at(total)), Vector2{d.y, -d.x}, float(Math::PI), 8);
        }
    }
}

void CanvasCommandBuffer::draw_rect(Rect2 r, Color color, bool filled, float width) {
    Vector2 a = r.position, c = r.end();
    Vector2 b{c.x, a.y}, d{a.x, c.y};
    if (filled) {
        quad(a, b, c, d, color, color, color, color);
        return;
    }
    float w = line_width(width), h = w * 0.5f;
    // Four bars centred on the edges, corners covered once.
    quad({a.x - h, a.y - h}, {c.x + h, a.y - h}, {c.x + h, a.y + h}, {a.x - h, a.y + h}, color, color, color, color);
    quad({a.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {a.x - h, c.y + h}, color, color, color, color);
    // The side bars fill only the gap between the top and bottom bars, so a translucent colour is
    // not laid twice at the corners. For a height of 10 and a width of 2 they run from 1 to 9.
    // When the height is no more than the width there is no gap left to fill.
    if (c.y - a.y > w) {
        quad({a.x - h, a.y + h}, {a.x + h, a.y + h}, {a.x + h, c.y - h}, {a.x - h, c.y - h}, color, color, color,
             color);
        quad({c.x - h, a.y + h}, {c.x + h, a.y + h}, {c.x + h, c.y - h}, {c.x - h, c.y - h}, color, color, color,
             color);
    }
    (void)b;
    (void)d;
}

// The outline is centred on the radius: radius 5 with width 4 covers 3 to 7. When the width
// reaches past the centre, the inner radius stops at zero and the ring becomes a disc.
void CanvasCommandBuffer::draw_circle(Vector2 center, float radius, Color color, bool filled, float width) {
    if (!filled) {
        float w = line_width(width);
        draw_ring(center, std::max(0.0f, radius - w * 0.5f), radius + w * 0.5f, color, circle_points(radius));
        return;
    }
    draw_radial_gradient(center, radius, color, color, circle_points(radius));
}

// One centre vertex and count rim vertices, with the colour blended between them by the triangles.
// The modulo closes the circle: with three rim points the last triangle is base, base + 3, base +
// 1.
void CanvasCommandBuffer::draw_radial_gradient(Vector2 center, float radius, Color inner, Color outer, int count) {
    if (radius <= 0.0f) return;
    count = std::max(3, count);
    make_room_for(size_t(count) + 1, 3 * size_t(count));
    uint32_t base = begin_mesh(nullptr);
    push_vertex(center, inner);
    for (int i = 0; i < count; ++i) {
        float a = float(Math::TAU) * float(i) / float(count);
        push_vertex(center + Vector2{std::cos(a), std::sin(a)} * radius, outer);
    }
    for (int i = 0; i < count; ++i) push_triangle(base, base + 1 + i, base + 1 + (i + 1) % count);
}

// Vertices are stored in pairs, the inner point at base + 2 * i and the outer one right after it.
// Each step joins a pair to the next with two triangles, and the modulo leads the last pair back
// to the first.
void CanvasCommandBuffer::draw_ring(Vector2 center, float inner, float outer, Color color, int count) {
    if (outer <= 0.0f || outer <= inner) return;
    count = std::max(3, count);
    make_room_for(2 * size_t(count), 6 * size_t(count));
    uint32_t base = begin_mesh(nullptr);
    for (int i = 0; i < count; ++i) {
        float a = float(Math::TAU) * float(i) / float(count);
        Vector2 d{std::cos(a), std::sin(a)};
        push_vertex(center + d * inner, color);
        push_vertex(center + d * outer, color);
    }
    for (int i = 0; i < count; ++i) {
        uint32_t i0 = base + 2 * i, o0 = i0 + 1;
        uint32_t i1 = base + 2 * ((i + 1) % count), o1 = i1 + 1;
        push_triangle(i0, o0, o1);
        push_triangle(i0, o1, i1);
    }
}

void CanvasCommandBuffer::draw_arc(Vector2 center, float radius, float start, float end, int point_count, Color color,
                                   float width, bool aa) {
    // Both ends of the arc are among the points, so the spacing divides by point_count - 1; at
    // least two points keep that from being zero.
    point_count = std::max(2, point_count);
    std::vector<Vector2> pts;
    pts.reserve(point_count);
    for (int i = 0; i < point_count; ++i) {
        float a = start + (end - start) * float(i) / float(point_count - 1);
        pts.push_back(center + Vector2{std::cos(a), std::sin(a)} * radius);
    }
    // On a full turn the last point falls on the first. It is dropped and the path closed, so the
    // seam gets a joint like the other points: five points over a full turn become a closed path
    // of four.
    bool full = std::fabs(end - start) >= float(Math::TAU) - 1e-4f;
    if (full) pts.pop_back();
    draw_path(pts, {color}, line_width(width), full, LineJoint::SHARP, LineCap::NONE, LineCap::NONE, nullptr, false,
              aa);
}

void CanvasCommandBuffer::draw_colored_polygon(const std::vector<Vector2>& points, Color color,
                                               const std::vector<Vector2>& uvs, const Ref<Texture2D>& texture) {
    draw_polygon(points, std::vector<Color>(1, color), uvs, texture);
}

void CanvasCommandBuffer::draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                                       const std::vector<Vector2>& uvs, const Ref<Texture2D>& texture) {
    if (points.size() < 3) return;
    std::vector<uint32_t> tri = Geometry2D::triangulate_polygon(points);
    // This return is needed: draw_triangles takes an empty index list to mean that the points
    // themselves are triangles in threes, so a polygon that could not be cut would be drawn as
    // something else.
    if (tri.empty()) return;
    std::vector<Vector2> uv_norm;
    std::vector<int> idx(tri.begin(), tri.end());
    draw_triangles(points, colors, uvs, idx, texture);
}

// The uvs are in texture pixels and are divided by the texture's size here: x = 32 on a texture 64
// wide becomes 0.5. Points beyond the end of uvs get zero. A triangle with an index out of range
// is left out, and the others are still drawn.
void CanvasCommandBuffer::draw_triangles(const std::vector<Vector2>& points, const std::vector<Color>& colors,
                                         const std::vector<Vector2>& uvs, const std::vector<int>& indices,
                                         const Ref<Texture2D>& texture) {
    if (points.size() < 3) return;
    Vector2 inv_size{1.0f, 1.0f};
    if (texture && texture->get_width() > 0 && texture->get_height() > 0)
        inv_size = {1.0f / float(texture->get_width()), 1.0f / float(texture->get_height())};
    make_room_for(points.size(), indices.empty() ? points.size() : indices.size());
    uint32_t base = begin_mesh(texture);
    for (size_t i = 0; i < points.size(); ++i) {
        Color c = colors.empty() ? Color() : (colors.size() == points.size() ? colors[i] : colors[0]);
        Vector2 uv = i < uvs.size() ? uvs[i] * inv_size : Vector2{};
        push_vertex(points[i], c, uv);
    }
    const uint32_t n = uint32_t(points.size());
    if (indices.empty()) {
        for (uint32_t i = 0; i + 2 < n; i += 3) push_triangle(base + i, base + i + 1, base + i + 2);
    } else {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || uint32_t(a) >= n || uint32_t(b) >= n || uint32_t(c) >= n) continue;
            push_triangle(base + a, base + b, base + c);
        }
    }
}

void CanvasCommandBuffer::draw_texture(const Ref<Texture2D>& texture, Vector2 position, Color modulate) {
    if (!texture) return;
    draw_texture_rect_region(texture, Rect2(position, texture->get_size()), Rect2({0, 0}, texture->get_size()),
                             modulate);
}

void CanvasCommandBuffer::draw_texture_rect(const Ref<Texture2D>& texture, Rect2 rect, bool tile, Color modulate,
                                            bool transpose) {
    if (!texture) return;
    Vector2 ts = texture->get_size();
    // A texture without size must not reach the loops below, as they step by its width and height
    // and would not advance.
    if (!tile || ts.x <= 0 || ts.y <= 0) {
        draw_texture_rect_region(texture, rect, Rect2({0, 0}, ts), modulate, transpose);
        return;
    }
    // Tiles at the texture's own size, the last row and column cut to fit.
    for (float y = 0; y < rect.size.y; y += ts.y) {
        // A 32 by 32 texture over an 80 by 40 rectangle gives columns of 32, 32 and 16 and rows of
        // 32 and 8. The source is cut by the same amount as the target, so the edge tiles are
        // cropped, not squeezed.
        float h = std::min(ts.y, rect.size.y - y);
        for (float x = 0; x < rect.size.x; x += ts.x) {
            float w = std::min(ts.x, rect.size.x - x);
            draw_texture_rect_region(texture, Rect2(rect.position + Vector2{x, y}, {w, h}), Rect2(0, 0, w, h), modulate,
                                     transpose);
        }
    }
}

void CanvasCommandBuffer::draw_texture_rect_region(const Ref<Texture2D>& texture, Rect2 rect, Rect2 src, Color modulate,
                                                   bool transpose) {
    if (!texture || texture->get_width() <= 0 || texture->get_height() <= 0) return;
    Vector2 ts = texture->get_size();
    float u0 = src.position.x / ts.x, v0 = src.position.y / ts.y;
    float u1 = (src.position.x + src.size.x) / ts.x, v1 = (src.position.y + src.size.y) / ts.y;
    Vector2 uv_a{u0, v0}, uv_b{u1, v0}, uv_c{u1, v1}, uv_d{u0, v1};
    // Swapping the coordinates of the top right and bottom left corners mirrors the picture across
    // its main diagonal, turning rows into columns; the other two corners keep theirs.
    if (transpose) std::swap(uv_b, uv_d);
    Vector2 a = rect.position, c = rect.end();
    make_room_for(4, 6);
    uint32_t base = begin_mesh(texture);
    push_vertex(a, modulate, uv_a);
    push_vertex({c.x, a.y}, modulate, uv_b);
    push_vertex(c, modulate, uv_c);
    push_vertex({a.x, c.y}, modulate, uv_d);
    push_triangle(base, base + 1, base + 2);
    push_triangle(base, base + 2, base + 3);
}

// Records one line of text as a single run, with top_left as the top of the line rather than the
// baseline. Line break characters are skipped without moving the pen, so splitting into lines is
// up to the caller.
void CanvasCommandBuffer::text_line(const Ref<Font>& font, int size, Vector2 top_left, std::string_view text,
                                    Color color, int outline) {
    if (!font || text.empty()) return;
    CanvasCommand cmd;
    cmd.kind = CanvasCommand::Kind::TEXT;
    cmd.blend = _blend;
    cmd.text_run = uint32_t(_runs.size());
    CanvasTextRun run;
    run.font = font;
    run.size = size;
    run.outline = outline;
    run.color = color;
    // Glyph positions are transformed here one by one, but their shape is not, so the run carries
    // the transform's axes for scaling and turning them.
    run.basis_x = _xform.x;
    run.basis_y = _xform.y;
    run.first_glyph = uint32_t(_glyphs.size());
    make_room(_glyphs, text.size()); // at most a glyph a byte
    float pen = top_left.x;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = Utf8::decode(text, pos);
        if (cp == '\n' || cp == '\r') continue;
        float adv = font->get_char_advance(cp, size);
        // A space stores no glyph but still moves the pen by its advance.
        if (!TextBreak::is_space(cp)) _glyphs.push_back({cp, xf({pen, top_left.y})});
        pen += adv;
    }
    run.glyph_count = uint32_t(_glyphs.size()) - run.first_glyph;
    // The run and its command are added only now, so text of nothing but spaces leaves no empty
    // command behind. The run index noted above holds because no other run is added in between.
    if (run.glyph_count == 0) return;
    _runs.push_back(std::move(run));
    _commands.push_back(std::move(cmd));
}

namespace {
// Without a positive width there is nothing to align within. Centring rounds down to a whole unit:
// a line of 37 in a width of 100 starts at 31, not 31.5. A line wider than the space gets a
// negative offset when centred or right-aligned.
float align_offset(HorizontalAlignment align, float width, float line_width) {
    if (width <= 0.0f) return 0.0f;
    switch (align) {
    case HorizontalAlignment::CENTER: return std::floor((width - line_width) * 0.5f);
    case HorizontalAlignment::RIGHT: return width - line_width;
    default: return 0.0f;
    }
}
} // namespace

// The position is on the baseline, while text_line wants the top of the line, hence the ascent
// taken off. A null font falls back to the default one.
void CanvasCommandBuffer::draw_string(const Ref<Font>& font_in, Vector2 position, std::string_view text,
                                      HorizontalAlignment align, float width, int font_size, Color modulate) {
    Ref<Font> font = font_in ? font_in : Font::get_default();
    if (!font) return;
    float w = font->get_string_width(text, font_size);
    text_line(font, font_size, {position.x + align_offset(align, width, w), position.y - font->get_ascent(font_size)},
              text, modulate, 0);
}

void CanvasCommandBuffer::draw_string_outline(const Ref<Font>& font_in, Vector2 position, std::string_view text,
                                              HorizontalAlignment align, float width, int font_size, int outline_size,
                                              Color modulate) {
    Ref<Font> font = font_in ? font_in : Font::get_default();
    // An outline of zero means a plain fill to text_line, so it has to stop here or the text would
    // be filled in the outline's colour.
    if (!font || outline_size <= 0) return;
    float w = font->get_string_width(text, font_size);
    text_line(font, font_size, {position.x + align_offset(align, width, w), position.y - font->get_ascent(font_size)},
              text, modulate, outline_size);
}

void CanvasCommandBuffer::draw_multiline_string(const Ref<Font>& font, Vector2 position, std::string_view text,
                                                HorizontalAlignment align, float width, int font_size, int max_lines,
                                                Color modulate, TextWrap wrap) {
    TextDrawOptions o;
    o.font = font ? font : Font::get_default();
    if (!o.font) return;
    o.font_size = font_size;
    o.color = modulate;
    o.align = align;
    o.width = width;
    o.wrap = wrap;
    o.max_lines = max_lines;
    // The position is the first line's baseline, whereas draw_text measures from the top.
    draw_text({position.x, position.y - o.font->get_ascent(font_size)}, text, o);
}

Vector2 CanvasCommandBuffer::draw_text(Vector2 top_left, std::string_view text, const TextDrawOptions& options) {
    Ref<Font> font = options.font ? options.font : Font::get_default();
    if (!font) return {};
    std::vector<TextLine> lines = font->break_lines(text, options.font_size, options.width, options.wrap);
    TextDrawOptions o = options;
    o.font = font;
    draw_text_lines(top_left, text, lines, o);
    size_t n = lines.size();
    if (options.max_lines > 0 && n > size_t(options.max_lines)) n = size_t(options.max_lines);
    float w = 0.0f;
    for (size_t i = 0; i < n; ++i) w = std::max(w, lines[i].width);
    float lh = font->get_height(options.font_size);
    // The size covers the widest line drawn and the spacing between lines, but none after the
    // last: three lines of height 20 with spacing 4 give 68. Shadow and outline are not counted.
    return {w, n == 0 ? 0.0f : float(n) * lh + float(n - 1) * options.line_spacing};
}

void CanvasCommandBuffer::draw_text_lines(Vector2 top_left, std::string_view text, const std::vector<TextLine>& lines,
                                          const TextDrawOptions& o) {
    Ref<Font> font = o.font ? o.font : Font::get_default();
    if (!font) return;
    const float lh = font->get_height(o.font_size);
    size_t n = lines.size();
    if (o.max_lines > 0 && n > size_t(o.max_lines)) n = size_t(o.max_lines);
    auto pass = [&](Vector2 offset, Color color, int outline) {
        for (size_t i = 0; i < n; ++i) {
            const TextLine& l = lines[i];
            // The lines are byte ranges into text and may come from the caller. One that does not
            // fit the text is skipped, since substr throws on a start past the end, but its row
            // stays empty and the lines below keep their places.
            if (l.end > text.size() || l.begin > l.end) continue;
            Vector2 p{top_left.x + align_offset(o.align, o.width, l.width),
                      top_left.y + float(i) * (lh + o.line_spacing)};
            text_line(font, o.font_size, p + offset, text.substr(l.begin, l.end - l.begin), color, outline);
        }
    };
    // The passes are recorded from back to front: shadow, outline, then fill. With an outline the
    // shadow is recorded twice, outlined and plain, so that it has the shape of the whole outlined
    // text.
    if (o.shadow_color.a > 0.0f) {
        pass(o.shadow_offset, o.shadow_color, o.outline_size);
        if (o.outline_size > 0) pass(o.shadow_offset, o.shadow_color, 0);
    }
    if (o.outline_size > 0 && o.outline_color.a > 0.0f) pass({0, 0}, o.outline_color, o.outline_size);
    pass({0, 0}, o.color, 0);
}

Rect2 CanvasCommandBuffer::get_bounds() const {
    bool any = false;
    Rect2 r;
    auto add = [&](Vector2 p) {
        // The first point starts the rectangle. Expanding a default one instead would pull the
        // origin into the bounds. With nothing recorded, the default rectangle is returned.
        if (!any) {
            r = Rect2(p, {0, 0});
            any = true;
        } else {
            r = r.expand(p);
        }
    };
    for (const CanvasVertex& v : _vertices) add(v.position);
    for (const CanvasTextRun& run : _runs) {
        float h = run.font ? run.font->get_height(run.size) : float(run.size);
        for (uint32_t i = 0; i < run.glyph_count; ++i) {
            const CanvasGlyph& g = _glyphs[run.first_glyph + i];
            add(g.pos - run.basis_x * float(run.outline) - run.basis_y * float(run.outline));
            // A glyph counts as a box as wide as the font size, whatever its own advance, and is
            // widened by the outline, so text bounds are an estimate.
            add(g.pos + run.basis_x * float(run.size + run.outline) + run.basis_y * (h + float(run.outline)));
        }
    }
    return r;
}

namespace Geometry2D {

bool is_polygon_clockwise(const std::vector<Vector2>& p) {
    double area = 0.0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vector2& a = p[i];
        const Vector2& b = p[(i + 1) % n];
        // The sum is twice the signed area, and only its sign matters. The square (0,0), (1,0),
        // (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, so it is clockwise on screen.
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area > 0.0; // y points down: positive shoelace area is clockwise on screen
}

// Clips ears: it looks for a convex corner whose triangle holds no other corner, emits that
// triangle, removes the corner and starts again. The results are indices into p, three to a
// triangle. The square (0,0), (1,0), (1,1), (0,1) first gives 3, 0, 1 and then the remaining 1, 2,
// 3. Fewer than three points give an empty list.
std::vector<uint32_t> triangulate_polygon(const std::vector<Vector2>& p) {
    std::vector<uint32_t> out;
    const size_t n = p.size();
    if (n < 3) return out;
    std::vector<uint32_t> v(n);
    // Work on a counter-clockwise (in maths orientation) list.
    bool cw = is_polygon_clockwise(p);
    for (size_t i = 0; i < n; ++i) v[i] = uint32_t(cw ? i : n - 1 - i);
    auto area2 = [&](uint32_t a, uint32_t b, uint32_t c) { return (p[b] - p[a]).cross(p[c] - p[a]); };
    auto inside = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t q) {
        float c1 = (p[b] - p[a]).cross(p[q] - p[a]);
        float c2 = (p[c] - p[b]).cross(p[q] - p[b]);
        float c3 = (p[a] - p[c]).cross(p[q] - p[c]);
        // Works only for triangles of positive area, which the corner test ensures before this is
        // called. A point on an edge counts as inside, so an ear that another corner touches is
        // refused.
        return c1 >= 0 && c2 >= 0 && c3 >= 0;
    };
    size_t guard = 0;
    while (v.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        for (size_t i = 0; i < v.size(); ++i) {
            uint32_t a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
            if (area2(a, b, c) <= 1e-9f) continue; // reflex or flat
            bool ear = true;
            for (uint32_t q : v) {
                if (q == a || q == b || q == c) continue;
                if (inside(a, b, c, q)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.push_back(a);
            out.push_back(b);
            out.push_back(c);
            v.erase(v.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Degenerate or self-touching: finish with a fan so something is drawn.
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                out.push_back(v[0]);
                out.push_back(v[i]);
                out.push_back(v[i + 1]);
            }
            return out;
        }
    }
    // A flat remainder is dropped. Three points on one line therefore give an empty list, and
    // draw_polygon then draws nothing.
    if (v.size() == 3 && std::fabs(area2(v[0], v[1], v[2])) > 1e-9f) {
        out.push_back(v[0]);
        out.push_back(v[1]);
        out.push_back(v[2]);
    }
    return out;
}

} // namespace Geometry2D
