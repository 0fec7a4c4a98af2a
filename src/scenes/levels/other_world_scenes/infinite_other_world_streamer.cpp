/*
 * Streams an endless tile world of islands, void and lava around the player, chunk by chunk. Land
 * follows from noise and the distance to the world centre, so a cell gets the same answer
 * whichever chunk asks. setup stores the nodes, begin seeds and starts, and _process then
 * refreshes the wanted square of chunks when the player's cell changes and serves the load queue.
 * Loading a chunk writes its tiles, spawns its props, records it and emits chunk_loaded; unloading
 * removes tiles, props and record. _active_chunks and _loaded_order must change together, and so
 * must _load_queue and _queued.
 */
#include "src/scenes/levels/other_world_scenes/infinite_other_world_streamer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/noise/stable_hash.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_deco.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_terrain_rules.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_tileset_factory.hpp"

// Position and size on the prop sheet, in tiles of 16 pixels: {{6, 2}, {2, 2}} becomes the pixel
// rectangle at (96, 32), 32 by 32. A prop picks its entry by a random number modulo the count, so
// adding or moving entries changes which props an existing seed shows.
const Rect2i InfiniteOtherWorldStreamer::SOFT_PROP_RECTS[SOFT_PROP_COUNT] = {
    {{0, 2}, {1, 1}},  {{1, 2}, {1, 1}},  {{2, 2}, {1, 1}},  {{3, 2}, {1, 1}},  {{4, 2}, {1, 1}},  {{5, 2}, {1, 1}},
    {{0, 3}, {1, 1}},  {{1, 3}, {1, 1}},  {{2, 3}, {1, 1}},  {{3, 3}, {1, 1}},  {{4, 3}, {1, 1}},  {{5, 3}, {1, 1}},
    {{0, 4}, {1, 1}},  {{1, 4}, {1, 1}},  {{4, 4}, {1, 1}},  {{4, 5}, {1, 1}},  {{6, 2}, {2, 2}},  {{0, 12}, {1, 1}},
    {{1, 12}, {1, 1}}, {{2, 12}, {1, 1}}, {{3, 12}, {1, 1}}, {{4, 12}, {1, 1}}, {{5, 12}, {1, 1}}, {{6, 12}, {1, 1}}};

