#pragma once
// Feeds a TileMapLayer's navigation tiles into the navigation map of its level: a cell is
// walkable while its tile has a navigation polygon. Follows the layer cell by cell (the map takes
// the edits in at its next update, at the end of the frame) and rebuilds when its tile set, its
// enabled switch or any tile set's data changes. The navigation server makes one for each layer
// whose tile set has navigation layers.

#include <cstdint>
#include <functional>

#include "engine/core/signal.hpp"
#include "engine/navigation/navigation_map.hpp"
#include "engine/scene/tile_map_layer.hpp"

class TileMapNavigation {
public:
    // `allocate_source` hands out the map source this layer marks with, asked for the first time
    // the layer's tile set has navigation layers (a layer without them never touches the map).
    TileMapNavigation(Ref<NavigationMap> map, TileMapLayer* layer, std::function<int()> allocate_source);
    ~TileMapNavigation();
    TileMapNavigation(const TileMapNavigation&) = delete;
    TileMapNavigation& operator=(const TileMapNavigation&) = delete;

    ObjectID layer_id() const { return _layer_id; }
    const Ref<NavigationMap>& map() const { return _map; }
    int source() const { return _source; }
    void rebuild();
    void check_tile_set_version();

private:
    bool _walkable(Vector2i cell) const;

    Ref<NavigationMap> _map;
    TileMapLayer* _layer;
    ObjectID _layer_id;
    std::function<int()> _allocate;
    int _source = -1;
    Connection _cell_link, _changed_link;
    uint64_t _tile_set_version = 0;
    bool _expect_changed = false;
};
