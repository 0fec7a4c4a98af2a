#include "engine/navigation/avoidance_grid.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr uint32_t NONE = 0xFFFFFFFFu;
} // namespace

int32_t AvoidanceGrid::_cell_of(float v) const {
    const float c = std::floor(v * _inv);
    if (!(c > -float(LIMIT))) return -LIMIT;
    if (!(c < float(LIMIT))) return LIMIT;
    return int32_t(c);
}

uint32_t AvoidanceGrid::_bucket_of(int32_t cx, int32_t cy) const {
    const uint32_t h = uint32_t(cx) * 73856093u ^ uint32_t(cy) * 19349663u;
    return (h ^ (h >> 15)) & _mask;
}

void AvoidanceGrid::build(const std::vector<Vector2>& points, float cell_size) {
    _cell = std::isfinite(cell_size) ? std::clamp(cell_size, 4.0f, 65536.0f) : 64.0f;
    _inv = 1.0f / _cell;
    _count = points.size();
    uint32_t buckets = 16;
    while (buckets < 2 * _count) buckets *= 2;
    _mask = buckets - 1;
    _cells.resize(_count);
    _bucket_of_p.resize(_count);
    _start.assign(size_t(buckets) + 1, 0);
    for (size_t i = 0; i < _count; ++i) {
        const Vector2 p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            _bucket_of_p[i] = NONE;
            continue;
        }
        _cells[i] = {_cell_of(p.x), _cell_of(p.y), uint32_t(i)};
        const uint32_t b = _bucket_of(_cells[i].x, _cells[i].y);
        _bucket_of_p[i] = b;
        ++_start[b + 1];
    }
    for (uint32_t b = 0; b < buckets; ++b) _start[b + 1] += _start[b];
    _entries.resize(_start[buckets]);
    // A counting sort that walks the points in order keeps each bucket's entries ascending.
    std::vector<uint32_t>& fill = _cursor;
    fill.assign(_start.begin(), _start.end() - 1);
    for (size_t i = 0; i < _count; ++i)
        if (_bucket_of_p[i] != NONE) _entries[fill[_bucket_of_p[i]]++] = _cells[i];
}

bool AvoidanceGrid::query(Vector2 centre, float range, std::vector<uint32_t>& out) const {
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(range)) return false;
    range = std::max(range, 0.0f);
    const int32_t x0 = _cell_of(centre.x - range), x1 = _cell_of(centre.x + range);
    const int32_t y0 = _cell_of(centre.y - range), y1 = _cell_of(centre.y + range);
    const double cells = (double(x1) - double(x0) + 1.0) * (double(y1) - double(y0) + 1.0);
    if (cells > double(_mask) + 1.0 || cells > double(_count) + 8.0) return false;
    out.clear();
    const Entry* entries = _entries.data();
    for (int32_t cy = y0; cy <= y1; ++cy)
        for (int32_t cx = x0; cx <= x1; ++cx) {
            const uint32_t b = _bucket_of(cx, cy);
            for (uint32_t k = _start[b], end = _start[b + 1]; k < end; ++k) {
                // Other cells share the bucket; each point sits in one cell, so it comes once.
                const Entry& e = entries[k];
                if (e.x == cx && e.y == cy) out.push_back(e.index);
            }
        }
    return true;
}
