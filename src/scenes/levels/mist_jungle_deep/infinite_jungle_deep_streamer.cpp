/*
 * Builds an endless world of chunks round the player by running the island streamer under its own
 * settings. `begin` and `reseed_world` first hold the settings to usable ranges, then let the base
 * set the world up and flag the first screen as pending. Each serving of the load queue then drops
 * chunks that fell out of the window, builds the first screen if it is pending, sorts now and then
 * and loads a few chunks within a budget. A chunk that becomes active is announced through
 * `chunk_loaded`.
 */
#include "src/scenes/levels/mist_jungle_deep/infinite_jungle_deep_streamer.hpp"

#include <algorithm>
#include <cmath>

InfiniteJungleDeepStreamer::InfiniteJungleDeepStreamer() {
    set_name("DeepGenerator");
    enable_deep_jungle_passage = false;
    impassable_radius_tiles = 99999.0;
    resource_max_radius_tiles = 99999.0;
    safe_radius_tiles = 18.0;
    dense_start_radius_tiles = 36.0;
    stream_chunks_over_frames = true;
    load_radius_chunks = MAX_LOAD_RADIUS;
    chunks_per_frame = CHUNKS_PER_FRAME;
    decoration_collection = DECORATION_COLLECTION;
    rock_noise_threshold = 1.0;
    deco_noise_threshold = 0.58;
    parts_radius_chunks = PARTS_RADIUS;
}

// Order matters: the load radius is held first because it is the upper bound for the first
// screen's radius. The noise thresholds are tested for finiteness before clamping, since
// `std::clamp` lets a NaN through.
void InfiniteJungleDeepStreamer::_hold_settings() {
    load_radius_chunks = std::clamp(load_radius_chunks, 0, MAX_LOAD_RADIUS);
    chunk_size_tiles = std::max(1, chunk_size_tiles);
    chunks_per_frame = std::max(1, chunks_per_frame);
    first_screen_radius_chunks = std::clamp(first_screen_radius_chunks, 0, load_radius_chunks);
    resource_stride = std::max(1, resource_stride);
    if (!std::isfinite(safe_radius_tiles)) safe_radius_tiles = 18.0;
    if (!std::isfinite(deco_noise_threshold)) deco_noise_threshold = 0.58;
    deco_noise_threshold = std::clamp(deco_noise_threshold, -1.0, 1.0);
    if (!std::isfinite(rock_noise_threshold)) rock_noise_threshold = 1.0;
    parts_radius_chunks = std::max(-1, parts_radius_chunks);
}

void InfiniteJungleDeepStreamer::begin() {
    _hold_settings();
    _held = false;
    InfiniteGrasslandStreamer::begin();
    _first_screen_pending = true;
    _load_sort_cooldown = 0; // the new window's queue is sorted at its first serving
}

void InfiniteJungleDeepStreamer::reseed_world() {
    _hold_settings();
    _held = false;
    InfiniteGrasslandStreamer::reseed_world();
    _first_screen_pending = true;
    _load_sort_cooldown = 0;
}

// The first serving of a new world builds every waiting chunk the first screen can show, whatever the
// budget: the player never looks at an unbuilt square. The rest of the window follows a few a frame.
void InfiniteJungleDeepStreamer::_load_first_screen(Vector2i center) {
    _first_screen_pending = false;
    const int r = first_screen_radius_chunks;
    // With a radius of 2 this covers 5 by 5 = 25 chunks. If the cap on active chunks stops it
    // early, the rest stay queued for the budgeted loop.
    for (size_t i = 0; i < _load_queue.size(); ++i) {
        const Vector2i c = _load_queue[i];
        if (_chunk_chebyshev_distance(c, center) > r || _active_chunks.count(c)) continue;
        if (int(_active_chunks.size()) >= _max_active_chunks()) break;
        _load_chunk(c); // stays queued: the serving below passes over it without spending its budget
    }
}

// Linear up to 120 cells, flat after: at 60 cells it is 0.08 + 0.42 * 0.5 = 0.29. A negative
// distance counts as 0.
double InfiniteJungleDeepStreamer::tree_chance_at(double distance) {
    return 0.08 + 0.42 * std::min(std::max(0.0, distance) / 120.0, 1.0);
}

bool InfiniteJungleDeepStreamer::_wants_tree_at_distance(double distance, double tree_noise) const {
    // A higher chance lowers the bar the noise must pass: above 0.92 at the centre, 0.71 at 60
    // cells, 0.5 from 120 cells on.
    return tree_noise > 1.0 - tree_chance_at(distance);
}

InfiniteGrasslandStreamer::TreeSpawnKind
InfiniteJungleDeepStreamer::_resolve_tree_spawn(Vector2i cell, double d, double n, RandomNumberGenerator&, double) {
    if (d < safe_radius_tiles) return TreeSpawnKind::NONE;
    if (!_passes_resource_stride(cell, d)) return TreeSpawnKind::NONE;
    return _wants_tree_at_distance(d, n) ? TreeSpawnKind::SCENE : TreeSpawnKind::NONE;
}

void InfiniteJungleDeepStreamer::_process_load_queue() {
    if (_held || _load_queue.empty()) return;
    const Vector2i center = _player_chunk;
    const int r = std::max(0, load_radius_chunks);
    auto desired = [center, r](Vector2i c) { return _chunk_chebyshev_distance(c, center) <= r; };
    // `_queued` mirrors the queue, so a dropped chunk must leave both.
    std::erase_if(_load_queue, [&](Vector2i c) {
        if (desired(c)) return false;
        _queued.erase(c);
        return true;
    });
    if (_load_queue.empty()) return;
    if (_first_screen_pending) _load_first_screen(center);
    // A sort sets the counter to 4, so the next comes at the fourth serving after it at the
    // earliest. At 0 it waits there until more than 8 chunks are queued.
    _load_sort_cooldown = std::max(0, _load_sort_cooldown - 1);
    if (_load_sort_cooldown == 0 && int(_load_queue.size()) > SORT_ABOVE_QUEUED) {
        std::stable_sort(_load_queue.begin(), _load_queue.end(), [center](Vector2i a, Vector2i b) {
            return _chunk_chebyshev_distance(a, center) < _chunk_chebyshev_distance(b, center);
        });
        _load_sort_cooldown = SORT_COOLDOWN;
    }
    int budget = std::max(1, chunks_per_frame);
    size_t taken = 0;
    while (budget > 0 && taken < _load_queue.size()) {
        const Vector2i c = _load_queue[taken];
        if (!desired(c) || _active_chunks.count(c)) {
            ++taken;
            _queued.erase(c);
            continue;
        }
        // Breaks before `taken` moves on, so at the cap this chunk stays in both the queue and
        // `_queued` for a later serving.
        if (int(_active_chunks.size()) >= _max_active_chunks()) break;
        ++taken;
        _queued.erase(c);
        _load_chunk(c);
        --budget;
    }
    _load_queue.erase(_load_queue.begin(), _load_queue.begin() + std::ptrdiff_t(taken));
}

void InfiniteJungleDeepStreamer::_load_chunk(Vector2i chunk) {
    if (_active_chunks.count(chunk)) return;
    InfiniteGrasslandStreamer::_load_chunk(chunk);
    // The base may return without making the chunk active, so listeners hear only of chunks that
    // really stand.
    if (_active_chunks.count(chunk)) chunk_loaded.emit(chunk);
}
