/*
 * Mirrors a tile layer's collision polygons as static shapes in the world, keeping the returned
 * handles by cell in _handles so that one cell can be taken out again. Signals drive it: a cell
 * change removes and re-adds just those cells, while other changes and moves go through rebuild.
 */
#include "engine/physics/tile_map_collision.hpp"

#include "engine/physics/physics_world_2d.hpp"

TileMapCollision::TileMapCollision(PhysicsWorld2D* world, TileMapLayer* layer)
    : _world(world), _layer(layer), _layer_id(layer->get_instance_id()) {
    _cell_link = layer->cells_changed.connect([this](std::span<const Vector2i> cells) {
        // Set before the early return below, so the next changed signal is swallowed even when
        // these cells gave nothing to do. Otherwise it would cause a full rebuild.
        _expect_changed = true;
        // A layer whose tiles have no collision (the ground, the navigation layer) holds no shapes:
        // a write of thousands of its cells changes nothing here.
        if (_handles.empty() && !_has_collision()) return;
        for (Vector2i cell : cells) {
            _remove_cell(cell);
            _add_cell(cell);
        }
    });
    // Anything else the layer reports (tile set swapped, switched on or off, cleared): rebuild.
    _changed_link = layer->changed.connect([this]() {
        if (_expect_changed) {
            _expect_changed = false;
            return;
        }
        rebuild();
    });
    _moved_link = layer->transform_changed.connect([this]() { rebuild(); });
    rebuild();
}

TileMapCollision::~TileMapCollision() {
    // The slots capture this, so they are cut before the shapes and the map go.
    _cell_link.disconnect();
    _changed_link.disconnect();
    _moved_link.disconnect();
    _remove_all();
}

size_t TileMapCollision::shape_count() const {
    size_t n = 0;
    for (const auto& [cell, handles] : _handles) n += handles.size();
    return n;
}

void TileMapCollision::_remove_all() {
    for (auto& [cell, handles] : _handles)
        for (uint64_t h : handles) _world->remove_static_shape(h);
    _handles.clear();
}

void TileMapCollision::_remove_cell(Vector2i cell) {
    auto it = _handles.find(cell);
    if (it == _handles.end()) return;
    std::vector<uint64_t> handles;
    handles.swap(it->second);
    _handles.erase(it);
    for (uint64_t h : handles) _world->remove_static_shape(h);
}

bool TileMapCollision::_has_collision() const {
    const Ref<TileSet>& ts = _layer->get_tile_set();
    return _layer->is_enabled() && ts && ts->get_physics_layers_count() > 0;
}

void TileMapCollision::_add_cell(Vector2i cell) {
    if (!_has_collision()) return;
    const Ref<TileSet>& ts = _layer->get_tile_set();
    const TileData* data = _layer->get_cell_tile_data(cell);
    if (!data) return;
    // The cell's place is baked into world space here, which is why a moved layer needs a rebuild.
    const Transform2D xform = _layer->get_global_transform() * Transform2D::translation(_layer->map_to_local(cell));
    std::vector<uint64_t> handles;
    for (int pl = 0; pl < ts->get_physics_layers_count(); ++pl) {
        uint32_t bits = ts->get_physics_layer_collision_layer(pl);
        uint32_t mask = ts->get_physics_layer_collision_mask(pl);
        for (int k = 0; k < data->get_collision_polygons_count(pl); ++k) {
            for (const auto& piece : decompose_polygon(data->get_collision_polygon_points(pl, k))) {
                ConvexPolygonShape2D shape(piece);
                uint64_t h = _world->add_static_shape(_layer, shape, xform, bits, mask);
                if (h) handles.push_back(h);
            }
        }
    }
    // Cells without shapes get no entry, so an empty map means that no shapes are held.
    if (!handles.empty()) _handles[cell] = std::move(handles);
}

void TileMapCollision::rebuild() {
    // Noted before the early return, so a layer without collision is not rebuilt again at each
    // version check.
    _tile_set_version = TileSet::get_version();
    _remove_all();
    if (!_has_collision()) return;
    for (const Vector2i& cell : _layer->get_used_cells()) _add_cell(cell);
}

void TileMapCollision::check_tile_set_version() {
    if (TileSet::get_version() != _tile_set_version) rebuild();
}
