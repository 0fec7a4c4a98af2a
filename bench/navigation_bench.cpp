#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_map.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// A 256 x 256 cell field with 20 % of the cells blocked at random (rocks and trees), and
// a path from one corner to the other.
void BM_PathAcross256(benchmark::State& state) {
    NavigationMap map;
    RandomNumberGenerator rng;
    rng.set_seed(11);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (rng.randf() >= 0.2 || (x < 2 && y < 2) || (x > 253 && y > 253)) map.set_cell({x, y}, true);
    map.force_update();
    const Vector2 from = map.cell_to_world({0, 0}), to = map.cell_to_world({255, 255});
    size_t points = 0;
    float length = 0.0f;
    for (auto _ : state) {
        auto path = map.get_path(from, to);
        points = path.size();
        length = 0.0f;
        for (size_t i = 1; i < path.size(); ++i) length += path[i - 1].distance_to(path[i]);
        benchmark::DoNotOptimize(path);
    }
    state.counters["points"] = double(points);
    state.counters["length"] = double(length);
}
BENCHMARK(BM_PathAcross256)->Unit(benchmark::kMicrosecond);

// A field of `size` x `size` cells cut by long walls with one gap each, at alternate ends: the
// search has to wander far outside the box round its two ends. The path must end at the goal.
void maze_path(benchmark::State& state, int size) {
    NavigationMap map;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            bool wall = (x % 32 == 16) && ((x / 32) % 2 == 0 ? y < size - 16 : y > 15);
            if (!wall) map.set_cell({x, y}, true);
        }
    map.force_update();
    const Vector2i goal(size - 1, size / 2);
    const Vector2 from = map.cell_to_world({0, 0}), to = map.cell_to_world(goal);
    std::vector<Vector2> path;
    for (auto _ : state) {
        path = map.get_path(from, to);
        benchmark::DoNotOptimize(path.data());
    }
    if (path.empty() || map.world_to_cell(path.back()) != goal) state.SkipWithError("the path does not reach the goal");
    state.counters["points"] = double(path.size());
    state.SetLabel(size == 256 ? "target < 2 ms" : "target < 30 ms");
}

void BM_PathAcross256Maze(benchmark::State& state) { maze_path(state, 256); }
BENCHMARK(BM_PathAcross256Maze)->Unit(benchmark::kMicrosecond);

void BM_PathAcross1024Maze(benchmark::State& state) { maze_path(state, 1024); }
BENCHMARK(BM_PathAcross1024Maze)->Unit(benchmark::kMillisecond);

// 300 enemies chasing the player over a 256 x 256 field with 20 % of it blocked: every physics step
// the player moves on (at 90 px/s), every agent is given the new target and asks for its next point,
// and walks towards it at 60 px/s. One iteration is one such step.
class Chaser : public Node2D {
public:
    NavigationAgent2D* agent = nullptr;
    Chaser() { agent = make_child<NavigationAgent2D>(); }
};

