#include "engine/navigation/navigation_map.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "engine/core/log.hpp"

NavigationMap::NavigationMap(Vector2 cell_size, Vector2 origin) : _origin(origin) {
    _cell = Vector2(std::max(1.0f, cell_size.x), std::max(1.0f, cell_size.y));
}

void NavigationMap::set_cell_size(Vector2 size) {
    Vector2 s(std::max(1.0f, size.x), std::max(1.0f, size.y));
    if (s == _cell) return;
    _cell = s;
    _field.built = false; // its steps cost what the old cells did
    clear();
}

void NavigationMap::set_origin(Vector2 origin) {
    if (origin == _origin) return;
    _origin = origin;
    _field.built = false;
    clear();
}

Vector2i NavigationMap::world_to_cell(Vector2 p) const {
    float fx = std::floor((p.x - _origin.x) / _cell.x);
    float fy = std::floor((p.y - _origin.y) / _cell.y);
    // Far-off or broken coordinates stay inside the int range.
    fx = fx == fx ? std::clamp(fx, -1.0e9f, 1.0e9f) : 0.0f;
    fy = fy == fy ? std::clamp(fy, -1.0e9f, 1.0e9f) : 0.0f;
    return Vector2i(int(fx), int(fy));
}

Vector2 NavigationMap::cell_to_world(Vector2i c) const {
    return Vector2(_origin.x + (float(c.x) + 0.5f) * _cell.x, _origin.y + (float(c.y) + 0.5f) * _cell.y);
}

Rect2 NavigationMap::cell_rect(Vector2i c) const {
    return Rect2(_origin.x + float(c.x) * _cell.x, _origin.y + float(c.y) * _cell.y, _cell.x, _cell.y);
}

void NavigationMap::set_cell(Vector2i cell, bool walkable, int source) {
    if (source < 0 || source >= MAX_SOURCES) {
        push_error("NavigationMap: source must be between 0 and " + std::to_string(MAX_SOURCES - 1));
        return;
    }
    _pending.push_back({cell, uint8_t(1u << source), walkable});
}

void NavigationMap::set_cells(const std::vector<Vector2i>& cells, bool walkable, int source) {
    for (const Vector2i& c : cells) set_cell(c, walkable, source);
}

