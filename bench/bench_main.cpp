// The benchmarks' main: Google Benchmark's own run, then the shared worlds torn down while the engine's
// state is still there.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "bench/bench_shared_world.hpp"

namespace {
std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void bench_shared::release_at_end(std::function<void()> release) { releases().push_back(std::move(release)); }

void bench_shared::release_all() {
    while (!releases().empty()) {
        std::function<void()> release = std::move(releases().back());
        releases().pop_back();
        release();
    }
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_shared::release_all();
    return 0;
}