namespace {
using Rules = OtherWorldTerrainRules;
using Factory = OtherWorldTilesetFactory;

// Rounds towards minus infinity where plain division rounds towards zero. With b = 16, cell -1
// gives -((1 + 15) / 16) = -1 and cell -17 gives -2; plain division would put cell -1 into chunk
// 0. b must be positive.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int chebyshev(Vector2i a, Vector2i b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Turns a stored id into a node, treating one already queued for deletion as gone, so callers
// neither use nor free it again.
Node* live_node(ObjectID id) {
    Node* n = instance_node(id);
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

void free_node(Node* n, bool immediate) {
    if (n == nullptr) return;
    if (immediate) {
        if (Node* parent = n->get_parent()) parent->remove_child(n); // the returned owner frees it now
    } else {
        n->queue_free();
    }
}

// Starts from a fresh generator, so no setting of an earlier seed survives a second begin. Without
// fbm2 the generator's default fractal settings stay.
void setup_noise(NoiseGenerator& n, int64_t seed, double frequency, bool fbm2) {
    n = NoiseGenerator();
    n.set_seed(seed);
    n.set_frequency(frequency);
    if (fbm2) {
        n.set_fractal_type(NoiseGenerator::FractalType::FBM);
        n.set_fractal_octaves(2);
    }
}
} // namespace

InfiniteOtherWorldStreamer::InfiniteOtherWorldStreamer() { set_name("OtherWorldGenerator"); }

InfiniteOtherWorldStreamer::~InfiniteOtherWorldStreamer() {
    // Props are children of the y-sort root, not of this node, so they would outlive it. After a
    // shutdown the map is empty and nothing is left to do here.
    for (auto& [coord, record] : _active_chunks)
        for (ObjectID id : record.props)
            if (Node* n = live_node(id)) n->queue_free();
}

// ------------------------------------------------------------------------------------------ queries

TileMapLayer* InfiniteOtherWorldStreamer::_layer(ObjectID id) const {
    // Looks the layer up by id on each use, so a layer freed elsewhere reads as null; the kind
    // test is what makes the static_cast valid.
    Node* n = instance_node(id);
    return n != nullptr && n->is_kind(Node::KIND_TILE_MAP_LAYER) ? static_cast<TileMapLayer*>(n) : nullptr;
}

Node2D* InfiniteOtherWorldStreamer::get_player() const { return as_node_2d(live_node(_player_id)); }

Vector2 InfiniteOtherWorldStreamer::cell_to_global(Vector2i cell) const {
    TileMapLayer* g = _ground();
    // Without a ground layer a plain 16-pixel grid is assumed and the cell's centre returned: cell
    // (2, -1) gives (40, -8).
    if (g == nullptr) return {float(cell.x * 16 + 8), float(cell.y * 16 + 8)};
    return g->get_global_transform().xform(g->map_to_local(cell));
}

Vector2i InfiniteOtherWorldStreamer::global_to_cell(Vector2 world) const {
    TileMapLayer* g = _ground();
    // floor, not a bare cast: x = -3 must land in cell -1, while a cast would give 0.
    if (g == nullptr) return {int(std::floor(world.x / 16.0f)), int(std::floor(world.y / 16.0f))};
    return g->local_to_map(g->get_global_transform().affine_inverse().xform(world));
}

Vector2i InfiniteOtherWorldStreamer::cell_to_chunk(Vector2i cell) const {
    const int s = used_chunk_size();
    return {floor_div(cell.x, s), floor_div(cell.y, s)};
}

const InfiniteOtherWorldStreamer::ChunkRecord* InfiniteOtherWorldStreamer::get_chunk_record(Vector2i chunk) const {
    auto it = _active_chunks.find(chunk);
    // Points into _active_chunks, so the result must not be kept beyond the chunk's unloading.
    return it == _active_chunks.end() ? nullptr : &it->second;
}

double InfiniteOtherWorldStreamer::distance_from_center(Vector2i cell) const {
    const double dx = double(cell.x) - double(world_center_tiles.x);
    const double dy = double(cell.y) - double(world_center_tiles.y);
    return std::sqrt(dx * dx + dy * dy);
}

int64_t InfiniteOtherWorldStreamer::_hash_chunk(Vector2i chunk, int64_t world_seed) {
    // The mask keeps the low 31 bits, so the value is never negative and converts unchanged to the
    // unsigned seed in _load_chunk.
    return StableHash::int_triple31(chunk.x, chunk.y, world_seed) & 2147483647;
}

int InfiniteOtherWorldStreamer::_max_active_chunks() const {
    // The size of the wanted square: radius 2 gives 5 by 5, so at most 25 chunks. Chunks outside
    // the square must be unloaded before new ones fit.
    const int side = 2 * used_load_radius() + 1;
    return std::max(1, side * side);
}

bool InfiniteOtherWorldStreamer::is_lava_cell(Vector2i cell) const {
    // Must choose the layer as _load_chunk does: lava tiles go to the ground layer when there is
    // no lava layer. The answer comes from written tiles, so it holds for loaded chunks only.
    TileMapLayer* layer = _lava() != nullptr ? _lava() : _ground();
    return layer != nullptr && layer->get_cell_source_id(cell) == Factory::SRC_LAVA_BLOB;
}

bool InfiniteOtherWorldStreamer::is_land_for_camp(Vector2i cell, int min_clearance) const {
    if (!_is_land(cell) || is_lava_cell(cell)) return false;
    // Navigation cells exist only in loaded chunks, so with a navigation layer a cell of an
    // unloaded chunk is refused even where the noise says land.
    if (TileMapLayer* nav = _nav(); nav != nullptr && !nav->has_cell(cell)) return false;
    if (min_clearance <= 0) return true;
    return _land_clearance(cell, min_clearance) >= min_clearance;
}

bool InfiniteOtherWorldStreamer::is_land_void_corner(Vector2i cell) const {
    if (!_is_land(cell) || is_lava_cell(cell)) return false;
    // True when two sides that meet at a corner are void. Void to the north and east passes; void
    // to the north and south alone is a strip, not a corner, and fails.
    const bool n = !_is_land({cell.x, cell.y - 1}), e = !_is_land({cell.x + 1, cell.y});
    const bool s = !_is_land({cell.x, cell.y + 1}), w = !_is_land({cell.x - 1, cell.y});
    return (n && e) || (e && s) || (s && w) || (w && n);
}

// ------------------------------------------------------------------------------------------ land

void InfiniteOtherWorldStreamer::_memo_begin(Vector2i origin, int size, int margin) {
    _memo_origin = {origin.x - margin, origin.y - margin};
    _memo_side = size + 2 * margin;
    const size_t n = size_t(_memo_side) * size_t(_memo_side);
    // -1 means not yet worked out, 0 void, 1 land. The stored answers hold only while seed,
    // centre, radius and threshold stay the same, so each chunk load starts a new window.
    _memo_raw.assign(n, -1);
    _memo_land.assign(n, -1);
    _memo_on = true;
}

bool InfiniteOtherWorldStreamer::_is_raw_land(Vector2i cell) const {
    int8_t* slot = nullptr;
    if (_memo_on) {
        // Cells outside the window leave slot null and are computed without being stored, so the
        // window's size affects speed, never the answer.
        const int lx = cell.x - _memo_origin.x, ly = cell.y - _memo_origin.y;
        if (lx >= 0 && ly >= 0 && lx < _memo_side && ly < _memo_side) {
            slot = &_memo_raw[size_t(ly) * size_t(_memo_side) + size_t(lx)];
            if (*slot >= 0) return *slot == 1;
        }
    }
    // Cells near the centre count as land without asking the noise, so the start area exists for
    // any seed.
    const bool land = distance_from_center(cell) < used_safe_radius() ||
                      _island_noise.get_noise_2d(double(cell.x), double(cell.y)) > used_land_threshold();
    if (slot != nullptr) *slot = land ? 1 : 0;
    return land;
}

bool InfiniteOtherWorldStreamer::_is_land(Vector2i cell) const {
    int8_t* slot = nullptr;
    if (_memo_on) {
        const int lx = cell.x - _memo_origin.x, ly = cell.y - _memo_origin.y;
        if (lx >= 0 && ly >= 0 && lx < _memo_side && ly < _memo_side) {
            slot = &_memo_land[size_t(ly) * size_t(_memo_side) + size_t(lx)];
            if (*slot >= 0) return *slot == 1;
        }
    }
    bool land;
    if (distance_from_center(cell) < used_safe_radius()) {
        land = true;
    } else {
        // Smooths the raw noise: a land cell stays with at least two raw land neighbours out of
        // four, and a void cell fills in with at least three. A land spike with one neighbour
        // vanishes, a one-cell hole closes. It reads raw neighbours, not smoothed ones, so the
        // order of the queries and chunk borders make no difference.
        const int around = int(_is_raw_land({cell.x, cell.y - 1})) + int(_is_raw_land({cell.x + 1, cell.y})) +
                           int(_is_raw_land({cell.x, cell.y + 1})) + int(_is_raw_land({cell.x - 1, cell.y}));
        land = _is_raw_land(cell) ? around >= 2 : around >= 3;
    }
    if (slot != nullptr) *slot = land ? 1 : 0;
    return land;
}

bool InfiniteOtherWorldStreamer::_is_away_from_void(Vector2i cell, int margin) const {
    // Tests the whole square including the cell itself: margin 1 asks for 3 by 3 land cells.
    for (int dy = -margin; dy <= margin; ++dy)
        for (int dx = -margin; dx <= margin; ++dx)
            if (!_is_land({cell.x + dx, cell.y + dy})) return false;
    return true;
}

int InfiniteOtherWorldStreamer::_land_clearance(Vector2i cell, int max_r) const {
    // Result is the largest radius whose full square is land, capped at max_r (at least 1). With
    // void three cells to the east and max_r 5, rings 1 and 2 pass, ring 3 fails, and 2 is
    // returned. The centre cell is not tested here; is_land_for_camp does that first.
    int best = 0;
    const int limit = std::max(1, max_r);
    for (int r = 1; r <= limit; ++r) {
        // Only the ring of radius r is new: the inner square passed at r - 1.
        bool ok = true;
        for (int d = -r; d <= r && ok; ++d)
            ok = _is_land({cell.x + d, cell.y - r}) && _is_land({cell.x + d, cell.y + r}) &&
                 _is_land({cell.x - r, cell.y + d}) && _is_land({cell.x + r, cell.y + d});
        if (!ok) break;
        best = r;
    }
    return best;
}

// ------------------------------------------------------------------------------------------ life cycle

void InfiniteOtherWorldStreamer::setup(TileMapLayer* ground, TileMapLayer* deco, TileMapLayer* navigation,
                                       Node2D* y_sort_root, Node2D* player, TileMapLayer* lava) {
    // Only ids are kept and nothing starts yet; begin needs at least the ground and navigation
    // layers. A null argument clears the stored id.
    _ground_id = ground ? ground->get_instance_id() : ObjectID();
    _deco_id = deco ? deco->get_instance_id() : ObjectID();
    _nav_id = navigation ? navigation->get_instance_id() : ObjectID();
    _y_sort_id = y_sort_root ? y_sort_root->get_instance_id() : ObjectID();
    _player_id = player ? player->get_instance_id() : ObjectID();
    _lava_id = lava ? lava->get_instance_id() : ObjectID();
}

void InfiniteOtherWorldStreamer::_seed_world() {
    // A generation_seed of 0 asks for a random world. The seed drawn is kept in _world_seed,
    // because chunk hashes and noises must share it for a reloaded chunk to look the same.
    _world_seed = generation_seed != 0 ? generation_seed : int64_t(RandomNumberGenerator::global().randi());
    using WorldSettings::seed_plus_salt;
    // Each noise gets its own salt, so that lava and props do not simply follow the island shapes.
    setup_noise(_island_noise, seed_plus_salt(_world_seed, 11), 0.028, true);
    setup_noise(_lava_noise, seed_plus_salt(_world_seed, 27), 0.055, true);
    setup_noise(_lava_shape_noise, seed_plus_salt(_world_seed, 31), 0.16, true);
    setup_noise(_prop_noise, seed_plus_salt(_world_seed, 44), 0.11, false);
}

void InfiniteOtherWorldStreamer::_prepare_tile_sets() {
    for (TileMapLayer* layer : {_ground(), _lava()}) {
        if (layer == nullptr) continue;
        // A layer that brings its own tile set keeps it and only has the runtime collision added;
        // a bare one gets the factory's.
        if (!layer->get_tile_set())
            layer->set_tile_set(Factory::build_ground_tileset());
        else
            Factory::ensure_runtime_collision(layer->get_tile_set());
    }
    if (TileMapLayer* d = _deco(); d != nullptr && !d->get_tile_set()) d->set_tile_set(Factory::build_deco_tileset());
    if (TileMapLayer* n = _nav(); n != nullptr && !n->get_tile_set())
        n->set_tile_set(Factory::build_navigation_tileset());
}

void InfiniteOtherWorldStreamer::begin() {
    if (_ground() == nullptr || _nav() == nullptr) {
        push_error("InfiniteOtherWorldStreamer: missing tile layers.");
        return;
    }
    // Cleared before any chunk loads, since _request_nav_update does nothing while it is set.
    _shut_down = false;
    _seed_world();
    _prepare_tile_sets();
    add_to_group(NAV_STREAMER_GROUP);
    // Order matters: the reset switches streaming off and forgets the player's cell, so it
    // precedes both. The player is then moved to the centre before the refresh, which picks chunks
    // by the player's position.
    reset_world(false);
    if (Node2D* player = get_player()) player->set_global_position(cell_to_global(world_center_tiles));
    _streaming = true;
    _refresh_chunks_around_player(!stream_chunks_over_frames);
}

void InfiniteOtherWorldStreamer::shutdown() {
    if (_shut_down) return;
    // Set before the reset, so a navigation update still waiting as a deferred call finds it and
    // does nothing.
    _shut_down = true;
    reset_world(true);
    if (is_inside_tree()) remove_from_group(NAV_STREAMER_GROUP);
}

void InfiniteOtherWorldStreamer::_exit_tree() { shutdown(); }

void InfiniteOtherWorldStreamer::reset_world(bool immediate) {
    _streaming = false;
    _load_queue.clear();
    _queued.clear();
    // A copy, because _unload_chunk erases from _loaded_order while this loop runs.
    const std::vector<Vector2i> order = _loaded_order;
    for (Vector2i c : order) _unload_chunk(c, immediate);
    _active_chunks.clear();
    _loaded_order.clear();
    for (TileMapLayer* layer : {_ground(), _lava(), _deco(), _nav()})
        if (layer != nullptr) layer->clear();
    // Sweeps up props by group as well, so those not listed in a chunk record go too. This covers
    // the whole tree, including props some other node put in that group.
    if (SceneTree* tree = get_tree())
        for (Node* prop : tree->get_nodes_in_group(OtherWorldDeco::PROP_GROUP))
            if (!prop->is_queued_for_deletion()) free_node(prop, immediate);
    _nav_pending = false;
    // No real cell equals the sentinel, so the next _process with streaming on refreshes the
    // chunks.
    _player_chunk = {SENTINEL, SENTINEL};
    _player_cell = {SENTINEL, SENTINEL};
}

// ------------------------------------------------------------------------------------------ streaming

void InfiniteOtherWorldStreamer::_process(double) {
    if (!_streaming) return;
    Node2D* player = get_player();
    if (player == nullptr) return;
    // Crossing a cell triggers the refresh, but the queue is served each frame, so waiting chunks
    // still load while the player stands still.
    if (global_to_cell(player->get_global_position()) != _player_cell) _refresh_chunks_around_player(false);
    _serve_load_queue();
}

void InfiniteOtherWorldStreamer::_build_desired(Vector2i center) {
    const int r = used_load_radius();
    _desired.clear();
    _desired_set.clear();
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Vector2i c{center.x + dx, center.y + dy};
            _desired.push_back(c);
            _desired_set[c] = true;
        }
}