void BM_Chase300AgentsOneTarget(benchmark::State& state) {
    SceneTree tree;
    NavigationServer2D* server = NavigationServer2D::get(&tree);
    Ref<NavigationMap> map = server->find_map(tree.get_root());
    RandomNumberGenerator rng;
    rng.set_seed(11);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if (rng.randf() >= 0.2 || (std::abs(x - 128) < 3 && std::abs(y - 128) < 3)) map->set_cell({x, y}, true);
    map->force_update();
    const Vector2 centre = map->cell_to_world({128, 128});
    std::vector<Chaser*> chasers;
    for (int i = 0; i < 300; ++i) {
        auto* c = tree.get_root()->make_child<Chaser>();
        Vector2 at = centre + Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) * rng.randf_range(160.0f, 760.0f);
        c->set_position(map->get_closest_point(at));
        chasers.push_back(c);
    }
    tree.step(1);
    double t = 0.0;
    size_t planned = 0;
    for (auto _ : state) {
        t += SceneTree::PHYSICS_DELTA;
        // Round a circle of 80 px at 90 px/s.
        const Vector2 target = centre + Vector2::from_angle(float(t * 90.0 / 80.0)) * 80.0f;
        for (Chaser* c : chasers) {
            c->agent->set_target_position(target);
            const Vector2 next = c->agent->get_next_path_position();
            const Vector2 to = next - c->get_position();
            const float step = float(60.0 * SceneTree::PHYSICS_DELTA);
            if (to.length() > step) c->set_position(c->get_position() + to.normalized() * step);
            planned += c->agent->get_current_navigation_path().size();
        }
    }
    benchmark::DoNotOptimize(planned);
    state.SetLabel("target < 0.5 ms a step");
}
BENCHMARK(BM_Chase300AgentsOneTarget)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_ClosestPointSnap(benchmark::State& state) {
    NavigationMap map;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x / 8 + y / 8) % 3 == 0) map.set_cell({x, y}, true);
    map.force_update();
    RandomNumberGenerator rng;
    rng.set_seed(5);
    Vector2 out;
    for (auto _ : state) {
        Vector2 p(rng.randf_range(0.0, 4096.0), rng.randf_range(0.0, 4096.0));
        benchmark::DoNotOptimize(map.get_closest_point(p, out, 160.0f));
    }
}
BENCHMARK(BM_ClosestPointSnap);

// The bodies' positions folded into one number (FNV-1a over their bits): two builds that steer the
// same inputs to the same velocities print the same value.
double positions_hash(const std::vector<Node2D*>& bodies) {
    uint32_t h = 2166136261u;
    for (const Node2D* body : bodies) {
        const Vector2 p = body->get_position();
        uint32_t bits[2];
        std::memcpy(bits, &p, sizeof(bits));
        for (uint32_t b : bits)
            for (int k = 0; k < 4; ++k) h = (h ^ ((b >> (8 * k)) & 0xFFu)) * 16777619u;
    }
    return double(h);
}

// n bodies under `parent`, each steered by an agent with the normal monster's radius, reach, neighbours
// and horizon and moved by the velocity it is given: one monster to 1,850 square px, as 300 spread round
// the player on the island's night.
void add_walking_crowd(Node* parent, int n, RandomNumberGenerator& rng, std::vector<Node2D*>& bodies,
                       std::vector<NavigationAgent2D*>& agents) {
    const float spread = std::sqrt(float(n) * 1850.0f / 3.14159f);
    for (int i = 0; i < n; ++i) {
        auto* body = parent->make_child<Node2D>();
        body->set_position(Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) *
                           (spread * std::sqrt(rng.randf_range(0.05f, 1.0f))));
        auto* agent = body->make_child<NavigationAgent2D>();
        agent->set_radius(8.0f);
        agent->set_neighbor_distance(40.0f);
        agent->set_max_neighbors(6);
        agent->set_time_horizon(0.5f);
        agent->set_max_speed(60.0f);
        agent->set_avoidance_enabled(true);
        agent->velocity_computed.connect(
            [body](Vector2 v) { body->set_position(body->get_position() + v * float(SceneTree::PHYSICS_DELTA)); });
        bodies.push_back(body);
        agents.push_back(agent);
    }
}

