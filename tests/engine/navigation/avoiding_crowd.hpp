#pragma once
// A crowd of bodies steered by avoidance for the navigation tests: each body moves by the velocity its
// agent computes, and `safe` keeps each agent's last one.

#include <vector>

#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/scene/node2d.hpp"

struct AvoidingCrowd {
    std::vector<Node2D*> bodies;
    std::vector<NavigationAgent2D*> agents;
    std::vector<Vector2> safe;

    // A body at `at` under `level` whose agent has the given size, speed and reach.
    NavigationAgent2D* add_walker(Node2D* level, Vector2 at, float radius, float max_speed, float reach,
                                  int max_neighbours) {
        Node2D* body = level->make_child<Node2D>();
        body->set_position(at);
        auto* agent = body->make_child<NavigationAgent2D>();
        agent->set_radius(radius);
        agent->set_max_speed(max_speed);
        agent->set_neighbor_distance(reach);
        agent->set_max_neighbors(max_neighbours);
        agent->set_avoidance_enabled(true);
        const size_t k = agents.size();
        agent->velocity_computed.connect([this, body, k](Vector2 v) {
            safe[k] = v;
            body->set_position(body->get_position() + v / 60.0f);
        });
        bodies.push_back(body);
        agents.push_back(agent);
        safe.push_back(Vector2());
        return agent;
    }
};
