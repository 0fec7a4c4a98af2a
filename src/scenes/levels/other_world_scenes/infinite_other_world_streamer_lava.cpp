// The other world's lava pools: elliptic blobs with ragged rims, set into the ash away from the safe
// centre and the void's edge, decided per chunk (the chunk and a one-cell ring) from the seed alone.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"

namespace {
// C++ remainders take the sign of the dividend, so a plain % goes negative for coordinates below
// zero. Adding b and reducing again keeps the result in 0..b-1 for a positive b: pos_mod(-3, 11)
// is 8, and floor_multiple(-3, 11) is therefore -11, not 0.
int pos_mod(int a, int b) { return ((a % b) + b) % b; }
int floor_multiple(int v, int s) { return v - pos_mod(v, s); }
} // namespace

bool InfiniteOtherWorldStreamer::LavaMap::inside(Vector2i c) const {
    return c.x >= origin.x && c.y >= origin.y && c.x < origin.x + side && c.y < origin.y + side;
}
bool InfiniteOtherWorldStreamer::LavaMap::has(Vector2i c) const {
    return inside(c) && cells[size_t(c.y - origin.y) * size_t(side) + size_t(c.x - origin.x)] != 0;
}
void InfiniteOtherWorldStreamer::LavaMap::set(Vector2i c, bool v) {
    if (inside(c)) cells[size_t(c.y - origin.y) * size_t(side) + size_t(c.x - origin.x)] = v ? 1 : 0;
}
int InfiniteOtherWorldStreamer::LavaMap::count() const {
    return int(std::count_if(cells.begin(), cells.end(), [](uint8_t v) { return v != 0; }));
}

bool InfiniteOtherWorldStreamer::_can_host_lava_cell(Vector2i c) const {
    return distance_from_center(c) >= 1.15 * used_safe_radius() && _is_land(c) && _is_away_from_void(c, 1);
}

// Seeds sit on a lattice fixed in world cells, so neighbouring chunks test the same points without
// sharing data. With the default lava_min_radius of 3 a seed needs a clearance of 4, one cell more
// than the smallest radius.
bool InfiniteOtherWorldStreamer::_is_lava_seed(Vector2i p) const {
    const int s = std::max(6, lava_seed_stride);
    if (pos_mod(p.x, s) != 0 || pos_mod(p.y, s) != 0) return false;
    if (!_can_host_lava_cell(p)) return false;
    const int need = std::clamp(lava_min_radius, 3, 8) + 1;
    if (_land_clearance(p, need) < need) return false;
    const double threshold = WorldSettings::clamp_finite(lava_threshold, -1.0, 1.0, 0.4);
    return _lava_noise.get_noise_2d(0.55 * p.x, 0.55 * p.y) > threshold;
}

// Picks a radius that fits the land, or 0, which _lava_ellipse_radii then refuses. Roomier spots
// also raise the lower bound. With the defaults 3 and 7, a clearance of 6 gives fit 5, hi 5 and lo
// 4, so the radius is 4 or 5; a clearance of 8 gives 5 to 7.
int InfiniteOtherWorldStreamer::_lava_radius_for_seed(Vector2i p) const {
    const int r_max = std::clamp(lava_max_radius, 4, 10);
    const int r_min = std::clamp(lava_min_radius, 3, r_max);
    const int c = _land_clearance(p, r_max + 1);
    const int fit = c - 1;
    if (fit < r_min) return 0;
    const int hi = std::min(r_max, fit);
    int lo = r_min;
    if (c >= 7)
        lo = std::min(hi, std::max(r_min, 5));
    else if (c >= 5)
        lo = std::min(hi, std::max(r_min, 4));
    // The casts come before the multiplication because the products can overflow a 32-bit int;
    // llabs keeps h % span from going negative.
    const int64_t h = std::llabs((int64_t(p.x) * 73856093LL) ^ (int64_t(p.y) * 19349663LL));
    const int span = std::max(1, hi - lo + 1);
    return std::clamp(lo + int(h % span), lo, hi);
}

