#include "engine/scene/tile_map_layer.hpp"

#include <algorithm>
#include <cmath>

namespace {
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

Vector2i TileMapLayer::chunk_of(Vector2i c) { return {floor_div(c.x, CHUNK_CELLS), floor_div(c.y, CHUNK_CELLS)}; }

void TileMapLayer::set_tile_set(Ref<TileSet> ts) {
    _tile_set = std::move(ts);
    for (auto& [k, ch] : _chunks) ch.dirty = true;
    changed.emit();
}

void TileMapLayer::set_enabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    changed.emit();
}

void TileMapLayer::set_cell(Vector2i coords, int source_id, Vector2i atlas, int alternative) {
    bool erase = source_id < 0 || atlas.x < 0 || atlas.y < 0;
    auto it = _cells.find(coords);
    if (erase) {
        if (it == _cells.end()) return;
        _cells.erase(it);
        auto ch = _chunks.find(chunk_of(coords));
        if (ch != _chunks.end()) {
            ch->second.dirty = true;
            if (--ch->second.cells <= 0) _chunks.erase(ch);
        }
    } else {
        Cell c{source_id, atlas, std::max(0, alternative)};
        if (it != _cells.end()) {
            if (it->second.source == c.source && it->second.atlas == c.atlas && it->second.alternative == c.alternative)
                return;
            it->second = c;
            _chunks[chunk_of(coords)].dirty = true;
        } else {
            _cells.emplace(coords, c);
            Chunk& ch = _chunks[chunk_of(coords)];
            ch.cells++;
            ch.dirty = true;
        }
    }
    cell_changed.emit(coords);
    changed.emit();
}

void TileMapLayer::clear() {
    if (_cells.empty()) return;
    _cells.clear();
    _chunks.clear();
    changed.emit();
}

int TileMapLayer::get_cell_source_id(Vector2i c) const {
    auto it = _cells.find(c);
    return it == _cells.end() ? -1 : it->second.source;
}
Vector2i TileMapLayer::get_cell_atlas_coords(Vector2i c) const {
    auto it = _cells.find(c);
    return it == _cells.end() ? Vector2i(-1, -1) : it->second.atlas;
}
int TileMapLayer::get_cell_alternative_tile(Vector2i c) const {
    auto it = _cells.find(c);
    return it == _cells.end() ? -1 : it->second.alternative;
}
const TileData* TileMapLayer::get_cell_tile_data(Vector2i c) const {
    auto it = _cells.find(c);
    if (it == _cells.end() || !_tile_set) return nullptr;
    Ref<TileSetAtlasSource> src = _tile_set->get_source(it->second.source);
    return src ? src->get_tile_data(it->second.atlas, it->second.alternative) : nullptr;
}

std::vector<Vector2i> TileMapLayer::get_used_cells() const { return get_used_cells_by_id(); }

std::vector<Vector2i> TileMapLayer::get_used_cells_by_id(int source_id, Vector2i atlas, int alternative) const {
    std::vector<Vector2i> out;
    for (const auto& [k, c] : _cells) {
        if (source_id >= 0 && c.source != source_id) continue;
        if (atlas.x >= 0 && atlas.y >= 0 && c.atlas != atlas) continue;
        if (alternative >= 0 && c.alternative != alternative) continue;
        out.push_back(k);
    }
    std::sort(out.begin(), out.end());
    return out;
}

Rect2i TileMapLayer::get_used_rect() const {
    if (_cells.empty()) return Rect2i();
    Vector2i lo = _cells.begin()->first, hi = lo;
    for (const auto& [k, c] : _cells) {
        lo = {std::min(lo.x, k.x), std::min(lo.y, k.y)};
        hi = {std::max(hi.x, k.x), std::max(hi.y, k.y)};
    }
    return Rect2i(lo, hi - lo + Vector2i(1, 1));
}

Vector2i TileMapLayer::local_to_map(Vector2 local) const {
    Vector2i ts = get_tile_size();
    return {int(std::floor(local.x / float(ts.x))), int(std::floor(local.y / float(ts.y)))};
}

Vector2 TileMapLayer::map_to_local(Vector2i c) const {
    Vector2i ts = get_tile_size();
    return {(float(c.x) + 0.5f) * float(ts.x), (float(c.y) + 0.5f) * float(ts.y)};
}

void TileMapLayer::_rebuild(Vector2i chunk_coords, Chunk& chunk) {
    chunk.commands.clear();
    chunk.dirty = false;
    if (!_tile_set) return;
    // Cells of the chunk row by row, so overlapping tall tiles draw top to bottom.
    const Vector2i first = chunk_coords * CHUNK_CELLS;
    for (int y = first.y; y < first.y + CHUNK_CELLS; ++y) {
        for (int x = first.x; x < first.x + CHUNK_CELLS; ++x) {
            auto it = _cells.find({x, y});
            if (it == _cells.end()) continue;
            const Cell& c = it->second;
            Ref<TileSetAtlasSource> src = _tile_set->get_source(c.source);
            if (!src || !src->get_texture()) continue;
            const TileData* data = src->get_tile_data(c.atlas, c.alternative);
            if (!data) continue;
            Rect2i region = src->get_tile_texture_region(c.atlas);
            Rect2 srcr(region.position.to_vector2(), region.size.to_vector2());
            if (data->get_flip_h()) {
                srcr.position.x += srcr.size.x;
                srcr.size.x = -srcr.size.x;
            }
            if (data->get_flip_v()) {
                srcr.position.y += srcr.size.y;
                srcr.size.y = -srcr.size.y;
            }
            Vector2 size = region.size.to_vector2();
            if (data->get_transpose()) size = {size.y, size.x};
            Vector2 centre = map_to_local({x, y});
            Vector2 pos = centre - size * 0.5f - data->get_texture_origin().to_vector2();
            chunk.commands.draw_texture_rect_region(src->get_texture(), Rect2(pos, size), srcr, data->get_modulate(),
                                                    data->get_transpose());
        }
    }
}

void TileMapLayer::_collect_view_commands(const Rect2& visible, std::vector<const CanvasCommandBuffer*>& out) {
    _drawn_cells = 0;
    if (!_enabled || !_tile_set || _chunks.empty()) return;
    if (_tile_set_version != TileSet::get_version()) {
        _tile_set_version = TileSet::get_version();
        for (auto& [k, ch] : _chunks) ch.dirty = true;
    }
    // One tile of slack on each side for tiles drawn larger than their cell.
    Vector2i ts = get_tile_size();
    Rect2 grown(visible.position - ts.to_vector2() * 2.0f, visible.size + ts.to_vector2() * 4.0f);
    Vector2i c0 = chunk_of(local_to_map(grown.position)), c1 = chunk_of(local_to_map(grown.end()));
    std::vector<Vector2i>& keys = _visible_keys; // kept from frame to frame
    keys.clear();
    if (int64_t(c1.x - c0.x + 1) * int64_t(c1.y - c0.y + 1) > int64_t(_chunks.size())) {
        for (const auto& [k, ch] : _chunks)
            if (k.x >= c0.x && k.x <= c1.x && k.y >= c0.y && k.y <= c1.y) keys.push_back(k);
    } else {
        for (int y = c0.y; y <= c1.y; ++y)
            for (int x = c0.x; x <= c1.x; ++x)
                if (_chunks.count({x, y})) keys.push_back({x, y});
    }
    std::sort(keys.begin(), keys.end());
    for (const Vector2i& k : keys) {
        Chunk& ch = _chunks[k];
        if (ch.dirty) _rebuild(k, ch);
        _drawn_cells += ch.cells;
        out.push_back(&ch.commands);
    }
}
