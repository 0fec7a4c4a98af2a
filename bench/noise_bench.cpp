#include "engine/noise/noise_generator.hpp"

#include <benchmark/benchmark.h>

namespace {

// One lattice sample, the unit the island and cloud generators pay per cell and layer.
void BM_NoiseSingleLayer(benchmark::State& state) {
    NoiseGenerator noise(1234, 0.11);
    noise.set_fractal_type(NoiseGenerator::FractalType::NONE);
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise.get_noise_2d(x, x * 0.37 + 11.0));
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoiseSingleLayer);

// The clouds' three fractal layers per sample.
void BM_NoiseFractal3(benchmark::State& state) {
    NoiseGenerator noise(99, 0.024);
    noise.set_fractal_octaves(3);
    double x = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(noise.get_noise_2d(x, x * 0.61 - 5.0));
        x += 1.0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NoiseFractal3);

// The island's three noise fields (trees, rocks, decorations) of three fractal layers each, read over a
// 128 x 128 block of cells the way the chunk streamer reads them: three reads a cell.
void BM_NoiseIslandFields128(benchmark::State& state) {
    const int64_t world_seed = 77;
    NoiseGenerator fields[3] = {NoiseGenerator(world_seed + 101, 0.11), NoiseGenerator(world_seed + 202, 0.14),
                                NoiseGenerator(world_seed + 303, 0.16)};
    for (NoiseGenerator& n : fields) n.set_fractal_octaves(3);
    constexpr int SIDE = 128;
    for (auto _ : state) {
        double sum = 0.0;
        for (int y = -SIDE / 2; y < SIDE / 2; y++) {
            for (int x = -SIDE / 2; x < SIDE / 2; x++) {
                for (const NoiseGenerator& n : fields) sum += n.get_noise_2d(double(x), double(y));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["time_per_read"] = benchmark::Counter(double(state.iterations()) * SIDE * SIDE * 3.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("three fractal layers a read, three reads a cell");
}
BENCHMARK(BM_NoiseIslandFields128)->Unit(benchmark::kMicrosecond);

} // namespace