void InfiniteOtherWorldStreamer::_refresh_chunks_around_player(bool forced) {
    Node2D* player = get_player();
    if (player == nullptr) return;
    _player_cell = global_to_cell(player->get_global_position());
    _player_chunk = cell_to_chunk(_player_cell);
    _build_desired(_player_chunk);
    // Unloading comes first to make room under the chunk limit; the list is copied because
    // _unload_chunk changes it.
    const std::vector<Vector2i> loaded = _loaded_order;
    for (Vector2i c : loaded)
        if (!_desired_set.count(c)) _unload_chunk(c, false);
    // The predicate also removes the chunk from _queued; left there, it would count as waiting and
    // never be queued again.
    std::erase_if(_load_queue, [this](Vector2i c) {
        if (_desired_set.count(c)) return false;
        _queued.erase(c);
        return true;
    });
    // Copied because _load_chunk emits chunk_loaded inside this loop, and a listener that caused
    // another refresh would rebuild _desired.
    const std::vector<Vector2i> desired = _desired;
    for (Vector2i c : desired) {
        if (_active_chunks.count(c) || _queued.count(c)) continue;
        if (forced) {
            _load_chunk(c);
        } else {
            _load_queue.push_back(c);
            _queued[c] = true;
        }
    }
    if (forced) {
        _load_queue.clear();
        _queued.clear();
        _request_nav_update();
    }
}