void NavigationMap::add_polygon(const std::vector<Vector2>& polygon, int source) {
    if (polygon.size() < 3) return;
    float min_x = FLT_MAX, min_y = FLT_MAX, max_x = -FLT_MAX, max_y = -FLT_MAX;
    for (const Vector2& p : polygon) {
        min_x = std::min(min_x, p.x);
        min_y = std::min(min_y, p.y);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    Vector2i lo = world_to_cell({min_x, min_y}), hi = world_to_cell({max_x, max_y});
    for (int y = lo.y; y <= hi.y; ++y)
        for (int x = lo.x; x <= hi.x; ++x) {
            Vector2 c = cell_to_world({x, y});
            // Even-odd rule on the cell centre.
            bool inside = false;
            for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
                const Vector2& a = polygon[i];
                const Vector2& b = polygon[j];
                if ((a.y > c.y) != (b.y > c.y) && c.x < (b.x - a.x) * (c.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
            }
            if (inside) set_cell({x, y}, true, source);
        }
}

void NavigationMap::clear_source(int source) {
    if (source < 0 || source >= MAX_SOURCES) return;
    uint8_t bit = uint8_t(1u << source);
    _pending.erase(std::remove_if(_pending.begin(), _pending.end(), [bit](const Edit& e) { return e.bit == bit; }),
                   _pending.end());
    _pending_clear_mask |= bit;
}

void NavigationMap::clear() {
    _pending.clear();
    _pending_clear_mask = 0xFF;
}

void NavigationMap::_grow_to(Vector2i c) {
    if (_in_rect(c)) return;
    Rect2i old = _rect;
    int x0, y0, x1, y1; // inclusive-exclusive bounds of the new rect
    if (old.size.x <= 0 || old.size.y <= 0) {
        x0 = c.x - 16;
        y0 = c.y - 16;
        x1 = c.x + 16;
        y1 = c.y + 16;
    } else {
        x0 = old.position.x;
        y0 = old.position.y;
        x1 = old.position.x + old.size.x;
        y1 = old.position.y + old.size.y;
        // Grow by half again on the side that needs it, so a streamed level reallocates rarely.
        int gx = std::max(16, old.size.x / 2), gy = std::max(16, old.size.y / 2);
        if (c.x < x0) x0 = std::min(c.x, x0 - gx);
        if (c.x >= x1) x1 = std::max(c.x + 1, x1 + gx);
        if (c.y < y0) y0 = std::min(c.y, y0 - gy);
        if (c.y >= y1) y1 = std::max(c.y + 1, y1 + gy);
    }
    Rect2i rect(x0, y0, x1 - x0, y1 - y0);
    std::vector<uint8_t> cells(size_t(rect.size.x) * size_t(rect.size.y), 0);
    for (int y = 0; y < old.size.y; ++y) {
        const uint8_t* src = _cells.data() + size_t(y) * size_t(old.size.x);
        uint8_t* dst = cells.data() + size_t(old.position.y + y - rect.position.y) * size_t(rect.size.x) +
                       size_t(old.position.x - rect.position.x);
        std::copy(src, src + old.size.x, dst);
    }
    _rect = rect;
    _cells.swap(cells);
}

bool NavigationMap::force_update() {
    bool changed = false;
    if (_pending_clear_mask != 0) {
        uint8_t keep = uint8_t(~_pending_clear_mask);
        const int w = _rect.size.x;
        for (size_t i = 0; i < _cells.size(); ++i) {
            uint8_t& c = _cells[i];
            if (c == 0) continue;
            uint8_t now = c & keep;
            if (now != c) changed = true;
            if (now == 0) {
                --_walkable_count;
                _field_note_change({_rect.position.x + int(i % size_t(w)), _rect.position.y + int(i / size_t(w))});
            }
            c = now;
        }
        if (_pending_clear_mask == 0xFF && _walkable_count == 0) {
            _cells.clear();
            _rect = Rect2i();
        }
        _pending_clear_mask = 0;
    }
    for (const Edit& e : _pending) {
        if (e.set) {
            _grow_to(e.cell);
            uint8_t& c = _cells[_index(e.cell)];
            if (c & e.bit) continue;
            if (c == 0) {
                ++_walkable_count;
                _field_note_change(e.cell);
            }
            c |= e.bit;
            changed = true;
        } else {
            if (!_in_rect(e.cell)) continue;
            uint8_t& c = _cells[_index(e.cell)];
            if (!(c & e.bit)) continue;
            c &= uint8_t(~e.bit);
            if (c == 0) {
                --_walkable_count;
                _field_note_change(e.cell);
            }
            changed = true;
        }
    }
    _pending.clear();
    if (changed || _iteration == 0) ++_iteration;
    return changed;
}

void NavigationMap::_field_note_change(Vector2i cell) {
    // The field reads only the cells of its window: a cell that opened or closed elsewhere (a streamed
    // chunk far off) leaves every way in it as it was.
    const Window& w = _field.win;
    if (_field.built && cell.x >= w.x0 && cell.y >= w.y0 && cell.x < w.x1 && cell.y < w.y1) _field.built = false;
}

bool NavigationMap::is_cell_walkable(Vector2i cell) const { return _in_rect(cell) && _cells[_index(cell)] != 0; }

// ---------------------------------------------------------------- closest point

const uint32_t* NavigationMap::_ground_distance() const {
    const size_t n = _cells.size();
    if (n == 0 || n > MAX_DISTANCE_CELLS) return nullptr;
    if (_distance.size() == n && _distance_iteration == _iteration && _distance_rect.position == _rect.position &&
        _distance_rect.size == _rect.size)
        return _distance.data();
    // Two passes over the rect, each taking the nearer of a cell's own distance and one more than its
    // neighbours' already passed (all eight neighbours between them): exact for this distance.
    constexpr uint32_t FAR = 0xFFFFFFFFu;
    const int w = _rect.size.x, h = _rect.size.y;
    _distance.assign(n, FAR);
    for (size_t i = 0; i < n; ++i)
        if (_cells[i] != 0) _distance[i] = 0;
    uint32_t* d = _distance.data();
    auto relax = [](uint32_t& to, uint32_t from) {
        if (from != FAR && from + 1 < to) to = from + 1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& here = d[size_t(y) * size_t(w) + size_t(x)];
            if (here == 0) continue;
            if (x > 0) relax(here, d[size_t(y) * size_t(w) + size_t(x - 1)]);
            if (y == 0) continue;
            const size_t up = size_t(y - 1) * size_t(w);
            relax(here, d[up + size_t(x)]);
            if (x > 0) relax(here, d[up + size_t(x - 1)]);
            if (x + 1 < w) relax(here, d[up + size_t(x + 1)]);
        }
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            uint32_t& here = d[size_t(y) * size_t(w) + size_t(x)];
            if (here == 0) continue;
            if (x + 1 < w) relax(here, d[size_t(y) * size_t(w) + size_t(x + 1)]);
            if (y + 1 == h) continue;
            const size_t down = size_t(y + 1) * size_t(w);
            relax(here, d[down + size_t(x)]);
            if (x + 1 < w) relax(here, d[down + size_t(x + 1)]);
            if (x > 0) relax(here, d[down + size_t(x - 1)]);
        }
    _distance_iteration = _iteration;
    _distance_rect = _rect;
    return _distance.data();
}

bool NavigationMap::_find_closest_cell(Vector2 p, float max_distance, Vector2i& cell, Vector2& point) const {
    if (_walkable_count == 0) return false;
    Vector2i c = world_to_cell(p);
    if (is_cell_walkable(c)) {
        cell = c;
        point = p;
        return true;
    }
    const float min_cell = std::min(_cell.x, _cell.y);
    const int rx0 = _rect.position.x, ry0 = _rect.position.y;
    const int rx1 = _rect.position.x + _rect.size.x - 1, ry1 = _rect.position.y + _rect.size.y - 1;
    int max_r;
    if (max_distance > 0.0f) {
        max_r = int(std::ceil(max_distance / min_cell)) + 1;
    } else {
        int64_t far_x = std::max<int64_t>(std::abs(int64_t(c.x) - rx0), std::abs(int64_t(c.x) - rx1));
        int64_t far_y = std::max<int64_t>(std::abs(int64_t(c.y) - ry0), std::abs(int64_t(c.y) - ry1));
        max_r = int(std::min<int64_t>(std::max(far_x, far_y) + 1, 1 << 24));
    }
    float best = FLT_MAX;
    auto consider = [&](int x, int y) {
        if (_cells[_index({x, y})] == 0) return;
        Rect2 r = cell_rect({x, y});
        Vector2 q(std::clamp(p.x, r.position.x, r.position.x + r.size.x),
                  std::clamp(p.y, r.position.y, r.position.y + r.size.y));
        // Stay a hair inside the cell, so the point maps back onto it.
        q.x = std::clamp(q.x, r.position.x + 1e-3f * r.size.x, r.position.x + r.size.x * (1.0f - 1e-3f));
        q.y = std::clamp(q.y, r.position.y + 1e-3f * r.size.y, r.position.y + r.size.y * (1.0f - 1e-3f));
        float d = (q - p).length_squared();
        if (d < best) {
            best = d;
            cell = {x, y};
            point = q;
        }
    };
    // Rings nearer than any walkable cell can be hold nothing to consider: the walk starts at the first
    // ring that can (no nearer than the rect, nor than the nearest ground of the rect's cell closest to c).
    int first_ring = 1;
    if (!_closest_reference) {
        if (const uint32_t* ground = _ground_distance()) {
            const int qx = std::clamp(c.x, rx0, rx1), qy = std::clamp(c.y, ry0, ry1);
            const int64_t outside = std::max(std::abs(int64_t(c.x) - qx), std::abs(int64_t(c.y) - qy));
            const int64_t nearest = std::max<int64_t>(outside, ground[_index({qx, qy})]);
            first_ring = int(std::clamp<int64_t>(nearest, 1, int64_t(max_r) + 1));
        }
    }
    for (int r = first_ring; r <= max_r; ++r) {
        // The ring of cells r steps away (Chebyshev), clipped to the used rect.
        int top = c.y - r, bottom = c.y + r, left = c.x - r, right = c.x + r;
        int xa = std::max(left, rx0), xb = std::min(right, rx1);
        if (xa <= xb) {
            if (top >= ry0 && top <= ry1)
                for (int x = xa; x <= xb; ++x) consider(x, top);
            if (bottom >= ry0 && bottom <= ry1)
                for (int x = xa; x <= xb; ++x) consider(x, bottom);
        }
        int ya = std::max(top + 1, ry0), yb = std::min(bottom - 1, ry1);
        if (ya <= yb) {
            if (left >= rx0 && left <= rx1)
                for (int y = ya; y <= yb; ++y) consider(left, y);
            if (right >= rx0 && right <= rx1)
                for (int y = ya; y <= yb; ++y) consider(right, y);
        }
        // Cells of the next ring are at least r cells away from p.
        float reach = float(r) * min_cell;
        if (best < FLT_MAX && reach * reach > best) break;
        if (left < rx0 && right > rx1 && top < ry0 && bottom > ry1) break; // covered everything
    }
    if (best == FLT_MAX) return false;
    if (max_distance > 0.0f && best > max_distance * max_distance) return false;
    return true;
}

bool NavigationMap::get_closest_point(Vector2 p, Vector2& out, float max_distance) const {
    Vector2i cell;
    return _find_closest_cell(p, max_distance, cell, out);
}

Vector2 NavigationMap::get_closest_point(Vector2 p) const {
    Vector2 out;
    return get_closest_point(p, out) ? out : Vector2();
}

// ---------------------------------------------------------------- line of sight

bool NavigationMap::_segment_clear(Vector2 a, Vector2 b) const {
    // Walk every cell the segment passes through (in cell units); a diagonal step through a
    // corner needs both cells beside the corner.
    const float ax = (a.x - _origin.x) / _cell.x, ay = (a.y - _origin.y) / _cell.y;
    const float bx = (b.x - _origin.x) / _cell.x, by = (b.y - _origin.y) / _cell.y;
    const int x = int(std::floor(ax)), y = int(std::floor(ay));
    const int ex = int(std::floor(bx)), ey = int(std::floor(by));
    // The walk counts cells from the used rect's corner, unsigned: a cell off the rect on either side
    // fails one compare per axis, and the row is found with no check of the rect's far edges.
    const int64_t rect_x = _rect.position.x, rect_y = _rect.position.y;
    const uint64_t w = uint64_t(std::max(_rect.size.x, 0)), h = uint64_t(std::max(_rect.size.y, 0));
    const uint8_t* const cells = _cells.data();
    auto open = [cells, w, h](uint64_t cx, uint64_t cy) { return cx < w && cy < h && cells[cy * w + cx] != 0; };
    uint64_t cx = uint64_t(int64_t(x) - rect_x), cy = uint64_t(int64_t(y) - rect_y);
    const uint64_t end_x = uint64_t(int64_t(ex) - rect_x), end_y = uint64_t(int64_t(ey) - rect_y);
    if (!open(cx, cy)) return false;
    const float dx = bx - ax, dy = by - ay;
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const uint64_t step_x = uint64_t(int64_t(sx)), step_y = uint64_t(int64_t(sy));
    const float tdx = sx != 0 ? std::fabs(1.0f / dx) : FLT_MAX;
    const float tdy = sy != 0 ? std::fabs(1.0f / dy) : FLT_MAX;
    float tx = sx > 0 ? (float(x + 1) - ax) * tdx : (sx < 0 ? (ax - float(x)) * tdx : FLT_MAX);
    float ty = sy > 0 ? (float(y + 1) - ay) * tdy : (sy < 0 ? (ay - float(y)) * tdy : FLT_MAX);
    int guard = std::abs(ex - x) + std::abs(ey - y) + 2;
    while ((cx != end_x || cy != end_y) && guard-- > 0) {
        if (std::fabs(tx - ty) < 1e-6f) {
            if (!open(cx + step_x, cy) || !open(cx, cy + step_y)) return false;
            cx += step_x;
            cy += step_y;
            tx += tdx;
            ty += tdy;
        } else if (tx < ty) {
            cx += step_x;
            tx += tdx;
        } else {
            cy += step_y;
            ty += tdy;
        }
        if (!open(cx, cy)) return false;
    }
    return true;
}

bool NavigationMap::is_line_walkable(Vector2 a, Vector2 b, float clearance) const {
    if (!_segment_clear(a, b)) return false;
    clearance = std::min(clearance, 0.45f * std::min(_cell.x, _cell.y));
    if (clearance <= 0.0f) return true;
    Vector2 d = b - a;
    if (d.length_squared() < 1e-8f) return true;
    Vector2 n = Vector2(-d.y, d.x).normalized() * clearance;
    return _segment_clear(a + n, b + n) && _segment_clear(a - n, b - n);
}

// ---------------------------------------------------------------- paths

std::vector<Vector2> NavigationMap::get_path(Vector2 from, Vector2 to, bool optimize, float clearance) const {
    std::vector<Vector2> path;
    get_path_into(from, to, optimize, clearance, path);
    return path;
}

void NavigationMap::get_path_into(Vector2 from, Vector2 to, bool optimize, float clearance,
                                  std::vector<Vector2>& path) const {
    path.clear();
    Vector2i start, goal;
    Vector2 start_point, goal_point;
    if (!_find_closest_cell(from, -1.0f, start, start_point)) return;
    if (!_find_closest_cell(to, -1.0f, goal, goal_point)) return;
    if (start == goal) {
        path.push_back(start_point);
        if (!(goal_point == start_point)) path.push_back(goal_point);
        return;
    }

    std::vector<Vector2i>& cells = _path_cells;
    cells.clear();
    if (_field_path(start, goal, cells))
        return _finish_path(cells, true, start_point, goal_point, to, optimize, clearance, path);

    // A search looks inside a window round both ends, widened by the margin. When it fails while
    // the window cut off some of the way, the window doubles in each direction (and at last covers
    // the whole map) before the path falls back to the reachable point nearest the target. The way
    // is found by jumping along straight runs of open cells; the fallback walks cell by cell.
    for (Window win = _search_window(start, goal, _search_margin);; win = _doubled(win)) {
        const bool whole = win.x0 == _rect.position.x && win.y0 == _rect.position.y &&
                           win.x1 == _rect.position.x + _rect.size.x && win.y1 == _rect.position.y + _rect.size.y;
        bool clipped = false;
        if (_jump_search(start, goal, win, clipped, cells))
            return _finish_path(cells, true, start_point, goal_point, to, optimize, clearance, path);
        if (!clipped || whole) break;
    }
    {
        bool clipped = false;
        _search(start, goal, _search_window(start, goal, _search_margin), clipped);
    }
    const Window win = _last_window;
    const int x0 = win.x0, y0 = win.y0, w = win.x1 - win.x0;
    const bool reached = _last_reached;
    const size_t goal_idx = size_t(goal.y - y0) * size_t(w) + size_t(goal.x - x0);
    const int32_t best_idx = _last_best;

    const size_t end = reached ? goal_idx : size_t(best_idx);
    cells.clear();
    for (int32_t i = int32_t(end); i >= 0; i = _parent[size_t(i)])
        cells.push_back({int(size_t(i) % size_t(w)) + x0, int(size_t(i) / size_t(w)) + y0});
    std::reverse(cells.begin(), cells.end());
    _finish_path(cells, reached, start_point, goal_point, to, optimize, clearance, path);
}

void NavigationMap::_finish_path(const std::vector<Vector2i>& cells, bool reached, Vector2 start_point,
                                 Vector2 goal_point, Vector2 to, bool optimize, float clearance,
                                 std::vector<Vector2>& path) const {
    path.clear();
    std::vector<Vector2>& raw = _raw_points;
    raw.clear();
    raw.push_back(start_point);
    for (size_t i = 1; i + 1 < cells.size(); ++i) raw.push_back(cell_to_world(cells[i]));
    if (reached) {
        raw.push_back(goal_point);
    } else {
        // Unreachable: end at the point of the nearest reached cell that is closest to the target.
        Rect2 r = cell_rect(cells.back());
        Vector2 q(std::clamp(to.x, r.position.x + 0.01f, r.position.x + r.size.x - 0.01f),
                  std::clamp(to.y, r.position.y + 0.01f, r.position.y + r.size.y - 0.01f));
        raw.push_back(q);
    }
    if (!optimize || raw.size() <= 2) {
        path.assign(raw.begin(), raw.end());
        return;
    }

    // Pull the string tight: keep a point only where the straight way on is blocked. The way is
    // tried from one bend of the cell path to the next; only a blocked try walks that stretch cell by
    // cell for the farthest point still in sight, so long paths cost a check per bend, not per cell.
    const size_t last = raw.size() - 1;
    auto dir = [&](size_t k) {
        const Vector2 d = raw[k + 1] - raw[k];
        return Vector2i((d.x > 0.0f) - (d.x < 0.0f), (d.y > 0.0f) - (d.y < 0.0f));
    };
    auto next_bend = [&](size_t k) {
        for (++k; k < last; ++k)
            if (dir(k - 1) != dir(k)) return k;
        return last;
    };
    path.push_back(raw[0]);
    Vector2 anchor = raw[0];
    size_t i = 0;
    while (i < last) {
        const size_t next = next_bend(i);
        if (next == last && is_line_walkable(anchor, raw[last], clearance)) break;
        if (next < last && is_line_walkable(anchor, raw[next], clearance)) {
            i = next;
            continue;
        }
        size_t j = i;
        while (j + 1 < next && is_line_walkable(anchor, raw[j + 1], clearance)) ++j;
        if (raw[j] == anchor) j = i + 1; // no headway at all: keep the next cell, as a cell-by-cell pull would
        if (j >= last) break;
        path.push_back(raw[j]);
        anchor = raw[j];
        i = j;
    }
    path.push_back(raw.back());
}

NavigationMap::Window NavigationMap::_search_window(Vector2i start, Vector2i goal, int margin) const {
    Window win;
    const int64_t m = margin;
    win.x0 = int(std::max<int64_t>(_rect.position.x, int64_t(std::min(start.x, goal.x)) - m));
    win.y0 = int(std::max<int64_t>(_rect.position.y, int64_t(std::min(start.y, goal.y)) - m));
    win.x1 =
        int(std::min<int64_t>(int64_t(_rect.position.x) + _rect.size.x, int64_t(std::max(start.x, goal.x)) + m + 1));
    win.y1 =
        int(std::min<int64_t>(int64_t(_rect.position.y) + _rect.size.y, int64_t(std::max(start.y, goal.y)) + m + 1));
    return win;
}

NavigationMap::Window NavigationMap::_doubled(const Window& win) const {
    // Twice as wide and as tall (as far as the map reaches), growing on the side that has room.
    auto grow = [](int& lo, int& hi, int map_lo, int map_hi) {
        const int64_t size = int64_t(hi) - lo, want = std::min<int64_t>(int64_t(map_hi) - map_lo, 2 * size);
        int64_t l = lo - (want - size) / 2, h = l + want;
        if (l < map_lo) {
            h += map_lo - l;
            l = map_lo;
        }
        if (h > map_hi) {
            l -= h - map_hi;
            h = map_hi;
        }
        lo = int(std::max<int64_t>(l, map_lo));
        hi = int(h);
    };
    Window out = win;
    grow(out.x0, out.x1, _rect.position.x, _rect.position.x + _rect.size.x);
    grow(out.y0, out.y1, _rect.position.y, _rect.position.y + _rect.size.y);
    return out;
}

bool NavigationMap::_search(Vector2i start, Vector2i goal, const Window& win, bool& clipped) const {
    const int x0 = win.x0, y0 = win.y0, x1 = win.x1, y1 = win.y1;
    const int w = x1 - x0, h = y1 - y0;
    const size_t n = size_t(w) * size_t(h);
    if (_g.size() < n) {
        _g.resize(n);
        _parent.resize(n);
        _stamp.assign(n, 0);
        _search_id = 0;
    }
    if (_search_id >= 0x7FFFFFF0u) {
        std::fill(_stamp.begin(), _stamp.end(), 0);
        _search_id = 0;
    }
    ++_search_id;
    const uint32_t seen = _search_id * 2, closed = _search_id * 2 + 1;

    const float cw = _cell.x, ch = _cell.y;
    const float diag = std::sqrt(cw * cw + ch * ch);
    const bool square = cw == ch;
    auto heuristic = [&](int x, int y) {
        float dx = float(std::abs(x - goal.x)) * cw, dy = float(std::abs(y - goal.y)) * ch;
        if (square) return std::max(dx, dy) + (1.41421356f - 1.0f) * std::min(dx, dy);
        return std::sqrt(dx * dx + dy * dy);
    };
    auto local = [&](int x, int y) { return size_t(y - y0) * size_t(w) + size_t(x - x0); };
    auto open_cell = [&](int x, int y) {
        if (x >= x0 && y >= y0 && x < x1 && y < y1) return _cells[_index({x, y})] != 0;
        // Walkable ground beyond the window: a wider search might find the way there.
        if (_walkable_fast(x, y)) clipped = true;
        return false;
    };

    // Short searches stay exact (a hair of extra weight only breaks ties towards the goal). Long
    // ones lean on the heuristic: paths come out a few percent longer, found many times faster.
    const float weight = n <= 64 * 64 ? 1.0001f : 1.2f;

    std::vector<HeapItem>& heap = _heap;
    heap.clear();
    size_t s = local(start.x, start.y);
    _g[s] = 0.0f;
    _parent[s] = -1;
    _stamp[s] = seen;
    heap.push_back({heuristic(start.x, start.y), int32_t(s)});
    int32_t best_idx = int32_t(s);
    float best_h = heuristic(start.x, start.y);
    const size_t goal_idx = local(goal.x, goal.y);
    bool reached = false;
    static const int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int DY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        HeapItem it = heap.back();
        heap.pop_back();
        size_t cur = size_t(it.idx);
        if (_stamp[cur] == closed) continue;
        _stamp[cur] = closed;
        if (cur == goal_idx) {
            reached = true;
            break;
        }
        int cx = int(cur % size_t(w)) + x0, cy = int(cur / size_t(w)) + y0;
        float hc = heuristic(cx, cy);
        if (hc < best_h) {
            best_h = hc;
            best_idx = int32_t(cur);
        }
        const float gc = _g[cur];
        for (int k = 0; k < 8; ++k) {
            int nx = cx + DX[k], ny = cy + DY[k];
            if (!open_cell(nx, ny)) continue;
            if (k >= 4 && (!open_cell(cx + DX[k], cy) || !open_cell(cx, cy + DY[k]))) continue; // no corner cutting
            size_t ni = local(nx, ny);
            if (_stamp[ni] == closed) continue;
            float step = k < 2 ? cw : (k < 4 ? ch : diag);
            float ng = gc + step;
            if (_stamp[ni] == seen && ng >= _g[ni]) continue;
            _stamp[ni] = seen;
            _g[ni] = ng;
            _parent[ni] = int32_t(cur);
            heap.push_back({ng + heuristic(nx, ny) * weight, int32_t(ni)});
            std::push_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        }
    }
    _last_window = win;
    _last_reached = reached;
    _last_best = best_idx;
    return reached;
}

