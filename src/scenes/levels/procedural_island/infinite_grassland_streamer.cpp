/*
 * Builds a seeded world in square chunks round the player and takes chunks away as he leaves them.
 * After setup, begin seeds the noise, empties the world and starts streaming; _process then
 * notices a change of cell, queues missing chunks and loads a few per frame. Loading writes grass
 * and navigation cells and places props, whose ids are recorded per chunk so that unloading can
 * pool or free them. _active_chunks must match _active_order, and _load_queue must match _queued.
 * Navigation changes are gathered into one deferred map update.
 */
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/navigation/navigation_agent_2d.hpp"
#include "engine/navigation/navigation_server_2d.hpp"
#include "engine/noise/stable_hash.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/tree/sham_tree_row.hpp"
#include "src/scenes/levels/procedural_island/decoration_collection.hpp"
#include "src/scenes/levels/procedural_island/deep_jungle_entrance_util.hpp"

// Atlas coordinates of the grass tiles. _load_chunk picks by index, so reordering or resizing this
// table changes the grass of every seed.
const Vector2i InfiniteGrasslandStreamer::GRASS_CELLS[GRASS_CELL_COUNT] = {
    {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {2, 3}, {3, 3}, {5, 3}, {7, 3}, {1, 4}, {2, 4}};

namespace {
// Rounds towards minus infinity for b above 0, where plain division rounds towards zero. With b =
// 16, -1 and -16 give -1 and -17 gives -2; plain division would put cell -1 into chunk 0 beside
// cell 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A node already queued for deletion reads as null, so nothing here places, parks or frees it a
// second time.
Node* live_node(ObjectID id) {
    Node* n = instance_node(id);
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

// The kind flag justifies the static_cast. Unlike live_node, this still returns a layer that is
// queued for deletion.
TileMapLayer* tile_layer(ObjectID id) {
    Node* n = instance_node(id);
    return n != nullptr && n->is_kind(Node::KIND_TILE_MAP_LAYER) ? static_cast<TileMapLayer*>(n) : nullptr;
}

// The cell stored by _attach comes first, because a prop may have moved since it was placed.
// Without it the position decides, and a prop that is no Node2D falls back to the cell at the
// world origin.
Vector2i prop_cell_of(Node* prop, const InfiniteGrasslandStreamer& s) {
    if (prop->has_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META))
        return prop->get_meta(InfiniteGrasslandStreamer::ISLAND_NAV_CELL_META).as_vector2i();
    auto* n2d = dynamic_cast<Node2D*>(prop);
    return s.world_to_cell(n2d != nullptr ? n2d->get_global_position() : Vector2{});
}

// Lets a prop find its streamer without holding a pointer. begin joins the group and shutdown
// leaves it, so the search gives null when no streamer has begun.
InfiniteGrasslandStreamer* running_streamer(const Node* from) {
    SceneTree* tree = from->get_tree();
    if (tree == nullptr) return nullptr;
    for (Node* n : tree->get_nodes_in_group(GameGroups::ISLAND_NAV_STREAMER))
        if (auto* s = dynamic_cast<InfiniteGrasslandStreamer*>(n)) return s;
    return nullptr;
}
} // namespace

// The limits are exclusive and tested from the rarest down: 0.75 gives Gold, exactly 0.6 gives
// Rock. The caller passes noise above rock_noise_threshold, so raising that threshold to 0.6 or
// more would leave no plain Rock.
const char* island_mineral_for_noise(double n) {
    if (n > 0.82) return "Diamond";
    if (n > 0.74) return "Gold";
    if (n > 0.7) return "Silver";
    if (n > 0.66) return "Iron";
    if (n > 0.6) return "Coal";
    return "Rock";
}

InfiniteGrasslandStreamer::InfiniteGrasslandStreamer() { set_name("IslandGenerator"); }

// Does nothing after shutdown or a finished take_world_away, as both set _shut_down. Otherwise the
// recorded props are queued for deletion here, since they live under another root and would not go
// with this node.
InfiniteGrasslandStreamer::~InfiniteGrasslandStreamer() {
    // Freed with its level: everything it placed goes with it (the tile layers are freed alongside).
    if (!_shut_down) {
        _shut_down = true;
        _streaming = false;
        for (auto& [coord, props] : _active_chunks)
            for (ObjectID id : props)
                if (Node* n = live_node(id)) n->queue_free();
        _pool.clear(false);
    }
}

// ------------------------------------------------------------------------------------------ coordinates

// The layers are asked for every cell a chunk places: a kind check, not a cast.
TileMapLayer* InfiniteGrasslandStreamer::_ground() const { return tile_layer(_ground_id); }
TileMapLayer* InfiniteGrasslandStreamer::_nav() const { return tile_layer(_nav_id); }
// Root and player are resolved from their ids at each use, so one that was freed reads as null
// instead of leaving a dangling pointer.
Node2D* InfiniteGrasslandStreamer::_y_sort() const { return as_node_2d(live_node(_y_sort_id)); }
Node2D* InfiniteGrasslandStreamer::get_player() const { return as_node_2d(live_node(_player_id)); }

// Gives the centre of the cell. Without a ground layer a plain 16-pixel grid stands in: cell (2,
// 0) becomes (40, 8).
Vector2 InfiniteGrasslandStreamer::cell_to_world(Vector2i cell) const {
    TileMapLayer* g = _ground();
    if (g == nullptr) return {float(cell.x * 16 + 8), float(cell.y * 16 + 8)};
    return g->get_global_transform().xform(g->map_to_local(cell));
}

// The inverse of cell_to_world. In the fallback, floor keeps negative positions right: x = -1
// belongs to cell -1, not 0.
Vector2i InfiniteGrasslandStreamer::world_to_cell(Vector2 world) const {
    TileMapLayer* g = _ground();
    if (g == nullptr) return {int(std::floor(world.x / 16.0f)), int(std::floor(world.y / 16.0f))};
    return g->local_to_map(g->get_global_transform().affine_inverse().xform(world));
}

Vector2i InfiniteGrasslandStreamer::cell_to_chunk(Vector2i cell) const {
    const int s = std::max(1, chunk_size_tiles);
    return {floor_div(cell.x, s), floor_div(cell.y, s)};
}

double InfiniteGrasslandStreamer::cell_distance(Vector2i cell) const {
    const double dx = double(cell.x - world_center_tiles.x), dy = double(cell.y - world_center_tiles.y);
    return std::sqrt(dx * dx + dy * dy);
}

// The larger of the two axis distances, so equal values form square rings: (0, 0) and (2, 1) are 2
// apart.
int InfiniteGrasslandStreamer::_chunk_chebyshev_distance(Vector2i a, Vector2i b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

// Exactly the size of the wanted square: a load radius of 2 gives 5 x 5 = 25. With no spare room,
// chunks left behind must be unloaded before new ones can load.
int InfiniteGrasslandStreamer::_max_active_chunks() const {
    const int side = 2 * std::max(0, load_radius_chunks) + 1;
    return std::max(1, side * side);
}

// Lends the live record, or null for a chunk that is not loaded. The pointer ends with the chunk,
// and the record may still hold ids of props that have since been freed.
const std::vector<ObjectID>* InfiniteGrasslandStreamer::get_chunk_props(Vector2i chunk) const {
    auto it = _active_chunks.find(chunk);
    return it == _active_chunks.end() ? nullptr : &it->second;
}

// ------------------------------------------------------------------------------------------ life cycle

void InfiniteGrasslandStreamer::setup(TileMapLayer* ground, TileMapLayer* navigation, Node2D* y_sort_root,
                                      Node2D* player, Node* clouds) {
    (void)clouds;
    // A null argument becomes an empty id, which later lookups resolve to null. begin refuses to
    // start without both tile layers.
    _ground_id = ground ? ground->get_instance_id() : ObjectID();
    _nav_id = navigation ? navigation->get_instance_id() : ObjectID();
    _y_sort_id = y_sort_root ? y_sort_root->get_instance_id() : ObjectID();
    _player_id = player ? player->get_instance_id() : ObjectID();
}

bool InfiniteGrasslandStreamer::_tile_layers_ok(bool log) const {
    if (_ground() != nullptr && _nav() != nullptr) return true;
    if (log) push_error("InfiniteGrasslandStreamer: missing tile layers.");
    return false;
}

void InfiniteGrasslandStreamer::_seed() {
    // A generation_seed of 0 asks for a random world; the mask keeps that seed within 31 bits and
    // non-negative.
    _world_seed =
        generation_seed != 0 ? generation_seed : int64_t(RandomNumberGenerator::global().randi() & 0x7fffffffu);
    struct NoiseSetup {
        NoiseGenerator* noise;
        int64_t offset;
        double frequency;
    };
    // Separate seed offsets keep the three noise fields apart. With one shared seed, trees, rocks
    // and decorations would follow closely related patterns.
    for (const NoiseSetup& n : {NoiseSetup{&_tree_noise, 101, 0.11}, NoiseSetup{&_rock_noise, 202, 0.14},
                                NoiseSetup{&_deco_noise, 303, 0.16}}) {
        n.noise->set_seed(_world_seed + n.offset);
        n.noise->set_frequency(n.frequency);
        n.noise->set_fractal_type(NoiseGenerator::FractalType::FBM);
        n.noise->set_fractal_octaves(3);
        n.noise->set_fractal_gain(0.5);
        n.noise->set_fractal_lacunarity(2.0);
    }
}

// Makes the pool and its root on first use, and again after take_world_away has given the root
// away. The root's process mode is disabled, so props parked under it do no per-frame work.
void InfiniteGrasslandStreamer::_ensure_pool() {
    Node* root = live_node(_pool_root_id);
    if (root != nullptr && _pool.get_root() == root) return;
    auto made = std::make_unique<Node>();
    made->set_name("TreePropPool");
    made->set_process_mode(PROCESS_MODE_DISABLED);
    root = add_child(std::move(made));
    _pool_root_id = root->get_instance_id();
    _pool = PropScenePool();
    _pool.setup(root);
}

// The order matters: the seed comes before the passage angle and the chunks, which depend on it,
// and streaming is switched on after reset_world, which switches it off. Without both tile layers
// nothing is changed.
void InfiniteGrasslandStreamer::begin() {
    if (!_tile_layers_ok(true)) return;
    _shut_down = false;
    _taking = false;
    _ensure_pool();
    _seed();
    if (enable_deep_jungle_passage) _passage_angle = DeepJungleEntranceUtil::get_entrance_angle_rad(_world_seed);
    add_to_group(GameGroups::ISLAND_NAV_STREAMER);
    reset_world(false);
    // Moved before the first refresh, because that refresh derives the wanted chunks from the
    // player's position.
    if (Node2D* player = get_player()) player->set_global_position(cell_to_world(world_center_tiles));
    refresh_deep_jungle_passage();
    _streaming = true;
    _refresh_around_player(!stream_chunks_over_frames);
}

// Like begin, but the player stays where he is and the streamer group is not joined, so it suits a
// streamer that has already begun.
void InfiniteGrasslandStreamer::reseed_world() {
    if (!_tile_layers_ok(true)) return;
    _shut_down = false;
    _taking = false;
    _ensure_pool();
    _seed();
    reset_world(false);
    refresh_deep_jungle_passage();
    _streaming = true;
    _refresh_around_player(!stream_chunks_over_frames);
}

void InfiniteGrasslandStreamer::shutdown() {
    if (_shut_down) return;
    // Raised before the reset, so _mark_nav_dirty schedules nothing more and a flush already
    // waiting returns without touching the map.
    _shut_down = true;
    reset_world(true);
    if (is_inside_tree()) remove_from_group(GameGroups::ISLAND_NAV_STREAMER);
}

// The whole removal in a single call. The caller owns the returned nodes and decides when they are
// destroyed.
std::vector<std::unique_ptr<Node>> InfiniteGrasslandStreamer::take_world_away() {
    std::vector<std::unique_ptr<Node>> taken;
    take_world_away_some(SIZE_MAX, taken);
    return taken;
}

// Takes at most `most` nodes per call, apart from the pool's root at the end, and returns true
// once nothing is left. Example: with 50 a call, a chunk of 120 props takes two full calls and 20
// of the third, which goes on with the next chunk. Progress lives in the shrinking records, so
// calls may be spread over frames. Tile cells are left in their layers.
bool InfiniteGrasslandStreamer::take_world_away_some(size_t most, std::vector<std::unique_ptr<Node>>& taken) {
    if (_shut_down) return true;
    if (!_taking) {
        // Streaming ends with the first slice; otherwise _process would go on loading chunks
        // between the calls.
        _taking = true;
        _streaming = false;
        _load_queue.clear();
        _queued.clear();
    }
    size_t left = most;
    auto take = [&taken, &left](Node* prop) {
        --left;
        if (Node* parent = prop->get_parent())
            if (std::unique_ptr<Node> owned = parent->remove_child(prop)) taken.push_back(std::move(owned));
    };
    // Newest first: each prop is then (nearly) the last child of its parent, found without a search.
    while (left > 0 && !_active_order.empty()) {
        auto it = _active_chunks.find(_active_order.back());
        if (it != _active_chunks.end()) {
            std::vector<ObjectID>& record = it->second;
            while (left > 0 && !record.empty()) {
                // The id leaves the record before its prop is taken. An id whose prop is already
                // gone costs nothing from the budget.
                const ObjectID id = record.back();
                record.pop_back();
                if (Node* prop = live_node(id)) take(prop);
            }
            // A half-emptied chunk stays at the back of the order with its shortened record, and
            // the next call resumes there.
            if (!record.empty()) return false;
            _active_chunks.erase(it);
        }
        _active_order.pop_back();
    }
    if (!_active_order.empty()) return false;
    // Parked props, under the pool's root: each on its own, so that none of them is a big subtree to free
    // at once.
    if (Node* pool_root = live_node(_pool_root_id)) {
        while (left > 0 && pool_root->get_child_count() > 0) take(pool_root->get_child(-1));
        if (pool_root->get_child_count() > 0) return false;
        // The root goes last, once it has no children, so it too is a small node to free.
        take(pool_root);
    }
    _taking = false;
    _shut_down = true;
    _active_chunks.clear();
    _pool_root_id = ObjectID();
    // The old pool's root has just left with the caller, so the pool is replaced by an empty one;
    // _ensure_pool sets it up at the next begin.
    _pool = PropScenePool();
    _remove_entrance(true);
    _nav_dirty = false;
    if (is_inside_tree()) remove_from_group(GameGroups::ISLAND_NAV_STREAMER);
    return true;
}

void InfiniteGrasslandStreamer::_exit_tree() {
    // Leaving the tree alone (the hub detached for a trip) keeps the world as it is.
}

// Returns to an empty world with streaming off; the caller switches it on again. With `immediate`
// props are destroyed during the call, otherwise they are parked in the pool or queued for
// deletion.
void InfiniteGrasslandStreamer::reset_world(bool immediate) {
    _streaming = false;
    _load_queue.clear();
    _queued.clear();
    // A copy, because _unload_chunk erases from _active_order while this loop runs.
    const std::vector<Vector2i> order = _active_order;
    for (Vector2i c : order) _unload_chunk(c, immediate);
    _active_chunks.clear();
    _active_order.clear();
    // Cleared cells belong to the old world; kept, they would leave bare spots in the next one.
    _cleared.clear();
    if (TileMapLayer* g = _ground()) g->clear();
    if (TileMapLayer* n = _nav()) n->clear();
    // Catches props of the group that no chunk record led to. It needs the tree, so outside it the
    // records alone decide.
    if (SceneTree* tree = get_tree())
        for (Node* prop : tree->get_nodes_in_group(GameGroups::ISLAND_GENERATED_PROP))
            if (!prop->is_queued_for_deletion()) _take_prop_away(prop, immediate);
    // After the unloading, because props released above may just have been parked in the pool.
    _pool.clear(immediate);
    _nav_dirty = false;
    // Sentinels match no real position: the next refresh then sees a new chunk and no old parts
    // square to switch off.
    _player_cell = {SENTINEL, SENTINEL};
    _player_chunk = {SENTINEL, SENTINEL};
    _parts_center = {SENTINEL, SENTINEL};
    _remove_entrance(immediate);
}

// ------------------------------------------------------------------------------------------ streaming

void InfiniteGrasslandStreamer::_process(double) {
    if (!_streaming) return;
    Node2D* player = get_player();
    if (player == nullptr) return;
    const Vector2i cell = world_to_cell(player->get_global_position());
    // Compared by cell, not by chunk, so a step within the same chunk also queues any wanted chunk
    // that is neither loaded nor queued.
    if (cell != _player_cell) _refresh_around_player(false);
    _process_load_queue();
}

// The full square round the centre, row by row. A radius of 1 gives 9 chunks; a negative radius
// counts as 0 and gives the centre alone.
std::vector<Vector2i> InfiniteGrasslandStreamer::_build_desired_chunks(Vector2i center) const {
    const int r = std::max(0, load_radius_chunks);
    std::vector<Vector2i> out;
    out.reserve(size_t((2 * r + 1) * (2 * r + 1)));
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) out.push_back({center.x + dx, center.y + dy});
    return out;
}

void InfiniteGrasslandStreamer::_purge_load_queue(const std::unordered_set<Vector2i, Vector2iHash>& wanted) {
    std::erase_if(_load_queue, [&](Vector2i c) {
        if (wanted.count(c)) return false;
        // The set must lose the chunk together with the queue; a leftover entry would keep that
        // chunk from being queued again.
        _queued.erase(c);
        return true;
    });
}

// Brings the loaded set in line with the player's chunk: parts first, then unloading, then loading
// or queueing. `forced` loads everything within this call and expects the empty queue that
// reset_world leaves, since the loop passes over chunks already queued.
void InfiniteGrasslandStreamer::_refresh_around_player(bool forced) {
    Node2D* player = get_player();
    if (player == nullptr) return;
    _player_cell = world_to_cell(player->get_global_position());
    _player_chunk = cell_to_chunk(_player_cell);
    // First the parts round the new chunk (the chunks built below already follow it).
    if (_parts_center != _player_chunk) {
        _refresh_parts_around(_parts_center, _player_chunk);
        _parts_center = _player_chunk;
    }
    const std::vector<Vector2i> desired = _build_desired_chunks(_player_chunk);
    const std::unordered_set<Vector2i, Vector2iHash> wanted(desired.begin(), desired.end());
    const std::vector<Vector2i> active = _active_order;
    bool unloaded = false;
    for (Vector2i c : active)
        if (!wanted.count(c)) {
            // The order list is left alone here and swept once after the loop, instead of being
            // searched for every unloaded chunk.
            _unload_chunk(c, false, true);
            unloaded = true;
        }
    if (unloaded) std::erase_if(_active_order, [this](Vector2i c) { return !_active_chunks.count(c); });
    _purge_load_queue(wanted);
    for (Vector2i c : desired) {
        if (_active_chunks.count(c) || _queued.count(c)) continue;
        if (forced) {
            _load_chunk(c);
        } else {
            _load_queue.push_back(c);
            _queued.insert(c);
        }
    }
    if (forced) {
        _load_queue.clear();
        _queued.clear();
        _mark_nav_dirty();
    }
}

// A negative radius wants parts everywhere; before the player's chunk is known none are wanted.
// With radius 1 and the player in chunk (2, 2), chunk (3, 2) qualifies and (4, 2) does not.
bool InfiniteGrasslandStreamer::are_parts_wanted_in(Vector2i chunk) const {
    if (parts_radius_chunks < 0) return true;
    if (_player_chunk.x == SENTINEL) return false;
    return _chunk_chebyshev_distance(chunk, _player_chunk) <= parts_radius_chunks;
}

// Props that are gone or do not implement PoolableProp are passed over.
void InfiniteGrasslandStreamer::_want_parts(const std::vector<ObjectID>& props, bool wanted) {
    for (ObjectID id : props)
        if (Node* prop = live_node(id))
            if (auto* poolable = dynamic_cast<PoolableProp*>(prop)) poolable->set_parts_wanted(wanted);
}

// Touches only the difference between the old and new squares. With radius 1 and a move of one
// chunk to the right, the 3 chunks of the left column lose their parts, 3 on the right gain them
// and 6 are left alone. Chunks not loaded yet are skipped; _place_pooled asks are_parts_wanted_in
// for their pooled trees later.
void InfiniteGrasslandStreamer::_refresh_parts_around(Vector2i from, Vector2i to) {
    const int r = parts_radius_chunks;
    if (r < 0) return;
    const bool had = from.x != SENTINEL;
    // Those that left the old square, then those that came into the new one.
    if (had)
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                const Vector2i c{from.x + dx, from.y + dy};
                if (_chunk_chebyshev_distance(c, to) <= r) continue;
                if (auto it = _active_chunks.find(c); it != _active_chunks.end()) _want_parts(it->second, false);
            }
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Vector2i c{to.x + dx, to.y + dy};
            if (had && _chunk_chebyshev_distance(c, from) <= r) continue;
            if (auto it = _active_chunks.find(c); it != _active_chunks.end()) _want_parts(it->second, true);
        }
}