void InfiniteOtherWorldStreamer::_serve_load_queue() {
    if (_load_queue.empty()) return;
    // Desired: within the load radius of the player's chunk (no set is built per frame).
    const Vector2i center = _player_chunk;
    const int r = used_load_radius();
    std::erase_if(_load_queue, [this, center, r](Vector2i c) {
        if (chebyshev(c, center) <= r) return false;
        _queued.erase(c);
        return true;
    });
    // Nearest chunks first; the stable sort keeps queue order among equal distances.
    std::stable_sort(_load_queue.begin(), _load_queue.end(),
                     [center](Vector2i a, Vector2i b) { return chebyshev(a, center) < chebyshev(b, center); });
    int budget = std::max(1, chunks_per_frame);
    size_t taken = 0;
    // Only real loads use up the budget; stale entries are skipped for free. With a budget of 2
    // and three loadable chunks, two load and the third stays for the next frame. At the chunk
    // limit the loop stops and leaves the rest queued.
    while (budget > 0 && taken < _load_queue.size()) {
        const Vector2i c = _load_queue[taken];
        if (chebyshev(c, center) > r || _active_chunks.count(c)) {
            ++taken;
            _queued.erase(c);
            continue;
        }
        if (int(_active_chunks.size()) >= _max_active_chunks()) break;
        ++taken;
        _queued.erase(c);
        _load_chunk(c);
        --budget;
    }
    _load_queue.erase(_load_queue.begin(), _load_queue.begin() + std::ptrdiff_t(taken));
}

