#pragma once
// InfiniteOtherWorldStreamer: the other world, endless islands of ash over a void with lava pools,
// generated from one seed a square chunk at a time round the player. Chunks within reach are painted into
// the level's tile layers (ground, lava, navigation) and get their decorations; chunks that fall out of
// reach are erased. Nothing is saved: one seed always gives the same land, void, lava and decorations,
// whatever the order in which chunks load.
//
// Calling order: `setup`, optionally a new `generation_seed`, then `begin`; it then streams by itself
// every frame; `begin` again builds a new world; `shutdown` ends it (also when it leaves the tree).
// `chunk_loaded` is emitted inside the chunk load, after its tiles and decorations are in place and
// before the navigation map has taken them in (one forced navigation update at the end of the frame).

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/rng.hpp"
#include "engine/noise/noise_generator.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"

class Node2D;

class InfiniteOtherWorldStreamer : public OtherWorldStreamerBase {
    QM_CLASS(InfiniteOtherWorldStreamer, OtherWorldStreamerBase)
public:
    static constexpr const char* NAV_STREAMER_GROUP = "other_world_nav_streamer";
    static constexpr int SOFT_PROP_COUNT = 24;
    // The regions of the ash prop sheet a decoration may show, in 16-px cells of the sheet.
    static const Rect2i SOFT_PROP_RECTS[SOFT_PROP_COUNT];
    static constexpr int MIN_POOL_CELLS = 6;

    // Lava pools (held to their ranges where used).
    double lava_threshold = 0.4;
    int lava_min_radius = 3;   // 3..8
    int lava_max_radius = 7;   // 4..10
    int lava_seed_stride = 11; // at least 6

    struct ChunkRecord {
        Vector2i coord;
        std::vector<ObjectID> props;
    };

    InfiniteOtherWorldStreamer();
    ~InfiniteOtherWorldStreamer() override;

    void setup(TileMapLayer* ground, TileMapLayer* deco, TileMapLayer* navigation, Node2D* y_sort_root, Node2D* player,
               TileMapLayer* lava = nullptr);
    void begin();
    void shutdown();
    void reset_world(bool immediate = false);
    bool is_shut_down() const { return _shut_down; }
    bool is_streaming() const { return _streaming; }

    // The contract.
    Node2D* get_player() const override;
    std::vector<Vector2i> get_loaded_chunk_coords() const override { return _loaded_order; }
    int64_t get_world_seed() const override { return _world_seed; }
    Vector2 cell_to_global(Vector2i cell) const override;
    bool is_land_for_camp(Vector2i cell, int min_clearance = 1) const override;
    bool is_land_void_corner(Vector2i cell) const override;

    bool is_open_land_for_camp(Vector2i cell, int min_clearance = 4) const {
        return is_land_for_camp(cell, min_clearance);
    }
    bool is_lava_cell(Vector2i cell) const;
    Vector2 get_spawn_center_world_pos() const { return cell_to_global(world_center_tiles); }
    Vector2i global_to_cell(Vector2 world) const;
    Vector2i cell_to_chunk(Vector2i cell) const;
    const ChunkRecord* get_chunk_record(Vector2i chunk) const;
    size_t queued_count() const { return _load_queue.size(); }

    // The land rules (pure functions of seed, cell and settings).
    bool _is_raw_land(Vector2i cell) const;
    bool _is_land(Vector2i cell) const;
    bool _is_away_from_void(Vector2i cell, int margin) const;
    int _land_clearance(Vector2i cell, int max_r) const;
    double distance_from_center(Vector2i cell) const;

    // The lava pools of a chunk and its one-cell ring (built fresh every load).
    struct LavaMap {
        Vector2i origin; // the ring's top-left cell (chunk origin - 1)
        int side = 0;    // chunk size + 2
        std::vector<uint8_t> cells;
        bool has(Vector2i c) const;
        void set(Vector2i c, bool v);
        bool inside(Vector2i c) const;
        int count() const;
    };
    const LavaMap& _build_lava_map_for_chunk(Vector2i origin, const std::vector<Vector2i>& land_cells);
    bool _is_lava_seed(Vector2i p) const;
    bool _can_host_lava_cell(Vector2i c) const;
    int _lava_radius_for_seed(Vector2i p) const;
    // rx, ry of the pool; false when there is none.
    bool _lava_ellipse_radii(Vector2i p, int radius, double& rx, double& ry) const;
    void _stamp_lava_blob(Vector2i p, double rx, double ry);
    void _prune_lava_fragments();
    void _prune_lava_cutoffs(const std::vector<Vector2i>& land_cells);
    int _lava_ortho_count(Vector2i c) const;

    static int64_t _hash_chunk(Vector2i chunk, int64_t world_seed);

    void _process(double delta) override;
    void _exit_tree() override;

private:
    int _max_active_chunks() const;
    void _seed_world();
    void _prepare_tile_sets();
    void _refresh_chunks_around_player(bool forced);
    void _serve_load_queue();
    void _load_chunk(Vector2i chunk);
    void _unload_chunk(Vector2i chunk, bool immediate);
    void _try_spawn_soft_prop(Vector2i cell, RandomNumberGenerator& rng, ChunkRecord& record);
    void _request_nav_update();
    void _flush_nav();
    void _build_desired(Vector2i center);
    TileMapLayer* _layer(ObjectID id) const;
    TileMapLayer* _ground() const { return _layer(_ground_id); }
    TileMapLayer* _nav() const { return _layer(_nav_id); }
    TileMapLayer* _deco() const { return _layer(_deco_id); }
    TileMapLayer* _lava() const { return _layer(_lava_id); }
    // Land of the cells round the chunk being built, worked out once per load (-1: not yet).
    void _memo_begin(Vector2i origin, int size, int margin);
    void _memo_end() { _memo_on = false; }

    ObjectID _ground_id, _deco_id, _nav_id, _lava_id, _y_sort_id, _player_id;
    std::unordered_map<Vector2i, ChunkRecord, Vector2iHash> _active_chunks;
    std::vector<Vector2i> _load_queue;
    std::unordered_map<Vector2i, bool, Vector2iHash> _queued;
    int64_t _world_seed = 0;
    Vector2i _player_chunk{SENTINEL, SENTINEL};
    Vector2i _player_cell{SENTINEL, SENTINEL};
    bool _streaming = false;
    bool _nav_pending = false;
    bool _shut_down = false;
    NoiseGenerator _island_noise, _lava_noise, _lava_shape_noise, _prop_noise;
    // Scratch kept between loads (no allocation once warm).
    std::vector<Vector2i> _desired;
    std::unordered_map<Vector2i, bool, Vector2iHash> _desired_set;
    std::vector<Vector2i> _land_scratch, _void_scratch, _nav_scratch, _group_scratch, _stack_scratch;
    std::vector<int> _group_id_scratch;
    std::vector<uint8_t> _occupied, _prune_scratch;
    std::vector<TileMapLayer::CellWrite> _write_scratch;
    LavaMap _lava_map;
    mutable bool _memo_on = false;
    mutable Vector2i _memo_origin;
    mutable int _memo_side = 0;
    mutable std::vector<int8_t> _memo_raw, _memo_land;
};
