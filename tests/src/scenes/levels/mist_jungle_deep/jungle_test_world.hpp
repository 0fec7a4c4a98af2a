#pragma once
// A deep jungle streamer in a bare world of its own: the ground and navigation layers the level gives it,
// a y-sorted layer and a player at the origin.

#include <cstdint>
#include <functional>

#include "engine/scene/node2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/levels/procedural_island/procedural_island_level.hpp"

namespace jungle_test {

template <class Streamer>
struct StreamedJungle {
    SceneTree tree;
    Node2D* root = nullptr;
    TileMapLayer *ground = nullptr, *nav = nullptr;
    Node2D* ysort = nullptr;
    Node2D* player = nullptr;
    Streamer* streamer = nullptr;
    // `before_setup` sets what the streamer reads as it is set up.
    StreamedJungle(int64_t seed, int radius, const std::function<void(Streamer&)>& before_setup = {}) {
        ItemTemplates::ensure_kinds_registered();
        root = tree.get_root()->make_child<Node2D>();
        ground = root->make_child<TileMapLayer>();
        ground->set_tile_set(ProceduralIslandLevel::make_ground_tile_set());
        nav = root->make_child<TileMapLayer>();
        nav->set_tile_set(ProceduralIslandLevel::make_navigation_tile_set());
        ysort = root->make_child<Node2D>();
        player = ysort->make_child<Node2D>();
        player->add_to_group(GameGroups::PLAYER);
        streamer = root->make_child<Streamer>();
        streamer->generation_seed = seed;
        streamer->load_radius_chunks = radius;
        if (before_setup) before_setup(*streamer);
        streamer->setup(ground, nav, ysort, player);
    }
};

} // namespace jungle_test
