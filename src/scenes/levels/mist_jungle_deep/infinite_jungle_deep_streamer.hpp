#pragma once
// InfiniteJungleDeepStreamer: the deep jungle, an endless dark forest streamed round the player from one
// seed. It is the outer island's streamer run with other settings and three changed rules: no passage,
// no sham trees and no edge of the world; trees are always real, choppable ones from the prop pool, with
// a chance that rises from 0.08 at the centre to 0.5 at 120 cells and beyond; no rocks and denser
// decorations from the deep jungle's collection; a window of 45 by 45 chunks, nearest first: the first
// serving of a new world (`begin`, `reseed_world`) builds the 5 by 5 chunks round the player that the first
// screen can show, the rest comes CHUNKS_PER_FRAME loads a frame (a walk needs one row of 45 chunks per
// 256 px, far fewer than that), its queue sorted at most every fourth serving. It announces every loaded chunk
// (`chunk_loaded`), to which the deep jungle's camp, chest and merchant spawners listen, and it is the compass's source
// of the world's centre (a member of the group "island_nav_streamer" from `begin` until `shutdown`).

#include "src/resources/items/rare/compass_service.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"
#include "src/scenes/levels/procedural_island/infinite_grassland_streamer.hpp"

class InfiniteJungleDeepStreamer : public InfiniteGrasslandStreamer, public ChunkWorld, public DeepJungleCenterSource {
    QM_CLASS(InfiniteJungleDeepStreamer, InfiniteGrasslandStreamer)
public:
    static constexpr const char* DECORATION_COLLECTION = "res://resources/world/jungle_deep_deco_collection";
    static constexpr int MAX_LOAD_RADIUS = 22;
    static constexpr int SORT_ABOVE_QUEUED = 8;
    static constexpr int SORT_COOLDOWN = 4;
    static constexpr int CHUNKS_PER_FRAME = 8;
    static constexpr int FIRST_SCREEN_RADIUS = 2;
    // The trees within this many chunks of the player's have their trunk, hurt area and obstacle: at least
    // 768 px every way, past where the enemy culler keeps monsters (500 px) and an axe reaches. The rest of
    // the window's 13,000 trees are drawn and wait bare (see Tree).
    static constexpr int PARTS_RADIUS = 3;

    // Chunks round the player built at the first serving of a new world (held to 0..load_radius_chunks).
    int first_screen_radius_chunks = FIRST_SCREEN_RADIUS;

    Signal<Vector2i> chunk_loaded;

    InfiniteJungleDeepStreamer();

    // As the island's, with the settings held to their ranges first.
    void begin();
    void reseed_world();
    int get_load_sort_cooldown() const { return _load_sort_cooldown; }
    // The world is being left (a swap fades it out before it goes): nothing more is built, what stands
    // stays until the level is freed. A new world (`begin`, `reseed_world`) builds again.
    void hold_loading() { _held = true; }
    bool is_loading_held() const { return _held; }
    const std::vector<Vector2i>& get_load_queue() const { return _load_queue; }
    // The tree chance at a distance from the centre: 0.08 rising to 0.5 at 120 cells.
    static double tree_chance_at(double distance);

    // ChunkWorld.
    Signal<Vector2i>& chunk_loaded_signal() override { return chunk_loaded; }
    int get_chunk_size_tiles() const override { return std::max(1, chunk_size_tiles); }
    Vector2i get_world_center_tiles_value() const override { return world_center_tiles; }
    const std::vector<Vector2i>& loaded_chunks() const override { return _active_order; }
    Node2D* get_followed_player() const override { return get_player(); }
    int64_t get_world_seed_value() const override { return get_world_seed(); }
    Node* as_world_node() override { return this; }
    Vector2 cell_world_position(Vector2i cell) const override { return cell_to_world(cell); }
    // DeepJungleCenterSource.
    Vector2i get_world_center_tiles() const override { return world_center_tiles; }

protected:
    void _process_load_queue() override;
    void _load_chunk(Vector2i chunk) override;
    TreeSpawnKind _resolve_tree_spawn(Vector2i cell, double distance, double tree_noise,
                                      RandomNumberGenerator& chunk_rng, double sham_radius) override;
    bool _wants_tree_at_distance(double distance, double tree_noise) const override;

private:
    void _hold_settings();
    void _load_first_screen(Vector2i center);
    int _load_sort_cooldown = 0;
    bool _first_screen_pending = false;
    bool _held = false;
};
