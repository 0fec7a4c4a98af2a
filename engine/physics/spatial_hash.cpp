#include "engine/physics/spatial_hash.hpp"

#include <algorithm>
#include <cmath>

SpatialHash2D::SpatialHash2D(float cell_size, bool boxes_in_cells)
    : _cell_size(cell_size > 1.0f ? cell_size : 1.0f), _inv_cell(1.0f / _cell_size), _boxes_in_cells(boxes_in_cells) {
    _buckets.resize(1024);
    _cell_stamps.assign(_buckets.size(), 0);
}

const SpatialHash2D::Bucket* SpatialHash2D::_find(int cx, int cy) const {
    const uint64_t key = _key(cx, cy);
    const Bucket& b = _buckets[_slot(key)];
    return b.key == key ? &b : nullptr;
}

SpatialHash2D::Bucket& SpatialHash2D::_find_or_add(int cx, int cy) {
    // At most half full: most queries ask for cells nobody is in, and a miss walks the run of taken
    // buckets after its slot, which stays short only with room to spare.
    if ((_bucket_used + 1) * 2 > _buckets.size()) _grow();
    const uint64_t key = _key(cx, cy);
    const size_t mask = _buckets.size() - 1;
    for (size_t i = size_t(_mix(key)) & mask;; i = (i + 1) & mask) {
        Bucket& b = _buckets[i];
        if (b.key == key) return b;
        if (b.key == EMPTY_KEY) {
            b.key = key;
            ++_bucket_used;
            ++_cell_stamps[i];
            return b;
        }
    }
}

void SpatialHash2D::_grow() {
    // Emptied buckets are dropped here. The table doubles only when the cells still holding copies
    // need it; otherwise it is rebuilt at its size, so a world walked for hours (every cell visited
    // once, then left) stays as large as what it holds at once.
    size_t live = 0;
    for (const Bucket& b : _buckets)
        if (b.key != EMPTY_KEY && !b.items.empty()) ++live;
    ++_table;
    LargeArray<Bucket> old;
    old.swap(_buckets);
    _buckets.resize((live + 1) * 4 > old.size() ? old.size() * 2 : old.size());
    _bucket_used = 0;
    _cell_stamps.assign(_buckets.size(), 0);
    const size_t mask = _buckets.size() - 1;
    for (Bucket& b : old) {
        if (b.key == EMPTY_KEY || b.items.empty()) continue;
        for (size_t i = size_t(_mix(b.key)) & mask;; i = (i + 1) & mask) {
            if (_buckets[i].key == EMPTY_KEY) {
                _buckets[i].key = b.key;
                _buckets[i].items = std::move(b.items);
                ++_bucket_used;
                break;
            }
        }
    }
}

void SpatialHash2D::_push(ItemList& items, const Item& item) {
    if (items.full() && !_spare.empty()) {
        // Room from a dropped cell, when one has more than this list.
        for (size_t i = _spare.size(); i-- > 0;) {
            if (_spare[i].cap <= items.capacity()) continue;
            Spare room = std::move(_spare[i]);
            _spare.erase(_spare.begin() + long(i));
            uint32_t old_cap = 0;
            Item* old = items.move_to(room.items.release(), room.cap, old_cap);
            if (old != nullptr && _spare.size() < MAX_SPARE)
                _spare.push_back({std::unique_ptr<Item[]>(old), old_cap});
            else
                delete[] old;
            break;
        }
    }
    items.push_back(item);
}

void SpatialHash2D::_add_cells(uint32_t id, const CellRange& r, const Aabb2D& box) {
    Entry& e = _entries[id];
    const uint32_t table = _table;
    int k = 0;
    for (int cy = r.y0; cy <= r.y1; ++cy)
        for (int cx = r.x0; cx <= r.x1; ++cx, ++k) {
            Item item;
            item.box = box;
            item.tag = id | (cx != r.x0 ? LATER_COLUMN : 0u) | (cy != r.y0 ? LATER_ROW : 0u);
            Bucket& b = _find_or_add(cx, cy);
            ItemList& items = b.items;
            if (k < HINTS) {
                e.hint[k] = items.size();
                e.bucket[k] = uint32_t(&b - _buckets.data());
            }
            _push(items, item);
            ++_cell_stamps[size_t(&b - _buckets.data())];
        }
    // A rebuild on the way moved the buckets found before it.
    e.table = _table == table ? table : 0;
}

