// Counting replacements of the global allocation functions, for the benchmarks' heap figures.
#include "bench/bench_memory.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
// Live and peak are sums of malloc_usable_size, not of the sizes asked for, so a free can subtract
// exactly what its allocation added without storing a size.
size_t g_live = 0;
size_t g_peak = 0;
// Frees leave this alone, so the difference between two readings is the number of allocations made
// between them.
uint64_t g_count = 0;

// Returns null on failure with the counters untouched; the caller turns that into bad_alloc or
// passes it on.
void* counted_alloc(size_t n, size_t align) {
    // malloc(0) may return null, which would pass for a failure, yet new must give a real pointer
    // for zero bytes.
    if (n == 0) n = 1;
    void* p = nullptr;
    // malloc already aligns up to max_align_t, so an align of 0 goes there, while 64 takes
    // posix_memalign.
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, n) != 0) p = nullptr;
    } else {
        p = std::malloc(n);
    }
    if (!p) return nullptr;
    g_live += malloc_usable_size(p);
    g_peak = std::max(g_peak, g_live);
    ++g_count;
    return p;
}

void counted_free(void* p) {
    if (!p) return;
    // The size has to be read while the block is still allocated.
    g_live -= malloc_usable_size(p);
    std::free(p);
}
} // namespace

namespace bench_memory {
size_t live_bytes() { return g_live; }
size_t peak_bytes() { return g_peak; }
uint64_t allocation_count() { return g_count; }
// Restarts from the live figure rather than zero, so the peak is not left below what is already
// held.
void reset_peak() { g_peak = g_live; }
} // namespace bench_memory

void* operator new(size_t n) {
    if (void* p = counted_alloc(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = counted_alloc(n, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, std::align_val_t a) {
    if (void* p = counted_alloc(n, size_t(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) {
    if (void* p = counted_alloc(n, size_t(a))) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
// free releases blocks from both malloc and posix_memalign, so the delete forms below can ignore
// their size and alignment.
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
