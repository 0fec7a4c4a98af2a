#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/rng.hpp"
#include "engine/navigation/navigation_map.hpp"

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

}  // namespace
