/*
 * Hashes each point's cell to a bucket and lays the points out bucket by bucket in parallel
 * columns. Queries turn a square into a range of cells and read those cells' runs. They depend on
 * the last build(), so it has to come first.
 */
#include "engine/navigation/avoidance_grid.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t NONE = 0xFFFFFFFFu;
} // namespace

void AvoidanceGrid::build(const std::vector<Vector2>& points, float cell_size) {
    _cell = std::isfinite(cell_size) ? std::clamp(cell_size, 4.0f, 65536.0f) : 64.0f;
    _inv = 1.0f / _cell;
    _count = points.size();
    // At least twice as many buckets as points, so few cells share one: 100 points get 256. A
    // power of two lets `_mask` replace a modulo.
    uint32_t buckets = 16;
    while (buckets < 2 * _count) buckets *= 2;
    _mask = buckets - 1;
    _bucket_of_p.resize(_count);
    _start.assign(size_t(buckets) + 1, 0);
    for (size_t i = 0; i < _count; ++i) {
        const Vector2 p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            _bucket_of_p[i] = NONE;
            continue;
        }
        const uint32_t b = _bucket_of(_cell_of(p.x), _cell_of(p.y));
        _bucket_of_p[i] = b;
        ++_start[b + 1];
    }
    // Counts sit one slot up, so the running sum gives each bucket's start: counts 2, 0, 3 become
    // 0, 2, 2, 5.
    for (uint32_t b = 0; b < buckets; ++b) _start[b + 1] += _start[b];
    // Three spare entries past the last (far off, in no cell a query asks for).
    const size_t entries = _start[buckets];
    _xs.resize(entries + 3);
    _ys.resize(entries + 3);
    _cxs.resize(entries + 3);
    _cys.resize(entries + 3);
    _idx.resize(entries + 3);
    for (size_t k = entries; k < entries + 3; ++k) {
        _xs[k] = _ys[k] = 0.0f;
        _cxs[k] = _cys[k] = LIMIT + 1;
        _idx[k] = 0;
    }
    // A counting sort that walks the points in order keeps each bucket's entries ascending.
    std::vector<uint32_t>& fill = _cursor;
    // A copy moves forward as buckets fill, because queries still need `_start` unchanged.
    fill.assign(_start.begin(), _start.end() - 1);
    for (size_t i = 0; i < _count; ++i) {
        const uint32_t b = _bucket_of_p[i];
        if (b == NONE) continue;
        const Vector2 p = points[i];
        const uint32_t k = fill[b]++;
        _xs[k] = p.x;
        _ys[k] = p.y;
        _cxs[k] = _cell_of(p.x);
        _cys[k] = _cell_of(p.y);
        _idx[k] = uint32_t(i);
    }
}

bool AvoidanceGrid::_span(Vector2 centre, float range, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) const {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(range)) return false;
    range = std::max(range, 0.0f);
    x0 = _cell_of(centre.x - range);
    x1 = _cell_of(centre.x + range);
    y0 = _cell_of(centre.y - range);
    y1 = _cell_of(centre.y + range);
    // Doubles, since clamped coordinates can span 2^29 cells a side and the product would overflow
    // int32_t.
    const double cells = (double(x1) - double(x0) + 1.0) * (double(y1) - double(y0) + 1.0);
    // With 100 points and 64-unit cells, range 300 round the origin covers 10 x 10 cells and
    // passes the limit of 108; range 640 covers 441 and is refused.
    return !(cells > double(_mask) + 1.0 || cells > double(_count) + 8.0);
}

bool AvoidanceGrid::query(Vector2 centre, float range, std::vector<uint32_t>& out) const {
    int32_t x0, x1, y0, y1;
    // Checked before the clear so that a refusal leaves `out` alone.
    if (!_span(centre, range, x0, x1, y0, y1)) return false;
    out.clear();
    for_each_near(centre, range, [&out](uint32_t index, Vector2) { out.push_back(index); });
    return true;
}