// Loads the nearest queued chunks within the frame's budget. With a load radius of 2, a move of
// one chunk sideways queues 5 chunks, which take 5 frames at one chunk a frame.
void InfiniteGrasslandStreamer::_process_load_queue() {
    if (_load_queue.empty()) return;
    const std::vector<Vector2i> desired = _build_desired_chunks(_player_chunk);
    const std::unordered_set<Vector2i, Vector2iHash> wanted(desired.begin(), desired.end());
    _purge_load_queue(wanted);
    if (_load_queue.empty()) return;
    const Vector2i center = _player_chunk;
    // Sorted on each run, because the player may have changed chunk since these were queued. The
    // stable sort keeps queue order among chunks of equal distance.
    std::stable_sort(_load_queue.begin(), _load_queue.end(), [center](Vector2i a, Vector2i b) {
        return _chunk_chebyshev_distance(a, center) < _chunk_chebyshev_distance(b, center);
    });
    int budget = std::max(1, chunks_per_frame);
    while (budget > 0 && !_load_queue.empty()) {
        const Vector2i c = _load_queue.front();
        _load_queue.erase(_load_queue.begin());
        _queued.erase(c);
        // An entry that is no longer needed is dropped without using up the budget.
        if (!wanted.count(c) || _active_chunks.count(c)) continue;
        if (int(_active_chunks.size()) >= _max_active_chunks()) break;
        _load_chunk(c);
        --budget;
    }
}

