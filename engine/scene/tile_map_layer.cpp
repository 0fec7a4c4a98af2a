/*
 * Stores the layer's cells in a hash map of square chunks and turns the chunks near the view into
 * draw commands. Single and batch writes change cells first, mark their chunk dirty and keep the
 * two counts (cells per chunk, cells in the layer), then report through _notify. A chunk is
 * dropped with its last cell, so a chunk in the map holds at least one used cell between writes.
 * At draw time, _collect_view_commands picks the chunks in view, has _rebuild refresh the dirty
 * ones and hands out pointers to their command buffers.
 */
#include "engine/scene/tile_map_layer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.hpp"

namespace {
// Rounds toward minus infinity, where plain division rounds toward zero and would put cells -1 and
// 1 in the same chunk. With b = 16, -1 and -16 give -1 and -17 gives -2. b must be positive.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

Vector2i TileMapLayer::chunk_of(Vector2i c) { return {floor_div(c.x, CHUNK_CELLS), floor_div(c.y, CHUNK_CELLS)}; }

// Position of a cell in its chunk's row-by-row block, 0 to 255 for negative coordinates too: x =
// -1 lies in chunk -1, so lx = -1 + 16 = 15.
int TileMapLayer::index_in_chunk(Vector2i c) {
    const int lx = c.x - floor_div(c.x, CHUNK_CELLS) * CHUNK_CELLS;
    const int ly = c.y - floor_div(c.y, CHUNK_CELLS) * CHUNK_CELLS;
    return ly * CHUNK_CELLS + lx;
}

// Null stands both for a chunk that does not exist and for an empty cell in one that does. The
// pointer leads into the chunk, so it must not be kept across a write.
const TileMapLayer::Cell* TileMapLayer::_find(Vector2i coords) const {
    auto ch = _chunks.find(chunk_of(coords));
    if (ch == _chunks.end()) return nullptr;
    const Cell& c = ch->second.cells[size_t(index_in_chunk(coords))];
    return c.source < 0 ? nullptr : &c;
}

void TileMapLayer::set_tile_set(Ref<TileSet> ts) {
    _tile_set = std::move(ts);
    // The recorded commands name the old set's textures and regions, so each chunk has to be
    // recorded again.
    for (auto& [k, ch] : _chunks) ch.dirty = true;
    changed.emit();
}

void TileMapLayer::set_enabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    changed.emit();
}

// Returns false when the cell already holds the wanted value, which spares the caller a notice and
// the chunk a rebuild. With a cursor, the chunk used is remembered for the next call. The cursor
// must not outlive its batch, since another write may drop the chunk it points to.
bool TileMapLayer::_write(Vector2i coords, int source_id, Vector2i atlas, int alternative, WriteCursor* cursor) {
    // A negative source or atlas coordinate means erase, and this is settled before the upper
    // limit is checked.
    const bool erase = source_id < 0 || atlas.x < 0 || atlas.y < 0;
    const Vector2i key = chunk_of(coords);
    // A batch writes cell after cell of one chunk: the chunk found last is tried first.
    Chunk* found = cursor != nullptr && cursor->chunk != nullptr && cursor->key == key ? cursor->chunk : nullptr;
    if (found == nullptr) {
        auto ch = _chunks.find(key);
        if (ch != _chunks.end()) found = &ch->second;
    }
    if (erase) {
        if (found == nullptr) return false;
        Cell& c = found->cells[size_t(index_in_chunk(coords))];
        if (c.source < 0) return false;
        c = Cell{};
        --_cell_count;
        found->dirty = true;
        // The last cell takes its chunk with it. The cursor then gets a null chunk, so the next
        // write looks the key up again instead of using freed memory.
        if (--found->cells_used <= 0) {
            _chunks.erase(key);
            found = nullptr;
        }
        if (cursor != nullptr) *cursor = {key, found};
        return true;
    }
    // Checked before a chunk is created, so a refused write leaves no empty chunk behind, and
    // before the casts to 16 bits, which would change larger numbers.
    if (source_id > MAX_CELL_VALUE || atlas.x > MAX_CELL_VALUE || atlas.y > MAX_CELL_VALUE ||
        alternative > MAX_CELL_VALUE) {
        push_error("TileMapLayer: a cell's source, atlas coordinates and alternative go up to 32767");
        return false;
    }
    if (found == nullptr) found = &_chunks.try_emplace(key).first->second;
    if (cursor != nullptr) *cursor = {key, found};
    Chunk& chunk = *found;
    Cell& c = chunk.cells[size_t(index_in_chunk(coords))];
    const Cell next{int16_t(source_id), int16_t(atlas.x), int16_t(atlas.y), int16_t(std::max(0, alternative))};
    if (c.source >= 0) {
        if (c.source == next.source && c.atlas_x == next.atlas_x && c.atlas_y == next.atlas_y &&
            c.alternative == next.alternative)
            return false;
    } else {
        // Counted only when an empty cell becomes used; replacing one tile with another leaves
        // both counts as they are.
        ++chunk.cells_used;
        ++_cell_count;
    }
    c = next;
    chunk.dirty = true;
    return true;
}

