// The avoidance step meets exactly the obstacles in the tree, in the order they entered, however many
// came and went before: a forest streamed in and out leaves holes in the server's list that are closed up
// later, and an obstacle that leaves and comes back must be met once, at its new place in the order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/navigation/avoiding_crowd.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

struct Spot {
    Vector2 position;
    float radius;
};

// A packed crowd chasing a point through a field of obstacles; `safe` holds each agent's last velocity.
struct Field : AvoidingCrowd {
    SceneTree tree;
    Node2D* level = nullptr;

    Field() {
        level = tree.get_root()->make_child<Node2D>();
        NavigationServer2D::get(&tree)->map_for_world(level);
        RandomNumberGenerator rng(5);
        for (int i = 0; i < 60; ++i) {
            const Vector2 at{rng.randf_range(-200.0f, 200.0f), rng.randf_range(-200.0f, 200.0f)};
            add_walker(level, at, 8.0f, 70.0f, 60.0f, 4);
        }
        safe.assign(agents.size(), Vector2());
    }

    NavigationObstacle2D* add_obstacle(const Spot& s) {
        auto* o = level->make_child<NavigationObstacle2D>();
        o->set_position(s.position);
        o->set_radius(s.radius);
        return o;
    }

    void step(int frame) {
        const Vector2 target(std::cos(float(frame) * 0.03f) * 60.0f, std::sin(float(frame) * 0.03f) * 60.0f);
        for (size_t k = 0; k < agents.size(); ++k)
            agents[k]->set_velocity((target - bodies[k]->get_position()).normalized() * agents[k]->get_max_speed());
        tree.step(1);
    }
};

std::vector<Spot> spots(int count, uint64_t seed) {
    RandomNumberGenerator rng(seed);
    std::vector<Spot> out;
    for (int i = 0; i < count; ++i)
        out.push_back({{rng.randf_range(-220.0f, 220.0f), rng.randf_range(-220.0f, 220.0f)},
                       float(rng.randf_range(4.0f, 18.0f))});
    return out;
}

TEST(ObstacleListing, AvoidanceMeetsTheObstaclesInTheTreeInTheirOrderAfterAnyChurn) {
    struct Case {
        const char* what;
        int made;       // obstacles that enter
        int keep_every; // every n-th stays, the others leave (freed or taken out of the tree)
        bool taken_out; // the leavers are taken out of the tree and kept, not freed
        int back;       // of the leavers, how many enter again (at the end of the order)
    };
    const Case cases[] = {
        {"a few leave: the holes stay open", 40, 2, false, 0},
        {"most leave: the list closes up", 400, 9, false, 0},
        {"most leave and some come back", 400, 7, true, 30},
        {"all leave and come back", 120, 1000, true, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Spot> all = spots(c.made, 77);
        Field churned;
        std::vector<NavigationObstacle2D*> made;
        for (const Spot& s : all) made.push_back(churned.add_obstacle(s));
        std::vector<Spot> standing; // the obstacles in the tree, in the order they last entered
        std::vector<NavigationObstacle2D*> standing_nodes;
        std::vector<std::unique_ptr<Node>> kept_out;
        std::vector<Spot> kept_spots;
        for (int i = 0; i < c.made; ++i) {
            if (i % c.keep_every == 0) {
                standing.push_back(all[size_t(i)]);
                standing_nodes.push_back(made[size_t(i)]);
                continue;
            }
            std::unique_ptr<Node> out = churned.level->remove_child(made[size_t(i)]);
            if (c.taken_out) {
                kept_out.push_back(std::move(out));
                kept_spots.push_back(all[size_t(i)]);
            }
        }
        for (int i = 0; i < c.back && i < int(kept_out.size()); ++i) {
            standing_nodes.push_back(
                static_cast<NavigationObstacle2D*>(churned.level->add_child(std::move(kept_out[size_t(i)]))));
            standing.push_back(kept_spots[size_t(i)]);
        }
        // Then every third of those left standing goes too (after the list closed up, where it did).
        std::vector<Spot> expected;
        for (size_t i = 0; i < standing.size(); ++i) {
            if (i % 3 == 1) {
                churned.level->remove_child(standing_nodes[i]); // freed at once
                continue;
            }
            expected.push_back(standing[i]);
        }
        Field fresh;
        for (const Spot& s : expected) fresh.add_obstacle(s);
        int steered = 0;
        for (int frame = 0; frame < 60; ++frame) {
            churned.step(frame);
            fresh.step(frame);
            for (size_t k = 0; k < fresh.agents.size(); ++k) {
                ASSERT_EQ(churned.safe[k].x, fresh.safe[k].x) << "agent " << k << " at frame " << frame;
                ASSERT_EQ(churned.safe[k].y, fresh.safe[k].y) << "agent " << k << " at frame " << frame;
                steered += churned.safe[k].distance_to(churned.agents[k]->get_velocity()) > 1.0f;
            }
        }
        EXPECT_GT(steered, 0) << "the crowd never had to steer: the case shows nothing";
    }
}

} // namespace
