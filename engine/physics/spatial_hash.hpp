#pragma once
// Uniform spatial hash over square cells. Each entry (a small integer id chosen by the caller)
// sits in every cell its box touches; entries covering very many cells go to a short list that
// every query visits instead. Moving an entry within the same cells costs nothing.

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
            fn(id);
        }
    }

private:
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
    struct Bucket {
        uint64_t key = 0;
        bool used = false;
        std::vector<uint32_t> ids;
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