// ---------------------------------------------------------------- shared goal field

bool NavigationMap::_field_usable(Vector2i goal) const {
    const GoalField& f = _field;
    if (!f.built) return false;
    // The window a field built now would cover (the map may have grown round it since).
    const Window now = _search_window(f.goal, f.goal, FIELD_RADIUS);
    if (now.x0 != f.win.x0 || now.y0 != f.win.y0 || now.x1 != f.win.x1 || now.y1 != f.win.y1) return false;
    if (goal == f.goal) return true;
    // A goal a step or two from the field's (the player walking on): usable when the field's own way
    // from it to the field's goal is that short.
    if (std::abs(goal.x - f.goal.x) > FIELD_GOAL_SLACK || std::abs(goal.y - f.goal.y) > FIELD_GOAL_SLACK) return false;
    if (goal.x < f.win.x0 || goal.y < f.win.y0 || goal.x >= f.win.x1 || goal.y >= f.win.y1) return false;
    const size_t g = size_t(goal.y - f.win.y0) * size_t(f.win.x1 - f.win.x0) + size_t(goal.x - f.win.x0);
    const float diag = std::sqrt(_cell.x * _cell.x + _cell.y * _cell.y);
    return f.next[g] >= 0 && f.dist[g] <= float(FIELD_GOAL_SLACK) * diag * 1.001f;
}