// ------------------------------------------------------------------------------------------ one chunk

bool InfiniteGrasslandStreamer::_passes_resource_stride(Vector2i cell, double distance) const {
    // Wall cells are never thinned out; a stride there would open gaps to walk through.
    if (distance >= impassable_radius_tiles) return true;
    if (resource_stride <= 1) return true;
    // Both coordinates must be multiples, so a stride of 2 leaves one cell in four. Negative cells
    // work too, since -4 % 2 is 0.
    return cell.x % resource_stride == 0 && cell.y % resource_stride == 0;
}

// Turns distance into a noise threshold that falls as the forest thickens. Halfway between the
// safe and dense radii the chance is 0.62 * 0.5 = 0.31, so a tree needs noise above 0.69; at the
// dense radius it needs 0.45, and just before the wall about 0.01. The max(1.0, ...) terms avoid
// dividing by zero when two radii coincide.
bool InfiniteGrasslandStreamer::_wants_tree_at_distance(double d, double n) const {
    if (d >= impassable_radius_tiles) return true;
    double chance;
    if (d >= dense_start_radius_tiles) {
        const double t = std::clamp((d - dense_start_radius_tiles) /
                                        std::max(1.0, impassable_radius_tiles - dense_start_radius_tiles),
                                    0.0, 1.0);
        chance = 0.55 + (0.99 - 0.55) * t;
    } else {
        const double t =
            std::clamp((d - safe_radius_tiles) / std::max(1.0, dense_start_radius_tiles - safe_radius_tiles), 0.0, 1.0);
        chance = 0.62 * t;
    }
    return n > 1.0 - chance;
}

