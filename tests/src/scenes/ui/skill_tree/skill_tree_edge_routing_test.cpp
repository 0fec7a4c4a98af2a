// The skill tree's edge routing on the packaged catalog and on small hand-made trees: connection points,
// lanes from the five group families, straight and elbow paths, the transit height over a third branch,
// the drawn line with its markers and arrowhead, and picking within 12 canvas units.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "src/resources/skills/skill_tree_catalog.hpp"
#include "src/scenes/ui/skill_tree/skill_tree_edge_routing.hpp"

namespace {

using Edge = SkillTreeCatalog::Edge;

SkillDefinitionRef skill(const std::string& id, SkillDefinition::SkillBranch branch, Vector2 at) {
    auto d = std::make_shared<SkillDefinition>();
    d->id = id;
    d->branch = branch;
    d->grid_position = at;
    return d;
}

void expect_points(const std::vector<Vector2>& got, const std::vector<Vector2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.05f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.05f) << what << " point " << i;
    }
}

class CatalogRouting : public ::testing::Test {
protected:
    std::vector<SkillDefinitionRef> defs = SkillTreeCatalog::build_definitions();
    SkillTreeEdgeRouting routing;
    void SetUp() override {
        ASSERT_EQ(defs.size(), 68u);
        routing.rebuild(defs, SkillTreeCatalog::build_edges(), SkillTreeCatalog::get_section_layouts(defs));
    }
    float lane(const char* from, const char* to) const {
        return routing.get_lane_offset(SkillTreeEdgeRouting::edge_key(from, to));
    }
};

TEST(SkillTreeEdgeRouting, ConnectionPointsLeaveTheBoxOnTheFacingSide) {
    struct Case {
        Vector2 centre, toward, want;
    } cases[] = {
        {{380, 100}, {220, 230}, {352.9f, 122}}, // a diagonal crosses the bottom side
        {{220, 230}, {220, 360}, {220, 252}},    // one column: bottom middle
        {{220, 360}, {220, 230}, {220, 338}},    // and top middle
        {{380, 100}, {2440, 100}, {428, 100}},   // one row: the facing sides
        {{100, 100}, {100.05f, 100}, {100, 100}} // (nearly) the same point: the centre
    };
    for (const Case& c : cases) {
        const Vector2 got = SkillTreeEdgeRouting::connection_point(c.centre, c.toward);
        EXPECT_NEAR(got.x, c.want.x, 0.05f);
        EXPECT_NEAR(got.y, c.want.y, 0.05f);
    }
}

