#pragma once
// OtherWorldCampSpawner: places the other world's camps (and, with the realm "heaven", the sky realm's)
// on the anchor grid of any world of the contract OtherWorldStreamerBase. Every anchor whose block
// overlaps a loaded chunk is queued; an anchor gets a camp when a land cell with the clearance
// `min_open_clearance` is found at it or on square rings round it, outside the safe zone, and the camp
// noise passes there. Tier, boss flag, extra bosses and generator follow from that camp cell and the
// seed. The realm decides only which saved list of cleared camps is read and written. Set-up and
// shut-down empty the registry of live boss types.
//
// Use: `setup(streamer, camps root, enemies root, navigation layer, world seed, realm)`, then
// `scan_loaded_chunks`; `shutdown` before the world is rebuilt or the level goes.

#include <string>
#include <unordered_set>

#include "engine/noise/noise_generator.hpp"
#include "src/scenes/levels/other_world_scenes/anchor_grid_spawner.hpp"

class OtherWorldStreamerBase;
class Node2D;
class TileMapLayer;

class OtherWorldCampSpawner : public AnchorGridSpawner {
    QM_CLASS(OtherWorldCampSpawner, AnchorGridSpawner)
public:
    static constexpr int64_t CAMP_NOISE_SALT = 1207, BOSS_NOISE_SALT = 1309, ANCHOR_SALT = 331;
    static constexpr double CAMP_NOISE_FREQUENCY = 0.05, BOSS_NOISE_FREQUENCY = 0.07;

    int camp_sample_stride_tiles = 16;
    double camp_noise_threshold = 0.3;
    double boss_noise_threshold = 0.4;
    double min_camp_distance_tiles = 10.0;
    int min_open_clearance = 1;
    double tier_stride_tiles = 28.0;
    int64_t max_tier = 200;
    int camps_per_frame = 2;
    double camp_activation_radius_pixels = 560.0;
    int dormant_activations_per_frame = 3;
    int max_dormant_camps = 128;
    double safe_zone_tiles = 0.0;

    OtherWorldCampSpawner();
    void setup(OtherWorldStreamerBase* streamer, Node2D* camps_root, Node2D* enemies_root,
               TileMapLayer* navigation_layer, int64_t world_seed, const std::string& realm = "other_world");
    const std::string& get_realm() const { return _realm; }

    // The settings as used (ranges held, defaults for what is not finite).
    int used_stride() const;
    double used_tier_stride() const;
    int64_t used_max_tier() const;

    // The camp cell an anchor would use (INVALID_CELL when none).
    Vector2i find_camp_cell(Vector2i anchor) const;

protected:
    void _chunk_hook(Vector2i chunk) override;
    void _evaluate(Vector2i anchor) override;
    bool _create(const DormantEntry& entry) override;
    int _evaluations_per_frame() const override { return camps_per_frame; }
    int _activations_per_frame() const override { return dormant_activations_per_frame; }
    double _activation_radius() const override;
    int _max_dormant() const override { return std::max(1, max_dormant_camps); }
    bool _prune_farthest_only() const override { return true; }
    bool _prunes_periodically() const override { return true; }
    bool _rehooks_near_player() const override { return true; }
    void _on_world_seed_changed() override;
    void _on_shutdown() override;

private:
    OtherWorldStreamerBase* _streamer() const;
    ObjectID _streamer_id, _camps_root_id, _enemies_root_id, _nav_id;
    std::string _realm = "other_world";
    std::unordered_set<Vector2i, Vector2iHash> _cleared;
    NoiseGenerator _camp_noise, _boss_noise;
};
