#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_map.hpp"

namespace {

// Builds a map from rows of text: '.' walkable, '#' blocked. Cells are 16 px.
NavigationMap map_from(const std::vector<std::string>& rows) {
    NavigationMap map;
    for (int y = 0; y < int(rows.size()); ++y)
        for (int x = 0; x < int(rows[size_t(y)].size()); ++x)
            if (rows[size_t(y)][size_t(x)] != '#') map.set_cell({x, y}, true);
    map.force_update();
    return map;
}

Vector2 centre(int x, int y) { return Vector2(x * 16.0f + 8.0f, y * 16.0f + 8.0f); }

float path_length(const std::vector<Vector2>& p) {
    float len = 0.0f;
    for (size_t i = 1; i < p.size(); ++i) len += p[i - 1].distance_to(p[i]);
    return len;
}

// Every leg of the path crosses walkable cells only.
void expect_walkable(const NavigationMap& map, const std::vector<Vector2>& p) {
    for (size_t i = 1; i < p.size(); ++i) EXPECT_TRUE(map.is_line_walkable(p[i - 1], p[i])) << "leg " << i;
}

TEST(NavigationMapTest, PathsThroughMazes) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Vector2i from, to;
        float min_length, max_length; // in px
        size_t max_points;
    };
    const std::vector<Case> cases = {
        {"open field goes straight", {"..........", "..........", ".........."}, {0, 0}, {9, 2}, 146.0f, 148.0f, 2},
        {"around a wall", {"....#.....", "....#.....", "....#.....", ".........."}, {1, 0}, {7, 0}, 120.0f, 150.0f, 4},
        {"serpentine",
         {".#...#...", ".#.#.#.#.", ".#.#.#.#.", ".#.#.#.#.", "...#...#."},
         {0, 0},
         {8, 0},
         384.0f,
         560.0f,
         12},
        {"no corner cutting", {"..#", "#..", "..."}, {0, 0}, {2, 2}, 40.0f, 60.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationMap map = map_from(c.rows);
        std::vector<Vector2> path = map.get_path(centre(c.from.x, c.from.y), centre(c.to.x, c.to.y));
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), centre(c.from.x, c.from.y));
        EXPECT_EQ(path.back(), centre(c.to.x, c.to.y));
        EXPECT_GE(path_length(path), c.min_length);
        EXPECT_LE(path_length(path), c.max_length);
        EXPECT_LE(path.size(), c.max_points);
        expect_walkable(map, path);
        // Unoptimised: one point per cell, each step to a neighbour.
        std::vector<Vector2> raw = map.get_path(centre(c.from.x, c.from.y), centre(c.to.x, c.to.y), false);
        EXPECT_GE(raw.size(), path.size());
        for (size_t i = 1; i < raw.size(); ++i) EXPECT_LE(raw[i - 1].distance_to(raw[i]), 16.0f * 1.415f);
    }
}

TEST(NavigationMapTest, UnreachableAndOffMapEndsSnapToTheWalkableArea) {
    NavigationMap map = map_from({"...#...", "...#...", "...#..."});
    // The right half is walled off: the path ends at the reachable cell nearest the target.
    std::vector<Vector2> path = map.get_path(centre(0, 1), centre(6, 1));
    ASSERT_FALSE(path.empty());
    EXPECT_LT(path.back().x, 3 * 16.0f);
    EXPECT_GT(path.back().x, 2 * 16.0f);
    // A start inside the wall is snapped out of it; a target far off the map comes back onto it.
    path = map.get_path(centre(3, 1), {2000.0f, 24.0f});
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(map.is_cell_walkable(map.world_to_cell(centre(3, 1))));
    EXPECT_TRUE(map.is_point_walkable(path.front()));
    EXPECT_TRUE(map.is_point_walkable(path.back()));
    // An empty map has no path at all.
    NavigationMap empty;
    empty.force_update();
    EXPECT_TRUE(empty.get_path({0, 0}, {100, 100}).empty());
}

