#pragma once
// The island's plain decorations: grass tufts, flowers, pebbles and bushes. A sprite on the ground (one
// node: the streamer scatters hundreds a burst), no collision; the cell stays walkable. The streamers
// park them in their prop pool when their chunk goes and give them to the next chunk that draws the
// same scene, as they do with trees.

#include <string>

#include "engine/scene/sprite_2d.hpp"
#include "src/scenes/levels/procedural_island/prop_scene_pool.hpp"

class GrasslandDecoration : public Sprite2D, public PoolableProp {
    QM_CLASS(GrasslandDecoration, Sprite2D)

public:
    // `scene`: the registered scene it is made as (kept for the whole run), so the pool needs no mark.
    explicit GrasslandDecoration(const char* texture = "res://assets/Props/decorations/grass_tuft",
                                 const std::string* scene = nullptr);

    // Registers a decoration scene drawing `texture` (both texts live for the whole run).
    static void register_kind(const char* scene, const char* texture);

    // A sprite holds no state of its own: parked it only leaves the island's prop group.
    void activate_from_pool() override {}
    void release_to_pool() override;
    const std::string* own_pooled_scene() const override { return _scene; }

private:
    const std::string* _scene = nullptr;
};
