#pragma once
// JungleCampSpawner: places the deep jungle's camps on the anchor grid of the deep-jungle streamer. Only
// chunks whose first cell lies on the grid queue their anchor (with 16-cell chunks and the stride 16,
// every chunk its own first cell). An anchor far enough from the centre whose camp noise passes gets a
// camp at the anchor cell itself, with a tier from its distance, scaled by the survival day.
//
// Use (the streamer, or any ChunkWorld): `setup(streamer, camps root, enemies root, navigation, ground, survival day,
// 0)` before the streamer begins, then `apply_world_seed(streamer seed)` and `scan_loaded_chunks`.

#include <unordered_set>

#include "engine/noise/noise_generator.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"

class ChunkWorld;

class JungleCampSpawner : public AnchorGridSpawner {
    QM_CLASS(JungleCampSpawner, AnchorGridSpawner)
public:
    static constexpr int64_t CAMP_NOISE_SALT = 701, BOSS_NOISE_SALT = 802, ANCHOR_SALT = 909;
    static constexpr double CAMP_NOISE_FREQUENCY = 0.055, BOSS_NOISE_FREQUENCY = 0.075;

    int camp_sample_stride_tiles = 16;
    double camp_noise_threshold = 0.3;
    double boss_noise_threshold = 0.45;
    double min_camp_distance_tiles = 16.0;
    double tier_stride_tiles = 24.0;
    int64_t max_tier = 1000;
    int camps_per_frame = 2;
    double camp_activation_radius_pixels = 450.0;
    int dormant_activations_per_frame = 1;
    int max_dormant_camps = 128;

    JungleCampSpawner();
    void setup(ChunkWorld* streamer, Node2D* camps_root, Node2D* enemies_root, TileMapLayer* navigation_layer,
               TileMapLayer* ground_layer, int64_t survival_day, int64_t world_seed);
    int64_t get_survival_day() const { return _survival_day; }
    int used_stride() const { return std::max(1, camp_sample_stride_tiles); }

protected:
    void _chunk_hook(Vector2i chunk) override;
    void _evaluate(Vector2i anchor) override;
    bool _create(const DormantEntry& entry) override;
    int _evaluations_per_frame() const override { return camps_per_frame; }
    int _activations_per_frame() const override { return dormant_activations_per_frame; }
    double _activation_radius() const override;
    int _max_dormant() const override { return std::max(1, max_dormant_camps); }
    bool _prunes_periodically() const override { return true; }
    bool _rehooks_near_player() const override { return true; }
    void _on_world_seed_changed() override;

private:
    ObjectID _camps_root_id, _enemies_root_id, _nav_id, _ground_id;
    int64_t _survival_day = 1;
    std::unordered_set<Vector2i, Vector2iHash> _cleared;
    NoiseGenerator _camp_noise, _boss_noise;
};
