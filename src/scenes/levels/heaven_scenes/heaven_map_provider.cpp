/*
 * Answers questions about cells from the tile layers it was handed. Layers and player are held
 * through weak references, so a freed one reads as missing. setup must run before begin: it stores
 * the references and picks the world centre, and begin then announces the ground's used rectangle
 * chunk by chunk. After shutdown the references are gone and the land and void queries answer
 * false.
 */
#include "src/scenes/levels/heaven_scenes/heaven_map_provider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/node2d.hpp"
#include "engine/scene/tile_map_layer.hpp"

namespace {
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Integer division truncates toward zero, so an inexact negative quotient is lowered by one:
    // -1 / 16 gives 0 and becomes -1, while -16 / 16 stays -1. Without this, cells on both sides
    // of zero would share chunk 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
} // namespace

HeavenMapProvider::HeavenMapProvider() { set_name("HeavenGenerator"); }

Vector2i HeavenMapProvider::global_to_cell(Vector2 pos) {
    return Vector2i(int(std::floor(pos.x / float(TILE))), int(std::floor(pos.y / float(TILE))));
}

void HeavenMapProvider::setup(TileMapLayer* ground, TileMapLayer* deco, TileMapLayer* navigation, Node2D*,
                              Node2D* player, TileMapLayer* water) {
    _shut_down = false;
    _ground = WeakRef<TileMapLayer>(ground);
    _deco = WeakRef<TileMapLayer>(deco);
    _navigation = WeakRef<TileMapLayer>(navigation);
    _water = WeakRef<TileMapLayer>(water);
    _player = WeakRef<Node2D>(player);
    // A player counts only together with a ground layer; without ground the centre is the origin
    // even when a player is given.
    if (player != nullptr && ground != nullptr) {
        world_center_tiles = global_to_cell(player->get_global_position());
    } else if (ground != nullptr && ground->get_used_cell_count() > 0) {
        const Rect2i r = ground->get_used_rect();
        world_center_tiles = Vector2i(r.position.x + r.size.x / 2, r.position.y + r.size.y / 2);
    } else {
        world_center_tiles = Vector2i(0, 0);
    }
}

void HeavenMapProvider::begin() {
    _loaded_order.clear();
    Rect2i rect(Vector2i(-4, -4), Vector2i(9, 9));
    TileMapLayer* ground = _ground.get();
    if (ground != nullptr && ground->get_used_cell_count() > 0) {
        rect = ground->get_used_rect();
    } else if (Node2D* player = _player.get()) {
        rect = Rect2i(global_to_cell(player->get_global_position()) - Vector2i(4, 4), Vector2i(9, 9));
    }
    const int64_t s = used_chunk_size();
    const int64_t x0 = floor_div(rect.position.x, s), y0 = floor_div(rect.position.y, s);
    // The rectangle's end is exclusive, hence the - 1: 32 cells from x = 0 in chunks of 16 end at
    // cell 31, chunk 1, where 32 would add an empty chunk 2.
    const int64_t x1 = floor_div(rect.position.x + rect.size.x - 1, s);
    const int64_t y1 = floor_div(rect.position.y + rect.size.y - 1, s);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
            const Vector2i chunk{static_cast<int>(x), static_cast<int>(y)};
            // Listed before the signal goes out, so a listener asking for the loaded chunks finds
            // this one among them.
            _loaded_order.push_back(chunk);
            chunk_loaded.emit(chunk);
        }
}

void HeavenMapProvider::shutdown() {
    _shut_down = true;
    _loaded_order.clear();
    _ground.reset();
    _deco.reset();
    _navigation.reset();
    _water.reset();
    _player.reset();
}

bool HeavenMapProvider::is_void_cell(Vector2i cell) const {
    TileMapLayer* ground = _ground.get();
    return ground != nullptr && ground->get_cell_source_id(cell) == VOID_SOURCE;
}

bool HeavenMapProvider::is_land_for_camp(Vector2i cell, int clearance) const {
    TileMapLayer* nav = _navigation.get();
    // The ground needs its own check: is_void_cell answers false without a ground layer, so
    // navigation tiles alone would pass as land.
    if (nav == nullptr || _ground.get() == nullptr) return false;
    const int r = std::max(0, clearance);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const Vector2i c(cell.x + dx, cell.y + dy);
            if (!nav->has_cell(c) || is_void_cell(c)) return false;
        }
    return true;
}

bool HeavenMapProvider::is_land_void_corner(Vector2i cell) const {
    TileMapLayer* ground = _ground.get();
    if (ground == nullptr || is_void_cell(cell) || !ground->has_cell(cell)) return false;
    int voids = 0;
    for (Vector2i d : {Vector2i(1, 0), Vector2i(-1, 0), Vector2i(0, 1), Vector2i(0, -1)})
        if (is_void_cell(Vector2i(cell.x + d.x, cell.y + d.y))) ++voids;
    // Opposite sides count as well, so a strip one cell wide between two voids qualifies.
    return voids >= 2;
}