// ------------------------------------------------------------------------------------------ one chunk

void InfiniteOtherWorldStreamer::_load_chunk(Vector2i chunk) {
    if (_active_chunks.count(chunk) || int(_active_chunks.size()) >= _max_active_chunks()) return;
    ChunkRecord record;
    record.coord = chunk;
    // Seeded from chunk and world seed alone, so a chunk gets the same prop draws whenever and in
    // whatever order it is visited.
    RandomNumberGenerator rng{uint64_t(_hash_chunk(chunk, _world_seed))};
    const int s = used_chunk_size();
    const Vector2i origin{chunk.x * s, chunk.y * s};
    // Land round the chunk is asked many times by the lava pools: worked out once for this load.
    const int pad = std::clamp(lava_max_radius, 4, 10) + 1;
    // The margin covers the land queries round the chunk: with lava_max_radius 6, pad is 7 and the
    // margin 17, so a chunk of 16 cells gets a window 50 cells wide.
    _memo_begin(origin, s, pad + 10);
    _land_scratch.clear();
    _void_scratch.clear();
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const Vector2i cell{origin.x + x, origin.y + y};
            (_is_land(cell) ? _land_scratch : _void_scratch).push_back(cell);
        }
    TileMapLayer* ground = _ground();
    if (ground != nullptr) {
        _write_scratch.clear();
        for (Vector2i c : _void_scratch)
            _write_scratch.push_back({c, Factory::SRC_A5, Rules::VOID_ROCK, Rules::VOID_ALT});
        for (Vector2i c : _land_scratch) _write_scratch.push_back({c, Factory::SRC_A2, Rules::LAND_ASH, 0});
        ground->set_cells(_write_scratch);
    }
    const LavaMap& lava = _build_lava_map_for_chunk(origin, _land_scratch);
    // Must follow the ground write: without a lava layer these tiles replace the ash just placed
    // on the ground layer.
    if (TileMapLayer* layer = _lava() != nullptr ? _lava() : ground) {
        _write_scratch.clear();
        for (Vector2i c : _land_scratch) {
            if (!lava.has(c)) continue;
            // Neighbours are asked in the order north, east, south, west, also across the chunk's
            // edge, so that the tile shape can match the pool around it.
            const int mask = Rules::neighbor_mask(lava.has({c.x, c.y - 1}), lava.has({c.x + 1, c.y}),
                                                  lava.has({c.x, c.y + 1}), lava.has({c.x - 1, c.y}));
            _write_scratch.push_back({c, Factory::SRC_LAVA_BLOB, Rules::lava_blob_atlas(mask), 0});
        }
        layer->set_cells(_write_scratch);
    }
    // Land without lava serves both as prop candidates and as navigation cells. A soft prop does
    // not take its cell out of navigation.
    _nav_scratch.clear();
    for (Vector2i c : _land_scratch)
        if (!lava.has(c)) _nav_scratch.push_back(c);
    _occupied.assign(size_t(s) * size_t(s), 0);
    // Keeps props off the start area: a radius of 20 leaves the cells nearer than 9 to the centre
    // bare.
    const double no_prop_radius = 0.45 * used_safe_radius();
    for (Vector2i c : _nav_scratch)
        if (distance_from_center(c) >= no_prop_radius) _try_spawn_soft_prop(c, rng, record);
    if (TileMapLayer* nav = _nav()) {
        _write_scratch.clear();
        for (Vector2i c : _nav_scratch) _write_scratch.push_back({c, 0, {0, 0}, 0});
        nav->set_cells(_write_scratch);
    }
    _memo_end();
    _active_chunks.emplace(chunk, std::move(record));
    _loaded_order.push_back(chunk);
    _request_nav_update();
    // Emitted last, when tiles, navigation cells and record are in place, so a listener can query
    // the new chunk at once.
    chunk_loaded.emit(chunk);
}