bool NavigationMap::_field_path(Vector2i start, Vector2i goal, std::vector<Vector2i>& cells) const {
    if (!_field_usable(goal)) {
        // A few asks search alone; more towards the same cell (a crowd chasing it) build the field.
        if (!(_asked_goal == goal && _asked_iteration == _iteration)) {
            _asked_goal = goal;
            _asked_iteration = _iteration;
            _asked_count = 0;
        }
        if (++_asked_count < FIELD_MIN_ASKS) return false;
        _build_field(goal);
    }
    const Window& win = _field.win;
    if (start.x < win.x0 || start.y < win.y0 || start.x >= win.x1 || start.y >= win.y1) return false;
    const int w = win.x1 - win.x0;
    auto local = [&](Vector2i c) { return int32_t(size_t(c.y - win.y0) * size_t(w) + size_t(c.x - win.x0)); };
    auto cell_of = [&](int32_t i) {
        return Vector2i(int(size_t(i) % size_t(w)) + win.x0, int(size_t(i) / size_t(w)) + win.y0);
    };
    int32_t i = local(start);
    if (start != _field.goal && _field.next[size_t(i)] < 0) return false; // no way to the goal inside the field
    // The asked goal's own short way to the field's goal (just the goal when they are the same cell).
    std::vector<int32_t>& tail = _field_tail;
    tail.clear();
    for (int32_t t = local(goal); t >= 0; t = _field.next[size_t(t)]) tail.push_back(t);
    // The start's way until it meets the goal's; then the goal's way back from there to the goal. Both
    // follow the field towards its goal, so once they share a cell they share the rest.
    cells.clear();
    const size_t limit = _field.next.size();
    while (i >= 0 && cells.size() <= limit) {
        cells.push_back(cell_of(i));
        const auto met = std::find(tail.begin(), tail.end(), i);
        if (met != tail.end()) {
            for (auto back = std::make_reverse_iterator(met); back != tail.rend(); ++back)
                cells.push_back(cell_of(*back));
            return cells.back() == goal;
        }
        i = _field.next[size_t(i)];
    }
    return false;
}

