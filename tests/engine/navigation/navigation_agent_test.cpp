#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_region_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

class NavigationAgentTest : public ::testing::Test {
protected:
    SceneTree tree;
    NavigationServer2D* server() { return NavigationServer2D::get(&tree); }

    // Walkable 20 x 20 cells of 16 px with a wall at column 10, open in rows 17..19.
    void build_level(NavigationMap& map) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (x != 10 || y >= 17) map.set_cell({x, y}, true);
    }

    // A tree of its own (each case of a table starts afresh) with one level on the ground above, its
    // map built.
    struct OwnLevel {
        SceneTree tree;
        Node2D* level = tree.get_root()->make_child<Node2D>();
        Ref<NavigationMap> map = NavigationServer2D::get(&tree)->map_for_world(level);
        explicit OwnLevel(NavigationAgentTest& test) {
            test.build_level(*map);
            tree.step(1);
        }
    };

    // Steps a walker along its agent at `speed` px/s; answers the steps it took to finish.
    int walk(Node2D* walker, NavigationAgent2D* agent, float speed, int max_steps) {
        for (int i = 0; i < max_steps; ++i) {
            if (agent->is_navigation_finished()) return i;
            Vector2 next = agent->get_next_path_position();
            Vector2 pos = walker->get_global_position();
            walker->set_global_position(pos.move_toward(next, speed / 60.0f));
            tree.step(1);
        }
        return -1;
    }
};

// A target that moves a little every step (the player) keeps the agent's way: the path ends at the
// target each time, path_changed reports every change, and leaving the cell plans a new way.
TEST_F(NavigationAgentTest, ATargetMovingInsideItsCellMovesOnlyThePathsEnd) {
    Node2D* level = tree.get_root()->make_child<Node2D>();
    Ref<NavigationMap> map = server()->map_for_world(level);
    build_level(*map);
    tree.step(1);
    Node2D* walker = level->make_child<Node2D>();
    walker->set_position({40, 40});
    auto* agent = walker->make_child<NavigationAgent2D>();
    int changed = 0;
    agent->path_changed.connect([&]() { ++changed; });
    agent->set_target_position({280, 36});
    (void)agent->get_next_path_position();
    const std::vector<Vector2> first = agent->get_current_navigation_path();
    ASSERT_GE(first.size(), 3u);
    for (int i = 1; i <= 5; ++i) {
        const Vector2 target(280.0f + float(i), 36.0f + float(i)); // cell (17, 2) throughout
        agent->set_target_position(target);
        (void)agent->get_next_path_position();
        const auto& path = agent->get_current_navigation_path();
        ASSERT_EQ(path.size(), first.size());
        EXPECT_EQ(path.back(), target);
        for (size_t k = 0; k + 1 < path.size(); ++k) EXPECT_EQ(path[k], first[k]);
        EXPECT_EQ(changed, 1 + i);
        EXPECT_TRUE(map->is_line_walkable(path[path.size() - 2], path.back()));
    }
    // Into another cell, back on this side of the wall: a new way.
    agent->set_target_position({120, 40});
    (void)agent->get_next_path_position();
    EXPECT_EQ(agent->get_current_navigation_path().back(), Vector2(120, 40));
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(walk(walker, agent, 200.0f, 600) >= 0, true);
}

TEST_F(NavigationAgentTest, FollowsThePathAndFinishesAtTheTarget) {
    Node2D* level = tree.get_root()->make_child<Node2D>();
    Ref<NavigationMap> map = server()->map_for_world(level);
    build_level(*map);
    EXPECT_EQ(map->get_iteration_id(), 0u);
    tree.step(1); // the end of the frame builds it
    EXPECT_EQ(map->get_iteration_id(), 1u);

    Node2D* walker = level->make_child<Node2D>();
    walker->set_position({40, 40});
    auto* agent = walker->make_child<NavigationAgent2D>();
    agent->set_path_desired_distance(4.0f);
    agent->set_target_desired_distance(6.0f);
    int reached = 0, finished = 0, changed = 0;
    agent->target_reached.connect([&]() { ++reached; });
    agent->navigation_finished.connect([&]() { ++finished; });
    agent->path_changed.connect([&]() { ++changed; });
    agent->set_target_position({280, 40});
    EXPECT_FALSE(agent->is_navigation_finished());
    EXPECT_EQ(changed, 1);
    EXPECT_NEAR(agent->distance_to_target(), 240.0f, 1e-3f);
    // Round the bottom of the wall, not through it.
    const auto& path = agent->get_current_navigation_path();
    ASSERT_GE(path.size(), 3u);
    float lowest = 0.0f;
    for (const Vector2& p : path) lowest = std::max(lowest, p.y);
    EXPECT_GT(lowest, 17 * 16.0f);

    int steps = walk(walker, agent, 200.0f, 600);
    ASSERT_GT(steps, 0);
    EXPECT_LE(walker->get_position().distance_to({280, 40}), 6.0f);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(agent->is_target_reached());
    EXPECT_TRUE(agent->is_target_reachable());

    // Opening the wall changes the map: the agent plans again, on the new iteration.
    walker->set_position({40, 40});
    agent->set_target_position({280, 41});
    agent->get_next_path_position();
    uint64_t planned_on = agent->get_path_map_iteration();
    for (int y = 0; y < 17; ++y) map->set_cell({10, y}, true);
    tree.step(1);
    EXPECT_GT(map->get_iteration_id(), planned_on);
    agent->get_next_path_position();
    EXPECT_EQ(agent->get_path_map_iteration(), map->get_iteration_id());
    EXPECT_EQ(agent->get_current_navigation_path().size(), 2u); // straight across now
}

