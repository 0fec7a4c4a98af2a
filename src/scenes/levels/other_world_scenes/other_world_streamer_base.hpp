#pragma once
// OtherWorldStreamerBase: the world contract through which the other world's camp and chest spawners see
// a world (the other world's generator, the sky realm's drawn map), and through which the levels
// configure it: nine settings, the signal `chunk_loaded` and six queries. The contract's own answers are
// the empty ones (no player, no chunks, seed 0, zero position, no land); a world overrides what it offers.

#include <cstdint>
#include <vector>

#include "engine/scene/node.hpp"
#include "src/scenes/levels/other_world_scenes/chunk_world.hpp"

class OtherWorldStreamerBase : public Node, public ChunkWorld {
    QM_CLASS(OtherWorldStreamerBase, Node)
public:
    static constexpr int SENTINEL = 2147483647;

    // ---- settings (a scene may set others; held to their ranges where they are used)
    int chunk_size_tiles = 12;
    int load_radius_chunks = 2; // 0..8
    int chunks_per_frame = 1;
    bool stream_chunks_over_frames = true;
    Vector2i world_center_tiles{0, 0};
    int64_t generation_seed = 0;
    double safe_radius_tiles = 14.0;
    double land_threshold = -0.25;    // -1..1
    double soft_prop_threshold = 0.6; // -1..1

    Signal<Vector2i> chunk_loaded;

    virtual Node2D* get_player() const { return nullptr; }
    virtual std::vector<Vector2i> get_loaded_chunk_coords() const { return {}; }
    virtual int64_t get_world_seed() const { return 0; }
    virtual Vector2 cell_to_global(Vector2i cell) const {
        (void)cell;
        return {};
    }
    virtual bool is_land_for_camp(Vector2i cell, int min_clearance = 1) const {
        (void)cell;
        (void)min_clearance;
        return false;
    }
    virtual bool is_land_void_corner(Vector2i cell) const {
        (void)cell;
        return false;
    }

    // The settings as they are used: ranges held, anything not finite back to its default.
    int used_chunk_size() const;
    int used_load_radius() const;
    double used_safe_radius() const;
    double used_land_threshold() const;
    double used_soft_prop_threshold() const;

    // ChunkWorld.
    Signal<Vector2i>& chunk_loaded_signal() override { return chunk_loaded; }
    int get_chunk_size_tiles() const override { return used_chunk_size(); }
    Vector2i get_world_center_tiles_value() const override { return world_center_tiles; }
    const std::vector<Vector2i>& loaded_chunks() const override;
    Node2D* get_followed_player() const override { return get_player(); }
    int64_t get_world_seed_value() const override { return get_world_seed(); }
    Node* as_world_node() override { return this; }
    Vector2 cell_world_position(Vector2i cell) const override { return cell_to_global(cell); }

protected:
    // The loaded chunks in load order, for worlds that keep them (read by `loaded_chunks`).
    std::vector<Vector2i> _loaded_order;
};

// Helpers for settings read from scenes: a value held to its range, a non-finite one to its default.
namespace WorldSettings {
double finite_or(double value, double fallback);
double clamp_finite(double value, double lo, double hi, double fallback);
int64_t seed_plus_salt(int64_t seed, int64_t salt);
} // namespace WorldSettings