// The tests run by priority: the passage beats even the wall, and the wall beats the stride. `rng`
// is drawn only for a wanted tree between sham_radius and the wall, where some trees are choppable
// scenes and the rest sham.
InfiniteGrasslandStreamer::TreeSpawnKind InfiniteGrasslandStreamer::_resolve_tree_spawn(Vector2i cell, double d,
                                                                                        double n,
                                                                                        RandomNumberGenerator& rng,
                                                                                        double sham_radius) {
    if (_is_passage_cell(cell)) return TreeSpawnKind::NONE;
    if (d < safe_radius_tiles) return TreeSpawnKind::NONE;
    if (d >= impassable_radius_tiles) return TreeSpawnKind::SHAM;
    if (!_passes_resource_stride(cell, d)) return TreeSpawnKind::NONE;
    if (d >= sham_radius) {
        if (!_wants_tree_at_distance(d, n)) return TreeSpawnKind::NONE;
        return rng.randf() < choppable_tree_chance_in_dense ? TreeSpawnKind::SCENE : TreeSpawnKind::SHAM;
    }
    return _wants_tree_at_distance(d, n) ? TreeSpawnKind::SCENE : TreeSpawnKind::NONE;
}

// Read at first use and then kept, so a later change of decoration_collection has no effect on
// this streamer.
const DecorationCollection& InfiniteGrasslandStreamer::_decorations() {
    if (!_decos)
        _decos = DecorationCollection::load(decoration_collection.empty() ? DecorationCollection::GRASSLAND_PATH
                                                                          : decoration_collection);
    return *_decos;
}