TEST_F(CatalogRouting, LanesFollowTheLargestGroupAndTheFirstOfEqualMagnitudes) {
    struct Case {
        const char* from;
        const char* to;
        float want;
    } cases[] = {
        // One route group: three elbows leaving x 380 and turning at 165, by sorted keys.
        {"mist_heart", "mist_body", -16},
        {"mist_heart", "roll_instinct", 0},
        {"mist_heart", "thorn_skin", 16},
        // The two cross-branch edges of mist_heart.
        {"mist_heart", "blade_awakening", -8},
        {"mist_heart", "farm_gateway", 8},
        // +8 from the route group shared with bear_blood -> survivor_crown beats -8 of the skill groups.
        {"ghost_step", "shadow_roll", 8},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(lane(c.from, c.to), c.want) << c.from << "|" << c.to;
}

TEST_F(CatalogRouting, PathsRunStraightOrAsElbowsInTheirLanes) {
    // The worked elbow, with its sideways step out of the start.
    expect_points(routing.build_edge_path("mist_heart", "mist_body"),
                  {{352.9f, 122}, {336.9f, 122}, {336.9f, 149}, {247.1f, 149}, {247.1f, 208}}, "mist_heart>mist_body");
    // mist_body's three vertical edges move sideways by their lanes.
    const struct {
        const char* to;
        float x;
    } verticals[] = {{"bear_blood", 204}, {"ghost_step", 220}, {"mist_breath", 236}};
    for (const auto& v : verticals) {
        const std::vector<Vector2> path = routing.build_edge_path("mist_body", v.to);
        ASSERT_EQ(path.size(), 2u) << v.to;
        EXPECT_FLOAT_EQ(path[0].x, v.x) << v.to;
        EXPECT_FLOAT_EQ(path[1].x, v.x) << v.to;
    }
    // A cross-branch edge between two skills at one height is one straight run in its lane.
    const std::vector<Vector2> straight = routing.build_edge_path("mist_heart", "farm_gateway");
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_FLOAT_EQ(straight[0].y, 108);
    EXPECT_FLOAT_EQ(straight[1].y, 108);
    // Unknown ids give no path.
    EXPECT_TRUE(routing.build_edge_path("mist_heart", "no_such_skill").empty());
}

TEST_F(CatalogRouting, ACrossBranchElbowClimbsOverTheSectionBetweenItsEnds) {
    const SkillDefinition* from = nullptr;
    const SkillDefinition* to = nullptr;
    for (const auto& d : defs) {
        if (d->id == "field_survival") from = d.get();
        if (d->id == "crop_seedling") to = d.get();
    }
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const Vector2 s = SkillTreeEdgeRouting::connection_point(from->grid_position, to->grid_position);
    const Vector2 e = SkillTreeEdgeRouting::connection_point(to->grid_position, from->grid_position);
    EXPECT_FLOAT_EQ(routing.cross_branch_transit_y(s, e, from->branch, to->branch), 148) << "20 above the combat top";
    EXPECT_FLOAT_EQ(lane("field_survival", "crop_seedling"), -8);
    const std::vector<Vector2> path = routing.build_edge_path("field_survival", "crop_seedling");
    ASSERT_GE(path.size(), 4u);
    EXPECT_FLOAT_EQ(path[path.size() - 2].y, 140) << "the horizontal run";
    EXPECT_FLOAT_EQ(path[path.size() - 3].y, 140);
    EXPECT_EQ(path.back(), e) << "the end point itself never moves";
}

TEST_F(CatalogRouting, EveryValidEdgeHasOneHitEntryInEdgeOrder) {
    const auto edges = SkillTreeCatalog::build_edges();
    ASSERT_EQ(routing.get_hit_entries().size(), edges.size());
    for (size_t i = 0; i < edges.size(); ++i) {
        const SkillTreeEdgeRouting::HitEntry* entry = routing.entry_of_edge(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->from_id, defs[size_t(edges[i].first)]->id);
        EXPECT_EQ(entry->path, routing.build_edge_path(entry->from_id, entry->to_id));
    }
}

// A hand-made tree: a column of two (a vertical edge at x 100 from y 122 to 208), a row of two, and
// broken edges that point past the list.
class SmallTree : public ::testing::Test {
protected:
    std::vector<SkillDefinitionRef> defs{
        skill("top", SkillDefinition::SURVIVAL, {100, 100}), skill("low", SkillDefinition::SURVIVAL, {100, 230}),
        skill("far", SkillDefinition::SURVIVAL, {900, 900}), skill("far2", SkillDefinition::SURVIVAL, {1200, 900})};
    SkillTreeEdgeRouting routing;
};

TEST_F(SmallTree, ALoneEdgeKeepsLaneZeroAndBrokenEdgesAreSkipped) {
    routing.rebuild(defs, {Edge{0, 1}, Edge{0, 9}, Edge{-1, 1}, Edge{2, 3}}, {});
    EXPECT_FLOAT_EQ(routing.get_lane_offset("top|low"), 0);
    ASSERT_EQ(routing.get_hit_entries().size(), 2u);
    EXPECT_EQ(routing.entry_of_edge(1), nullptr);
    EXPECT_EQ(routing.entry_of_edge(2), nullptr);
    EXPECT_EQ(routing.get_hit_entries()[1].from_id, "far");
    expect_points(routing.get_hit_entries()[0].path, {{100, 122}, {100, 208}}, "top>low");
}

TEST_F(SmallTree, TwoEdgesOfOneSkillSplitIntoLanesEightApart) {
    // top -> low twice over from one skill: the group of two keys gets -8 and +8 by key order.
    defs.push_back(skill("low2", SkillDefinition::SURVIVAL, {100, 360}));
    routing.rebuild(defs, {Edge{0, 1}, Edge{0, 4}}, {});
    EXPECT_FLOAT_EQ(routing.get_lane_offset("top|low"), -8);
    EXPECT_FLOAT_EQ(routing.get_lane_offset("top|low2"), 8);
}

TEST_F(SmallTree, PicksWithinTwelveUnitsAndTheEarlierOfEqualDistances) {
    routing.rebuild(defs, {Edge{0, 1}, Edge{2, 3}}, {});
    struct Case {
        Vector2 at;
        const char* want; // nullptr: nothing
    } cases[] = {
        {{112, 165}, "top"},      // 12 to the side of the vertical run
        {{100, 122 - 12}, "top"}, // 12 beyond its end
        {{112.01f, 165}, nullptr}, {{88, 165}, "top"}, {{1050, 912}, "far"}, {{1050, 912.01f}, nullptr},
    };
    for (const Case& c : cases) {
        const SkillTreeEdgeRouting::HitEntry* hit = routing.pick(c.at);
        if (c.want == nullptr)
            EXPECT_EQ(hit, nullptr) << c.at.x << "," << c.at.y;
        else
            EXPECT_TRUE(hit != nullptr && hit->from_id == c.want) << c.at.x << "," << c.at.y;
    }
    // The same edge twice: one key, whose lane (-8, the first of -8 and +8) both share, so the two paths
    // lie on one another at x 92 and the first entry wins the tie.
    routing.rebuild(defs, {Edge{0, 1}, Edge{0, 1}}, {});
    ASSERT_EQ(routing.get_hit_entries().size(), 2u);
    EXPECT_EQ(routing.get_hit_entries()[0].path, routing.get_hit_entries()[1].path);
    EXPECT_EQ(routing.pick({95, 165}), &routing.get_hit_entries()[0]);
}

TEST(SkillTreeEdgeRouting, ElbowsDropRepeatedPointsAndAZeroLaneHasNoSideStep) {
    std::vector<Vector2> out;
    SkillTreeEdgeRouting::orthogonal_path({0, 0}, {100, 50}, 0, NAN, out);
    expect_points(out, {{0, 0}, {0, 25}, {100, 25}, {100, 50}}, "plain elbow");
    // A transit height at the start's own height: the vertical drop has no length and is left out.
    SkillTreeEdgeRouting::orthogonal_path({0, 0}, {100, 50}, 0, 0, out);
    expect_points(out, {{0, 0}, {100, 0}, {100, 50}}, "transit at the start");
}

TEST(SkillTreeEdgeRouting, ADrawnEdgeIsItsLineMarkersAndAnArrowIntoTheEnd) {
    Control item;
    const Color color{0.62f, 0.82f, 0.94f, 0.95f};
    const std::vector<Vector2> path{{0, 0}, {0, 100}};
    item.draw.connect([&] { SkillTreeEdgeRouting::draw_path(item, path, color); });
    item.update_draw_commands();
    const auto& vertices = item.get_draw_commands().vertices();
    ASSERT_FALSE(vertices.empty());
    bool inner = false, arrow_base = false, beyond = false;
    for (const CanvasVertex& v : vertices) {
        if (std::fabs(v.color.r - 0.08f) < 0.001f && std::fabs(v.color.b - 0.14f) < 0.001f) inner = true;
        // The arrow's base corners: 6 + 8 short of the end, 3.6 to each side.
        if (std::fabs(v.position.y - 86) < 0.01f && std::fabs(std::fabs(v.position.x) - 3.6f) < 0.01f)
            arrow_base = true;
        if (v.position.y > 100 + SkillTreeEdgeRouting::ENDPOINT_RADIUS + 1.5f) beyond = true;
    }
    EXPECT_TRUE(inner) << "the dark inner disc of the end markers";
    EXPECT_TRUE(arrow_base);
    EXPECT_FALSE(beyond) << "nothing reaches past the end marker";
    // A path of one point draws nothing.
    Control empty;
    const std::vector<Vector2> one{{5, 5}};
    empty.draw.connect([&] { SkillTreeEdgeRouting::draw_path(empty, one, color); });
    empty.update_draw_commands();
    EXPECT_TRUE(empty.get_draw_commands().vertices().empty());
}

} // namespace
