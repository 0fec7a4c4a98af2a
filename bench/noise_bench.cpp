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

} // namespace
