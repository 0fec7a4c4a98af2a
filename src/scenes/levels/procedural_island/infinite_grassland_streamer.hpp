#pragma once
// InfiniteGrasslandStreamer: builds the outer island around the player chunk by chunk from one seed —
// grass on the ground layer, walkable tiles on the navigation layer, choppable trees, sham trees, rocks
// and decorations — and takes chunks away again behind the player. No map is stored: every chunk follows
// from the world seed and its cells, so a chunk that comes back is the same, except for cells whose prop
// was felled, mined or picked (kept clear while the streamer lives).
//
// Rings round `world_center_tiles`: no trees within `safe_radius_tiles`, a forest thickening outward, a
// dense ring from `dense_start_radius_tiles`, and from `impassable_radius_tiles` a wall of sham trees.
// The level reaches it as "IslandGenerator"; the deep jungle's streamer derives from it and replaces the
// four extension points (`_process_load_queue`, `_load_chunk`, `_resolve_tree_spawn`,
// `_wants_tree_at_distance`).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "engine/noise/noise_generator.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

class Node2D;
class DecorationCollection;
class ShamTreeRow;

// A prop whose mineral the streamer sets before it enters the tree (the rock).
class MineralProp {
public:
    virtual ~MineralProp() = default;
    virtual void set_mineral(const std::string& mineral) = 0;
};

class InfiniteGrasslandStreamer : public Node {
    QM_CLASS(InfiniteGrasslandStreamer, Node)

public:
    static constexpr const char* TREE_SCENE = "res://scenes/entities/tree/tree";
    static constexpr const char* TREE2_SCENE = "res://scenes/entities/tree/tree2";
    // Sham trees (both art variants) are placed a chunk row at a time, as one prop per row.
    static constexpr const char* SHAM_TREE_ROW_SCENE = "res://scenes/entities/tree/sham_tree_row";
    static constexpr const char* ROCK_SCENE = "res://scenes/entities/rock/rock";
    // The portal at the passage's outer end (DeepJungleEntrance).
    static constexpr const char* DEEP_JUNGLE_ENTRANCE_SCENE =
        "res://scenes/entities/deep_jungle_entrance/deep_jungle_entrance";
    static constexpr const char* PASSAGE_NPC_ID = "island_lord_daughter";
    static constexpr const char* ISLAND_NAV_CELL_META = "island_nav_cell";
    static constexpr int GRASS_CELL_COUNT = 13;
    static const Vector2i GRASS_CELLS[GRASS_CELL_COUNT];
    static constexpr int SENTINEL = 2147483647;

    enum class TreeSpawnKind { NONE, SHAM, SCENE };

    InfiniteGrasslandStreamer();
    ~InfiniteGrasslandStreamer() override;

    // ---- settings (a scene may set others before `begin`)
    int chunk_size_tiles = 16;
    int load_radius_chunks = 1;
    int chunks_per_frame = 1;
    bool stream_chunks_over_frames = false;
    Vector2i world_center_tiles{0, 0};
    int64_t generation_seed = 0;
    double safe_radius_tiles = 24.0;
    double dense_start_radius_tiles = 48.0;
    double impassable_radius_tiles = 64.0;
    int resource_stride = 1;
    double rock_noise_threshold = 0.6;
    double deco_noise_threshold = 0.45;
    std::string decoration_collection; // empty: the grassland collection
    double resource_max_radius_tiles = -1.0;
    double sham_forest_from_radius_tiles = -1.0;
    double choppable_tree_chance_in_dense = 1.0;
    bool enable_deep_jungle_passage = true;
    double passage_corridor_width_tiles = 5.0;
    // Props in chunks within this many chunks of the player's (Chebyshev) have their collision, hurt and
    // avoidance parts; farther ones leave them out until the player comes near (PoolableProp::
    // set_parts_wanted). Below 0 every loaded prop has them.
    int parts_radius_chunks = -1;

    // ---- the level and the game scene
    void setup(TileMapLayer* ground, TileMapLayer* navigation, Node2D* y_sort_root, Node2D* player,
               Node* clouds = nullptr);
    void begin();
    void reseed_world();
    void reset_world(bool immediate = false);
    void shutdown();
    // Shuts the streamer down by taking every prop it placed, and its pool of parked ones, out of the tree
    // at once without freeing them: the caller owns them (out of the tree, none of them reachable through
    // the streamer any more) and frees them when it likes. The tile layers keep their cells.
    std::vector<std::unique_ptr<Node>> take_world_away();
    // The same a slice at a time: hands at most `most` props over into `taken` (streaming stops at the first
    // slice); true once the whole world is taken and the streamer is shut down.
    bool take_world_away_some(size_t most, std::vector<std::unique_ptr<Node>>& taken);
    int64_t get_world_seed() const { return _world_seed; }
    Node2D* get_player() const;
    std::vector<Vector2i> get_loaded_chunk_coords() const { return _active_order; }

    // ---- the deep-jungle passage
    // Places or removes the entrance and rebuilds the loaded chunks the corridor crosses.
    void refresh_deep_jungle_passage();
    // Open: enabled and the island lord's daughter rescued (asked afresh every time).
    bool is_passage_open() const;
    double get_passage_angle() const { return _passage_angle; }
    Node2D* get_entrance() const;
    bool is_streaming() const { return _streaming; }
    bool is_shut_down() const { return _shut_down; }

