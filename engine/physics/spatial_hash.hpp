#pragma once
// Uniform spatial hash over square cells. Each entry (a small integer id chosen by the caller)
// sits in every cell its box touches; entries covering very many cells go to a short list that
// every query visits instead. Moving an entry within the same cells costs nothing.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/collision_math.hpp"

class SpatialHash2D {
public:
    explicit SpatialHash2D(float cell_size = 64.0f);

    float get_cell_size() const { return _cell_size; }

    void insert(uint32_t id, const Aabb2D& box);
    void update(uint32_t id, const Aabb2D& box);
    void remove(uint32_t id);
    bool contains(uint32_t id) const { return id < _entries.size() && _entries[id].present; }
    size_t size() const { return _count; }

    // Calls fn(id) once for every entry whose cells meet the box (a superset of the entries whose
    // boxes overlap it). The callback must not insert, update or remove entries.
    template <class Fn>
    void query(const Aabb2D& box, Fn&& fn) {
        _query<false>(box, fn);
    }
    // The same, but only entries whose own boxes overlap `box` (read from the hash's own table, so
    // far-off entries of a shared cell cost no visit to the caller's records).
    template <class Fn>
    void query_overlapping(const Aabb2D& box, Fn&& fn) {
        _query<true>(box, fn);
    }

private:
    template <bool OVERLAP, class Fn>
    void _query(const Aabb2D& box, Fn&& fn) {
        ++_stamp;
        if (_stamp == 0) {
            for (Entry& e : _entries) e.stamp = 0;
            _stamp = 1;
        }
        CellRange r = _range(box);
        if (r.cell_count() <= MAX_QUERY_CELLS) {
            for (int cy = r.y0; cy <= r.y1; ++cy)
                for (int cx = r.x0; cx <= r.x1; ++cx) {
                    const Bucket* b = _find(cx, cy);
                    if (!b) continue;
                    for (uint32_t id : b->ids) {
                        Entry& e = _entries[id];
                        if (e.stamp == _stamp) continue;
                        e.stamp = _stamp;
                        if (OVERLAP && !e.box.overlaps(box)) continue;
                        fn(id);
                    }
                }
        } else {
            // A query wider than the populated area: walk every entry once.
            for (uint32_t id = 0; id < _entries.size(); ++id) {
                Entry& e = _entries[id];
                if (!e.present || e.stamp == _stamp) continue;
                if (!e.box.overlaps(box)) continue;
                e.stamp = _stamp;
                fn(id);
            }
            return;
        }
        for (uint32_t id : _oversized) {
            Entry& e = _entries[id];
            if (e.stamp == _stamp) continue;
            e.stamp = _stamp;
            if (OVERLAP && !e.box.overlaps(box)) continue;
            fn(id);
        }
    }

    static constexpr int MAX_ENTRY_CELLS = 256;
    static constexpr int MAX_QUERY_CELLS = 4096;

    struct CellRange {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        int64_t cell_count() const { return int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1); }
        bool operator==(const CellRange& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    };
    struct Entry {
        CellRange range;
        Aabb2D box;
        uint32_t stamp = 0;
        bool present = false;
        bool oversized = false;
    };
    // The ids of one cell: a few held in place (most cells of a sparse world), more on the heap, so
    // bodies wandering into fresh cells allocate nothing.
    class IdList {
    public:
        static constexpr uint32_t INLINE = 6;
        IdList() = default;
        IdList(const IdList&) = delete;
        IdList& operator=(const IdList&) = delete;
        IdList(IdList&& o) noexcept { *this = std::move(o); }
        IdList& operator=(IdList&& o) noexcept {
            if (this == &o) return *this;
            delete[] _heap;
            _heap = o._heap;
            _size = o._size;
            _cap = o._cap;
            std::copy(o._inline, o._inline + INLINE, _inline);
            o._heap = nullptr;
            o._size = 0;
            o._cap = INLINE;
            return *this;
        }
        ~IdList() { delete[] _heap; }
        uint32_t* begin() { return _heap ? _heap : _inline; }
        uint32_t* end() { return begin() + _size; }
        const uint32_t* begin() const { return _heap ? _heap : _inline; }
        const uint32_t* end() const { return begin() + _size; }
        bool empty() const { return _size == 0; }
        uint32_t back() const { return begin()[_size - 1]; }
        void pop_back() { --_size; }
        void push_back(uint32_t id) {
            if (_size == _cap) {
                auto* grown = new uint32_t[size_t(_cap) * 2];
                std::copy(begin(), end(), grown);
                delete[] _heap;
                _heap = grown;
                _cap *= 2;
            }
            begin()[_size++] = id;
        }

    private:
        uint32_t _inline[INLINE] = {};
        uint32_t* _heap = nullptr;
        uint32_t _size = 0;
        uint32_t _cap = INLINE;
    };
    struct Bucket {
        uint64_t key = 0;
        bool used = false;
        IdList ids;
    };

    CellRange _range(const Aabb2D& box) const;
    static uint64_t _key(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }
    const Bucket* _find(int cx, int cy) const;
    Bucket& _find_or_add(int cx, int cy);
    void _add_cells(uint32_t id, const CellRange& r);
    void _remove_cells(uint32_t id, const CellRange& r);
    void _grow();

    float _cell_size;
    float _inv_cell;
    std::vector<Entry> _entries;
    std::vector<uint32_t> _oversized;
    // Open addressing, linear probing, power-of-two capacity. Buckets are never deleted (an
    // emptied bucket keeps its key), so probing stays valid.
    std::vector<Bucket> _buckets;
    size_t _bucket_used = 0;
    size_t _count = 0;
    uint32_t _stamp = 0;
};