void TileMapLayer::set_cell(Vector2i coords, int source_id, Vector2i atlas, int alternative) {
    if (!_write(coords, source_id, atlas, alternative)) return;
    // The span covers the local `coords`, so listeners may use it during the call but must copy
    // what they want to keep.
    _notify(std::span<const Vector2i>(&coords, 1));
}

void TileMapLayer::set_cells(const std::vector<CellWrite>& writes) {
    // Every cell first, then the notices: a listener that reads or writes the layer meets it whole.
    // A listener may write the layer again: the notice takes the scratch with it while it runs.
    std::vector<Vector2i> done = std::move(_done_scratch);
    done.clear();
    done.reserve(writes.size());
    WriteCursor cursor;
    // A cell that changes twice in one batch is listed twice, and listeners then find its final
    // value both times.
    for (const CellWrite& w : writes)
        if (_write(w.coords, w.source_id, w.atlas_coords, w.alternative, &cursor)) done.push_back(w.coords);
    _notify(done);
    // Hands the buffer back so the next batch can reuse its capacity. It replaces whatever a
    // nested write left there.
    _done_scratch = std::move(done);
}

void TileMapLayer::erase_cells_rect(Rect2i rect) {
    if (rect.size.x <= 0 || rect.size.y <= 0 || _chunks.empty()) return;
    std::vector<Vector2i> done = std::move(_done_scratch);
    done.clear();
    const Vector2i end = rect.position + rect.size;
    // `end` is exclusive, so the last chunk is that of the cell before it. Position 10 and width
    // 10 give end 20 and last cell 19: chunk 0 covers x 10 to 15 and chunk 1 covers 16 to 19.
    const Vector2i c0 = chunk_of(rect.position), c1 = chunk_of(end - Vector2i(1, 1));
    // Chunk by chunk, so a chunk's block is found once and every chunk emptied is dropped once.
    for (int cy = c0.y; cy <= c1.y; ++cy)
        for (int cx = c0.x; cx <= c1.x; ++cx) {
            auto ch = _chunks.find({cx, cy});
            if (ch == _chunks.end()) continue;
            Chunk& chunk = ch->second;
            const int x0 = std::max(rect.position.x, cx * CHUNK_CELLS), x1 = std::min(end.x, (cx + 1) * CHUNK_CELLS);
            const int y0 = std::max(rect.position.y, cy * CHUNK_CELLS), y1 = std::min(end.y, (cy + 1) * CHUNK_CELLS);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    Cell& c = chunk.cells[size_t((y - cy * CHUNK_CELLS) * CHUNK_CELLS + (x - cx * CHUNK_CELLS))];
                    if (c.source < 0) continue;
                    c = Cell{};
                    --_cell_count;
                    --chunk.cells_used;
                    chunk.dirty = true;
                    done.push_back({x, y});
                }
            // Done after the loops over the cells, because erasing the entry ends the life of
            // `chunk`.
            if (chunk.cells_used <= 0) _chunks.erase(ch);
        }
    _notify(done);
    _done_scratch = std::move(done);
}

void TileMapLayer::_notify(std::span<const Vector2i> cells) {
    if (cells.empty()) return;
    cells_changed.emit(cells);
    for (const Vector2i& c : cells) cell_changed.emit(c);
    changed.emit();
}

