#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/navigation/avoidance_grid.hpp"
#include "engine/navigation/avoiding_crowd.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// Every index of a point within `range` (by the box test) of `centre`.
std::vector<uint32_t> within(const std::vector<Vector2>& points, Vector2 centre, float range) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < points.size(); ++i)
        if (std::fabs(points[i].x - centre.x) <= range && std::fabs(points[i].y - centre.y) <= range) out.push_back(i);
    return out;
}

// The grid finds every point inside the square (borders, negative cells, far from the origin), each
// once (in no particular order: the avoidance ranks what it keeps itself), and never a point that is
// not finite.
TEST(AvoidanceGridTest, QueriesFindEveryPointOfTheSquareOnce) {
    struct Case {
        const char* what;
        Vector2 origin;
        float spread;
        float cell;
        float range;
    };
    const Case cases[] = {
        {"cells as wide as the reach", {0, 0}, 400, 50, 50},
        {"reach over several cells", {-200, 150}, 300, 16, 45},
        {"far from the origin", {99990, -99990}, 200, 40, 40},
        {"reach inside one cell", {0, 0}, 100, 500, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RandomNumberGenerator rng(11);
        std::vector<Vector2> points;
        for (int i = 0; i < 400; ++i)
            points.push_back(c.origin +
                             Vector2(rng.randf_range(-c.spread, c.spread), rng.randf_range(-c.spread, c.spread)));
        // Points on cell borders, stacked on each other, and broken ones.
        for (float x : {0.0f, c.cell, -c.cell, 2 * c.cell}) points.push_back(c.origin + Vector2(x, 0));
        points.push_back(points[3]);
        points.push_back({std::numeric_limits<float>::quiet_NaN(), 0.0f});
        points.push_back({0.0f, std::numeric_limits<float>::infinity()});
        AvoidanceGrid grid;
        grid.build(points, c.cell);
        std::vector<uint32_t> found;
        for (size_t q = 0; q < points.size() - 2; q += 7) {
            ASSERT_TRUE(grid.query(points[q], c.range, found));
            std::sort(found.begin(), found.end());
            ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
            for (uint32_t i : within(points, points[q], c.range))
                ASSERT_TRUE(std::binary_search(found.begin(), found.end(), i)) << "missed point " << i;
            for (uint32_t i : found) ASSERT_LT(i, points.size() - 2) << "a point that is not finite";
        }
    }
}

// A square wider than the crowd's cells, or a centre that is not finite, is refused: the caller walks
// every point instead.
TEST(AvoidanceGridTest, RefusesQueriesAWalkOverEveryPointDoesBetter) {
    std::vector<Vector2> points;
    for (int i = 0; i < 10; ++i) points.push_back({float(i) * 30.0f, 0.0f});
    AvoidanceGrid grid;
    grid.build(points, 30.0f);
    std::vector<uint32_t> found = {77};
    EXPECT_FALSE(grid.query({0, 0}, 5000.0f, found));
    EXPECT_FALSE(grid.query({std::numeric_limits<float>::quiet_NaN(), 0}, 10.0f, found));
    EXPECT_FALSE(grid.query({0, 0}, std::numeric_limits<float>::infinity(), found));
    EXPECT_EQ(found, std::vector<uint32_t>{77});
    ASSERT_TRUE(grid.query({0, 0}, 10.0f, found));
    EXPECT_EQ(found, std::vector<uint32_t>{0});
}

// One crowd, stepped in two trees: one whose agents find their neighbours through the grid (and stop
// summing a try that cannot win), one whose agents look at every other agent and obstacle and sum
// every term. Monsters of mixed sizes and reaches (a few
// with the long default reach, a few taking no neighbours) chase a point round obstacles, some of
// them moving, in two levels that lie on the same coordinates and so must not see each other.
struct RecordedCrowd : AvoidingCrowd {
    SceneTree tree;
    std::vector<NavigationObstacle2D*> moving;

    explicit RecordedCrowd(bool fast) {
        NavigationServer2D* server = NavigationServer2D::get(&tree);
        server->_set_avoidance_reference(!fast);
        Node2D* levels[2] = {tree.get_root()->make_child<Node2D>(), tree.get_root()->make_child<Node2D>()};
        for (Node2D* level : levels) server->map_for_world(level);
        RandomNumberGenerator rng(29);
        for (int i = 0; i < 260; ++i) {
            Node2D* level = levels[i % 5 == 0 ? 1 : 0];
            const Vector2 at{rng.randf_range(-300.0f, 300.0f), rng.randf_range(-300.0f, 300.0f)};
            const float radius = rng.randf_range(5.0f, 14.0f);
            const float speed = rng.randf_range(40.0f, 90.0f);
            const float reach = i % 37 == 0 ? 500.0f : rng.randf_range(25.0f, 70.0f);
            add_walker(level, at, radius, speed, reach, i % 41 == 0 ? 0 : 2 + i % 9);
        }
        for (int i = 0; i < 40; ++i) {
            auto* obstacle = levels[i % 4 == 0 ? 1 : 0]->make_child<NavigationObstacle2D>();
            obstacle->set_position({rng.randf_range(-250.0f, 250.0f), rng.randf_range(-250.0f, 250.0f)});
            obstacle->set_radius(i % 10 == 0 ? 40.0f : rng.randf_range(6.0f, 20.0f));
            if (i % 3 == 0) {
                obstacle->set_velocity({rng.randf_range(-30.0f, 30.0f), rng.randf_range(-30.0f, 30.0f)});
                moving.push_back(obstacle);
            }
        }
        safe.assign(agents.size(), Vector2());
    }

    void step(int frame) {
        const Vector2 target(std::cos(float(frame) * 0.02f) * 80.0f, std::sin(float(frame) * 0.02f) * 80.0f);
        for (size_t k = 0; k < agents.size(); ++k) {
            // Every seventh monster rests now and then: some agents ask for nothing.
            if (k % 7 == 0 && frame % 20 < 5) continue;
            agents[k]->set_velocity((target - bodies[k]->get_position()).normalized() * agents[k]->get_max_speed());
        }
        for (NavigationObstacle2D* o : moving) o->set_position(o->get_position() + o->get_velocity() / 60.0f);
        tree.step(1);
    }
};

TEST(AvoidanceGridTest, TheGridSteersARecordedCrowdExactlyAsThePlainWay) {
    RecordedCrowd grid(true), full(false);
    int steered = 0;
    for (int frame = 0; frame < 150; ++frame) {
        grid.step(frame);
        full.step(frame);
        for (size_t k = 0; k < grid.agents.size(); ++k) {
            ASSERT_NEAR(grid.safe[k].x, full.safe[k].x, 1e-3f) << "agent " << k << " at frame " << frame;
            ASSERT_NEAR(grid.safe[k].y, full.safe[k].y, 1e-3f) << "agent " << k << " at frame " << frame;
            const Vector2 wanted = grid.agents[k]->get_velocity().limit_length(grid.agents[k]->get_max_speed());
            steered += grid.safe[k].distance_to(wanted) > 1.0f;
        }
    }
    // The crowd is packed: most agents steer away from their wish much of the time.
    EXPECT_GT(steered, 150 * 260 / 4);
}

// Small crowds at the edges of the fast way, each stepped in two trees (the fast way and the plain
// way) from the same start: every velocity handed out is the same to the bit, step after step.
TEST(AvoidanceGridTest, OddCrowdsAreSteeredToTheBitAsThePlainWaySteersThem) {
    struct Walker {
        Vector2 at;
        float radius, speed, reach;
        int neighbours;
        float horizon;
    };
    struct Obstacle {
        Vector2 at, velocity;
        float radius;
    };
    struct Case {
        const char* what;
        std::vector<Walker> walkers;
        std::vector<Obstacle> obstacles;
    };
    // Walkers in a ring round the origin, all heading for it.
    auto ring = [](int n, float spread, float reach, int neighbours, float horizon) {
        std::vector<Walker> out;
        for (int i = 0; i < n; ++i) {
            const Vector2 at = Vector2::from_angle(float(i) * 2.4f) * (spread * std::sqrt(float(i + 1) / float(n)));
            out.push_back({at, 8.0f, 60.0f, reach, neighbours, horizon});
        }
        return out;
    };
    std::vector<Case> cases;
    // Obstacles moving at the very velocity of a tried heading at full speed (no relative motion for
    // that try) and at half of it.
    cases.push_back({"obstacles moving as a try would",
                     ring(12, 60, 40, 6, 0.5f),
                     {{{20, 0}, {60, 0}, 8}, {{-20, 5}, {0, 30}, 8}, {{0, -25}, {-60, 0}, 10}}});
    cases.push_back({"walkers that already touch", ring(30, 25, 40, 6, 0.5f), {{{0, 0}, {}, 12}}});
    cases.push_back({"more kept than are held in order", ring(60, 70, 60, 40, 0.5f), {}});
    cases.push_back({"a horizon too short to stop a sum early", ring(25, 60, 40, 6, 0.02f), {}});
    {
        std::vector<Walker> mixed = ring(40, 90, 40, 6, 0.5f);
        mixed[3].reach = 500.0f; // reads every point
        mixed[7].neighbours = 0;
        cases.push_back({"one long reach among short ones", mixed, {{{30, 30}, {-10, 0}, 14}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct Run : AvoidingCrowd {
            SceneTree tree;
        } runs[2];
        for (int r = 0; r < 2; ++r) {
            NavigationServer2D::get(&runs[r].tree)->_set_avoidance_reference(r == 1);
            Node2D* level = runs[r].tree.get_root()->make_child<Node2D>();
            for (const Walker& w : c.walkers)
                runs[r].add_walker(level, w.at, w.radius, w.speed, w.reach, w.neighbours)->set_time_horizon(w.horizon);
            for (const Obstacle& o : c.obstacles) {
                auto* obstacle = level->make_child<NavigationObstacle2D>();
                obstacle->set_position(o.at);
                obstacle->set_velocity(o.velocity);
                obstacle->set_radius(o.radius);
            }
        }
        for (int frame = 0; frame < 40; ++frame) {
            for (Run& run : runs) {
                for (size_t k = 0; k < run.agents.size(); ++k)
                    run.agents[k]->set_velocity(-run.bodies[k]->get_position().normalized() *
                                                run.agents[k]->get_max_speed());
                run.tree.step(1);
            }
            for (size_t k = 0; k < runs[0].agents.size(); ++k) {
                ASSERT_EQ(runs[0].safe[k].x, runs[1].safe[k].x) << "agent " << k << " at frame " << frame;
                ASSERT_EQ(runs[0].safe[k].y, runs[1].safe[k].y) << "agent " << k << " at frame " << frame;
            }
        }
    }
}

// A crowd on two maps that lie on the same coordinates, among obstacles that change while it walks,
// stepped by the fast way (which keeps what it read of each obstacle until the obstacle reports a
// change, and takes only the obstacles some asking agent can reach) and by the plain way (which reads
// every obstacle afresh each step): every velocity is the same to the bit, step after step. The
// obstacles: a forest far off (most of which is later freed, so the list closes up), obstacles that
// walk by themselves, a raft of them carried by a node that moves and turns, some that come and go,
// grow, stop and start avoiding, one that leaps from far off into the crowd, one taken over to the
// other map, and a group that becomes a world of its own.
TEST(AvoidanceGridTest, ObstaclesThatComeGoAndMoveSteerACrowdToTheBitAsThePlainWay) {
    struct Run : AvoidingCrowd {
        SceneTree tree;
        NavigationServer2D* server = nullptr;
        Node2D* levels[2] = {};
        Node2D* forest = nullptr;
        Node2D* raft = nullptr;
        Node2D* group = nullptr;
        std::vector<NavigationObstacle2D*> far, walking, near;
        NavigationObstacle2D* leaper = nullptr;

        explicit Run(bool reference) {
            server = NavigationServer2D::get(&tree);
            server->_set_avoidance_reference(reference);
            RandomNumberGenerator rng(41);
            for (Node2D*& level : levels) {
                level = tree.get_root()->make_child<Node2D>();
                server->map_for_world(level);
            }
            for (int i = 0; i < 60; ++i) {
                const Vector2 at{rng.randf_range(-120.0f, 120.0f), rng.randf_range(-120.0f, 120.0f)};
                add_walker(levels[i % 4 == 0 ? 1 : 0], at, rng.randf_range(6.0f, 12.0f), rng.randf_range(40.0f, 80.0f),
                           rng.randf_range(25.0f, 60.0f), 2 + i % 6);
            }
            forest = levels[0]->make_child<Node2D>();
            forest->set_position({3000.0f, -2000.0f});
            for (int i = 0; i < 900; ++i) {
                auto* o = forest->make_child<NavigationObstacle2D>();
                o->set_position({float(i % 30) * 60.0f, float(i / 30) * 60.0f});
                o->set_radius(rng.randf_range(8.0f, 16.0f));
                far.push_back(o);
            }
            leaper = far[450];
            for (int i = 0; i < 12; ++i) {
                auto* o = levels[i % 3 == 0 ? 1 : 0]->make_child<NavigationObstacle2D>();
                o->set_position({rng.randf_range(-150.0f, 150.0f), rng.randf_range(-150.0f, 150.0f)});
                o->set_radius(rng.randf_range(6.0f, 14.0f));
                o->set_velocity({rng.randf_range(-40.0f, 40.0f), rng.randf_range(-40.0f, 40.0f)});
                walking.push_back(o);
            }
            raft = levels[0]->make_child<Node2D>();
            raft->set_position({-60.0f, 0.0f});
            for (int i = 0; i < 6; ++i) {
                auto* o = raft->make_child<NavigationObstacle2D>();
                o->set_position(Vector2::from_angle(float(i)) * 30.0f);
                o->set_radius(9.0f);
            }
            group = levels[0]->make_child<Node2D>();
            for (int i = 0; i < 8; ++i) {
                auto* o = group->make_child<NavigationObstacle2D>();
                o->set_position({rng.randf_range(-100.0f, 100.0f), rng.randf_range(-100.0f, 100.0f)});
                o->set_radius(10.0f);
            }
            safe.assign(agents.size(), Vector2());
        }

        void step(int frame) {
            const Vector2 target(std::cos(float(frame) * 0.05f) * 60.0f, std::sin(float(frame) * 0.05f) * 60.0f);
            for (size_t k = 0; k < agents.size(); ++k)
                agents[k]->set_velocity((target - bodies[k]->get_position()).normalized() * agents[k]->get_max_speed());
            for (NavigationObstacle2D* o : walking) o->set_position(o->get_position() + o->get_velocity() / 60.0f);
            if (raft != nullptr) {
                raft->set_position(raft->get_position() + Vector2(1.5f, 0.5f));
                raft->set_rotation(float(frame) * 0.03f);
            }
            RandomNumberGenerator rng(uint64_t(frame) + 100);
            switch (frame) {
            case 5: // newcomers in the crowd
                for (int i = 0; i < 6; ++i) {
                    auto* o = levels[i % 2]->make_child<NavigationObstacle2D>();
                    o->set_position({rng.randf_range(-80.0f, 80.0f), rng.randf_range(-80.0f, 80.0f)});
                    o->set_radius(11.0f);
                    near.push_back(o);
                }
                break;
            case 9: // the far forest mostly felled: the obstacle list closes up
                for (size_t i = 0; i < far.size(); ++i)
                    if (i % 10 != 0) far[i]->queue_free();
                break;
            case 12:
                leaper->set_global_position({5.0f, 5.0f});
                near[0]->set_radius(30.0f);
                near[1]->set_avoidance_enabled(false);
                walking[0]->set_velocity({});
                break;
            case 16:
                near[1]->set_avoidance_enabled(true);
                near[2]->set_radius(0.0f);
                near[3]->reparent(levels[1]);
                break;
            case 20:
                near[2]->set_radius(15.0f);
                near[4]->queue_free();
                server->map_for_world(group); // its obstacles leave the crowd's map
                break;
            case 26:
                raft->queue_free();
                raft = nullptr;
                break;
            default: break;
            }
            tree.step(1);
        }
    };
    Run fast(false), plain(true);
    for (int frame = 0; frame < 40; ++frame) {
        fast.step(frame);
        plain.step(frame);
        for (size_t k = 0; k < fast.agents.size(); ++k) {
            ASSERT_EQ(fast.safe[k].x, plain.safe[k].x) << "agent " << k << " at frame " << frame;
            ASSERT_EQ(fast.safe[k].y, plain.safe[k].y) << "agent " << k << " at frame " << frame;
        }
    }
}

// Two neighbours at exactly the same distance, room for one: the grid (which hands them over cell by
// cell) and the plain way (which walks them in the order they came) keep the same one, whichever of
// the two came first and whichever cell comes first.
TEST(AvoidanceGridTest, EquidistantNeighboursAreKeptTheSameWayByTheGridAndThePlainWay) {
    struct Case {
        const char* what;
        Vector2 at;        // the agent; the neighbours stand 22 px from it
        bool moving_first; // the neighbour walking into the agent's way came first
    };
    const Case cases[] = {
        {"the still one first, the other in an earlier cell", {0, 0}, false},
        {"the moving one first, in an earlier cell", {0, 0}, true},
        {"far from the origin", {99990, -99990}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vector2 safe[2];
        for (int reference = 0; reference < 2; ++reference) {
            SceneTree tree;
            NavigationServer2D* server = NavigationServer2D::get(&tree);
            server->_set_avoidance_reference(reference == 1);
            Node2D* body = tree.get_root()->make_child<Node2D>();
            body->set_position(c.at);
            auto* agent = body->make_child<NavigationAgent2D>();
            agent->set_radius(10.0f);
            agent->set_neighbor_distance(40.0f);
            agent->set_max_neighbors(1);
            agent->set_time_horizon(0.5f);
            agent->set_max_speed(80.0f);
            agent->set_avoidance_enabled(true);
            // Below the agent and still; above it and walking down into its way (the cell above comes
            // first in the grid).
            const Vector2 offsets[2] = {{0, 22}, {0, -22}};
            const Vector2 velocities[2] = {{}, {0, 60}};
            for (int k = 0; k < 2; ++k) {
                const int n = c.moving_first ? 1 - k : k;
                auto* obstacle = tree.get_root()->make_child<NavigationObstacle2D>();
                obstacle->set_position(c.at + offsets[n]);
                obstacle->set_radius(10.0f);
                obstacle->set_velocity(velocities[n]);
            }
            agent->velocity_computed.connect([&safe, reference](Vector2 v) { safe[reference] = v; });
            agent->set_velocity({80, 0});
            tree.step(1);
        }
        EXPECT_EQ(safe[0], safe[1]) << safe[0].x << ", " << safe[0].y << " against " << safe[1].x << ", " << safe[1].y;
    }
}

} // namespace