// Decides every cell first, collecting grass and navigation cells in scratch lists, and writes the
// two layers at the end. A cell holding a tree or rock gets grass but no navigation cell. The same
// seed, settings, cleared cells and passage state give the same chunk.
void InfiniteGrasslandStreamer::_load_chunk(Vector2i chunk) {
    if (_active_chunks.count(chunk) || int(_active_chunks.size()) >= _max_active_chunks()) return;
    std::vector<ObjectID>& record = _active_chunks[chunk];
    _active_order.push_back(chunk);
    // One generator serves all tree draws of the chunk in row order. An added, removed or skipped
    // draw therefore shifts the trees of later cells, while grass and decorations have generators
    // of their own per cell.
    RandomNumberGenerator chunk_rng(uint64_t(StableHash::int_triple31(chunk.x, chunk.y, _world_seed)));
    // A negative setting means not set: the sham forest then starts at the dense radius, and
    // resources reach as far as the wall.
    const double sham_radius =
        sham_forest_from_radius_tiles >= 0.0 ? sham_forest_from_radius_tiles : dense_start_radius_tiles;
    const double resource_radius =
        resource_max_radius_tiles >= 0.0 ? resource_max_radius_tiles : impassable_radius_tiles;
    const int s = std::max(1, chunk_size_tiles);
    const Vector2i origin{chunk.x * s, chunk.y * s};
    _grass_scratch.clear();
    _nav_scratch.clear();
    _grass_pick_scratch.clear();
    // Asked once for the whole chunk, so the cell loop does not look up the player manager each
    // time; set back to -1 after the loop.
    _passage_open_cache = is_passage_open() ? 1 : 0;
    for (int ly = 0; ly < s; ++ly) {
        // The row's sham trees, placed as one prop at the first of them.
        ShamTreeRow* row = nullptr;
        bool row_failed = false;
        for (int lx = 0; lx < s; ++lx) {
            const Vector2i cell{origin.x + lx, origin.y + ly};
            _grass_scratch.push_back(cell);
            // Seeded by the cell itself, so its grass stays the same whatever stands on or near
            // it.
            RandomNumberGenerator grass_rng(uint64_t(StableHash::int_triple31(cell.x, cell.y, _world_seed)));
            _grass_pick_scratch.push_back(uint8_t(grass_rng.randi() % GRASS_CELL_COUNT));
            // A cleared or passage cell gets grass and navigation but no prop. _cleared survives
            // unloading, so a cleared cell stays bare when its chunk comes back.
            if (_cleared.count(cell) || _is_passage_cell(cell)) {
                _nav_scratch.push_back(cell);
                continue;
            }
            const double d = cell_distance(cell);
            // From the wall outward every decision is fixed: the noise is not read there.
            const double tree_n =
                d < impassable_radius_tiles ? _tree_noise.get_noise_2d(double(cell.x), double(cell.y)) : 1.0;
            const TreeSpawnKind kind = _resolve_tree_spawn(cell, d, tree_n, chunk_rng, sham_radius);
            if (kind == TreeSpawnKind::SHAM) {
                // True for about 35 percent of the trees. The draw is made even if the row cannot
                // be placed, which keeps later draws in step.
                const bool variant2 = !(chunk_rng.randf() > 0.35);
                // A failed row is not tried again for the remaining cells of this line.
                if (row == nullptr && !row_failed) {
                    row = _place_sham_row(cell, record);
                    row_failed = row == nullptr;
                }
                if (row != nullptr) {
                    // The row stands at its first sham cell and each tree is offset from there: on
                    // 16-pixel cells, a tree three cells further on gets 48. Gaps between the
                    // trees are fine.
                    row->add_tree(cell, cell_to_world(cell).x - row->get_position().x, variant2);
                    continue;
                }
            } else if (kind == TreeSpawnKind::SCENE) {
                static const std::string tree_scene = TREE_SCENE, tree2_scene = TREE2_SCENE;
                const bool variant2 = !(chunk_rng.randf() > 0.35);
                // If the scene yields nothing, the cell falls through and is treated as one
                // without a tree.
                if (_place_pooled(variant2 ? tree2_scene : tree_scene, cell, record) != nullptr) continue;
            }
            // Outside the resource radius or off the stride the cell is open ground: walkable,
            // with neither rock nor decoration.
            if (d >= resource_radius || !_passes_resource_stride(cell, d)) {
                _nav_scratch.push_back(cell);
                continue;
            }
            // The noise never passes 1: a threshold of 1 or more (the deep jungle's) places no rock, unread.
            if (rock_noise_threshold < 1.0) {
                const double rock_n = _rock_noise.get_noise_2d(double(cell.x), double(cell.y));
                if (rock_n > rock_noise_threshold) {
                    _place_new(ROCK_SCENE, cell, record, island_mineral_for_noise(rock_n));
                    continue;
                }
            }
            // Added before the decoration is considered, so decorations do not block the way as
            // trees and rocks do.
            _nav_scratch.push_back(cell);
            const double deco_n = _deco_noise.get_noise_2d(double(cell.x), double(cell.y));
            if (deco_n > deco_noise_threshold) {
                const DecorationCollection& decos = _decorations();
                if (decos.is_empty()) continue;
                // The extra offset separates this generator from the cell's grass generator; with
                // equal seeds, grass tile and decoration would be tied together.
                RandomNumberGenerator deco_rng(uint64_t(StableHash::int_triple31(cell.x, cell.y, _world_seed + 404)));
                const std::string& scene = decos.pick_scene(deco_rng);
                if (!scene.empty()) _place_new(scene, cell, record, nullptr);
            }
        }
        if (row != nullptr) row->end_row();
    }
    _passage_open_cache = -1;
    // Each layer takes the chunk's cells in one write (one change notice a layer and chunk).
    if (TileMapLayer* g = _ground()) {
        _write_scratch.clear();
        // The pick list runs parallel to the grass list, one entry per cell in the same order, so
        // both must be pushed together.
        for (size_t i = 0; i < _grass_scratch.size(); ++i)
            _write_scratch.push_back({_grass_scratch[i], 0, GRASS_CELLS[_grass_pick_scratch[i]], 0});
        g->set_cells(_write_scratch);
    }
    if (TileMapLayer* n = _nav()) {
        _write_scratch.clear();
        for (Vector2i c : _nav_scratch) _write_scratch.push_back({c, 0, {0, 0}, 0});
        n->set_cells(_write_scratch);
    }
    _mark_nav_dirty();
}

