#pragma once
// JungleShadyMerchantSpawner: travelling merchants of the deep jungle, sparsely on a coarse anchor grid
// (at most one per block of 96 by 96 cells): an anchor far enough from the centre whose noise and chance
// gates pass gets the shady merchant on a walkable cell of its block (or near it) that no treasure chest
// holds. Nothing is saved: the same seed places the same merchants (as long as the chests reserved the
// same cells first). Merchants stay until the spawner shuts down.
//
// Use (the streamer, or any ChunkWorld): `setup(streamer, props root, navigation, ground)` before the streamer begins,
// then `apply_world_seed(streamer seed)` and `scan_loaded_chunks`.

#include <unordered_set>

#include "engine/noise/noise_generator.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"

class ChunkWorld;

class JungleShadyMerchantSpawner : public AnchorGridSpawner {
    QM_CLASS(JungleShadyMerchantSpawner, AnchorGridSpawner)
public:
    static constexpr const char* GROUP = "jungle_deep_shady_merchant_spawner";
    static constexpr const char* MERCHANT_SCENE = "res://scenes/entities/npc/shady_merchant";
    static constexpr int64_t NOISE_SALT = 4409, ANCHOR_SALT = 5519;
    static constexpr double NOISE_FREQUENCY = 0.028;

    int sample_stride_tiles = 96;
    double noise_threshold = 0.18;
    double spawn_chance = 0.22;
    double min_distance_tiles = 48.0;
    int spawns_per_frame = 1;
    double activation_radius_pixels = 450.0;
    int dormant_activations_per_frame = 1;
    int max_dormant = 48;

    JungleShadyMerchantSpawner();
    void setup(ChunkWorld* streamer, Node2D* props_root, TileMapLayer* navigation_layer, TileMapLayer* ground_layer);
    // Clearance 0: that exact cell holds or is promised a merchant; more: any such cell within it.
    bool is_spawn_cell_occupied(Vector2i cell, int clearance = 0) const;
    bool is_valid_cell(Vector2i cell) const;
    int used_stride() const { return std::max(1, sample_stride_tiles); }

protected:
    void _chunk_hook(Vector2i chunk) override;
    void _evaluate(Vector2i anchor) override;
    bool _create(const DormantEntry& entry) override;
    void _release(const DormantEntry& entry) override { _reserved.erase(entry.cell); }
    int _evaluations_per_frame() const override { return spawns_per_frame; }
    int _activations_per_frame() const override { return dormant_activations_per_frame; }
    double _activation_radius() const override;
    int _max_dormant() const override { return std::max(1, max_dormant); }
    void _on_world_seed_changed() override;
    void _on_shutdown() override;

private:
    bool _chest_holds(Vector2i cell) const;
    ObjectID _props_root_id, _nav_id, _ground_id;
    std::unordered_set<Vector2i, Vector2iHash> _reserved;
    NoiseGenerator _noise;
};
