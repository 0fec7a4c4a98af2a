#pragma once
// SkillTreeEdgeRouting: the geometry of the skill tree's drawn links, in canvas units (the skills' grid
// positions; x grows to the right, y downward). Each edge leaves its from-node's box on the side facing the
// to-node and enters the to-node's box the same way; edges that would lie on one another are moved apart
// into lanes 16 units apart, and an edge between two branches climbs 20 units above its higher end and
// above every third branch's section between its ends.
//
// The view (SkillTreeView) owns one and rebuilds it once, when it builds its tree: the lane table and the
// edge hit entries are made together, from scratch, and never change afterwards (the skills never move).
// An edge whose index lies outside the definitions list, or whose skills the list does not hold, is
// neither routed, drawn nor picked.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "src/resources/skills/skill_definition.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"

class CanvasItem;

class SkillTreeEdgeRouting {
public:
    static constexpr Vector2 NODE_SIZE{96.0f, 44.0f};
    static constexpr float INTRA_BRANCH_LANE_PAD = 16.0f;
    static constexpr float TRANSIT_LANE_PAD = 20.0f;
    static constexpr float LINE_WIDTH = 2.5f;
    static constexpr float ENDPOINT_RADIUS = 5.0f;
    static constexpr float ENDPOINT_INNER_RADIUS = 3.0f;
    static constexpr float ENDPOINT_RING_WIDTH = 1.5f;
    static constexpr int ENDPOINT_RING_POINTS = 16;
    static constexpr float ARROW_SIZE = 8.0f;
    static constexpr float ARROW_HALF_WIDTH_SHARE = 0.45f;
    static constexpr float EDGE_HIT_WIDTH = 12.0f;
    static constexpr Color ENDPOINT_INNER_COLOR{0.08f, 0.1f, 0.14f, 0.9f};

    struct HitEntry {
        std::string from_id;
        std::string to_id;
        std::vector<Vector2> path;
    };

    // Where the straight line from `centre` toward `toward` leaves the node box round `centre`; the centre
    // itself when the two points (nearly) coincide.
    static Vector2 connection_point(Vector2 centre, Vector2 toward);
    // Equal within 0.00001 of the first value's magnitude (0.00001 absolute below a magnitude of 1).
    static bool coords_equal(float a, float b);
    static std::string edge_key(const std::string& from_id, const std::string& to_id);
    // A polyline of horizontal and vertical runs from s to e with lane offset `lane`; `transit_y` is the
    // height of a cross-branch elbow's horizontal run before the lane is added, NaN for a same-branch edge.
    static void orthogonal_path(Vector2 s, Vector2 e, float lane, float transit_y, std::vector<Vector2>& out);
    // Distance from `point` to the segment a-b (its first point when the segment has no length).
    static float distance_to_segment(Vector2 point, Vector2 a, Vector2 b);
    // The polyline, the two end markers and the arrowhead into the last point, in `color`, on `item`.
    static void draw_path(CanvasItem& item, const std::vector<Vector2>& path, Color color);

    // Rebuilds the lane table and the hit entries for these inputs (kept for the path queries).
    void rebuild(const std::vector<SkillDefinitionRef>& definitions, const std::vector<SkillTreeCatalog::Edge>& edges,
                 const std::vector<SkillTreeCatalog::SectionLayout>& sections);

    // The lane offset of an edge key (0 without an entry).
    float get_lane_offset(const std::string& key) const;
    const std::unordered_map<std::string, float>& get_lane_table() const { return _lanes; }
    const std::vector<HitEntry>& get_hit_entries() const { return _hits; }
    // The hit entry of edge `edge_index` (an index into the edge list), or null when it has none.
    const HitEntry* entry_of_edge(size_t edge_index) const;
    // The path of an edge between two skills of the definitions (empty when either id is unknown).
    std::vector<Vector2> build_edge_path(const std::string& from_id, const std::string& to_id) const;
    // The transit height of a cross-branch elbow from s to e between the branches of the two skills.
    float cross_branch_transit_y(Vector2 s, Vector2 e, int64_t from_branch, int64_t to_branch) const;
    // The nearest hit entry within EDGE_HIT_WIDTH of `point` (earlier entries win ties), or null.
    const HitEntry* pick(Vector2 point) const;

private:
    const SkillDefinition* _find(const std::string& id) const;
    bool _valid_edge(const SkillTreeCatalog::Edge& edge) const;
    void _rebuild_lane_offsets();
    void _path_of(const SkillDefinition& from, const SkillDefinition& to, std::vector<Vector2>& out) const;

    std::vector<SkillDefinitionRef> _definitions;
    std::vector<SkillTreeCatalog::Edge> _edges;
    std::vector<SkillTreeCatalog::SectionLayout> _sections;
    std::unordered_map<std::string, size_t> _index_by_id;
    std::unordered_map<std::string, float> _lanes;
    std::vector<HitEntry> _hits;
    std::vector<int64_t> _hit_of_edge; // by edge index, -1 for none
};