// Puts a prop into the world under the y-sort root. `owned` holds a newly made prop; for a
// recycled one it is null, and the prop is moved over from its present parent. The result of
// cell_to_world is a global position used here as a local one, which agrees while the root has an
// identity transform.
void InfiniteGrasslandStreamer::_attach(Node* prop, std::unique_ptr<Node> owned, Vector2i cell) {
    Node2D* root = _y_sort();
    if (Node2D* p2d = as_node_2d(prop)) p2d->set_position(cell_to_world(cell));
    // Stored so that prop_cell_of can later find the cell without relying on the prop's position.
    prop->set_meta(ISLAND_NAV_CELL_META, Variant(cell));
    if (root == nullptr) return; // `owned` (a new prop with nowhere to go) is dropped
    root->set_y_sort_enabled(true);
    prop->add_to_group(GameGroups::island_generated_prop_group());
    if (prop->get_parent() == root) return;
    if (owned) {
        root->add_child(std::move(owned));
        return;
    }
    // remove_child hands over the ownership that add_child takes, so the prop is never without an
    // owner in between.
    if (Node* parent = prop->get_parent()) root->add_child(parent->remove_child(prop));
}

Node* InfiniteGrasslandStreamer::_place_pooled(const std::string& scene, Vector2i cell, std::vector<ObjectID>& record) {
    std::unique_ptr<Node> created;
    Node* prop = _pool.acquire(scene, &created);
    if (prop == nullptr) return nullptr;
    _attach(prop, std::move(created), cell);
    // Without a root, _attach has already destroyed a newly made prop. The validity test must
    // therefore come before the pointer is used.
    if (!is_instance_valid(prop) || prop->get_parent() == nullptr) return nullptr;
    record.push_back(prop->get_instance_id());
    if (auto* poolable = dynamic_cast<PoolableProp*>(prop)) {
        // Told before activation, so the prop already knows whether its parts are wanted when it
        // wakes.
        poolable->set_parts_wanted(are_parts_wanted_in(cell_to_chunk(cell)));
        poolable->activate_from_pool();
    }
    return prop;
}

