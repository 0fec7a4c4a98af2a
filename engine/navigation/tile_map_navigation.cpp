/*
 * Turns a tile layer's cells into walkable cells of a shared navigation map, under a source number
 * of the layer's own. The cell signal writes just the edited cells, while rebuild() clears that
 * source and marks the used cells afresh. Both ask _walkable(), and until a source is allocated
 * neither touches the map.
 */
#include "engine/navigation/tile_map_navigation.hpp"

TileMapNavigation::TileMapNavigation(Ref<NavigationMap> map, TileMapLayer* layer, std::function<int()> allocate_source)
    : _map(std::move(map)), _layer(layer), _layer_id(layer->get_instance_id()), _allocate(std::move(allocate_source)) {
    _cell_link = layer->cells_changed.connect([this](std::span<const Vector2i> cells) {
        // Set even without a source: the next `changed` is taken as the echo of this edit and
        // skips the full rebuild.
        _expect_changed = true;
        if (_source < 0) return; // a layer without navigation tiles
        for (Vector2i cell : cells) _map->set_cell(cell, _walkable(cell), _source);
    });
    _changed_link = layer->changed.connect([this]() {
        if (_expect_changed) {
            _expect_changed = false;
            return;
        }
        rebuild();
    });
    rebuild();
}

TileMapNavigation::~TileMapNavigation() {
    _cell_link.disconnect();
    _changed_link.disconnect();
    if (_source >= 0) _map->clear_source(_source);
}

bool TileMapNavigation::_walkable(Vector2i cell) const {
    if (!_layer->is_enabled()) return false;
    const Ref<TileSet>& ts = _layer->get_tile_set();
    if (!ts) return false;
    const TileData* data = _layer->get_cell_tile_data(cell);
    if (!data) return false;
    for (int i = 0; i < ts->get_navigation_layers_count(); ++i)
        if (!data->get_navigation_polygon(i).empty()) return true;
    return false;
}

void TileMapNavigation::rebuild() {
    _tile_set_version = TileSet::get_version();
    Ref<TileSet> ts = _layer->get_tile_set();
    // Once allocated, the source is kept, so a layer that later loses its tile set still gets its
    // old cells cleared.
    if (_source < 0) {
        if (!ts || ts->get_navigation_layers_count() == 0) return;
        _source = _allocate ? _allocate() : 0;
    }
    _map->clear_source(_source);
    if (!ts || !_layer->is_enabled()) return;
    // The map's grid follows the layer's cells.
    Vector2i size = ts->get_tile_size();
    Vector2 origin = _layer->get_global_position();
    // Cell size and origin are set only while the map has no walkable cells; otherwise this layer
    // would shift the grid under cells marked by others.
    if (_map->get_walkable_cell_count() == 0) {
        _map->set_cell_size(Vector2(float(size.x), float(size.y)));
        _map->set_origin(origin);
    }
    for (const Vector2i& cell : _layer->get_used_cells())
        if (_walkable(cell)) _map->set_cell(cell, true, _source);
}

void TileMapNavigation::check_tile_set_version() {
    if (TileSet::get_version() != _tile_set_version) rebuild();
}
