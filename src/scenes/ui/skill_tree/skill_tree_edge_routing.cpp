/*
 * Turns the edges between skills into right-angled paths, draws such paths and finds the one
 * nearest to a point. rebuild copies its input, works out a sideways lane for edges that would
 * otherwise overlap, and only then computes and stores the paths, because each path reads its
 * lane. entry_of_edge and pick answer from those stored paths, while build_edge_path computes one
 * afresh from the same data. After skills move or edges change, the stored paths stay as they were
 * until the next rebuild.
 */
#include "src/scenes/ui/skill_tree/skill_tree_edge_routing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "engine/scene/canvas_item.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_colors.hpp"

namespace {
// Must match the box the node buttons draw, or lines would end inside it or short of it.
constexpr Vector2 NODE_HALF = SkillTreeEdgeRouting::NODE_SIZE * 0.5f;

// One decimal, written as whole tenths so that equal roundings give equal keys.
std::string tenths(float v) { return std::to_string(int64_t(std::llround(double(v) * 10.0))); }

// The groups of one lane family, in the order in which their first edge stands in the edge list.
struct Family {
    // Maps a group's name to its slot in `groups`. The map sorts by name, so walking `groups`
    // instead is what keeps the order of first appearance.
    std::map<std::string, size_t> index;
    std::vector<std::vector<std::string>> groups;
    void add(const std::string& group, const std::string& key) {
        // The size before the insertion is the slot the new group gets on the next line; a known
        // group keeps its old slot.
        auto [it, fresh] = index.emplace(group, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(key);
    }
};
} // namespace

// Follows the ray from the centre to where it leaves the node's box, which is the nearer of the
// side and the top or bottom. For a 96 x 44 box and direction (0.6, 0.8) the reaches are 80 and
// 27.5, so the point lies at (16.5, 22) from the centre.
Vector2 SkillTreeEdgeRouting::connection_point(Vector2 centre, Vector2 toward) {
    Vector2 d = toward - centre;
    // Centres less than 0.1 apart give no usable direction.
    if (d.length_squared() < 0.01f) return centre;
    d = d.normalized();
    // The floor avoids a division by zero on level or upright rays; the huge reach it gives then
    // loses to the other one.
    const float reach_x = NODE_HALF.x / std::max(std::fabs(d.x), 0.001f);
    const float reach_y = NODE_HALF.y / std::max(std::fabs(d.y), 0.001f);
    return centre + d * std::min(reach_x, reach_y);
}

// The tolerance grows with the size of `a`: 0.00001 up to 1, but 0.01 at 1000.
bool SkillTreeEdgeRouting::coords_equal(float a, float b) {
    const float magnitude = std::fabs(a);
    return std::fabs(a - b) < 0.00001f * (magnitude < 1.0f ? 1.0f : magnitude);
}

// Direction counts: "a|b" and "b|a" are different edges with lanes of their own.
std::string SkillTreeEdgeRouting::edge_key(const std::string& from_id, const std::string& to_id) {
    return from_id + "|" + to_id;
}

// A NaN transit_y means turning halfway between the ends. From (0, 0) to (100, 80) with lane 5 the
// path is (0, 0), (5, 0), (5, 45), (100, 45), (100, 80).
void SkillTreeEdgeRouting::orthogonal_path(Vector2 s, Vector2 e, float lane, float transit_y,
                                           std::vector<Vector2>& out) {
    out.clear();
    // A straight edge moves as a whole, so both its ends leave the connection points by the lane;
    // a bent one keeps its ends in place.
    if (coords_equal(s.x, e.x)) {
        out.push_back({s.x + lane, s.y});
        out.push_back({e.x + lane, e.y});
        return;
    }
    if (coords_equal(s.y, e.y)) {
        out.push_back({s.x, s.y + lane});
        out.push_back({e.x, e.y + lane});
        return;
    }
    const float drop_x = s.x + lane;
    const float turn_y = (std::isnan(transit_y) ? (s.y + e.y) * 0.5f : transit_y) + lane;
    // Skips a point equal to the one before it, for instance when the turn is level with an end.
    // draw_path takes the arrow's direction from the last two points, which must therefore differ.
    auto add = [&out](Vector2 p) {
        if (out.empty() || out.back() != p) out.push_back(p);
    };
    add(s);
    if (lane != 0.0f) add({drop_x, s.y});
    add({drop_x, turn_y});
    add({e.x, turn_y});
    add(e);
}

float SkillTreeEdgeRouting::distance_to_segment(Vector2 point, Vector2 a, Vector2 b) {
    const Vector2 ab = b - a;
    const float len2 = ab.length_squared();
    if (len2 < 0.0001f) return point.distance_to(a);
    // The share along the segment is clamped, so a point beyond an end measures to that end: for
    // (0, 0) to (10, 0), the point (13, 4) gives 1.3, clamped to 1, and a distance of 5.
    const float t = std::clamp(((point - a).x * ab.x + (point - a).y * ab.y) / len2, 0.0f, 1.0f);
    return point.distance_to(a + ab * t);
}

void SkillTreeEdgeRouting::draw_path(CanvasItem& item, const std::vector<Vector2>& path, Color color) {
    if (path.size() < 2) return;
    item.draw_polyline(path, color, LINE_WIDTH, true);
    const Color ring = SkillTreeColors::lightened(color, 0.2f);
    // Drawn after the line so that the discs cover its ends, with the inner disc over the outer
    // one.
    for (Vector2 at : {path.front(), path.back()}) {
        item.draw_circle(at, ENDPOINT_RADIUS, color);
        item.draw_circle(at, ENDPOINT_INNER_RADIUS, ENDPOINT_INNER_COLOR);
        item.draw_arc(at, ENDPOINT_RADIUS, 0.0f, float(Math::TAU), ENDPOINT_RING_POINTS, ring, ENDPOINT_RING_WIDTH,
                      true);
    }
    const Vector2 last = path.back();
    const Vector2 seg = last - path[path.size() - 2];
    if (seg.length_squared() < 0.01f) return;
    const Vector2 d = seg.normalized();
    // The direction turned by a quarter, used to spread the arrow's two rear corners.
    const Vector2 q{-d.y, d.x};
    // The tip stops one unit short of the end disc instead of running under it.
    const Vector2 tip = last - d * (ENDPOINT_RADIUS + 1.0f);
    const float half = ARROW_SIZE * ARROW_HALF_WIDTH_SHARE;
    // Kept between calls to save an allocation per edge; all three corners are overwritten each
    // time.
    thread_local std::vector<Vector2> triangle(3);
    triangle[0] = tip;
    triangle[1] = tip - d * ARROW_SIZE + q * half;
    triangle[2] = tip - d * ARROW_SIZE - q * half;
    item.draw_colored_polygon(triangle, color);
}

// ------------------------------------------------------------------------------------------------ building

const SkillDefinition* SkillTreeEdgeRouting::_find(const std::string& id) const {
    auto it = _index_by_id.find(id);
    return it == _index_by_id.end() ? nullptr : _definitions[it->second].get();
}

// The ranges are tested before the definitions are looked up, since an edge holds plain indexes
// into the list.
bool SkillTreeEdgeRouting::_valid_edge(const SkillTreeCatalog::Edge& edge) const {
    const int64_t n = int64_t(_definitions.size());
    return edge.first >= 0 && edge.first < n && edge.second >= 0 && edge.second < n &&
           _definitions[size_t(edge.first)] && _definitions[size_t(edge.second)];
}

// Refills _hits, so pointers handed out earlier by entry_of_edge or pick must not be used after
// this call.
void SkillTreeEdgeRouting::rebuild(const std::vector<SkillDefinitionRef>& definitions,
                                   const std::vector<SkillTreeCatalog::Edge>& edges,
                                   const std::vector<SkillTreeCatalog::SectionLayout>& sections) {
    _definitions = definitions;
    _edges = edges;
    _sections = sections;
    _index_by_id.clear();
    // Empty entries are left out, so _find can't return one through the index; of two definitions
    // with the same id the first stays.
    for (size_t i = 0; i < _definitions.size(); ++i)
        if (_definitions[i]) _index_by_id.emplace(_definitions[i]->id, i);
    _hits.clear();
    _hit_of_edge.assign(_edges.size(), -1);
    _rebuild_lane_offsets();
    std::vector<Vector2> path;
    for (size_t i = 0; i < _edges.size(); ++i) {
        if (!_valid_edge(_edges[i])) continue;
        const SkillDefinition& from = *_definitions[size_t(_edges[i].first)];
        const SkillDefinition& to = *_definitions[size_t(_edges[i].second)];
        _path_of(from, to, path);
        if (path.size() < 2) continue;
        // Skipped edges keep -1, so edge and hit indexes can differ: with the second of three
        // edges invalid, the entries are 0, -1, 1.
        _hit_of_edge[i] = int64_t(_hits.size());
        _hits.push_back({from.id, to.id, path});
    }
}

// Groups edges that share a route, a start or an end, and spreads each group over parallel lanes.
// An edge can be in several groups and keeps the offset farthest from zero.
void SkillTreeEdgeRouting::_rebuild_lane_offsets() {
    _lanes.clear();
    // (a) route, (b) same-branch from, (c) same-branch to, (d) cross-branch from, (e) cross-branch to.
    Family families[5];
    for (const auto& edge : _edges) {
        if (!_valid_edge(edge)) continue;
        const SkillDefinition& from = *_definitions[size_t(edge.first)];
        const SkillDefinition& to = *_definitions[size_t(edge.second)];
        const std::string key = edge_key(from.id, to.id);
        if (from.branch == to.branch) {
            const Vector2 s = connection_point(from.grid_position, to.grid_position);
            const Vector2 e = connection_point(to.grid_position, from.grid_position);
            const std::string branch = std::to_string(int(from.branch));
            // Names the line the edge would run along without a lane: the upright or level
            // stretch, or the start column and turning height of a bent edge. Edges with equal
            // names would cover each other.
            std::string route;
            if (coords_equal(s.x, e.x))
                route = "V|" + branch + "|" + tenths(from.grid_position.x) + "|" + tenths(std::min(s.y, e.y)) + "|" +
                        tenths(std::max(s.y, e.y));
            else if (coords_equal(s.y, e.y))
                route = "H|" + branch + "|" + tenths(s.y) + "|" +
                        tenths(std::min(from.grid_position.x, to.grid_position.x)) + "|" +
                        tenths(std::max(from.grid_position.x, to.grid_position.x));
            else
                route = "E|" + branch + "|" + tenths(from.grid_position.x) + "|" + tenths((s.y + e.y) * 0.5f);
            families[0].add(route, key);
            families[1].add(from.id, key);
            families[2].add(to.id, key);
        } else {
            families[3].add(from.id, key);
            families[4].add(to.id, key);
        }
    }
    for (Family& family : families) {
        for (std::vector<std::string>& keys : family.groups) {
            // A lone edge needs no lane; without an entry it reads as 0.
            if (keys.size() < 2) continue;
            // Sorting makes the lanes within a group independent of the order of the edge list.
            std::sort(keys.begin(), keys.end());
            const float centre = float(keys.size() - 1) * 0.5f;
            for (size_t i = 0; i < keys.size(); ++i) {
                // Offsets lie evenly around zero: three edges get -1, 0 and 1 pads, two get -0.5
                // and 0.5.
                const float offset = (float(i) - centre) * INTRA_BRANCH_LANE_PAD;
                auto [it, fresh] = _lanes.emplace(keys[i], offset);
                // The comparison is strict, so of two equally large offsets the earlier family's
                // stays.
                if (!fresh && std::fabs(offset) > std::fabs(it->second)) it->second = offset;
            }
        }
    }
}

float SkillTreeEdgeRouting::get_lane_offset(const std::string& key) const {
    auto it = _lanes.find(key);
    return it == _lanes.end() ? 0.0f : it->second;
}

// Finds a height for the level stretch of an edge between branches: one pad above the higher end,
// raised further above each other branch's section that lies in its horizontal span.
float SkillTreeEdgeRouting::cross_branch_transit_y(Vector2 s, Vector2 e, int64_t from_branch, int64_t to_branch) const {
    float y = std::min(s.y, e.y) - TRANSIT_LANE_PAD;
    const float lo = std::min(s.x, e.x), hi = std::max(s.x, e.x);
    for (const auto& section : _sections) {
        if (section.branch == from_branch || section.branch == to_branch) continue;
        const Rect2& r = section.rect;
        // Sections that merely touch the span still count as in the way.
        if (r.position.x > hi || r.position.x + r.size.x < lo) continue;
        y = std::min(y, r.position.y - TRANSIT_LANE_PAD);
    }
    return y;
}

void SkillTreeEdgeRouting::_path_of(const SkillDefinition& from, const SkillDefinition& to,
                                    std::vector<Vector2>& out) const {
    const Vector2 s = connection_point(from.grid_position, to.grid_position);
    const Vector2 e = connection_point(to.grid_position, from.grid_position);
    const float lane = get_lane_offset(edge_key(from.id, to.id));
    // NaN selects the halfway turn inside a branch.
    const float transit = from.branch == to.branch ? std::numeric_limits<float>::quiet_NaN()
                                                   : cross_branch_transit_y(s, e, from.branch, to.branch);
    orthogonal_path(s, e, lane, transit, out);
}

// An unknown id gives an empty path. The pair need not be a listed edge; without a lane entry it
// runs at offset 0.
std::vector<Vector2> SkillTreeEdgeRouting::build_edge_path(const std::string& from_id, const std::string& to_id) const {
    std::vector<Vector2> out;
    const SkillDefinition* from = _find(from_id);
    const SkillDefinition* to = _find(to_id);
    if (from != nullptr && to != nullptr) _path_of(*from, *to, out);
    return out;
}

const SkillTreeEdgeRouting::HitEntry* SkillTreeEdgeRouting::entry_of_edge(size_t edge_index) const {
    if (edge_index >= _hit_of_edge.size() || _hit_of_edge[edge_index] < 0) return nullptr;
    return &_hits[size_t(_hit_of_edge[edge_index])];
}

const SkillTreeEdgeRouting::HitEntry* SkillTreeEdgeRouting::pick(Vector2 point) const {
    const HitEntry* best = nullptr;
    float best_distance = std::numeric_limits<float>::max();
    for (const HitEntry& entry : _hits) {
        for (size_t i = 0; i + 1 < entry.path.size(); ++i) {
            const float d = distance_to_segment(point, entry.path[i], entry.path[i + 1]);
            // Strict, so at equal distance the edge stored first wins.
            if (d < best_distance) {
                best_distance = d;
                best = &entry;
            }
        }
    }
    // The limit applies to each side of the line and includes its exact value; farther points pick
    // nothing.
    return best != nullptr && best_distance <= EDGE_HIT_WIDTH ? best : nullptr;
}
