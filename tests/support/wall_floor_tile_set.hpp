#pragma once
// A tile set for the physics and navigation tests: one physics layer (layer bit 4), one navigation
// layer, a wall tile at atlas (0, 0) and a floor tile with a navigation polygon at atlas (1, 0). Cells
// are 16 px.

#include <memory>

#include "engine/scene/tile_map_layer.hpp"

inline Ref<TileSet> make_wall_floor_tile_set() {
    auto ts = std::make_shared<TileSet>();
    ts->add_physics_layer(4, 0);
    ts->add_navigation_layer();
    auto source = std::make_shared<TileSetAtlasSource>();
    source->create_tile({0, 0});
    source->create_tile({1, 0});
    Polygon square = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    source->get_tile_data({0, 0})->add_collision_polygon(0, square);
    source->get_tile_data({1, 0})->set_navigation_polygon(0, square);
    ts->add_source(source, 0);
    return ts;
}