// The search first looks in a window round both ends; a way that leaves the window must still be
// found, and a target that truly cannot be reached still ends at the nearest reachable point.
TEST(NavigationMapTest, AWayOutsideTheSearchWindowIsStillFound) {
    struct Case {
        const char* name;
        int width, height;
        std::vector<Vector2i> walls; // blocked columns as {x, first blocked y .. last}
        Vector2i from, to;
        bool reachable;
    };
    auto wall = [](int x, int y0, int y1) {
        std::vector<Vector2i> cells;
        for (int y = y0; y <= y1; ++y) cells.push_back({x, y});
        return cells;
    };
    std::vector<Vector2i> two_walls = wall(20, 0, 58);
    for (const Vector2i& c : wall(40, 1, 59)) two_walls.push_back(c);
    std::vector<Vector2i> sealed = wall(20, 0, 59);
    const std::vector<Case> cases = {
        {"one wall, gap far below", 40, 60, wall(20, 0, 58), {0, 0}, {39, 0}, true},
        {"two walls, gaps at opposite ends", 60, 60, two_walls, {0, 0}, {59, 30}, true},
        {"a wall with no gap", 40, 60, sealed, {0, 0}, {39, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavigationMap map;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (std::find(c.walls.begin(), c.walls.end(), Vector2i(x, y)) == c.walls.end())
                    map.set_cell({x, y}, true);
        map.force_update();
        map.set_search_margin(4);
        std::vector<Vector2> path = map.get_path(centre(c.from.x, c.from.y), centre(c.to.x, c.to.y));
        ASSERT_GE(path.size(), 2u);
        expect_walkable(map, path);
        if (c.reachable) {
            EXPECT_EQ(path.back(), centre(c.to.x, c.to.y));
            // The way goes round the gap, far outside the first window.
            EXPECT_GT(path_length(path), 16.0f * 2.0f * 50.0f);
            // Kept clear of the walls, the way still gets there over walkable ground.
            std::vector<Vector2> wide = map.get_path(centre(c.from.x, c.from.y), centre(c.to.x, c.to.y), true, 6.0f);
            ASSERT_GE(wide.size(), 2u);
            EXPECT_EQ(wide.back(), centre(c.to.x, c.to.y));
            for (size_t i = 1; i < wide.size(); ++i) EXPECT_TRUE(map.is_line_walkable(wide[i - 1], wide[i], 6.0f)) << i;
        } else {
            EXPECT_LT(path.back().x, 20 * 16.0f);
            EXPECT_GT(path.back().x, 19 * 16.0f);
            EXPECT_NEAR(path.back().y, centre(0, 0).y, 8.0f);
        }
    }
}

// A crowd asking for ways to one goal cell shares one field of ways: each path still ends at the
// goal over walkable ground, is no longer than a lone search's, and an edit of the map is seen at once.
TEST(NavigationMapTest, ACrowdChasingOneCellGetsShortestWaysAndSeesEdits) {
    std::vector<std::string> rows;
    for (int y = 0; y < 30; ++y) {
        std::string row(40, '.');
        if (y < 25) row[20] = '#'; // a wall with its gap at the bottom
        if (y == 12) row.replace(5, 10, "##########");
        rows.push_back(row);
    }
    NavigationMap crowd = map_from(rows);
    const Vector2 goal = centre(30, 5);
    const std::vector<Vector2i> starts = {{2, 2}, {3, 20}, {10, 5}, {12, 14}, {18, 28}, {0, 29}, {8, 11}, {25, 25}};
    for (const Vector2i& st : starts) {
        SCOPED_TRACE(testing::Message() << st.x << "," << st.y);
        NavigationMap alone = map_from(rows); // a fresh map searches by itself
        std::vector<Vector2> shared = crowd.get_path(centre(st.x, st.y), goal);
        std::vector<Vector2> lone = alone.get_path(centre(st.x, st.y), goal);
        ASSERT_GE(shared.size(), 2u);
        EXPECT_EQ(shared.front(), centre(st.x, st.y));
        EXPECT_EQ(shared.back(), goal);
        expect_walkable(crowd, shared);
        EXPECT_LE(path_length(shared), path_length(lone) + 0.5f);
        std::vector<Vector2> raw = crowd.get_path(centre(st.x, st.y), goal, false);
        for (size_t i = 1; i < raw.size(); ++i) EXPECT_LE(raw[i - 1].distance_to(raw[i]), 16.0f * 1.415f);
    }
    // Close the gap and open one at the top: the next asks go the new way.
    for (int y = 25; y < 30; ++y) crowd.set_cell({20, y}, false);
    crowd.set_cell({20, 0}, true);
    crowd.force_update();
    for (int i = 0; i < 6; ++i) {
        std::vector<Vector2> path = crowd.get_path(centre(3, 20), goal);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.back(), goal);
        expect_walkable(crowd, path);
        for (const Vector2& p : path) EXPECT_LT(p.y, 25 * 16.0f);
    }
}

// A field of ways kept for a crowd answers as one built afresh on the map as it now stands: after edits
// far from it (the world streaming at its edge, the map growing), after edits inside it, and after the map
// grew next to it. Both maps are asked the same way (a crowd of four first), and every start's path
// must come out the same, pulled tight or cell by cell.
TEST(NavigationMapTest, AKeptFieldOfWaysAnswersAsAFreshOne) {
    // 300 x 80 cells of open ground with blocks scattered over it (a seeded pattern), the goal near the
    // left end, its field reaching 64 cells round it.
    auto base_rows = [] {
        std::vector<std::string> rows(80, std::string(300, '.'));
        RandomNumberGenerator rng(7);
        for (int i = 0; i < 900; ++i) {
            const int x = int(rng.randi_range(0, 299)), y = int(rng.randi_range(0, 79));
            const int len = int(rng.randi_range(1, 6));
            for (int k = 0; k < len; ++k) rows[size_t(y)][size_t(std::min(299, x + k))] = '#';
        }
        rows[40][40] = '.';
        return rows;
    };
    const Vector2 goal = centre(40, 40);
    const std::vector<Vector2i> starts = {{2, 2}, {90, 70}, {100, 5}, {60, 41}, {10, 78}, {41, 39}, {75, 20}};
    auto ask_crowd = [&](NavigationMap& map) {
        for (int i = 0; i < 4; ++i) map.get_path(centre(starts[size_t(i)].x, starts[size_t(i)].y), goal);
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&, NavigationMap&)> edit; // on the rows and on the kept map
    };
    auto set = [](std::vector<std::string>& rows, NavigationMap& map, int x, int y, bool open) {
        if (y >= int(rows.size())) rows.resize(size_t(y) + 1, std::string(rows[0].size(), '#'));
        for (auto& row : rows)
            if (x >= int(row.size())) row.resize(size_t(x) + 1, '#');
        rows[size_t(y)][size_t(x)] = open ? '.' : '#';
        map.set_cell({x, y}, open);
    };
    const std::vector<Case> cases = {
        {"edits far away",
         [&](std::vector<std::string>& rows, NavigationMap& map) {
             for (int y = 0; y < 80; ++y) set(rows, map, 200 + y % 7, y, y % 3 != 0);
         }},
        {"the map grows far away",
         [&](std::vector<std::string>& rows, NavigationMap& map) {
             for (int x = 300; x < 420; ++x) set(rows, map, x, 10, true);
         }},
        {"a wall across the field",
         [&](std::vector<std::string>& rows, NavigationMap& map) {
             for (int y = 0; y < 79; ++y) set(rows, map, 55, y, false);
         }},
        {"a block opened beside the goal",
         [&](std::vector<std::string>& rows, NavigationMap& map) {
             for (int x = 35; x < 46; ++x) set(rows, map, x, 42, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows = base_rows();
        NavigationMap kept = map_from(rows);
        ask_crowd(kept);
        c.edit(rows, kept);
        kept.force_update();
        NavigationMap fresh = map_from(rows);
        ask_crowd(kept);
        ask_crowd(fresh);
        for (const Vector2i& st : starts) {
            SCOPED_TRACE(testing::Message() << st.x << "," << st.y);
            EXPECT_EQ(kept.get_path(centre(st.x, st.y), goal), fresh.get_path(centre(st.x, st.y), goal));
            EXPECT_EQ(kept.get_path(centre(st.x, st.y), goal, false), fresh.get_path(centre(st.x, st.y), goal, false));
        }
    }
}

// The player a step or two on from where the crowd's field was built: the paths end at the new goal over
// walkable ground, one cell a step, and are at most a couple of cells longer than the shortest way. A
// goal as near but behind a wall is not served from the field: the paths are a fresh map's.
TEST(NavigationMapTest, AGoalAStepOnIsServedFromTheFieldAndOneBehindAWallIsNot) {
    std::vector<std::string> rows(40, std::string(60, '.'));
    for (int y = 0; y < 30; ++y) rows[size_t(y)][31] = '#'; // a wall right of the goal, open at the bottom
    for (int x = 5; x < 25; ++x) rows[20][size_t(x)] = '#';
    NavigationMap crowd = map_from(rows);
    const std::vector<Vector2i> starts = {{2, 2}, {10, 30}, {20, 10}, {45, 35}, {3, 38}};
    for (const Vector2i& st : starts) crowd.get_path(centre(st.x, st.y), centre(30, 10));
    const float diag = 16.0f * std::sqrt(2.0f);
    for (const Vector2i& to : std::vector<Vector2i>{{29, 10}, {28, 12}, {30, 8}, {30, 12}}) {
        SCOPED_TRACE(testing::Message() << "goal " << to.x << "," << to.y);
        NavigationMap alone = map_from(rows);
        for (const Vector2i& st : starts) {
            SCOPED_TRACE(testing::Message() << st.x << "," << st.y);
            const std::vector<Vector2> path = crowd.get_path(centre(st.x, st.y), centre(to.x, to.y));
            ASSERT_GE(path.size(), 2u);
            EXPECT_EQ(path.front(), centre(st.x, st.y));
            EXPECT_EQ(path.back(), centre(to.x, to.y));
            expect_walkable(crowd, path);
            EXPECT_LE(path_length(path),
                      path_length(alone.get_path(centre(st.x, st.y), centre(to.x, to.y))) + 4.0f * diag);
            const std::vector<Vector2> raw = crowd.get_path(centre(st.x, st.y), centre(to.x, to.y), false);
            for (size_t i = 1; i < raw.size(); ++i) EXPECT_LE(raw[i - 1].distance_to(raw[i]), diag * 1.001f);
            expect_walkable(crowd, raw);
        }
    }
    // Two cells right of the field's goal lies the wall's far side: asked the same way, a fresh map's answers.
    NavigationMap fresh = map_from(rows);
    for (const Vector2i& st : starts) fresh.get_path(centre(st.x, st.y), centre(30, 10));
    for (int round = 0; round < 2; ++round)
        for (const Vector2i& st : starts) {
            SCOPED_TRACE(testing::Message() << "behind the wall from " << st.x << "," << st.y);
            const std::vector<Vector2> path = crowd.get_path(centre(st.x, st.y), centre(32, 10));
            EXPECT_EQ(path, fresh.get_path(centre(st.x, st.y), centre(32, 10)));
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.back(), centre(32, 10));
        }
}

TEST(NavigationMapTest, ClosestPointWithinADistance) {
    NavigationMap map = map_from({"#####", "#...#", "#####"}); // walkable x 16..64, y 16..32
    struct Case {
        Vector2 p;
        float max_distance;
        bool found;
        Vector2 expected;
    };
    const Case cases[] = {
        {{40, 24}, -1.0f, true, {40, 24}},     // inside: itself
        {{40, 0}, -1.0f, true, {40, 16}},      // above: straight down onto the edge
        {{100, 24}, -1.0f, true, {64, 24}},    // right of it
        {{1000, 1000}, -1.0f, true, {64, 32}}, // far away: the nearest corner
        {{100, 24}, 40.0f, true, {64, 24}},    // within the limit
        {{100, 24}, 30.0f, false, {}},         // beyond it
        {{40, -140}, 160.0f, true, {40, 16}},  // the 160 px snap
        {{40, -150}, 160.0f, false, {}},       // just past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " within " << c.max_distance);
        Vector2 out;
        ASSERT_EQ(map.get_closest_point(c.p, out, c.max_distance), c.found);
        if (!c.found) continue;
        EXPECT_NEAR(out.x, c.expected.x, 0.05f);
        EXPECT_NEAR(out.y, c.expected.y, 0.05f);
        EXPECT_TRUE(map.is_point_walkable(out));
    }
    NavigationMap empty;
    Vector2 out;
    EXPECT_FALSE(empty.get_closest_point({0, 0}, out));
}

// Points off the walkable area (in blocked cells, beside the used rect, far outside it) snap to the very
// point the plain ring-by-ring walk finds, on maps of scattered ground, of one far patch and after edits
// that take ground away and add some elsewhere; the paths from such points come out the same too.
TEST(NavigationMapTest, TheClosestPointSkipsOnlyRingsWithoutGround) {
    struct Case {
        const char* name;
        int patches;    // squares of ground
        int patch_side; // in cells
        int field;      // the cells they are scattered over, on each side
    };
    const Case cases[] = {
        {"scattered ground", 40, 2, 60},
        {"one far patch", 1, 3, 70},
        {"single cells", 25, 1, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RandomNumberGenerator rng;
        rng.set_seed(17);
        NavigationMap map;
        auto add_patches = [&](bool walkable, int count) {
            for (int i = 0; i < count; ++i) {
                const int x0 = int(rng.randi_range(0, c.field - 1)), y0 = int(rng.randi_range(0, c.field - 1));
                for (int y = y0; y < y0 + c.patch_side; ++y)
                    for (int x = x0; x < x0 + c.patch_side; ++x) map.set_cell({x, y}, walkable);
            }
            map.force_update();
        };
        add_patches(true, c.patches);
        const float side = float(c.field) * 16.0f;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            for (int i = 0; i < 300; ++i) {
                // Inside the field, round it, and well beyond it.
                const float reach = i % 3 == 0 ? side : (i % 3 == 1 ? side * 1.5f : side * 6.0f);
                const Vector2 p(float(rng.randf_range(-reach, reach)), float(rng.randf_range(-reach, reach)));
                for (float limit : {-1.0f, 40.0f, 300.0f}) {
                    Vector2 fast, plain;
                    map._set_closest_reference(false);
                    const bool found = map.get_closest_point(p, fast, limit);
                    map._set_closest_reference(true);
                    ASSERT_EQ(map.get_closest_point(p, plain, limit), found)
                        << p.x << "," << p.y << " within " << limit;
                    if (found) {
                        ASSERT_TRUE(fast == plain) << p.x << "," << p.y << " within " << limit;
                    }
                }
                if (i % 10 != 0) continue;
                const Vector2 to(float(rng.randf_range(0.0, side)), float(rng.randf_range(0.0, side)));
                map._set_closest_reference(false);
                const std::vector<Vector2> fast = map.get_path(p, to);
                map._set_closest_reference(true);
                ASSERT_EQ(fast, map.get_path(p, to)) << p.x << "," << p.y;
            }
            // Ground goes and comes elsewhere: the next round searches the map as it now is.
            add_patches(false, c.patches / 2 + 1);
            add_patches(true, c.patches / 2 + 1);
            map._set_closest_reference(false);
        }
    }
}

TEST(NavigationMapTest, EditsWaitForTheUpdateAndRaiseTheIteration) {
    NavigationMap map;
    EXPECT_EQ(map.get_iteration_id(), 0u); // not ready
    map.set_cells({{0, 0}, {1, 0}, {2, 0}}, true);
    EXPECT_FALSE(map.is_cell_walkable({1, 0})); // not yet applied
    EXPECT_TRUE(map.has_pending_changes());
    EXPECT_TRUE(map.force_update());
    EXPECT_EQ(map.get_iteration_id(), 1u);
    EXPECT_TRUE(map.is_cell_walkable({1, 0}));
    EXPECT_EQ(map.get_path(centre(0, 0), centre(2, 0)).size(), 2u);

    // A second source over the same cell keeps it walkable until both let go.
    map.set_cell({1, 0}, true, 3);
    map.set_cell({1, 0}, false, 0);
    map.force_update();
    EXPECT_TRUE(map.is_cell_walkable({1, 0}));
    EXPECT_EQ(map.get_iteration_id(), 2u);
    map.clear_source(3);
    map.force_update();
    EXPECT_FALSE(map.is_cell_walkable({1, 0}));
    EXPECT_TRUE(map.get_path(centre(0, 0), centre(2, 0)).size() <= 1u ||
                map.get_path(centre(0, 0), centre(2, 0)).back().x < 16.0f);

    // An update with nothing new keeps the iteration; a no-op edit too.
    uint64_t before = map.get_iteration_id();
    EXPECT_FALSE(map.force_update());
    map.set_cell({0, 0}, true);
    EXPECT_FALSE(map.force_update());
    EXPECT_EQ(map.get_iteration_id(), before);

    // Growing far away (a streamed chunk) keeps what was there; negative cells work.
    map.set_cell({-500, -300}, true);
    map.set_cell({400, 900}, true);
    map.force_update();
    EXPECT_TRUE(map.is_cell_walkable({0, 0}));
    EXPECT_TRUE(map.is_cell_walkable({-500, -300}));
    EXPECT_TRUE(map.is_cell_walkable({400, 900}));
    EXPECT_EQ(map.get_walkable_cell_count(), 4);

    // Polygons: cells whose centre lies inside, concave outlines included.
    NavigationMap ground;
    ground.add_polygon({{0, 0}, {64, 0}, {64, 16}, {16, 16}, {16, 64}, {0, 64}}, 1);
    ground.force_update();
    EXPECT_EQ(ground.get_walkable_cell_count(), 4 + 3);
    EXPECT_TRUE(ground.is_cell_walkable({3, 0}));
    EXPECT_TRUE(ground.is_cell_walkable({0, 3}));
    EXPECT_FALSE(ground.is_cell_walkable({1, 1}));
}

TEST(NavigationMapTest, ALineOfSightSeesEveryCellItCrossesOnAMapOffTheOrigin) {
    // Cells -5..0 by -3..0 (the used rect starts off the origin, below zero), two of them blocked:
    //   y -3  ......
    //   y -2  .#....
    //   y -1  ......
    //   y  0  ....#.
    NavigationMap map;
    const std::vector<std::string> rows = {"......", ".#....", "......", "....#."};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[size_t(y)][size_t(x)] != '#') map.set_cell({x - 5, y - 3}, true);
    map.force_update();
    // The rect's own edges: its first and last columns and its last row made walkable.
    const Rect2i r = map.get_used_rect();
    ASSERT_LT(r.position.x, -5);
    ASSERT_LT(r.position.y, -3);
    const int x_end = r.position.x + r.size.x - 1, y_end = r.position.y + r.size.y - 1;
    for (int y = r.position.y; y <= y_end; ++y) {
        map.set_cell({r.position.x, y}, true);
        map.set_cell({x_end, y}, true);
    }
    for (int x = r.position.x; x <= x_end; ++x) map.set_cell({x, y_end}, true);
    map.force_update();
    ASSERT_EQ(map.get_used_rect(), r);
    struct Case {
        const char* what;
        Vector2 from, to;
        float clearance;
        bool walkable;
    };
    const Case cases[] = {
        {"the top row, corner to corner", centre(-5, -3), centre(0, -3), 0.0f, true},
        {"the far column, top to bottom", centre(0, -3), centre(0, 0), 0.0f, true},
        {"a row through a blocked cell", centre(-5, -2), centre(0, -2), 0.0f, false},
        {"a column ending in a blocked cell", centre(-1, -3), centre(-1, 0), 0.0f, false},
        {"out past the far edge", centre(-3, -1), centre(2, -1), 0.0f, false},
        {"out past the near edge", centre(-3, -1), centre(-7, -1), 0.0f, false},
        {"from above the rect into it", centre(-5, -4), centre(-5, -1), 0.0f, false},
        {"from below the rect into it", centre(-5, 1), centre(-5, -1), 0.0f, false},
        {"through a corner of four open cells", centre(-3, -3), centre(-2, -2), 0.0f, true},
        {"through a corner beside a blocked cell, down and right", centre(-4, -3), centre(-3, -2), 0.0f, false},
        {"through a corner beside a blocked cell, up and right", centre(-2, 0), centre(-1, -1), 0.0f, false},
        {"through a corner beside a blocked cell, up and left", centre(0, 0), centre(-1, -1), 0.0f, false},
        {"the rect's first column", centre(r.position.x, r.position.y), centre(r.position.x, y_end), 0.0f, true},
        {"the rect's last column", centre(x_end, r.position.y), centre(x_end, y_end), 0.0f, true},
        {"the rect's last row", centre(r.position.x, y_end), centre(x_end, y_end), 0.0f, true},
        {"out of the first column to the left", centre(r.position.x, -1), centre(r.position.x - 1, -1), 0.0f, false},
        {"out of the last column to the right", centre(x_end, -1), centre(x_end + 1, -1), 0.0f, false},
        {"out of the last row downwards", centre(-2, y_end), centre(-2, y_end + 1), 0.0f, false},
        {"out of the last row's corner on a diagonal", centre(x_end, y_end), centre(x_end + 1, y_end + 1), 0.0f, false},
        {"a point in an open cell", centre(-2, -1), centre(-2, -1), 0.0f, true},
        {"a point in a blocked cell", centre(-4, -2), centre(-4, -2), 0.0f, false},
        {"an open row kept clear of its neighbours", centre(-5, -1), centre(0, -1), 6.0f, true},
        {"near a row with a blocked cell", Vector2(-72.0f, -13.0f), Vector2(8.0f, -13.0f), 0.0f, true},
        {"near a row with a blocked cell, kept clear of it", Vector2(-72.0f, -13.0f), Vector2(8.0f, -13.0f), 6.0f,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.is_line_walkable(c.from, c.to, c.clearance), c.walkable) << c.what;
        EXPECT_EQ(map.is_line_walkable(c.to, c.from, c.clearance), c.walkable) << c.what << ", walked back";
    }
}

} // namespace
