#pragma once
// The cloud controller of a level ("Clouds"): drifting clouds and their shadows on two child tile layers,
// "CloudShadows" and "Clouds". The painted cloud and shadow shapes of the layers are cut out once as
// stamps; copies are scattered round the region, then on desktop new stamps stream in upwind of the
// camera and far ones are erased, while on phones fewer stamps are scattered once and the whole layer
// wraps round. Without painted shapes it fills a rectangle from noise. It switches itself off when the
// graphics settings forbid clouds.

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/rng.hpp"
#include "engine/scene/node2d.hpp"

class TileMapLayer;

class CloudController : public Node2D {
    QM_CLASS(CloudController, Node2D)

public:
    static constexpr int MAX_RECENT_ANCHORS = 96;

    // `paint_default_shapes`: the level scene's hand-painted shapes (the island's own cloud set).
    explicit CloudController(bool paint_default_shapes = true);

    bool generate_on_ready = true;
    bool clear_existing_tiles = true;
    bool use_handmade_templates = true;
    int stamps_per_generation = 28;
    int min_stamp_spacing_tiles = 10;
    int stamp_placement_attempts = 800;
    Vector2i region_center{0, 0};
    int region_half_width = 56;
    int region_half_height = 40;
    double noise_scale = -0.2;
    double density_threshold = 0.1;
    Vector2 shadow_noise_shift{5.2f, 3.1f};
    double shadow_threshold_delta = 0.08;
    Vector2i shadow_cell_offset{1, 1};
    int blob_inflate = 1;
    int shadows_z_index = 4;
    int clouds_z_index = 5;
    double drift_speed = 5.0;
    Vector2 drift_direction{1.0f, 0.08f};
    bool stream_clouds = true;
    double cull_radius_pixels = 1400.0;
    double cull_patch_margin_pixels = 320.0;
    double cull_interval_sec = 0.2;
    double spawn_interval_sec = 0.4;
    int spawns_per_tick = 2;
    double spawn_distance_pixels = 880.0;
    double spawn_lateral_spread_pixels = 720.0;
    double stream_max_overlap_ratio = 0.0;
    int stream_spawn_attempts = 36;
    int stream_min_spacing_tiles = 14;
    bool wrap_cloud_position = true;
    double wrap_width_pixels = 0.0;
    int64_t noise_seed = 0;

    void _enter_tree() override;
    void _process(double delta) override;

    void set_clouds_active(bool on);
    void generate_clouds();
    bool clouds_allowed() const;

    TileMapLayer* get_clouds_layer() const { return _clouds; }
    TileMapLayer* get_shadows_layer() const { return _shadows; }
    int get_template_count() const { return int(_templates.size()); }
    // Erases stamps far from `focus` and streams new ones in (one cull and one spawn tick).
    void cull_distant_stamps(Vector2 focus);
    void spawn_streamed_stamps(Vector2 focus);

private:
    struct Tile {
        int source = 0;
        Vector2i atlas;
        int alternative = 0;
    };
    using Patch = std::vector<std::pair<Vector2i, Tile>>;
    struct Template {
        Patch cloud, shadow;
        Vector2i shadow_offset;
        Vector2i extent; // largest relative x and y of the cloud cells
    };

    void _paint_default_shapes();
    void _capture_templates();
    static std::vector<Patch> _patches(const TileMapLayer* layer);
    bool _overlaps(const Patch& p, Vector2i anchor, const TileMapLayer* layer) const;
    static void _paint(const Patch& p, Vector2i anchor, TileMapLayer* layer);
    void _scatter();
    void _noise_fill();
    Vector2 _focus() const;
    void _wrap();

    TileMapLayer* _shadows = nullptr;
    TileMapLayer* _clouds = nullptr;
    std::vector<Template> _templates;
    bool _captured = false;
    bool _run = true;
    Vector2 _dir{1.0f, 0.0f}, _perp{0.0f, 1.0f};
    double _wrap_width = 2048.0;
    double _cull_acc = 0.0, _spawn_acc = 0.0;
    std::vector<Vector2i> _recent;
    // The cull's scratch, kept between culls.
    std::unordered_set<Vector2i, Vector2iHash> _cull_seen;
    std::vector<Vector2i> _cull_patch, _cull_stack;
    RandomNumberGenerator _rng;
};