bool InfiniteOtherWorldStreamer::_lava_ellipse_radii(Vector2i p, int radius, double& rx, double& ry) const {
    if (radius < 3) return false;
    const int64_t h2 = std::llabs((int64_t(p.x) * 19349663LL) ^ (int64_t(p.y) * 83492791LL));
    // Six aspects are possible, 0.78 to 1.23. As 6 is even, the parity tested below also splits
    // them: rx is scaled by 0.78, 0.96 or 1.14, ry by 0.87, 1.05 or 1.23. Above 1 that axis is
    // longer than the radius.
    const double aspect = 0.78 + 0.09 * double(h2 % 6);
    if (h2 % 2 == 0) {
        rx = radius * aspect;
        ry = radius;
    } else {
        rx = radius;
        ry = radius * aspect;
    }
    return true;
}

void InfiniteOtherWorldStreamer::_stamp_lava_blob(Vector2i p, double rx, double ry) {
    // Radius 3 with aspect 0.78 gives 2.34 and so leaves no pool; with 0.87 it gives 2.61 and
    // stays.
    if (rx < 2.5 || ry < 2.5) return;
    // The rim reaches 1.06 times the semi-axis. For the longest one, 10 * 1.23 = 12.3, that is
    // about 13.04, inside the scan of 14.
    const int scan = int(std::ceil(std::max(rx, ry))) + 1;
    for (int dy = -scan; dy <= scan; ++dy)
        for (int dx = -scan; dx <= scan; ++dx) {
            const Vector2i c{p.x + dx, p.y + dy};
            if (!_lava_map.inside(c)) continue;
            const double d = std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
            if (d > 1.06 || !_can_host_lava_cell(c)) continue;
            if (d <= 0.88) {
                _lava_map.set(c, true);
                continue;
            }
            // From d 0.88 to 1.06 the noise needed climbs from -0.2 to 0.22, so the rim thins
            // outwards; at d 0.97 it is 0.01. The share of p in the sample position lets two seeds
            // read different noise for the same cell.
            const double need = -0.2 + 0.42 * (d - 0.88) / 0.18;
            if (_lava_shape_noise.get_noise_2d(0.7 * c.x + 0.09 * p.x, 0.7 * c.y + 0.09 * p.y) >= need)
                _lava_map.set(c, true);
        }
}

int InfiniteOtherWorldStreamer::_lava_ortho_count(Vector2i c) const {
    return int(_lava_map.has({c.x, c.y - 1})) + int(_lava_map.has({c.x + 1, c.y})) +
           int(_lava_map.has({c.x, c.y + 1})) + int(_lava_map.has({c.x - 1, c.y}));
}

void InfiniteOtherWorldStreamer::_prune_lava_fragments() {
    const int side = _lava_map.side;
    const Vector2i o = _lava_map.origin;
    // Thin cells are collected first and cleared after the scan, so a pass judges them all against
    // the same map; clearing at once would make the result depend on scan order. Three passes take
    // up to three cells off the tip of a one-cell-wide spur.
    for (int pass = 0; pass < 3; ++pass) {
        _group_scratch.clear();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const Vector2i c{o.x + x, o.y + y};
                if (_lava_map.has(c) && _lava_ortho_count(c) < 2) _group_scratch.push_back(c);
            }
        if (_group_scratch.empty()) break;
        for (Vector2i c : _group_scratch) _lava_map.set(c, false);
    }
    // Connected groups (through orthogonal neighbours) of fewer than MIN_POOL_CELLS cells go.
    _prune_scratch.assign(_lava_map.cells.size(), 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const size_t start = size_t(y) * size_t(side) + size_t(x);
            if (_lava_map.cells[start] == 0 || _prune_scratch[start] != 0) continue;
            _group_scratch.clear();
            _stack_scratch.clear();
            _stack_scratch.push_back({o.x + x, o.y + y});
            _prune_scratch[start] = 1;
            while (!_stack_scratch.empty()) {
                const Vector2i c = _stack_scratch.back();
                _stack_scratch.pop_back();
                _group_scratch.push_back(c);
                for (Vector2i n :
                     {Vector2i{c.x, c.y - 1}, Vector2i{c.x + 1, c.y}, Vector2i{c.x, c.y + 1}, Vector2i{c.x - 1, c.y}}) {
                    // This also rejects cells outside the window, which has to happen before the
                    // index is computed.
                    if (!_lava_map.has(n)) continue;
                    const size_t i = size_t(n.y - o.y) * size_t(side) + size_t(n.x - o.x);
                    if (_prune_scratch[i] != 0) continue;
                    // Marked when pushed, not when popped, so a cell with several lava neighbours
                    // enters the group once and the size stays right.
                    _prune_scratch[i] = 1;
                    _stack_scratch.push_back(n);
                }
            }
            if (int(_group_scratch.size()) < MIN_POOL_CELLS)
                for (Vector2i c : _group_scratch) _lava_map.set(c, false);
        }
}