    // ---- the props
    static void release_prop_nav(Node* prop);
    static void mark_prop_cell_cleared(Node* prop);
    void mark_cell_cleared(Vector2i cell) { _cleared.insert(cell); }
    bool is_cell_cleared(Vector2i cell) const { return _cleared.count(cell) != 0; }
    void restore_nav_for_prop(Node* prop);

    // ---- coordinates
    Vector2 cell_to_world(Vector2i cell) const;
    Vector2i world_to_cell(Vector2 world) const;
    Vector2i cell_to_chunk(Vector2i cell) const;
    double cell_distance(Vector2i cell) const;
    // The props placed for a loaded chunk, none for another chunk.
    const std::vector<ObjectID>* get_chunk_props(Vector2i chunk) const;
    // Whether the props of a chunk have their parts now (see parts_radius_chunks).
    bool are_parts_wanted_in(Vector2i chunk) const;
    PropScenePool& get_pool() { return _pool; }

    void _process(double delta) override;
    void _exit_tree() override;

protected:
    // ---- extension points
    virtual void _process_load_queue();
    virtual void _load_chunk(Vector2i chunk);
    // `tree_noise` is read only inside `impassable_radius_tiles` (1.0 beyond it, where every tree is wanted).
    virtual TreeSpawnKind _resolve_tree_spawn(Vector2i cell, double distance, double tree_noise,
                                              RandomNumberGenerator& chunk_rng, double sham_radius);
    virtual bool _wants_tree_at_distance(double distance, double tree_noise) const;
    // A cell of the corridor to the deep jungle (kept free); none until the passage is unlocked.
    virtual bool _is_passage_cell(Vector2i cell) const;

    bool _passes_resource_stride(Vector2i cell, double distance) const;
    std::vector<Vector2i> _build_desired_chunks(Vector2i center) const;
    void _purge_load_queue(const std::unordered_set<Vector2i, Vector2iHash>& wanted);
    static int _chunk_chebyshev_distance(Vector2i a, Vector2i b);
    int _max_active_chunks() const;

    std::vector<Vector2i> _load_queue;
    std::unordered_set<Vector2i, Vector2iHash> _queued;
    std::unordered_map<Vector2i, std::vector<ObjectID>, Vector2iHash> _active_chunks;
    std::vector<Vector2i> _active_order;
    Vector2i _player_chunk{SENTINEL, SENTINEL};
    Vector2i _player_cell{SENTINEL, SENTINEL};
    // The chunk the props' parts were last given round (see parts_radius_chunks).
    Vector2i _parts_center{SENTINEL, SENTINEL};

private:
    void _seed();
    void _place_entrance();
    void _remove_entrance(bool immediate);
    void _rebuild_passage_chunks();
    void _refresh_around_player(bool forced);
    // The player's chunk moved: the chunks that came within parts_radius_chunks give their props their
    // parts, those that left take them away.
    void _refresh_parts_around(Vector2i from, Vector2i to);
    static void _want_parts(const std::vector<ObjectID>& props, bool wanted);
    // `keep_order`: the caller drops the chunk from _active_order itself (a batch of unloads does it
    // in one pass instead of a search of the whole window per chunk).
    void _unload_chunk(Vector2i chunk, bool immediate, bool keep_order = false);
    void _take_prop_away(Node* prop, bool immediate);
    Node* _place_pooled(const std::string& scene, Vector2i cell, std::vector<ObjectID>& record);
    ShamTreeRow* _place_sham_row(Vector2i cell, std::vector<ObjectID>& record);
    Node* _place_new(const std::string& scene, Vector2i cell, std::vector<ObjectID>& record, const char* mineral);
    void _attach(Node* prop, std::unique_ptr<Node> owned, Vector2i cell);
    void _ensure_pool();
    void _mark_nav_dirty();
    void _flush_nav();
    TileMapLayer* _ground() const;
    TileMapLayer* _nav() const;
    Node2D* _y_sort() const;
    bool _tile_layers_ok(bool log) const;
    const DecorationCollection& _decorations();

    NoiseGenerator _tree_noise, _rock_noise, _deco_noise;
    ObjectID _ground_id, _nav_id, _y_sort_id, _player_id;
    std::unordered_set<Vector2i, Vector2iHash> _cleared;
    bool _streaming = false;
    bool _nav_dirty = false;
    bool _shut_down = false;
    // Set while the world is taken away a slice at a time.
    bool _taking = false;
    int64_t _world_seed = 0;
    double _passage_angle = 0.0;
    ObjectID _entrance_id;
    // Set while one chunk build asks the player manager once for the passage.
    mutable int _passage_open_cache = -1;
    PropScenePool _pool;
    ObjectID _pool_root_id;
    std::shared_ptr<const DecorationCollection> _decos;
    // Cells painted by the chunk being built (kept to avoid allocating per chunk).
    std::vector<Vector2i> _grass_scratch, _nav_scratch;
    std::vector<uint8_t> _grass_pick_scratch;
    std::vector<TileMapLayer::CellWrite> _write_scratch;
};

// The mineral a rock takes from the rock noise at its cell.
const char* island_mineral_for_noise(double rock_noise);
