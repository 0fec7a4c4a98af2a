#pragma once
// ShamTreeRow: the sham trees of one row of a streamed chunk, as one prop. The outer wall is thousands of
// sham trees that never change (no health, no drops, axes do nothing), so the streamer places them a row
// at a time: the row stands at its first tree's cell (so it y-sorts with the player exactly as each tree
// would), draws every tree of the row greyed with `visual_modulate`, and is solid where the trees stand:
// one trunk-wide capsule (radius 7, as a lone sham tree's trunk) over each run of neighbouring trees.
// Like a sham tree it is a passable prop (island bosses walk through it) and lives many lives in the prop
// pool; a row reused keeps its collision shapes and only moves or resizes the ones that differ.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

class CollisionShape2D;
class Texture2D;

class ShamTreeRow : public StaticBody2D, public PoolableProp {
    QM_CLASS(ShamTreeRow, StaticBody2D)

public:
    static constexpr const char* SCENE_PATH = "res://scenes/entities/tree/sham_tree_row";
    static constexpr float TRUNK_RADIUS = 7.0f;

    struct ShamTreeSpot {
        Vector2i cell;
        float x = 0.0f; // from the row's origin
        bool variant2 = false;
    };

    ShamTreeRow();

    Color visual_modulate{0.6f, 0.62f, 0.66f, 1.0f};

    // A new row at the row's position (set before): no trees until added.
    void begin_row();
    // One sham tree of the row at `x` from the row's origin (rows are filled left to right), drawn with
    // the second art variant when `variant2`.
    void add_tree(Vector2i cell, float x, bool variant2);
    // The row is complete: its trunks become solid and it is drawn anew.
    void end_row();
    const std::vector<ShamTreeSpot>& get_trees() const { return _trees; }
    // The collision shapes in use (one per run of neighbouring trees).
    int get_active_shape_count() const { return _active_shapes; }

    void activate_from_pool() override;
    void release_to_pool() override;
    void _draw() override;

private:
    void _set_shape_count(int count);

    std::vector<ShamTreeSpot> _trees;
    std::vector<CollisionShape2D*> _shapes;
    int _active_shapes = 0;
    int64_t _saved_layer = -1, _saved_mask = -1;
    Ref<Texture2D> _texture, _texture2;
};