void InfiniteOtherWorldStreamer::_try_spawn_soft_prop(Vector2i cell, RandomNumberGenerator& rng, ChunkRecord& record) {
    const int s = used_chunk_size();
    const Vector2i origin{record.coord.x * s, record.coord.y * s};
    const int lx = cell.x - origin.x, ly = cell.y - origin.y;
    if (_occupied[size_t(ly) * size_t(s) + size_t(lx)] != 0) return;
    if (!_is_away_from_void(cell, 1)) return;
    if (_prop_noise.get_noise_2d(1.3 * cell.x, 1.3 * cell.y) <= used_soft_prop_threshold()) return;
    // Thins candidates to a slanted pattern: in row 0 the columns 0, 5 and 10 pass, in row 1 the
    // columns 2 and 7, since 2 + 3 = 5 and 7 + 3 = 10.
    if ((std::abs(cell.x) + 3 * std::abs(cell.y)) % 5 != 0) return;
    // Drawn only after all placement tests pass, so changing a test or its threshold shifts the
    // draws of later props in the chunk.
    const Rect2i region = SOFT_PROP_RECTS[rng.randi() % uint32_t(SOFT_PROP_COUNT)];
    auto* parent = as_node_2d(live_node(_y_sort_id));
    if (parent == nullptr) return;
    std::unique_ptr<Node> made = SceneRegistry::instantiate(OtherWorldDeco::SCENE_PATH);
    if (!made) return;
    Node* node = parent->add_child(std::move(made));
    if (Node2D* n2d = as_node_2d(node)) {
        n2d->set_y_sort_enabled(true);
        n2d->set_global_position(cell_to_global(cell) + Vector2(0.0f, 6.0f));
    }
    if (auto* deco = dynamic_cast<OtherWorldDeco*>(node)) {
        const Rect2 px(Vector2(float(region.position.x * 16), float(region.position.y * 16)),
                       Vector2(float(region.size.x * 16), float(region.size.y * 16)));
        deco->setup(Factory::get_b_sheet(), px, cell, false, true);
    }
    // The record is how _unload_chunk finds the prop again, as it hangs under the y-sort root.
    record.props.push_back(node->get_instance_id());
    // Blocks the 3 by 3 cells round the prop for later candidates, clipped at the chunk's edge
    // because _occupied covers this chunk alone.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = lx + dx, oy = ly + dy;
            if (ox >= 0 && oy >= 0 && ox < s && oy < s) _occupied[size_t(oy) * size_t(s) + size_t(ox)] = 1;
        }
}