// Gives one prop that stands for all sham trees of a line within the chunk. It is recorded once,
// opened with begin_row and filled by _load_chunk, which must call end_row after the last tree.
ShamTreeRow* InfiniteGrasslandStreamer::_place_sham_row(Vector2i cell, std::vector<ObjectID>& record) {
    std::unique_ptr<Node> created;
    Node* prop = _pool.acquire(SHAM_TREE_ROW_SCENE, &created);
    auto* row = dynamic_cast<ShamTreeRow*>(prop);
    if (row == nullptr) return nullptr; // a scene that yields no row: the cells go on without trees
    _attach(prop, std::move(created), cell);
    if (!is_instance_valid(prop) || prop->get_parent() == nullptr) return nullptr;
    record.push_back(prop->get_instance_id());
    row->activate_from_pool();
    row->begin_row();
    return row;
}

Node* InfiniteGrasslandStreamer::_place_new(const std::string& scene, Vector2i cell, std::vector<ObjectID>& record,
                                            const char* mineral) {
    std::unique_ptr<Node> made = SceneRegistry::instantiate(scene);
    if (!made) return nullptr;
    Node* prop = made.get();
    // Set before the rock enters the tree, so its mineral is known by the time it becomes ready.
    // Decorations pass null.
    if (mineral != nullptr)
        if (auto* rock = dynamic_cast<MineralProp*>(prop)) rock->set_mineral(mineral);
    _attach(prop, std::move(made), cell);
    if (prop->get_parent() == nullptr) return nullptr;
    record.push_back(prop->get_instance_id());
    return prop;
}

// ------------------------------------------------------------------------------------------ unloading

void InfiniteGrasslandStreamer::_take_prop_away(Node* prop, bool immediate) {
    // The pool's test (`can_pool`) for a live prop, with a single cast.
    auto* hooks = dynamic_cast<PoolableProp*>(prop);
    const bool poolable = hooks != nullptr && prop->has_meta(PropScenePool::POOLED_SCENE_META);
    // The prop's own release hook runs even when the prop is then freed instead of parked.
    if (poolable) hooks->release_to_pool();
    // Parking needs a poolable prop, a live pool root and a removal that is not immediate; in
    // other cases the prop leaves the group and is freed.
    if (poolable && _pool.get_root() != nullptr && !immediate) {
        _pool.release(prop);
        return;
    }
    prop->remove_from_group(GameGroups::island_generated_prop_group());
    if (immediate) {
        // The owner returned by remove_child is discarded, which destroys the prop on the spot;
        // `prop` must not be used afterwards.
        if (Node* parent = prop->get_parent()) parent->remove_child(prop);
    } else {
        prop->queue_free();
    }
}

// Removes the chunk's props, its square of cells in both layers and its record. With `keep_order`
// the caller must sweep _active_order itself, as _refresh_around_player does. An immediate unload
// asks for no navigation update.
void InfiniteGrasslandStreamer::_unload_chunk(Vector2i chunk, bool immediate, bool keep_order) {
    auto it = _active_chunks.find(chunk);
    if (it == _active_chunks.end()) return;
    for (ObjectID id : it->second)
        if (Node* prop = live_node(id)) _take_prop_away(prop, immediate);
    const int s = std::max(1, chunk_size_tiles);
    const Rect2i square(Vector2i(chunk.x * s, chunk.y * s), Vector2i(s, s));
    if (TileMapLayer* g = _ground()) g->erase_cells_rect(square);
    if (TileMapLayer* n = _nav()) n->erase_cells_rect(square);
    _active_chunks.erase(it);
    if (!keep_order) std::erase(_active_order, chunk);
    if (!immediate) _mark_nav_dirty();
}

// ------------------------------------------------------------------------------------------ navigation

void InfiniteGrasslandStreamer::release_prop_nav(Node* prop) {
    // Opens the way where a prop stood: its obstacle shrinks to nothing and its cell becomes
    // walkable again. Props outside the generated group are ignored.
    if (prop == nullptr || !prop->is_in_group(GameGroups::island_generated_prop_group())) return;
    if (auto* obstacle = prop->find_child_of_type<NavigationObstacle2D>(false)) obstacle->set_radius(0.0f);
    if (!prop->is_inside_tree()) return;
    if (InfiniteGrasslandStreamer* s = running_streamer(prop)) s->restore_nav_for_prop(prop);
}

// Hands the prop's cell to the running streamer. It needs the prop still in the tree and in its
// group, so call it before the prop is removed.
void InfiniteGrasslandStreamer::mark_prop_cell_cleared(Node* prop) {
    if (prop == nullptr || !prop->is_in_group(GameGroups::island_generated_prop_group()) || !prop->is_inside_tree())
        return;
    if (InfiniteGrasslandStreamer* s = running_streamer(prop)) s->mark_cell_cleared(prop_cell_of(prop, *s));
}

// Writes the same navigation tile that _load_chunk gives to open cells, then asks for a map
// update.
void InfiniteGrasslandStreamer::restore_nav_for_prop(Node* prop) {
    TileMapLayer* n = _nav();
    if (prop == nullptr || n == nullptr) return;
    n->set_cell(prop_cell_of(prop, *this), 0, {0, 0}, 0);
    _mark_nav_dirty();
}

// Gathers many changes into one update: three chunks loaded in a frame raise the flag once and
// cause one flush. The flag is raised only when a flush is really scheduled, so a layer outside
// the tree does not block later requests.
void InfiniteGrasslandStreamer::_mark_nav_dirty() {
    if (_shut_down || _nav_dirty) return;
    TileMapLayer* n = _nav();
    if (n == nullptr || !n->is_inside_tree()) return;
    _nav_dirty = true;
    // The streamer may be freed before the deferred call runs, so the call holds a weak reference
    // and then does nothing.
    WeakRef<InfiniteGrasslandStreamer> self(this);
    call_deferred([self] {
        if (InfiniteGrasslandStreamer* s = self.get()) s->_flush_nav();
    });
}