void TileMapLayer::clear() {
    // Chunks go away with their last cell, so a count of zero means the map is already empty.
    if (_cell_count == 0) return;
    _chunks.clear();
    _cell_count = 0;
    changed.emit();
}

int TileMapLayer::get_cell_source_id(Vector2i c) const {
    const Cell* cell = _find(c);
    return cell == nullptr ? -1 : cell->source;
}
Vector2i TileMapLayer::get_cell_atlas_coords(Vector2i c) const {
    const Cell* cell = _find(c);
    return cell == nullptr ? Vector2i(-1, -1) : cell->atlas();
}
int TileMapLayer::get_cell_alternative_tile(Vector2i c) const {
    const Cell* cell = _find(c);
    return cell == nullptr ? -1 : cell->alternative;
}
// Null also when the cell is used but its source, tile or alternative is not in the tile set. The
// data belongs to the tile set, not to the layer.
const TileData* TileMapLayer::get_cell_tile_data(Vector2i c) const {
    const Cell* cell = _find(c);
    if (cell == nullptr || !_tile_set) return nullptr;
    const TileSetAtlasSource* src = _tile_set->find_source(cell->source);
    return src ? src->get_tile_data(cell->atlas(), cell->alternative) : nullptr;
}

std::vector<Vector2i> TileMapLayer::get_used_cells() const { return get_used_cells_by_id(); }

std::vector<Vector2i> TileMapLayer::get_used_cells_by_id(int source_id, Vector2i atlas, int alternative) const {
    std::vector<Vector2i> out;
    for (const auto& [k, ch] : _chunks)
        for (int i = 0; i < CHUNK_AREA; ++i) {
            const Cell& c = ch.cells[size_t(i)];
            if (c.source < 0) continue;
            if (source_id >= 0 && c.source != source_id) continue;
            // The atlas filter applies only when both coordinates are zero or more; one negative
            // coordinate switches it off.
            if (atlas.x >= 0 && atlas.y >= 0 && c.atlas() != atlas) continue;
            if (alternative >= 0 && c.alternative != alternative) continue;
            // Turns the block index back into a cell: index 35 in chunk (-1, 0) is column 3, row
            // 2, so cell (-13, 2).
            out.push_back({k.x * CHUNK_CELLS + i % CHUNK_CELLS, k.y * CHUNK_CELLS + i / CHUNK_CELLS});
        }
    // The hash map has no useful order; sorting makes the result independent of it.
    std::sort(out.begin(), out.end());
    return out;
}