void NavigationMap::_build_field(Vector2i goal) const {
    GoalField& f = _field;
    f.built = true;
    f.goal = goal;
    f.win = _search_window(goal, goal, FIELD_RADIUS);
    const Window win = f.win;
    const int w = win.x1 - win.x0, h = win.y1 - win.y0;
    const size_t n = size_t(w) * size_t(h);
    f.next.assign(n, -1);
    f.dist.assign(n, FLT_MAX);
    const float cw = _cell.x, ch = _cell.y;
    const float diag = std::sqrt(cw * cw + ch * ch);
    // The window's cells framed by a blocked border, so a neighbour test is one read: 1 open, 0 blocked
    // or outside the window.
    const int pw = w + 2;
    std::vector<uint8_t>& pad = _pad;
    pad.assign(size_t(pw) * size_t(h + 2), 0);
    const int rx = _rect.position.x, ry = _rect.position.y, rw = _rect.size.x;
    for (int y = win.y0; y < win.y1; ++y) {
        const uint8_t* src = _cells.data() + size_t(y - ry) * size_t(rw) + size_t(win.x0 - rx);
        uint8_t* dst = pad.data() + size_t(y - win.y0 + 1) * size_t(pw) + 1;
        for (int x = 0; x < w; ++x) dst[x] = src[x] != 0 ? 1 : 0;
    }
    const uint8_t* open = pad.data();
    static const int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int DY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    int64_t pad_step[8], field_step[8];
    for (int k = 0; k < 8; ++k) {
        pad_step[k] = DX[k] + int64_t(DY[k]) * pw;
        field_step[k] = DX[k] + int64_t(DY[k]) * w;
    }
    const float step_cost[8] = {cw, cw, ch, ch, diag, diag, diag, diag};
    // Shortest ways out from the goal (moves are symmetric, so they are the ways in, reversed).
    std::vector<HeapItem>& heap = _heap;
    heap.clear();
    const size_t g = size_t(goal.y - win.y0) * size_t(w) + size_t(goal.x - win.x0);
    f.dist[g] = 0.0f;
    heap.push_back({0.0f, int32_t(g)});
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        const HeapItem it = heap.back();
        heap.pop_back();
        const size_t cur = size_t(it.idx);
        if (it.f > f.dist[cur]) continue;
        const int64_t p = int64_t(cur / size_t(w) + 1) * pw + int64_t(cur % size_t(w)) + 1;
        for (int k = 0; k < 8; ++k) {
            if (!open[p + pad_step[k]]) continue;
            // No corner cutting.
            if (k >= 4 && (!open[p + DX[k]] || !open[p + int64_t(DY[k]) * pw])) continue;
            const size_t ni = size_t(int64_t(cur) + field_step[k]);
            const float nd = it.f + step_cost[k];
            if (nd >= f.dist[ni]) continue;
            f.dist[ni] = nd;
            f.next[ni] = int32_t(cur);
            heap.push_back({nd, int32_t(ni)});
            std::push_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        }
    }
}

