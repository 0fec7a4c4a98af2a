// Core engine costs: one frame of a busy tree, and signal emission.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_memory.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
struct Ticker : Node {
    double total = 0.0;
    void _process(double delta) override { total += delta; }
    void _physics_process(double delta) override { total -= delta * 0.5; }
};

void BM_SceneTreeFrame10kNodes(benchmark::State& state) {
    SceneTree tree;
    // A realistic shape: a few hundred parents with a few dozen children each.
    for (int p = 0; p < 250; ++p) {
        Node* parent = tree.get_root()->make_child<Ticker>();
        for (int c = 0; c < 39; ++c) parent->make_child<Ticker>();
    }
    tree.step(2);
    for (auto _ : state) {
        tree.iteration(1.0 / 60.0);
    }
    state.SetLabel("10,000 processing nodes, one physics step and one process step per frame; target < 250 us");
}
BENCHMARK(BM_SceneTreeFrame10kNodes)->Unit(benchmark::kMicrosecond);

struct Owner : Object {};

void BM_SignalEmit100Connections(benchmark::State& state) {
    Signal<int> s;
    int64_t sum = 0;
    std::vector<std::unique_ptr<Owner>> owners;
    for (int i = 0; i < 100; ++i) {
        owners.push_back(std::make_unique<Owner>());
        // Half owner-bound, half free, as in the game.
        s.connect([&sum, i](int v) { sum += v + i; }, i % 2 ? owners.back().get() : nullptr);
    }
    int v = 0;
    for (auto _ : state) {
        s.emit(++v);
    }
    benchmark::DoNotOptimize(sum);
    state.SetLabel("target < 400 ns");
}
BENCHMARK(BM_SignalEmit100Connections)->Unit(benchmark::kNanosecond);

// An emission nobody listens to: the common case for most of a node's signals.
void BM_SignalEmitUnconnected(benchmark::State& state) {
    Signal<int> s;
    int v = 0;
    for (auto _ : state) {
        s.emit(++v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_SignalEmitUnconnected)->Unit(benchmark::kNanosecond);

// What a bare Node2D holds on the heap, its signals included (no connections), and what making one
// and freeing it costs.
void BM_Node2DHeap(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const size_t before = bench_memory::live_bytes();
        auto node = std::make_unique<Node2D>();
        bytes = bench_memory::live_bytes() - before;
        benchmark::DoNotOptimize(node.get());
    }
    state.counters["heap_B"] = double(bytes);
    state.SetLabel("target < 1 KB of heap");
}
BENCHMARK(BM_Node2DHeap)->Unit(benchmark::kNanosecond);
} // namespace