SpatialHash2D::Bucket* SpatialHash2D::_entry_cell(const Entry& e, int k, int cx, int cy) {
    if (k < HINTS && e.table == _table) {
        Bucket& b = _buckets[e.bucket[k]];
        if (b.key == _key(cx, cy)) return &b;
    }
    return _find_mut(cx, cy);
}

void SpatialHash2D::_remove_cells(uint32_t id, const CellRange& r) {
    Entry& e = _entries[id];
    int k = 0;
    for (int cy = r.y0; cy <= r.y1; ++cy)
        for (int cx = r.x0; cx <= r.x1; ++cx, ++k) {
            Bucket* b = _entry_cell(e, k, cx, cy);
            if (!b) continue;
            uint32_t none = 0xFFFFFFFFu;
            Item* item = b->items.find(id, k < HINTS ? e.hint[k] : none);
            if (item == nullptr) continue;
            b->items.erase(item);
            ++_cell_stamps[size_t(b - _buckets.data())];
            if (!b->items.empty()) continue;
            // An emptied cell goes back to the room it holds in place; its heap storage waits for the
            // next cell that fills up (a crowd leaves packed cells behind as fast as it packs new ones).
            uint32_t cap = 0;
            Item* storage = b->items.release(cap);
            if (storage == nullptr) continue;
            if (_spare.size() < MAX_SPARE)
                _spare.push_back({std::unique_ptr<Item[]>(storage), cap});
            else
                delete[] storage;
        }
}

void SpatialHash2D::_set_box_in_cells(uint32_t id, const CellRange& r, const Aabb2D& box) {
    Entry& e = _entries[id];
    int k = 0;
    for (int cy = r.y0; cy <= r.y1; ++cy)
        for (int cx = r.x0; cx <= r.x1; ++cx, ++k) {
            Bucket* b = _entry_cell(e, k, cx, cy);
            if (!b) continue;
            uint32_t none = 0xFFFFFFFFu;
            if (Item* item = b->items.find(id, k < HINTS ? e.hint[k] : none)) {
                item->box = box;
                ++_cell_stamps[size_t(b - _buckets.data())];
            }
        }
}

bool SpatialHash2D::insert(uint32_t id, const Aabb2D& box) {
    if (id > MAX_ID) return false;
    ++_version;
    if (id >= _entries.size()) _entries.resize(size_t(id) + 1);
    Entry& e = _entries[id];
    if (e.present) return update(id, box);
    if (!_boxes_in_cells) {
        if (id >= _boxes.size()) _boxes.resize(_entries.size());
        _boxes[id] = box;
    }
    e.present = true;
    e.box = box;
    e.range = _range(box);
    e.oversized = e.range.cell_count() > MAX_ENTRY_CELLS;
    if (e.oversized)
        _oversized.push_back({box, id});
    else
        _add_cells(id, e.range, box);
    ++_count;
    return true;
}

bool SpatialHash2D::update(uint32_t id, const Aabb2D& box) {
    if (!contains(id)) return insert(id, box);
    ++_version;
    Entry& e = _entries[id];
    e.box = box;
    if (!_boxes_in_cells) _boxes[id] = box;
    const CellRange r = _range(box);
    // Most moves stay in the same cells of an entry of a few cells whose box is kept by id: nothing more to
    // write. Everything else is done out of line, so this common case has a short entry and exit.
    if (r == e.range && !e.oversized && !_boxes_in_cells) return true;
    auto move_cells = [&]() __attribute__((noinline)) {
        auto in_oversized = [&]() {
            return std::find_if(_oversized.begin(), _oversized.end(), [&](const Item& item) { return item.tag == id; });
        };
        if (r == e.range) {
            if (e.oversized)
                in_oversized()->box = box;
            else if (_boxes_in_cells)
                _set_box_in_cells(id, r, box);
            return;
        }
        const bool oversized = r.cell_count() > MAX_ENTRY_CELLS;
        if (e.oversized)
            _oversized.erase(in_oversized());
        else
            _remove_cells(id, e.range);
        e.range = r;
        e.oversized = oversized;
        if (oversized)
            _oversized.push_back({box, id});
        else
            _add_cells(id, r, box);
    };
    move_cells();
    return true;
}

void SpatialHash2D::remove(uint32_t id) {
    if (!contains(id)) return;
    ++_version;
    Entry& e = _entries[id];
    if (e.oversized)
        _oversized.erase(
            std::find_if(_oversized.begin(), _oversized.end(), [&](const Item& item) { return item.tag == id; }));
    else
        _remove_cells(id, e.range);
    e.present = false;
    --_count;
}
