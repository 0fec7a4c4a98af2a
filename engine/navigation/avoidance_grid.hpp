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

    // The same points as query(), handed to `visit(index, position)` one by one as the cells are read
    // (the position is the built one), without a list in between. False, with nothing visited, where
    // query() refuses.
    template <class Visit>
    bool for_each_near(Vector2 centre, float range, Visit&& visit) const;

    // The built points as columns in bucket order, for callers that read a bucket's run four at a
    // time: three spare entries follow the last, so a read of four from any entry stays inside.
    struct Columns {
        const float* x;
        const float* y;
        const int32_t* cell_x;
        const int32_t* cell_y;
        const uint32_t* index;
    };
    Columns columns() const { return {_xs.data(), _ys.data(), _cxs.data(), _cys.data(), _idx.data()}; }
    // The runs of entries (begin, end into columns()) of the cells a query reads, as
    // visit(cx, cy, begin, end): a run also holds the points of other cells that share its bucket.
    // False, with nothing visited, where query() refuses.
    template <class Visit>
    bool for_each_run(Vector2 centre, float range, Visit&& visit) const;

    float cell_size() const { return _cell; }
    size_t point_count() const { return _count; }

private:
    static constexpr int32_t LIMIT = 1 << 28; // cell coordinates are clamped to +-LIMIT
    int32_t _cell_of(float v) const {
        // floor(v / cell), clamped: the truncation below is floor for the values left.
        const float s = v * _inv;
        if (!(s > -float(LIMIT))) return -LIMIT;
        if (!(s < float(LIMIT))) return LIMIT;
        const int32_t c = int32_t(s);
        return float(c) > s ? c - 1 : c;
    }
    uint32_t _bucket_of(int32_t cx, int32_t cy) const {
        const uint32_t h = uint32_t(cx) * 73856093u ^ uint32_t(cy) * 19349663u;
        return (h ^ (h >> 15)) & _mask;
    }
    // The cells of the square round `centre`; false where queries refuse it.
    bool _span(Vector2 centre, float range, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const;

    float _cell = 64.0f;
    float _inv = 1.0f / 64.0f;
    size_t _count = 0;
    uint32_t _mask = 0;                 // bucket count - 1 (a power of two)
    std::vector<uint32_t> _bucket_of_p; // each point's bucket, NONE when it has no cell (build's scratch)
    std::vector<uint32_t> _start;       // bucket b's entries are [_start[b], _start[b + 1])
    // The entries by bucket, ascending point index within each bucket: each point's position, cell
    // and index side by side, so a query reads a bucket's run and needs nothing else to measure it.
    std::vector<float> _xs, _ys;
    std::vector<int32_t> _cxs, _cys;
    std::vector<uint32_t> _idx;
    std::vector<uint32_t> _cursor; // build's scratch
};

template <class Visit>
bool AvoidanceGrid::for_each_near(Vector2 centre, float range, Visit&& visit) const {
    return for_each_run(centre, range, [&](int32_t cx, int32_t cy, uint32_t begin, uint32_t end) {
        for (uint32_t k = begin; k < end; ++k)
            // Other cells share the bucket; each point sits in one cell, so it comes once.
            if (_cxs[k] == cx && _cys[k] == cy) visit(_idx[k], Vector2(_xs[k], _ys[k]));
    });
}

template <class Visit>
bool AvoidanceGrid::for_each_run(Vector2 centre, float range, Visit&& visit) const {
    int32_t x0, x1, y0, y1;
    if (!_span(centre, range, x0, x1, y0, y1)) return false;
    const uint32_t* start = _start.data();
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx) {
            const uint32_t b = _bucket_of(cx, cy);
            if (start[b] < start[b + 1]) visit(cx, cy, start[b], start[b + 1]);
        }
    return true;
}