Rect2i TileMapLayer::get_used_rect() const {
    if (_cell_count == 0) return Rect2i();
    bool first = true;
    Vector2i lo, hi;
    for (const auto& [k, ch] : _chunks)
        for (int i = 0; i < CHUNK_AREA; ++i) {
            if (ch.cells[size_t(i)].source < 0) continue;
            const Vector2i p{k.x * CHUNK_CELLS + i % CHUNK_CELLS, k.y * CHUNK_CELLS + i / CHUNK_CELLS};
            if (first) {
                lo = hi = p;
                first = false;
                continue;
            }
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    // lo and hi are both used cells, hence the added 1: a single used cell gives a size of (1, 1).
    return Rect2i(lo, hi - lo + Vector2i(1, 1));
}

Vector2i TileMapLayer::local_to_map(Vector2 local) const {
    Vector2i ts = get_tile_size();
    // floor, not a bare cast, keeps negative positions right: -1 with tiles 16 wide is -0.0625,
    // which floors to cell -1 but would be cut to 0.
    return {int(std::floor(local.x / float(ts.x))), int(std::floor(local.y / float(ts.y)))};
}

Vector2 TileMapLayer::map_to_local(Vector2i c) const {
    Vector2i ts = get_tile_size();
    return {(float(c.x) + 0.5f) * float(ts.x), (float(c.y) + 0.5f) * float(ts.y)};
}

// Records the chunk's draw commands anew. A cell whose source, texture or tile data is not found
// is skipped but stays stored, so it appears once the tile set can supply it.
void TileMapLayer::_rebuild(Vector2i chunk_coords, Chunk& chunk) {
    chunk.commands.clear();
    chunk.dirty = false;
    if (!_tile_set) return;
    // Cells of the chunk row by row, so overlapping tall tiles draw top to bottom.
    const Vector2i first = chunk_coords * CHUNK_CELLS;
    for (int y = first.y; y < first.y + CHUNK_CELLS; ++y) {
        for (int x = first.x; x < first.x + CHUNK_CELLS; ++x) {
            const Cell& c = chunk.cells[size_t((y - first.y) * CHUNK_CELLS + (x - first.x))];
            if (c.source < 0) continue;
            Ref<TileSetAtlasSource> src = _tile_set->get_source(c.source);
            if (!src || !src->get_texture()) continue;
            const TileData* data = src->get_tile_data(c.atlas(), c.alternative);
            if (!data) continue;
            Rect2i region = src->get_tile_texture_region(c.atlas());
            Rect2 srcr(region.position.to_vector2(), region.size.to_vector2());
            // A flip is a negative source size that starts from the far edge: x 32 and width 16
            // become x 48 and width -16.
            if (data->get_flip_h()) {
                srcr.position.x += srcr.size.x;
                srcr.size.x = -srcr.size.x;
            }
            if (data->get_flip_v()) {
                srcr.position.y += srcr.size.y;
                srcr.size.y = -srcr.size.y;
            }
            Vector2 size = region.size.to_vector2();
            // A transposed tile swaps its sides on screen: a 16 x 32 region covers 32 x 16.
            if (data->get_transpose()) size = {size.y, size.x};
            Vector2 centre = map_to_local({x, y});
            // The tile is centred on its cell whatever its size, and a positive texture origin
            // moves it left and up.
            Vector2 pos = centre - size * 0.5f - data->get_texture_origin().to_vector2();
            chunk.commands.draw_texture_rect_region(src->get_texture(), Rect2(pos, size), srcr, data->get_modulate(),
                                                    data->get_transpose());
        }
    }
}

void TileMapLayer::_collect_view_commands(const Rect2& visible, std::vector<const CanvasCommandBuffer*>& out) {
    _drawn_cells = 0;
    if (!_enabled || !_tile_set || _chunks.empty()) return;
    // The version is shared by all tile sets, so an edit to one marks the chunks of layers using
    // another as well. Chunks out of view stay dirty until they are next drawn.
    if (_tile_set_version != TileSet::get_version()) {
        _tile_set_version = TileSet::get_version();
        for (auto& [k, ch] : _chunks) ch.dirty = true;
    }
    // One tile of slack on each side for tiles drawn larger than their cell.
    Vector2i ts = get_tile_size();
    // The start moves back by two tiles and the size grows by four, which leaves two on each side:
    // with 16-pixel tiles, a view from 0 to 320 becomes -32 to 352.
    Rect2 grown(visible.position - ts.to_vector2() * 2.0f, visible.size + ts.to_vector2() * 4.0f);
    Vector2i c0 = chunk_of(local_to_map(grown.position)), c1 = chunk_of(local_to_map(grown.end()));
    std::vector<Vector2i>& keys = _visible_keys; // kept from frame to frame
    keys.clear();
    // Takes the shorter walk: a view spanning 100 x 60 chunk positions over a layer of 40 chunks
    // scans the 40, not 6000 keys. The product is taken in 64 bits so a far zoomed-out view does
    // not overflow it.
    if (int64_t(c1.x - c0.x + 1) * int64_t(c1.y - c0.y + 1) > int64_t(_chunks.size())) {
        for (const auto& [k, ch] : _chunks)
            if (k.x >= c0.x && k.x <= c1.x && k.y >= c0.y && k.y <= c1.y) keys.push_back(k);
    } else {
        for (int y = c0.y; y <= c1.y; ++y)
            for (int x = c0.x; x <= c1.x; ++x)
                if (_chunks.count({x, y})) keys.push_back({x, y});
    }
    // Both walks end in the same order, so tiles that overlap a chunk border do not change places
    // between frames.
    std::sort(keys.begin(), keys.end());
    for (const Vector2i& k : keys) {
        Chunk& ch = _chunks[k];
        if (ch.dirty) _rebuild(k, ch);
        _drawn_cells += ch.cells_used;
        // These pointers lead into the chunks, so the caller must be done with them before a write
        // or clear() drops a chunk.
        out.push_back(&ch.commands);
    }
}
