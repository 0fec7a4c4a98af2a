#pragma once
// The avoidance step's neighbour finder: the points of one step (agents, then obstacles) sorted
// into square cells once, so each agent reads only the cells its reach covers instead of the
// whole crowd. Rebuilt every step into storage it keeps, so a crowd steers without allocating.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"

class AvoidanceGrid {
public:
    // Sorts `points` into cells of `cell_size` (clamped to a sane range). A point that is not finite
    // goes into no cell: no query finds it.
    void build(const std::vector<Vector2>& points, float cell_size);

    // Every point whose cell meets the square of half-side `range` round `centre`, as indices into
    // the built points, each once, cell by cell (a superset of the points within `range`; callers
    // that need an order sort what they keep). False, with `out` untouched, when the square spans
    // more cells than a walk over every point would cost (or the centre or range is not finite): the
    // caller then looks at every point itself.
    bool query(Vector2 centre, float range, std::vector<uint32_t>& out) const;

    float cell_size() const { return _cell; }
    size_t point_count() const { return _count; }

private:
    // A point in its cell; a bucket's entries lie together, so a query reads them in one run.
    struct Entry {
        int32_t x, y;
        uint32_t index;
    };
    static constexpr int32_t LIMIT = 1 << 28; // cell coordinates are clamped to +-LIMIT
    int32_t _cell_of(float v) const;
    uint32_t _bucket_of(int32_t cx, int32_t cy) const;

    float _cell = 64.0f;
    float _inv = 1.0f / 64.0f;
    size_t _count = 0;
    uint32_t _mask = 0;                 // bucket count - 1 (a power of two)
    std::vector<Entry> _cells;          // each point's cell (index NONE when it has none), build's scratch
    std::vector<uint32_t> _bucket_of_p; // each point's bucket, NONE when it has no cell
    std::vector<uint32_t> _start;       // bucket b's entries are _entries[_start[b] .. _start[b + 1])
    std::vector<Entry> _entries;        // by bucket, ascending point index within each bucket
    std::vector<uint32_t> _cursor;      // build's scratch
};