// ---------------------------------------------------------------- jump search

// A* over jump points: from each point the search runs straight (or diagonally) over open cells and
// stops only where a way may turn, so open ground costs a scan instead of a heap entry per cell.
// Diagonal steps need both cells beside the corner open, as everywhere on this map. The scans read a
// copy of the window with a one-cell frame: 1 open, 0 blocked, 2 open ground beyond the window.
bool NavigationMap::_jump_search(Vector2i start, Vector2i goal, const Window& win, bool& clipped,
                                 std::vector<Vector2i>& cells) const {
    const int x0 = win.x0, y0 = win.y0, x1 = win.x1, y1 = win.y1;
    const int w = x1 - x0, h = y1 - y0;
    const int pw = w + 2, ph = h + 2;
    const size_t n = size_t(pw) * size_t(ph);
    std::vector<uint8_t>& pad = _pad;
    pad.assign(n, 0);
    const int rx = _rect.position.x, ry = _rect.position.y, rw = _rect.size.x;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* src = _cells.data() + size_t(y - ry) * size_t(rw) + size_t(x0 - rx);
        uint8_t* dst = pad.data() + size_t(y - y0 + 1) * size_t(pw) + 1;
        for (int x = 0; x < w; ++x) dst[x] = src[x] != 0 ? 1 : 0;
    }
    for (int x = x0 - 1; x <= x1; ++x) {
        if (_walkable_fast(x, y0 - 1)) pad[size_t(x - x0 + 1)] = 2;
        if (_walkable_fast(x, y1)) pad[size_t(ph - 1) * size_t(pw) + size_t(x - x0 + 1)] = 2;
    }
    for (int y = y0; y < y1; ++y) {
        if (_walkable_fast(x0 - 1, y)) pad[size_t(y - y0 + 1) * size_t(pw)] = 2;
        if (_walkable_fast(x1, y)) pad[size_t(y - y0 + 1) * size_t(pw) + size_t(pw - 1)] = 2;
    }
    if (_g.size() < n) {
        _g.resize(n);
        _parent.resize(n);
        _stamp.assign(n, 0);
        _search_id = 0;
    }
    if (_search_id >= 0x7FFFFFF0u) {
        std::fill(_stamp.begin(), _stamp.end(), 0);
        _search_id = 0;
    }
    ++_search_id;
    const uint32_t seen = _search_id * 2, closed = _search_id * 2 + 1;
    const float cw = _cell.x, ch = _cell.y;
    const float diag = std::sqrt(cw * cw + ch * ch);
    const bool square = cw == ch;
    const uint8_t* grid = pad.data();
    bool beyond = false;
    auto open = [&](int64_t i) {
        const uint8_t v = grid[i];
        beyond |= v == 2;
        return v == 1;
    };
    auto index_of = [&](int x, int y) { return int64_t(y - y0 + 1) * pw + (x - x0 + 1); };
    auto x_of = [&](int64_t i) { return int(i % pw) - 1 + x0; };
    auto y_of = [&](int64_t i) { return int(i / pw) - 1 + y0; };
    auto heuristic = [&](int x, int y) {
        float dx = float(std::abs(x - goal.x)) * cw, dy = float(std::abs(y - goal.y)) * ch;
        if (square) return std::max(dx, dy) + (1.41421356f - 1.0f) * std::min(dx, dy);
        return std::sqrt(dx * dx + dy * dy);
    };
    auto cost = [&](int ax, int ay, int bx, int by) {
        const int dx = std::abs(ax - bx), dy = std::abs(ay - by);
        const int d = std::min(dx, dy);
        return float(d) * diag + float(dx - d) * cw + float(dy - d) * ch;
    };
    const int64_t goal_i = index_of(goal.x, goal.y);

    // A straight run from cell i (already a step away from where it started) by `d` (1 or a row);
    // `p` is the step across it. Answers the cell where a way may turn, or -1.
    auto jump_straight = [&](int64_t i, int64_t d, int64_t p) -> int64_t {
        for (;; i += d) {
            if (!open(i)) return -1;
            if (i == goal_i) return i;
            if ((open(i - p) && !open(i - p - d)) || (open(i + p) && !open(i + p - d))) return i;
        }
    };
    auto jump = [&](int64_t i, int dx, int dy) -> int64_t {
        const int64_t ox = dx, oy = int64_t(dy) * pw;
        if (dx == 0) return jump_straight(i, oy, 1);
        if (dy == 0) return jump_straight(i, ox, pw);
        for (;; i += ox + oy) {
            if (!open(i)) return -1;
            if (i == goal_i) return i;
            if (jump_straight(i + ox, ox, pw) >= 0 || jump_straight(i + oy, oy, 1) >= 0) return i;
            if (!open(i + ox) || !open(i + oy)) return -1;
        }
    };

    std::vector<HeapItem>& heap = _heap;
    heap.clear();
    const int64_t s = index_of(start.x, start.y);
    _g[size_t(s)] = 0.0f;
    _parent[size_t(s)] = -1;
    _stamp[size_t(s)] = seen;
    heap.push_back({heuristic(start.x, start.y), int32_t(s)});
    bool reached = false;
    static const int DX[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int DY[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    int dirs[8][2];
    // As in the cell search: exact in small windows, leaning on the heuristic in large ones.
    const float weight = size_t(w) * size_t(h) <= 64 * 64 ? 1.0001f : 1.2f;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        const HeapItem it = heap.back();
        heap.pop_back();
        const int64_t cur = it.idx;
        if (_stamp[size_t(cur)] == closed) continue;
        _stamp[size_t(cur)] = closed;
        if (cur == goal_i) {
            reached = true;
            break;
        }
        const int cx = x_of(cur), cy = y_of(cur);
        // Directions worth trying from here: all at the start, else those the arrival leaves open.
        int count = 0;
        auto add = [&](int dx, int dy) {
            dirs[count][0] = dx;
            dirs[count][1] = dy;
            ++count;
        };
        auto at = [&](int dx, int dy) { return open(cur + dx + int64_t(dy) * pw); };
        if (_parent[size_t(cur)] < 0) {
            for (int k = 0; k < 8; ++k) {
                if (!at(DX[k], DY[k])) continue;
                if (k >= 4 && (!at(DX[k], 0) || !at(0, DY[k]))) continue;
                add(DX[k], DY[k]);
            }
        } else {
            const int64_t p = _parent[size_t(cur)];
            const int px = x_of(p), py = y_of(p);
            const int dx = (cx > px) - (cx < px), dy = (cy > py) - (cy < py);
            if (dx != 0 && dy != 0) {
                const bool along_y = at(0, dy), along_x = at(dx, 0);
                if (along_y) add(0, dy);
                if (along_x) add(dx, 0);
                if (along_y && along_x) add(dx, dy);
            } else if (dx != 0) {
                const bool next = at(dx, 0), up = at(0, -1), down = at(0, 1);
                if (next) {
                    add(dx, 0);
                    if (down) add(dx, 1);
                    if (up) add(dx, -1);
                }
                if (down) add(0, 1);
                if (up) add(0, -1);
            } else {
                const bool next = at(0, dy), left = at(-1, 0), right = at(1, 0);
                if (next) {
                    add(0, dy);
                    if (right) add(1, dy);
                    if (left) add(-1, dy);
                }
                if (right) add(1, 0);
                if (left) add(-1, 0);
            }
        }
        const float gc = _g[size_t(cur)];
        for (int k = 0; k < count; ++k) {
            const int64_t jp = jump(cur + dirs[k][0] + int64_t(dirs[k][1]) * pw, dirs[k][0], dirs[k][1]);
            if (jp < 0) continue;
            const size_t ni = size_t(jp);
            if (_stamp[ni] == closed) continue;
            const int jx = x_of(jp), jy = y_of(jp);
            const float ng = gc + cost(cx, cy, jx, jy);
            if (_stamp[ni] == seen && ng >= _g[ni]) continue;
            _stamp[ni] = seen;
            _g[ni] = ng;
            _parent[ni] = int32_t(cur);
            heap.push_back({ng + heuristic(jx, jy) * weight, int32_t(ni)});
            std::push_heap(heap.begin(), heap.end(), std::greater<HeapItem>());
        }
    }
    clipped = beyond;
    if (!reached) return false;
    // Jump points back to the start, then every cell between them (each leg is straight or diagonal).
    std::vector<Vector2i>& points = _jump_points;
    points.clear();
    for (int64_t i = goal_i; i >= 0; i = _parent[size_t(i)]) points.push_back({x_of(i), y_of(i)});
    std::reverse(points.begin(), points.end());
    cells.clear();
    cells.push_back(points[0]);
    for (size_t i = 1; i < points.size(); ++i) {
        Vector2i c = points[i - 1];
        const Vector2i to = points[i];
        const int dx = (to.x > c.x) - (to.x < c.x), dy = (to.y > c.y) - (to.y < c.y);
        while (c != to) {
            c.x += dx;
            c.y += dy;
            cells.push_back(c);
        }
    }
    return true;
}