void InfiniteGrasslandStreamer::_flush_nav() {
    // Lowered before the early returns; left standing, it would stop every later update from being
    // scheduled.
    _nav_dirty = false;
    if (_shut_down) return;
    TileMapLayer* n = _nav();
    if (n == nullptr || !n->is_inside_tree()) return;
    if (NavigationServer2D* server = NavigationServer2D::for_node(n))
        if (Ref<NavigationMap> map = server->find_map(n)) map->force_update();
}

// ------------------------------------------------------------------------------------------ passage

bool InfiniteGrasslandStreamer::is_passage_open() const {
    if (!enable_deep_jungle_passage) return false;
    // Without a player manager the passage counts as closed.
    PlayerManager* manager = autoload<PlayerManager>();
    return manager != nullptr && manager->is_npc_rescued(PASSAGE_NPC_ID);
}

bool InfiniteGrasslandStreamer::_is_passage_cell(Vector2i cell) const {
    // The cache holds -1 for unknown, 0 for closed and 1 for open. It is filled while a chunk
    // loads; other callers ask for the current state.
    const bool open = _passage_open_cache >= 0 ? _passage_open_cache == 1 : is_passage_open();
    if (!open) return false;
    return DeepJungleEntranceUtil::is_passage_cell(cell, world_center_tiles, _passage_angle, safe_radius_tiles,
                                                   impassable_radius_tiles, passage_corridor_width_tiles);
}

Node2D* InfiniteGrasslandStreamer::get_entrance() const { return dynamic_cast<Node2D*>(live_node(_entrance_id)); }

// Brings entrance and corridor in line with the rescue state, and can be called again whenever
// that state changes. During begin no chunk is loaded yet, so just the entrance is placed and
// later chunks open the corridor as they load.
void InfiniteGrasslandStreamer::refresh_deep_jungle_passage() {
    if (!enable_deep_jungle_passage) return;
    if (_world_seed != 0) _passage_angle = DeepJungleEntranceUtil::get_entrance_angle_rad(_world_seed);
    if (is_passage_open()) {
        _place_entrance();
        _rebuild_passage_chunks();
    } else {
        _remove_entrance(false);
    }
}

void InfiniteGrasslandStreamer::_place_entrance() {
    if (!enable_deep_jungle_passage || !is_passage_open()) {
        _remove_entrance(false);
        return;
    }
    Node2D* root = _y_sort();
    if (root == nullptr || _ground() == nullptr) return;
    // The old entrance goes at once, so two never stand in the world together.
    _remove_entrance(true);
    std::unique_ptr<Node> made = SceneRegistry::instantiate(DEEP_JUNGLE_ENTRANCE_SCENE);
    if (!made) return;
    const Vector2i tile =
        DeepJungleEntranceUtil::get_entrance_tile(world_center_tiles, impassable_radius_tiles, _passage_angle);
    Node* entrance = root->add_child(std::move(made));
    // Set after add_child, because a global position depends on the parent's transform.
    if (auto* e2d = dynamic_cast<Node2D*>(entrance))
        e2d->set_global_position(DeepJungleEntranceUtil::tile_to_world_pos(_ground(), tile));
    _entrance_id = entrance->get_instance_id();
}

void InfiniteGrasslandStreamer::_remove_entrance(bool immediate) {
    Node* entrance = live_node(_entrance_id);
    // The id is forgotten first, so get_entrance gives null even while the old node waits to be
    // freed.
    _entrance_id = ObjectID();
    if (entrance == nullptr) return;
    if (immediate) {
        if (Node* parent = entrance->get_parent()) parent->remove_child(entrance);
    } else {
        entrance->queue_free();
    }
}

// Samples points along and across the corridor, collects the chunks they fall in and rebuilds
// those already loaded. Chunks loaded later see the open passage by themselves.
void InfiniteGrasslandStreamer::_rebuild_passage_chunks() {
    if (_ground() == nullptr) return;
    const double outer = DeepJungleEntranceUtil::get_passage_outer_radius_tiles(impassable_radius_tiles);
    const double from = 0.35 * safe_radius_tiles, to = outer + 2.0;
    // About two samples per tile, plus 8 to spare. With a safe radius of 20 and a wall at 100 the
    // line runs from 7 to 106, giving 198 + 8 = 206 steps.
    const int steps = int(std::ceil((to - from) * 2.0)) + 8;
    const double spacing = passage_corridor_width_tiles / 2.0 + 1.0;
    const Vector2 dir{float(std::cos(_passage_angle)), float(std::sin(_passage_angle))};
    const Vector2 lateral{-dir.y, dir.x};
    std::vector<Vector2i> chunks;
    for (int i = 0; i < steps; ++i) {
        const double distance = from + (to - from) * double(i) / double(std::max(1, steps - 1));
        const Vector2 centre =
            Vector2(float(world_center_tiles.x), float(world_center_tiles.y)) + dir * float(distance);
        // Five samples across, reaching past both edges: a width of 5 gives a spacing of 3.5 and
        // offsets from -7 to 7, so chunks the corridor merely grazes are found too.
        for (int w = -2; w <= 2; ++w) {
            const Vector2 p = centre + lateral * float(w * spacing);
            const Vector2i chunk = cell_to_chunk({int(std::round(p.x)), int(std::round(p.y))});
            // Neighbouring samples mostly share a chunk; listing it once keeps it from being
            // rebuilt repeatedly.
            if (std::find(chunks.begin(), chunks.end(), chunk) == chunks.end()) chunks.push_back(chunk);
        }
    }
    for (Vector2i c : chunks) {
        if (!_active_chunks.count(c)) continue;
        // Unloading must come first, since _load_chunk returns at once for a chunk that is still
        // active.
        _unload_chunk(c, false);
        _load_chunk(c);
    }
}