// Turns small enclosed pockets of walkable land into lava. Land is grouped through orthogonal
// neighbours, and void divides groups just as lava does. The largest group stays, and so does any
// that touches the bounding box of land_cells, as it may go on beyond it.
void InfiniteOtherWorldStreamer::_prune_lava_cutoffs(const std::vector<Vector2i>& land_cells) {
    if (land_cells.empty()) return;
    Vector2i lo = land_cells.front(), hi = land_cells.front();
    for (Vector2i c : land_cells) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    const int w = hi.x - lo.x + 1, h = hi.y - lo.y + 1;
    // 0: not walkable; -1: walkable, not yet grouped; >= 1: its group.
    _group_id_scratch.assign(size_t(w) * size_t(h), 0);
    auto at = [&](Vector2i c) -> int& {
        return _group_id_scratch[size_t(c.y - lo.y) * size_t(w) + size_t(c.x - lo.x)];
    };
    bool any_walkable = false;
    for (Vector2i c : land_cells)
        if (!_lava_map.has(c)) {
            at(c) = -1;
            any_walkable = true;
        }
    // Past this point group 1 exists, which the search for the largest group relies on.
    if (!any_walkable) return;
    struct Group {
        int size = 0;
        bool border = false;
    };
    std::vector<Group> groups(1);
    for (Vector2i start : land_cells) {
        if (at(start) != -1) continue;
        const int id = int(groups.size());
        groups.push_back({});
        _stack_scratch.clear();
        _stack_scratch.push_back(start);
        at(start) = id;
        while (!_stack_scratch.empty()) {
            const Vector2i c = _stack_scratch.back();
            _stack_scratch.pop_back();
            Group& g = groups[size_t(id)];
            ++g.size;
            if (c.x == lo.x || c.y == lo.y || c.x == hi.x || c.y == hi.y) g.border = true;
            for (Vector2i n :
                 {Vector2i{c.x, c.y - 1}, Vector2i{c.x + 1, c.y}, Vector2i{c.x, c.y + 1}, Vector2i{c.x - 1, c.y}}) {
                // The box test must stay ahead of at(n), which does no bounds check.
                if (n.x < lo.x || n.y < lo.y || n.x > hi.x || n.y > hi.y || at(n) != -1) continue;
                at(n) = id;
                _stack_scratch.push_back(n);
            }
        }
    }
    int largest = 1;
    for (int i = 2; i < int(groups.size()); ++i)
        if (groups[size_t(i)].size > groups[size_t(largest)].size) largest = i;
    for (Vector2i c : land_cells) {
        const int id = at(c);
        if (id <= 0 || id == largest || groups[size_t(id)].border) continue;
        _lava_map.set(c, true);
    }
}

// The returned reference is to a member that the next call overwrites.
const InfiniteOtherWorldStreamer::LavaMap&
InfiniteOtherWorldStreamer::_build_lava_map_for_chunk(Vector2i origin, const std::vector<Vector2i>& land_cells) {
    const int size = used_chunk_size();
    _lava_map.origin = {origin.x - 1, origin.y - 1};
    _lava_map.side = size + 2;
    _lava_map.cells.assign(size_t(_lava_map.side) * size_t(_lava_map.side), 0);
    const int s = std::max(6, lava_seed_stride);
    const int pad = std::clamp(lava_max_radius, 4, 10) + 1;
    // A pool can spill in from a seed outside the chunk, so the walk begins beyond its edge, on a
    // lattice point. For origin 0, pad 8 and stride 11 it starts at -11.
    const int x0 = floor_multiple(origin.x - pad, s), y0 = floor_multiple(origin.y - pad, s);
    for (int py = y0; py <= origin.y + size + pad; py += s)
        for (int px = x0; px <= origin.x + size + pad; px += s) {
            const Vector2i p{px, py};
            if (!_is_lava_seed(p)) continue;
            double rx = 0.0, ry = 0.0;
            if (_lava_ellipse_radii(p, _lava_radius_for_seed(p), rx, ry)) _stamp_lava_blob(p, rx, ry);
        }
    // Fragments go first, so that pockets are judged against the pools that remain; a scrap about
    // to vanish could otherwise seal one.
    _prune_lava_fragments();
    _prune_lava_cutoffs(land_cells);
    return _lava_map;
}
