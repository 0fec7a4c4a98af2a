/*
 * Fills a grid of anchors with nodes as chunks load and the player moves. Loaded chunks go to
 * _chunk_hook(), anchors queued through _queue_anchor() are evaluated a few per frame in
 * _process(), and a candidate given to _place_candidate() is created at once near the player or
 * kept dormant until the player approaches. _pending and _queued hold the same anchors, as do
 * _dormant and _dormant_keys, one for order and one for lookup, so each pair must change together.
 * _begin_setup() starts the work and shutdown() ends it.
 */
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/noise/stable_hash.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"

namespace {
// Rounds towards negative infinity, where plain division rounds towards zero; b must be positive.
// For b = 16, -1 gives -((1 + 15) / 16) = -1 and -17 gives -2, so cells left of the origin do not
// share block 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

// Returns the lowest corner of the stride block holding the cell: (-1, 17) with stride 16 gives
// (-16, 16). A stride below 1 counts as 1 and returns the cell itself.
Vector2i AnchorGridSpawner::anchor_of(Vector2i cell, int stride) {
    const int s = std::max(1, stride);
    return {floor_div(cell.x, s) * s, floor_div(cell.y, s) * s};
}

std::string AnchorGridSpawner::key_text(Vector2i anchor) {
    // Two ints of up to 11 characters, the comma and the terminator need 24 bytes.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d,%d", anchor.x, anchor.y);
    return buf;
}

bool AnchorGridSpawner::parse_key(const std::string& text, Vector2i& out) {
    long long x = 0, y = 0;
    int used = 0;
    // %n stores how much was read, so trailing text is refused: "12,-3" passes, while "12,-3x"
    // stops at 5 of 6 characters. `out` is untouched on failure.
    if (std::sscanf(text.c_str(), " %lld , %lld %n", &x, &y, &used) != 2 || size_t(used) != text.size()) return false;
    if (x < -2147483647LL || x > 2147483647LL || y < -2147483647LL || y > 2147483647LL) return false;
    out = {int(x), int(y)};
    return true;
}

int64_t AnchorGridSpawner::anchor_seed(Vector2i point, int64_t world_seed, int64_t salt) {
    // Added as unsigned, because signed overflow is undefined while this wraps.
    const int64_t z = int64_t(uint64_t(world_seed) + uint64_t(salt));
    // The mask keeps the low 31 bits, so the seed is never negative.
    return StableHash::int_triple31(point.x, point.y, z) & 2147483647;
}

// Processing stays off until _begin_setup() turns it on.
AnchorGridSpawner::AnchorGridSpawner() { set_process(false); }

AnchorGridSpawner::~AnchorGridSpawner() { _chunk_connection.disconnect(); }

// The raw pointer is handed out only while the id of the world's node is still valid.
ChunkWorld* AnchorGridSpawner::get_world() const { return is_instance_valid(_world_id) ? _world : nullptr; }

Node2D* AnchorGridSpawner::get_player() const {
    Node* n = instance_node(_player_id);
    return n != nullptr && !n->is_queued_for_deletion() ? as_node_2d(n) : nullptr;
}

Node* AnchorGridSpawner::get_spawned_node(Vector2i anchor) const {
    auto it = _spawned.find(anchor);
    if (it == _spawned.end()) return nullptr;
    Node* n = instance_node(it->second);
    return n != nullptr && !n->is_queued_for_deletion() ? n : nullptr;
}

std::vector<Node*> AnchorGridSpawner::get_spawned_nodes() const {
    std::vector<Node*> out;
    for (const auto& [key, id] : _spawned)
        if (Node* n = get_spawned_node(key)) out.push_back(n);
    return out;
}

void AnchorGridSpawner::_refresh_player() {
    // A player that is still valid is kept; otherwise the one the world follows is preferred over
    // the first in the group.
    if (get_player() != nullptr) return;
    Node2D* player = nullptr;
    if (ChunkWorld* w = get_world()) player = w->get_followed_player();
    if (player == nullptr)
        if (SceneTree* tree = get_tree()) player = as_node_2d(tree->get_first_node_in_group(GameGroups::PLAYER));
    _player_id = player ? player->get_instance_id() : ObjectID();
}

void AnchorGridSpawner::_begin_setup(ChunkWorld* world, Node* world_node) {
    _shut_down = false;
    _spawned.clear();
    _dormant.clear();
    _dormant_keys.clear();
    _pending.clear();
    _queued.clear();
    _prune_counter = 0;
    // Makes the next _rehook_after_player_moved() record a position without hooking chunks.
    _last_player_chunk = INVALID_CELL;
    // Setting up again with the same world keeps the live link, so a chunk is not hooked twice per
    // load.
    if (world != _world || !_chunk_connection.is_connected()) {
        _chunk_connection.disconnect();
        _world = world;
        _world_id = world_node ? world_node->get_instance_id() : ObjectID();
        if (world != nullptr)
            _chunk_connection = world->chunk_loaded_signal().connect(
                [this](Vector2i chunk) {
                    if (!_shut_down) _chunk_hook(chunk);
                },
                this);
    }
    _player_id = ObjectID();
    _refresh_player();
    set_process(true);
}

void AnchorGridSpawner::apply_world_seed(int64_t world_seed) {
    // The flag lets the first seed through even when it equals the initial value of _world_seed.
    if (_seeded_once && world_seed == _world_seed) return;
    _seeded_once = true;
    _world_seed = world_seed;
    _on_world_seed_changed();
}

// Serves chunks that were loaded before the signal was connected and so will not announce
// themselves.
void AnchorGridSpawner::scan_loaded_chunks() {
    ChunkWorld* w = get_world();
    if (w == nullptr || _shut_down) return;
    const std::vector<Vector2i> chunks = w->loaded_chunks();
    for (Vector2i c : chunks) _chunk_hook(c);
}

void AnchorGridSpawner::_queue_anchor(Vector2i anchor) {
    // An anchor that is spawned, waiting or dormant is refused, so hooking a chunk repeatedly does
    // no harm to the queue.
    if (_spawned.count(anchor) || _queued.count(anchor) || _dormant_keys.count(anchor)) return;
    _queued.insert(anchor);
    _pending.push_back(anchor);
}

void AnchorGridSpawner::_mark_spawned(Vector2i anchor, Node* node) {
    // A null node still marks the anchor as taken, so it is not queued again.
    _spawned[anchor] = node ? node->get_instance_id() : ObjectID();
}

bool AnchorGridSpawner::_player_within(Vector2 world_pos, double radius) const {
    Node2D* player = get_player();
    // With no player nothing is near, so candidates go dormant and are not created.
    if (player == nullptr) return false;
    const double d2 = double(player->get_global_position().distance_squared_to(world_pos));
    return d2 <= radius * radius;
}

// Each entry ends in one of three ways: created, stored as dormant, or released.
void AnchorGridSpawner::_place_candidate(const DormantEntry& entry) {
    if (_player_within(entry.world_pos, _activation_radius())) {
        if (!_create(entry)) _release(entry);
        return;
    }
    if (int(_dormant.size()) >= _max_dormant()) _prune();
    // Pruning may free nothing, for example when there is no player; the new entry is then
    // released so the limit holds.
    if (int(_dormant.size()) >= _max_dormant()) {
        _release(entry);
        return;
    }
    _dormant.push_back(entry);
    _dormant_keys.insert(entry.key);
}

bool AnchorGridSpawner::_drop_dormant(Vector2i anchor, bool release) {
    if (!_dormant_keys.erase(anchor)) return false;
    auto it =
        std::find_if(_dormant.begin(), _dormant.end(), [anchor](const DormantEntry& e) { return e.key == anchor; });
    if (it == _dormant.end()) return false;
    // Copied because erase() destroys the stored entry before _release() needs it.
    const DormantEntry entry = *it;
    _dormant.erase(it);
    if (release) _release(entry);
    return true;
}

void AnchorGridSpawner::_prune() {
    Node2D* player = get_player();
    if (player == nullptr || _dormant.empty()) return;
    const Vector2 p = player->get_global_position();
    if (_prune_farthest_only()) {
        size_t far = 0;
        // Starts below zero so that even an entry at distance 0 is chosen.
        float best = -1.0f;
        for (size_t i = 0; i < _dormant.size(); ++i) {
            const float d2 = p.distance_squared_to(_dormant[i].world_pos);
            if (d2 > best) {
                best = d2;
                far = i;
            }
        }
        _drop_dormant(_dormant[far].key, true);
        return;
    }
    const double r = _activation_radius();
    // Squared form of four radii: a radius of 100 gives 160000, so entries beyond 400 px go.
    const double limit = 16.0 * r * r;
    for (size_t i = 0; i < _dormant.size();) {
        if (double(p.distance_squared_to(_dormant[i].world_pos)) > limit) {
            const DormantEntry entry = _dormant[i];
            _dormant_keys.erase(entry.key);
            _dormant.erase(_dormant.begin() + std::ptrdiff_t(i));
            _release(entry);
        } else {
            ++i;
        }
    }
}

// Loaded chunks do not signal again, so this hooks those that have come within reach since the
// player last changed chunk. That gives candidates pruned for distance another chance.
void AnchorGridSpawner::_rehook_after_player_moved() {
    ChunkWorld* w = get_world();
    Node2D* player = get_player();
    if (w == nullptr || player == nullptr) return;
    const int size = std::max(1, w->get_chunk_size_tiles());
    const Vector2 pos = player->get_global_position();
    // Tiles are 16 px. The floor comes before the cast, which would round towards zero: x = -8
    // must give cell -1, not 0.
    const Vector2i cell{int(std::floor(pos.x / 16.0f)), int(std::floor(pos.y / 16.0f))};
    const Vector2i chunk{floor_div(cell.x, size), floor_div(cell.y, size)};
    if (chunk == _last_player_chunk) return;
    const bool first = _last_player_chunk == INVALID_CELL;
    const Vector2 before = _last_player_pos;
    _last_player_chunk = chunk;
    _last_player_pos = pos;
    if (first) return;
    // A chunk counts as near when its centre lies within four radii plus half its diagonal.
    const double reach = 4.0 * _activation_radius() + 0.71 * 16.0 * size;
    const double reach2 = reach * reach;
    for (Vector2i c : w->loaded_chunks()) {
        const Vector2 centre{float((c.x * size) * 16 + size * 8), float((c.y * size) * 16 + size * 8)};
        if (double(pos.distance_squared_to(centre)) > reach2) continue;
        // Chunks that were already in reach at the previous recorded position are skipped.
        if (double(before.distance_squared_to(centre)) <= reach2) continue;
        _chunk_hook(c);
    }
}

void AnchorGridSpawner::_process(double) {
    if (_shut_down) return;
    _refresh_player();
    if (_rehooks_near_player()) _rehook_after_player_moved();
    // At least one anchor is handled per frame, even if the configured budget is zero or less.
    for (int budget = std::max(1, _evaluations_per_frame()); budget > 0 && !_pending.empty(); --budget) {
        const Vector2i anchor = _pending.front();
        _pending.pop_front();
        _queued.erase(anchor);
        // The anchor may have been spawned or made dormant by another route while it waited.
        if (_spawned.count(anchor) || _dormant_keys.count(anchor)) continue;
        _evaluate(anchor);
        // An evaluation can lead to shutdown(), after which nothing more may be placed.
        if (_shut_down) return;
    }
    if (get_player() != nullptr && !_dormant.empty()) {
        const double r = _activation_radius();
        int made = 0;
        const int most = std::max(1, _activations_per_frame());
        for (size_t i = 0; i < _dormant.size() && made < most;) {
            if (!_player_within(_dormant[i].world_pos, r)) {
                ++i;
                continue;
            }
            const DormantEntry entry = _dormant[i];
            // Removed from both containers before _create() runs. The index stays, since the next
            // entry moves into this slot.
            _dormant.erase(_dormant.begin() + std::ptrdiff_t(i));
            _dormant_keys.erase(entry.key);
            if (!_create(entry)) _release(entry);
            // A failed creation also uses up the frame's allowance.
            ++made;
        }
    }
    if (_prunes_periodically() && ++_prune_counter >= PRUNE_EVERY_FRAMES) {
        _prune_counter = 0;
        _prune();
    }
}

void AnchorGridSpawner::_on_shutdown() {
    for (auto& [key, id] : _spawned)
        if (Node* n = instance_node(id))
            if (Node* parent = n->get_parent()) parent->remove_child(n); // freed now, not at the frame's end
}

void AnchorGridSpawner::shutdown() {
    if (_shut_down) return;
    // Set first, so a repeated call returns at once and a chunk signal arriving meanwhile is
    // ignored.
    _shut_down = true;
    set_process(false);
    _chunk_connection.disconnect();
    _pending.clear();
    _queued.clear();
    _dormant.clear();
    _dormant_keys.clear();
    // Runs before _spawned is cleared, because it finds the nodes to remove through those ids.
    _on_shutdown();
    _spawned.clear();
}

// Leaving the tree ends the spawner; re-entering does not restart it without another
// _begin_setup().
void AnchorGridSpawner::_exit_tree() { shutdown(); }