void InfiniteOtherWorldStreamer::_unload_chunk(Vector2i chunk, bool immediate) {
    auto it = _active_chunks.find(chunk);
    if (it == _active_chunks.end()) return;
    for (ObjectID id : it->second.props) free_node(live_node(id), immediate);
    // Uses the current chunk size, which must not change while chunks are loaded, or the square
    // would miss the cells written at load time.
    const int s = used_chunk_size();
    const Rect2i square(Vector2i(chunk.x * s, chunk.y * s), Vector2i(s, s));
    for (TileMapLayer* layer : {_ground(), _lava(), _deco(), _nav()})
        if (layer != nullptr) layer->erase_cells_rect(square);
    _active_chunks.erase(it);
    std::erase(_loaded_order, chunk);
    // Immediate unloading belongs to teardown, where no navigation update is wanted.
    if (!immediate) _request_nav_update();
}

// ------------------------------------------------------------------------------------------ navigation

void InfiniteOtherWorldStreamer::_request_nav_update() {
    // Many chunk changes before the deferred call share one rebuild: loading 25 chunks at once
    // asks for a single update.
    if (_shut_down || _nav_pending) return;
    TileMapLayer* nav = _nav();
    if (nav == nullptr || !nav->is_inside_tree()) return;
    _nav_pending = true;
    // Held weakly because the streamer may be destroyed before the deferred call runs.
    WeakRef<InfiniteOtherWorldStreamer> self(this);
    call_deferred([self] {
        if (InfiniteOtherWorldStreamer* s = self.get()) s->_flush_nav();
    });
}

void InfiniteOtherWorldStreamer::_flush_nav() {
    // Cleared before the early returns, or a skipped flush would block later requests. The checks
    // are repeated because the layer may have left the tree since the request.
    _nav_pending = false;
    if (_shut_down) return;
    TileMapLayer* nav = _nav();
    if (nav == nullptr || !nav->is_inside_tree()) return;
    if (NavigationServer2D* server = NavigationServer2D::for_node(nav))
        if (Ref<NavigationMap> map = server->find_map(nav)) map->force_update();
}
