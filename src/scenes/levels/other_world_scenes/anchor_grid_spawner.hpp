#pragma once
// AnchorGridSpawner: the one scheme by which the endless worlds place camps, chests and merchants. Cells
// are grouped into square blocks of `stride` cells, each with one anchor cell (its top-left cell, floor
// division, so cell -1 belongs to anchor -stride). Whether an anchor holds something follows only from
// the world seed, the anchor, noise and the terrain. The world's `chunk_loaded` queues anchors (by the
// spawner's own rule); a few queued anchors are evaluated per frame; a passing one far from the player
// waits as a cheap dormant entry and becomes a node when the player comes within the activation radius.
//
// State: the pending queue (first in, first out) with its set, the spawned map (anchor to node, or a
// plain "done" marker for a cleared camp or looted chest: never evaluated again while set up) and the
// dormant map in insertion order. A rejected anchor is forgotten: a later hook queues it again and its
// evaluation gives the same answer.
//
// Besides the world's signal, the spawner reruns its hook whenever the player's chunk changes, for the
// loaded chunks that have just come within four activation radii (the rule by which dormant entries are
// dropped), so a player walking out of a large loaded window meets new anchors there too.
//
// Subclasses: JungleCampSpawner, OtherWorldCampSpawner, the two treasure-chest spawners and the deep
// jungle's merchant spawner. Keys are anchors (Vector2i) inside; their text form "%d,%d" names nodes and
// saved lists.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class ChunkWorld;
class Node2D;
class TileMapLayer;

class AnchorGridSpawner : public Node {
    QM_CLASS(AnchorGridSpawner, Node)
public:
    static constexpr int SENTINEL = 2147483647;
    static constexpr Vector2i INVALID_CELL{SENTINEL, SENTINEL};
    static constexpr int PRUNE_EVERY_FRAMES = 30;

    struct DormantEntry {
        Vector2i key;  // the anchor
        Vector2i cell; // the anchor (camps) or the spawn cell (chests, merchants)
        Vector2 world_pos;
        int64_t tier = 0;
        bool spawn_boss = false;
        int64_t extra_boss_count = 0;
        int64_t rng_seed = 0;
    };

    static Vector2i anchor_of(Vector2i cell, int stride);
    static std::string key_text(Vector2i anchor);
    // Parses "%d,%d" (blanks round the numbers allowed); false for anything else.
    static bool parse_key(const std::string& text, Vector2i& out);
    // The anchor generator's seed: hash of (x, y, seed + salt) masked to 31 bits.
    static int64_t anchor_seed(Vector2i point, int64_t world_seed, int64_t salt);

    AnchorGridSpawner();
    ~AnchorGridSpawner() override;

    // Stores the seed and re-seeds the noise when it differs; otherwise nothing.
    void apply_world_seed(int64_t world_seed);
    int64_t get_world_seed() const { return _world_seed; }
    // Runs the chunk hook for every chunk the world reports loaded.
    void scan_loaded_chunks();
    // Stops once (per-frame work off, disconnected, queue and dormant map emptied, created nodes freed at
    // once); a later set-up starts it again.
    void shutdown();
    bool is_shut_down() const { return _shut_down; }

    // ---- what the scheme holds (read by tests, dev scenes and neighbours)
    size_t pending_count() const { return _pending.size(); }
    size_t dormant_count() const { return _dormant.size(); }
    size_t spawned_count() const { return _spawned.size(); }
    bool is_queued(Vector2i anchor) const { return _queued.count(anchor) != 0; }
    bool is_dormant(Vector2i anchor) const { return _dormant_keys.count(anchor) != 0; }
    bool is_spawned(Vector2i anchor) const { return _spawned.count(anchor) != 0; }
    // The node created for the anchor (none for a "done" marker or an unknown anchor).
    Node* get_spawned_node(Vector2i anchor) const;
    std::vector<Node*> get_spawned_nodes() const;
    const std::vector<DormantEntry>& get_dormant_entries() const { return _dormant; }
    Node2D* get_player() const;
    ChunkWorld* get_world() const;

    void _process(double delta) override;
    void _exit_tree() override;

protected:
    // ---- the spawner's own parts
    // Queues the anchors a loaded chunk names (by `_queue_anchor`).
    virtual void _chunk_hook(Vector2i chunk) = 0;
    // Evaluates one anchor (already out of the queue, not spawned, not dormant).
    virtual void _evaluate(Vector2i anchor) = 0;
    // Creates the node of an entry; false when it could not be made.
    virtual bool _create(const DormantEntry& entry) = 0;
    // A dormant entry dropped, a candidate refused or a creation failed: release what it reserved.
    virtual void _release(const DormantEntry& entry) { (void)entry; }
    virtual int _evaluations_per_frame() const = 0;
    virtual int _activations_per_frame() const = 0;
    virtual double _activation_radius() const = 0;
    virtual int _max_dormant() const = 0;
    // Pruning drops every entry beyond four radii (default) or only the single farthest one.
    virtual bool _prune_farthest_only() const { return false; }
    // Camps prune every PRUNE_EVERY_FRAMES frames besides pruning when full.
    virtual bool _prunes_periodically() const { return false; }
    // Whether the hook reruns for chunks the player comes near (camps and chests).
    virtual bool _rehooks_near_player() const { return false; }
    virtual void _on_world_seed_changed() {}
    // Frees the created nodes (default: every node of the spawned map, at once).
    virtual void _on_shutdown();

    // ---- shared steps
    // Set-up common part: clears the shut-down flag and every map, keeps the world and connects its
    // signal (once), takes the player, turns per-frame work on.
    void _begin_setup(ChunkWorld* world, Node* world_node);
    void _queue_anchor(Vector2i anchor);
    // Step 4 of the scheme: creates the node now when the player is within the radius, else stores a
    // dormant entry (pruning first when full; still full: the candidate is dropped and released).
    void _place_candidate(const DormantEntry& entry);
    void _mark_done(Vector2i anchor) { _spawned[anchor] = ObjectID(); }
    void _mark_spawned(Vector2i anchor, Node* node);
    void _forget_spawned(Vector2i anchor) { _spawned.erase(anchor); }
    // Removes a dormant entry (releasing it when asked); false when there was none.
    bool _drop_dormant(Vector2i anchor, bool release);
    void _prune();
    bool _player_within(Vector2 world_pos, double radius) const;
    void _refresh_player();
    void _rehook_after_player_moved();

    std::unordered_map<Vector2i, ObjectID, Vector2iHash> _spawned;
    std::vector<DormantEntry> _dormant;
    std::unordered_set<Vector2i, Vector2iHash> _dormant_keys;
    std::deque<Vector2i> _pending;
    std::unordered_set<Vector2i, Vector2iHash> _queued;
    int64_t _world_seed = 0;
    bool _shut_down = true;
    int _prune_counter = 0;

private:
    ChunkWorld* _world = nullptr;
    ObjectID _world_id;
    ObjectID _player_id;
    Connection _chunk_connection;
    bool _seeded_once = false;
    Vector2i _last_player_chunk{SENTINEL, SENTINEL};
    Vector2 _last_player_pos;
};
