#pragma once
// Heap figures for the benchmarks: the binary counts every allocation through its own operator new.
// A MemoryProbe taken before a benchmark builds its scene reports the heap that scene holds at its
// peak, and the allocations made per iteration of the timed loop.

#include <cstddef>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace bench_memory {

size_t live_bytes();
size_t peak_bytes();
uint64_t allocation_count();
// Starts a new peak at the heap as it is now.
void reset_peak();

class MemoryProbe {
public:
    MemoryProbe() : _base(live_bytes()) { reset_peak(); }
    // Call just before the timed loop: allocations from here on are counted per iteration.
    void start_loop() { _allocs = allocation_count(); }
    // Adds peak_heap_MB (what the scene held at most above the heap before the probe) and
    // allocs_per_iter.
    void report(benchmark::State& state) const {
        const double peak = double(peak_bytes() > _base ? peak_bytes() - _base : 0);
        state.counters["peak_heap_MB"] = peak / (1024.0 * 1024.0);
        if (state.iterations() > 0)
            state.counters["allocs_per_iter"] = double(allocation_count() - _allocs) / double(state.iterations());
    }
    size_t base() const { return _base; }

private:
    size_t _base;
    uint64_t _allocs = 0;
};

} // namespace bench_memory