// A body standing off the walkable area (beyond the map's edge, or on a blocked cell) gets a path from
// the nearest walkable point. Walking its first leg from where it stood keeps that path: it is planned
// once, not again every step while the body is still off the ground; pushed well off that leg, the body
// plans again. Either way it reaches the target.
TEST_F(NavigationAgentTest, ABodyOffTheWalkableAreaKeepsItsWayWhileItWalksItsFirstLeg) {
    struct Case {
        const char* what;
        Vector2 start;
        Vector2 push;        // added to the body's position once, after the first step (zero: none)
        int plans_while_off; // paths planned before the body first stands on walkable ground
    };
    const Case cases[] = {
        {"beyond the map's west edge", {-200, 40}, {}, 1},
        {"beyond a corner", {-150, -150}, {}, 1},
        {"on the wall's blocked cells", {160, 120}, {}, 1},
        {"beyond the edge, pushed off its leg", {-200, 40}, {0, 120}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnLevel own(*this);
        Node2D* walker = own.level->make_child<Node2D>();
        walker->set_position(c.start);
        auto* agent = walker->make_child<NavigationAgent2D>();
        agent->set_path_max_distance(32.0f);
        int plans = 0, plans_while_off = -1;
        agent->path_changed.connect([&]() { ++plans; });
        agent->set_target_position({280, 280});
        bool finished = false;
        for (int i = 0; i < 900 && !finished; ++i) {
            if (i == 1 && !c.push.is_zero_approx()) walker->set_position(walker->get_position() + c.push);
            if (plans_while_off < 0 && own.map->is_point_walkable(walker->get_position())) plans_while_off = plans;
            finished = agent->is_navigation_finished();
            const Vector2 next = agent->get_next_path_position();
            walker->set_position(walker->get_position().move_toward(next, 150.0f / 60.0f));
            own.tree.step(1);
        }
        EXPECT_EQ(plans_while_off, c.plans_while_off);
        EXPECT_TRUE(finished);
        EXPECT_LE(walker->get_position().distance_to({280, 280}), agent->get_target_desired_distance() + 1.0f);
    }
}

// When the map changes under a crowd that keeps its target, each agent plans its way again once
// within its replan spread, on a step of its own: with a spread of 1 all plan at once, with 4 the work
// is shared among the steps. A map that changes every step still gets every agent planned within it.
TEST_F(NavigationAgentTest, AMapChangeIsPlannedForWithinEachAgentsSpread) {
    struct Case {
        const char* what;
        int spread;
        bool change_every_step;
        int most_in_one_step; // at most this many agents plan in any one step
    };
    const Case cases[] = {
        {"at once", 1, false, 12},
        {"over four steps", 4, false, 6},
        {"over four steps, the map changing every step", 4, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnLevel own(*this);
        std::vector<NavigationAgent2D*> agents;
        std::vector<int> plans(12, 0);
        for (int i = 0; i < 12; ++i) {
            Node2D* walker = own.level->make_child<Node2D>();
            walker->set_position({24.0f + 8.0f * float(i), 40.0f});
            auto* agent = walker->make_child<NavigationAgent2D>();
            agent->set_replan_spread(c.spread);
            agent->path_changed.connect([&plans, i]() { ++plans[size_t(i)]; });
            agent->set_target_position({280, 280});
            (void)agent->get_next_path_position();
            agents.push_back(agent);
        }
        std::fill(plans.begin(), plans.end(), 0);
        const uint64_t before_changes = own.map->get_iteration_id();
        // Far from every way: a cell in the map's north-east corner goes and comes back.
        int most = 0;
        for (int s = 0; s < c.spread; ++s) {
            if (s == 0 || c.change_every_step) {
                own.map->set_cell({19, 0}, s % 2 != 0);
                own.map->force_update();
            }
            const int before = std::accumulate(plans.begin(), plans.end(), 0);
            for (NavigationAgent2D* agent : agents) (void)agent->get_next_path_position();
            most = std::max(most, std::accumulate(plans.begin(), plans.end(), 0) - before);
            own.tree.step(1);
        }
        for (int i = 0; i < 12; ++i) {
            EXPECT_GE(plans[size_t(i)], 1) << "agent " << i;
            if (!c.change_every_step) {
                EXPECT_EQ(plans[size_t(i)], 1) << "agent " << i;
            }
            // Planned on the last map, or (when it changes every step) on one of the changed ones.
            if (c.change_every_step) {
                EXPECT_GT(agents[size_t(i)]->get_path_map_iteration(), before_changes) << "agent " << i;
            } else {
                EXPECT_EQ(agents[size_t(i)]->get_path_map_iteration(), own.map->get_iteration_id()) << "agent " << i;
            }
        }
        EXPECT_LE(most, c.most_in_one_step);
    }
}

TEST_F(NavigationAgentTest, EachLevelUsesItsOwnMap) {
    Node2D* island = tree.get_root()->make_child<Node2D>();
    Node2D* dungeon = tree.get_root()->make_child<Node2D>();
    Ref<NavigationMap> island_map = server()->map_for_world(island);
    Ref<NavigationMap> dungeon_map = server()->map_for_world(dungeon);
    ASSERT_NE(island_map, dungeon_map);
    Node* enemy = dungeon->make_child<Node2D>()->make_child<Node>();
    EXPECT_EQ(server()->find_map(enemy), dungeon_map);
    EXPECT_EQ(server()->map_for_world(island), island_map); // the same map again

    // The island detached for a trip keeps its map to itself.
    Node* tree_stub = island->make_child<Node2D>();
    std::unique_ptr<Node> away = tree.get_root()->remove_child(island);
    EXPECT_EQ(server()->find_map(tree_stub), island_map);
    EXPECT_EQ(server()->find_map(enemy), dungeon_map);
    // Outside any level: the tree's own map.
    Node* loose = tree.get_root()->make_child<Node>();
    Ref<NavigationMap> tree_map = server()->find_map(loose);
    ASSERT_NE(tree_map, nullptr);
    EXPECT_NE(tree_map, island_map);
    EXPECT_NE(tree_map, dungeon_map);

    // A freed level's map goes with it.
    tree.get_root()->add_child(std::move(away));
    const ObjectID island_id = island->get_instance_id();
    EXPECT_TRUE(server()->is_world(island_id));
    island->queue_free();
    tree.step(1);
    EXPECT_FALSE(server()->is_world(island_id));
}

TEST_F(NavigationAgentTest, AvoidanceSteersAgentsPastEachOther) {
    Node2D* level = tree.get_root()->make_child<Node2D>();
    Ref<NavigationMap> map = server()->map_for_world(level);
    for (int y = -10; y < 10; ++y)
        for (int x = -20; x < 20; ++x) map->set_cell({x, y}, true);
    tree.step(1);

    Node2D* a = level->make_child<Node2D>();
    Node2D* b = level->make_child<Node2D>();
    a->set_position({-150, 0});
    b->set_position({150, 0});
    NavigationAgent2D* agents[2] = {a->make_child<NavigationAgent2D>(), b->make_child<NavigationAgent2D>()};
    Node2D* bodies[2] = {a, b};
    Vector2 targets[2] = {{150, 0}, {-150, 0}};
    float closest = 1e9f;
    for (int i = 0; i < 2; ++i) {
        agents[i]->set_radius(14.0f);
        agents[i]->set_max_speed(80.0f);
        agents[i]->set_avoidance_enabled(true);
        agents[i]->set_target_position(targets[i]);
        Node2D* body = bodies[i];
        agents[i]->velocity_computed.connect(
            [body](Vector2 v) { body->set_position(body->get_position() + v / 60.0f); });
    }
    int computed = 0;
    agents[0]->velocity_computed.connect([&](Vector2) { ++computed; });
    for (int step = 0; step < 400; ++step) {
        for (int i = 0; i < 2; ++i) {
            Vector2 next = agents[i]->get_next_path_position();
            Vector2 pos = bodies[i]->get_position();
            agents[i]->set_velocity(agents[i]->is_navigation_finished() ? Vector2()
                                                                        : (next - pos).normalized() * 80.0f);
        }
        tree.step(1);
        closest = std::min(closest, a->get_position().distance_to(b->get_position()));
    }
    EXPECT_GT(computed, 100);
    EXPECT_GT(closest, 24.0f); // never ran into each other (28 is touching)
    EXPECT_LT(a->get_position().distance_to(targets[0]), 20.0f);
    EXPECT_LT(b->get_position().distance_to(targets[1]), 20.0f);

    // With avoidance off nothing comes back.
    agents[0]->set_avoidance_enabled(false);
    int before = computed;
    agents[0]->set_velocity({10, 0});
    tree.step(2);
    EXPECT_EQ(computed, before);
}

// An agent steers round a neighbour just inside its reach (neighbour distance plus the neighbour's radius),
// on either side and far from the origin alike, and ignores one just outside it.
TEST_F(NavigationAgentTest, AvoidanceCountsExactlyTheNeighboursWithinReach) {
    struct Case {
        const char* what;
        Vector2 at;
        float gap; // centre to centre along x (negative: on the left); reach 40 + radius 10 = 50
        bool steers;
    };
    const Case cases[] = {
        {"inside, across the border at 0", {-10, 0}, 49, true},
        {"inside, across the border on the left", {10, 0}, -49, true},
        {"inside, same cell", {2, 0}, 45, true},
        {"inside, far from the origin", {99990, -7}, 49.5f, true},
        {"inside, negative far side", {-99990.5f, 3}, 49, true},
        {"just outside", {-10, 0}, 51, false},
        {"far outside", {0, 0}, 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneTree local;
        Node2D* level = local.get_root()->make_child<Node2D>();
        NavigationServer2D::get(&local)->map_for_world(level);
        Node2D* a = level->make_child<Node2D>();
        Node2D* b = level->make_child<Node2D>();
        a->set_position(c.at);
        b->set_position(c.at + Vector2(c.gap, 0));
        auto* mover = a->make_child<NavigationAgent2D>();
        auto* still = b->make_child<NavigationAgent2D>();
        for (NavigationAgent2D* agent : {mover, still}) {
            agent->set_radius(10.0f);
            agent->set_neighbor_distance(40.0f);
            agent->set_max_speed(80.0f);
            agent->set_avoidance_enabled(true);
        }
        Vector2 safe(-1, -1);
        mover->velocity_computed.connect([&](Vector2 v) { safe = v; });
        const Vector2 wanted(c.gap > 0 ? 80.0f : -80.0f, 0.0f); // straight at the other one
        mover->set_velocity(wanted);
        local.step(1);
        ASSERT_NE(safe, Vector2(-1, -1));
        EXPECT_EQ(safe != wanted, c.steers) << safe.x << ", " << safe.y;
    }
}

TEST_F(NavigationAgentTest, RegionsGiveLevelsWithoutTilesTheirGround) {
    Node2D* level = tree.get_root()->make_child<Node2D>();
    Ref<NavigationMap> map = server()->map_for_world(level);
    auto* region = level->make_child<NavigationRegion2D>();
    region->set_position({100, 0});
    // An L of ground: 64 x 16 along the top and 16 x 64 down the left, in the region's coordinates.
    region->set_outlines({{{0, 0}, {64, 0}, {64, 16}, {16, 16}, {16, 64}, {0, 64}}});
    tree.step(1);
    EXPECT_EQ(map->get_iteration_id(), 1u);
    EXPECT_EQ(map->get_walkable_cell_count(), 7);
    EXPECT_TRUE(map->is_point_walkable({150, 8}));
    EXPECT_FALSE(map->is_point_walkable({50, 8}));

    // Moving it moves the ground; switching it off or removing it takes the ground away.
    region->set_position({0, 0});
    tree.step(1);
    EXPECT_TRUE(map->is_point_walkable({50, 8}));
    EXPECT_FALSE(map->is_point_walkable({150, 8}));
    region->set_enabled(false);
    tree.step(1);
    EXPECT_EQ(map->get_walkable_cell_count(), 0);
    region->set_enabled(true);
    tree.step(1);
    EXPECT_EQ(map->get_walkable_cell_count(), 7);
    region->queue_free();
    tree.step(2);
    EXPECT_EQ(map->get_walkable_cell_count(), 0);
}

// Asked twice within one physics step, the agent answers the second ask from what changed since the
// first: a target in another cell, a body that reached its next point or was pushed off its way, a map
// that changed, a setting, switching off, a world marked nearer the body. Each change, made between two
// asks of the same step, shows in the second answer.
TEST_F(NavigationAgentTest, AskedAgainInTheSameStepTheAgentSeesWhatChangedSinceItsLastAnswer) {
    struct Ask {
        Node2D* walker;
        NavigationAgent2D* agent;
        Ref<NavigationMap> map;
        NavigationServer2D* server;
        int changed;
    };
    struct Case {
        const char* what;
        void (*change)(Ask&);
        void (*check)(const Ask&, const std::vector<Vector2>& before, size_t index_before);
    };
    const Case cases[] = {
        {"the target moved to another cell",
         [](Ask& a) {
             a.agent->set_target_position({120, 40});
         },
         [](const Ask& a, const std::vector<Vector2>&, size_t) {
             EXPECT_EQ(a.agent->get_current_navigation_path().back(), Vector2(120, 40));
             EXPECT_EQ(a.changed, 2);
         }},
        {"the body reached its next point",
         [](Ask& a) { a.walker->set_position(a.agent->get_current_navigation_path()[1]); },
         [](const Ask& a, const std::vector<Vector2>& before, size_t index_before) {
             EXPECT_EQ(a.agent->get_current_navigation_path(), before);
             EXPECT_GT(size_t(a.agent->get_current_navigation_path_index()), index_before);
         }},
        {"the body was pushed off its way",
         [](Ask& a) {
             a.walker->set_position({8, 300});
         },
         [](const Ask& a, const std::vector<Vector2>&, size_t) {
             EXPECT_EQ(a.changed, 2);
             EXPECT_EQ(a.agent->get_current_navigation_path().front(), Vector2(8, 300));
         }},
        {"the map changed",
         [](Ask& a) {
             for (int y = 0; y < 17; ++y) a.map->set_cell({10, y}, true);
             a.map->force_update();
         },
         [](const Ask& a, const std::vector<Vector2>&, size_t) {
             EXPECT_EQ(a.agent->get_path_map_iteration(), a.map->get_iteration_id());
             EXPECT_EQ(a.agent->get_current_navigation_path().size(), 2u); // straight across now
         }},
        {"the next point counts as reached from farther", [](Ask& a) { a.agent->set_path_desired_distance(400.0f); },
         [](const Ask& a, const std::vector<Vector2>& before, size_t) {
             EXPECT_EQ(size_t(a.agent->get_current_navigation_path_index()), before.size() - 1);
         }},
        {"switched off", [](Ask& a) { a.agent->set_enabled(false); },
         [](const Ask& a, const std::vector<Vector2>&, size_t) {
             EXPECT_TRUE(a.agent->get_current_navigation_path().empty());
         }},
        {"a world marked at the body", [](Ask& a) { a.server->map_for_world(a.walker); },
         [](const Ask& a, const std::vector<Vector2>&, size_t) {
             // Its own map is not built yet: no way on it.
             EXPECT_TRUE(a.agent->get_current_navigation_path().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnLevel own(*this);
        Ask a{own.level->make_child<Node2D>(), nullptr, own.map, NavigationServer2D::get(&own.tree), 0};
        a.walker->set_position({40, 40});
        a.agent = a.walker->make_child<NavigationAgent2D>();
        a.agent->path_changed.connect([&a]() { ++a.changed; });
        a.agent->set_target_position({280, 36});
        ASSERT_FALSE(a.agent->is_navigation_finished());
        const std::vector<Vector2> before = a.agent->get_current_navigation_path();
        const size_t index_before = size_t(a.agent->get_current_navigation_path_index());
        ASSERT_GE(before.size(), 3u);
        ASSERT_EQ(a.changed, 1);
        c.change(a);
        (void)a.agent->get_next_path_position();
        (void)a.agent->is_navigation_finished();
        c.check(a, before, index_before);
    }
}

TEST_F(NavigationAgentTest, NoMapYetOrSwitchedOff) {
    Node2D* level = tree.get_root()->make_child<Node2D>();
    server()->map_for_world(level); // made, never built: iteration 0
    Node2D* walker = level->make_child<Node2D>();
    walker->set_position({5, 5});
    auto* agent = walker->make_child<NavigationAgent2D>();
    agent->set_target_position({100, 100});
    EXPECT_EQ(agent->get_next_path_position(), Vector2(5, 5));
    EXPECT_TRUE(agent->get_current_navigation_path().empty());
    agent->set_enabled(false);
    EXPECT_TRUE(agent->is_navigation_finished());
}

} // namespace
