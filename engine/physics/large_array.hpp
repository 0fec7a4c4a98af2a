#pragma once
// Storage for the physics world's large arrays (records, contact lines, hash tables): a moving body reads
// a few lines of the records of whatever it meets, which lie anywhere in arrays of tens of megabytes in a
// large world, and with small pages nearly every such read also misses the address cache. Blocks of a
// large page or more ask the system to back them with large pages (where it does so only on request);
// smaller ones are plain allocations. The memory is allocated and counted as any other.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    static constexpr size_t LARGE_PAGE = size_t(2) << 20;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        void* p = ::operator new(bytes, std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (bytes >= 2 * LARGE_PAGE) {
            // Only the whole large pages inside the block.
            const auto begin = (uintptr_t(p) + LARGE_PAGE - 1) & ~uintptr_t(LARGE_PAGE - 1);
            const auto end = (uintptr_t(p) + bytes) & ~uintptr_t(LARGE_PAGE - 1);
            if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
        }
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept {
        ::operator delete(p, std::align_val_t(alignof(T) > 16 ? alignof(T) : 16));
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;