// The avoidance step alone: n monsters (the normal monster's radius, reach, neighbours and horizon)
// spread at the boss night's density walk at one point and stand (asking to stand still) once within
// 40 px of it, as monsters do round the player; each is moved by the velocity it is given. One iteration
// is one physics step of the tree (nothing else runs in it).
void BM_AvoidanceStep(benchmark::State& state) {
    const int n = int(state.range(0));
    SceneTree tree;
    NavigationServer2D::get(&tree);
    RandomNumberGenerator rng;
    rng.set_seed(17);
    std::vector<Node2D*> bodies;
    std::vector<NavigationAgent2D*> agents;
    add_walking_crowd(tree.get_root(), n, rng, bodies, agents);
    for (auto _ : state) {
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vector2 to = -bodies[i]->get_position();
            agents[i]->set_velocity(to.length() > 40.0f ? to.normalized() * 60.0f : Vector2());
        }
        tree.step(1);
    }
    state.counters["positions_hash"] = positions_hash(bodies);
    state.SetLabel(n == 300 ? "the crowd the larger one is measured against" : "target within 4x of /300");
}
BENCHMARK(BM_AvoidanceStep)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond)->Iterations(600);

// The avoidance step in a forest: n monsters as above walk at one point in the middle of a jungle of
// 14,400 trees (a trunk's obstacle on each, in chunks of 12 x 12 trees as the world streams them), while
// eight rolling logs cross the crowd. Most trees lie far beyond any monster's reach; the few round the
// crowd steer it.
void BM_AvoidanceStepInAForest(benchmark::State& state) {
    const int n = int(state.range(0));
    SceneTree tree;
    NavigationServer2D::get(&tree);
    RandomNumberGenerator rng;
    rng.set_seed(23);
    Node2D* level = tree.get_root()->make_child<Node2D>();
    constexpr int TREES_ACROSS = 120, CHUNK = 12;
    constexpr float SPACING = 70.0f;
    for (int cy = 0; cy < TREES_ACROSS / CHUNK; ++cy)
        for (int cx = 0; cx < TREES_ACROSS / CHUNK; ++cx) {
            auto* chunk = level->make_child<Node2D>();
            const float half = TREES_ACROSS * SPACING * 0.5f;
            chunk->set_position({float(cx * CHUNK) * SPACING - half, float(cy * CHUNK) * SPACING - half});
            for (int k = 0; k < CHUNK * CHUNK; ++k) {
                auto* trunk = chunk->make_child<Node2D>();
                trunk->set_position({float(k % CHUNK) * SPACING + rng.randf_range(-15.0f, 15.0f),
                                     float(k / CHUNK) * SPACING + rng.randf_range(-15.0f, 15.0f)});
                auto* obstacle = trunk->make_child<NavigationObstacle2D>();
                obstacle->set_radius(rng.randf_range(8.0f, 14.0f));
            }
        }
    std::vector<NavigationObstacle2D*> logs;
    for (int i = 0; i < 8; ++i) {
        auto* log = level->make_child<NavigationObstacle2D>();
        log->set_position({rng.randf_range(-300.0f, 300.0f), rng.randf_range(-300.0f, 300.0f)});
        log->set_radius(12.0f);
        log->set_velocity(Vector2::from_angle(rng.randf_range(0.0f, 6.28f)) * 30.0f);
        logs.push_back(log);
    }
    std::vector<Node2D*> bodies;
    std::vector<NavigationAgent2D*> agents;
    add_walking_crowd(level, n, rng, bodies, agents);
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < agents.size(); ++i) {
            const Vector2 to = -bodies[i]->get_position();
            agents[i]->set_velocity(to.length() > 40.0f ? to.normalized() * 60.0f : Vector2());
        }
        // The logs roll to and fro across the crowd, turning back every four seconds.
        const bool turn = ++frame % 240 == 0;
        for (NavigationObstacle2D* log : logs) {
            if (turn) log->set_velocity(-log->get_velocity());
            log->set_position(log->get_position() + log->get_velocity() * float(SceneTree::PHYSICS_DELTA));
        }
        tree.step(1);
    }
    state.counters["positions_hash"] = positions_hash(bodies);
    state.SetLabel(n == 300 ? "an island crowd among trees" : "a few monsters awake in a deep jungle");
}
BENCHMARK(BM_AvoidanceStepInAForest)->Arg(12)->Arg(300)->Unit(benchmark::kMicrosecond)->Iterations(600);

} // namespace
