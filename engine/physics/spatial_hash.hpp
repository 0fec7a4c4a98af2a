#pragma once
// Uniform spatial hash over square cells. Each entry (a small integer id chosen by the caller)
// sits in every cell its box touches, with a copy of its box beside its id, so a query filters a
// cell's entries by reading that cell's own contiguous list and nothing else. Entries covering very
// many cells go to a short list that every query visits instead. Moving an entry within the same
// cells only rewrites its box in those cells.
//
// A hash of things that move nearly every step (bodies, the areas they carry) keeps each entry's box once,
// in an array by id, instead of in every cell copy: a move within the same cells then writes one box and
// looks up no cell, and a query reads the box of each copy it meets from that array (small, as the
// things that move are few beside the walls).
//
// An entry in several cells is reported once per query without any per-entry mark: each of its
// cell copies knows whether it is the entry's first column and first row, and a query reports the
// copy in the first cell that both the entry and the query cover.

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/physics/collision_math.hpp"
#include "engine/physics/large_array.hpp"

class SpatialHash2D {
public:
    // Ids are below this (the two top bits of a cell copy mark its place in the entry's cells).
    static constexpr uint32_t MAX_ID = (1u << 30) - 1u;

    // `boxes_in_cells`: each cell copy holds the entry's box (for entries that rarely move), else the
    // boxes are kept once by id (for entries that move all the time). Queries answer the same either way.
    explicit SpatialHash2D(float cell_size = 64.0f, bool boxes_in_cells = true);

    float get_cell_size() const { return _cell_size; }

    // An id above MAX_ID is refused (answers false).
    bool insert(uint32_t id, const Aabb2D& box);
    bool update(uint32_t id, const Aabb2D& box);
    void remove(uint32_t id);
    bool contains(uint32_t id) const { return id < _entries.size() && _entries[id].present; }
    size_t size() const { return _count; }
    // Counts every change of the entries: two queries of the same box between which it stayed the same
    // met the same entries.
    uint64_t get_version() const { return _version; }
    // The cell table's capacity (it follows the cells holding copies, not every cell ever used).
    size_t get_bucket_capacity() const { return _buckets.size(); }

    // Aabb2D::overlaps without a branch: the same four closed comparisons (a NaN fails each), made at once.
    // The walks and a motion test ask it of boxes that meet or miss in no order a branch could learn.
    static bool boxes_meet(const Aabb2D& a, const Aabb2D& b) {
#if defined(__SSE2__)
        static_assert(sizeof(Aabb2D) == 4 * sizeof(float));
        const __m128 va = _mm_loadu_ps(&a.min_x), vb = _mm_loadu_ps(&b.min_x);
        // (a.min_x, a.min_y, b.min_x, b.min_y) <= (b.max_x, b.max_y, a.max_x, a.max_y)
        return _mm_movemask_ps(_mm_cmple_ps(_mm_movelh_ps(va, vb), _mm_movehl_ps(va, vb))) == 0xF;
#else
        return a.overlaps(b);
#endif
    }

    // Calls fn(id) once for every entry whose cells meet the box (a superset of the entries whose
    // boxes overlap it). The callback must not insert, update or remove entries; it may query.
    template <class Fn>
    void query(const Aabb2D& box, Fn&& fn) const {
        _query<false>(box, fn);
    }
    // The same, but only entries whose own boxes overlap `box` (read from the cells' copies, so
    // far-off entries of a shared cell cost no visit to the caller's records).
    template <class Fn>
    void query_overlapping(const Aabb2D& box, Fn&& fn) const {
        _query<true>(box, fn);
    }

    // What one caller's last query met, kept so that it can ask again without walking the cells: the
    // entries in the query's cells whose boxes meet `reach` (the query's box grown), in the order the
    // walk met them. It answers a later query whose box lies within `reach` and covers the same cells,
    // while the hash has not changed since: those are exactly the entries the walk would report.
    struct QueryMemo {
        static constexpr uint32_t CAPACITY = 24;
        uint64_t version = 0; // 0: holds nothing
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        Aabb2D reach;
        uint32_t count = 0;
        uint32_t ids[CAPACITY];
        Aabb2D boxes[CAPACITY];
    };
    // query_overlapping through `memo`, which is filled again when it cannot answer (a walk that meets
    // more than it holds leaves it empty). The callback must not change the hash.
    template <class Fn>
    void query_overlapping_remembered(const Aabb2D& box, float slack, QueryMemo& memo, Fn&& fn) const {
        const CellRange r = _range(box);
        if (memo.version == _version && memo.x0 == r.x0 && memo.y0 == r.y0 && memo.x1 == r.x1 && memo.y1 == r.y1 &&
            box.min_x >= memo.reach.min_x && box.min_y >= memo.reach.min_y && box.max_x <= memo.reach.max_x &&
            box.max_y <= memo.reach.max_y) {
            for (uint32_t i = 0; i < memo.count; ++i)
                if (boxes_meet(memo.boxes[i], box)) fn(memo.ids[i]);
            return;
        }
        memo.version = 0;
        if (r.cell_count() > MAX_QUERY_CELLS) {
            _query<true>(box, fn);
            return;
        }
        const Aabb2D reach = box.grown(slack);
        uint32_t count = 0;
        bool fits = true;
        _walk_cells(r, [&](const Aabb2D& item_box, uint32_t id) {
            if (boxes_meet(item_box, reach)) {
                if (count < QueryMemo::CAPACITY) {
                    memo.ids[count] = id;
                    memo.boxes[count] = item_box;
                    ++count;
                } else {
                    fits = false;
                }
            }
            if (boxes_meet(item_box, box)) fn(id);
        });
        if (!fits) return;
        memo.version = _version;
        memo.x0 = r.x0;
        memo.y0 = r.y0;
        memo.x1 = r.x1;
        memo.y1 = r.y1;
        memo.reach = reach;
        memo.count = count;
    }

    // What one caller's last query of a hash that keeps its boxes by id met in the cells of its box, in the
    // order the walk met them (boxes aside: those are read afresh). It answers a later query over the same
    // cells while none of their lists has changed since (each cell's count of changes, read from an array
    // of its own beside the table, so the answer costs no look at the cells themselves), nor the table.
    struct CellMemo {
        static constexpr uint32_t MAX_CELLS = 4;
        static constexpr uint32_t CAPACITY = 12;
        uint32_t table = 0; // 0: holds nothing
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        uint32_t cells = 0;
        uint32_t slots[MAX_CELLS];  // each cell's place in the table (where its search ended when it had none)
        uint32_t stamps[MAX_CELLS]; // and that place's count of changes then
        uint32_t count = 0;
        uint32_t ids[CAPACITY];
    };
    // query_overlapping through `memo`, which is filled again when it cannot answer. The callback must not
    // change the hash.
    template <class Fn>
    void query_overlapping_cells_remembered(const Aabb2D& box, CellMemo& memo, Fn&& fn) const {
        const CellRange r = _range(box);
        if (_boxes_in_cells || r.cell_count() > int64_t(CellMemo::MAX_CELLS)) {
            memo.table = 0;
            _query<true>(box, fn);
            return;
        }
        bool holds = memo.table == _table && memo.x0 == r.x0 && memo.y0 == r.y0 && memo.x1 == r.x1 && memo.y1 == r.y1;
        for (uint32_t c = 0; c < memo.cells && holds; ++c) holds = _cell_stamps[memo.slots[c]] == memo.stamps[c];
        if (holds) {
            for (uint32_t i = 0; i < memo.count; ++i) {
                const uint32_t id = memo.ids[i];
                if (boxes_meet(_boxes[id], box)) fn(id);
            }
        } else {
            _walk_and_remember(r, box, memo, fn);
        }
        for (const Item& item : _oversized)
            if (boxes_meet(item.box, box)) fn(item.tag);
    }

private:
    // The walk of _walk_cells over the cells of `r` (the oversized entries aside), noting each cell's place
    // and every copy it reports in `memo`. Out of line: the callers' common case is the answer from memory.
    template <class Range, class Fn> // Range: CellRange, declared further down
    __attribute__((noinline)) void _walk_and_remember(const Range& r, const Aabb2D& box, CellMemo& memo, Fn& fn) const {
        memo.table = 0;
        uint32_t cells = 0, count = 0;
        bool fits = true;
        for (int cy = r.y0; cy <= r.y1; ++cy) {
            const uint32_t row_skip = cy != r.y0 ? LATER_ROW : 0u;
            for (int cx = r.x0; cx <= r.x1; ++cx) {
                const uint64_t key = _key(cx, cy);
                const size_t at = _slot(key);
                memo.slots[cells] = uint32_t(at);
                memo.stamps[cells] = _cell_stamps[at];
                ++cells;
                const Bucket& b = _buckets[at];
                if (b.key != key) continue;
                const uint32_t skip = row_skip | (cx != r.x0 ? LATER_COLUMN : 0u);
                for (const Item& item : b.items) {
                    if ((item.tag & skip) != 0) continue;
                    const uint32_t id = item.tag & ID_BITS;
                    if (count < CellMemo::CAPACITY)
                        memo.ids[count++] = id;
                    else
                        fits = false;
                    if (boxes_meet(_boxes[id], box)) fn(id);
                }
            }
        }
        if (fits) {
            memo.table = _table;
            memo.x0 = r.x0;
            memo.y0 = r.y0;
            memo.x1 = r.x1;
            memo.y1 = r.y1;
            memo.cells = cells;
            memo.count = count;
        }
    }

    static constexpr uint32_t ID_BITS = MAX_ID;
    static constexpr uint32_t LATER_COLUMN = 1u << 30; // not the entry's first column of cells
    static constexpr uint32_t LATER_ROW = 1u << 31;    // not the entry's first row of cells

    // An entry's copy in one cell.
    struct Item {
        Aabb2D box;
        uint32_t tag = 0; // id | LATER_COLUMN | LATER_ROW
    };

    struct CellRange {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        int64_t cell_count() const { return int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1); }
        bool operator==(const CellRange& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    };
    // Calls fn(box, id) once for every entry with a copy in the cells of `r` (the oversized ones last),
    // in the order every query of those cells meets them.
    template <class Fn>
    void _walk_cells(const CellRange& r, Fn&& fn) const {
        for (int cy = r.y0; cy <= r.y1; ++cy) {
            const uint32_t row_skip = cy != r.y0 ? LATER_ROW : 0u;
            for (int cx = r.x0; cx <= r.x1; ++cx) {
                const Bucket* b = _find(cx, cy);
                if (!b) continue;
                // A copy that is not in the entry's first column (row) is reported only in the
                // query's first column (row): the entry's first cell there is outside the query.
                const uint32_t skip = row_skip | (cx != r.x0 ? LATER_COLUMN : 0u);
                for (const Item& item : b->items) {
                    if ((item.tag & skip) != 0) continue;
                    const uint32_t id = item.tag & ID_BITS;
                    fn(_boxes_in_cells ? item.box : _boxes[id], id);
                }
            }
        }
        for (const Item& item : _oversized) fn(item.box, item.tag);
    }

    template <bool OVERLAP, class Fn>
    void _query(const Aabb2D& box, Fn&& fn) const {
        const CellRange r = _range(box);
        if (r.cell_count() <= MAX_QUERY_CELLS) {
            _walk_cells(r, [&](const Aabb2D& item_box, uint32_t id) {
                if (!OVERLAP || boxes_meet(item_box, box)) fn(id);
            });
            return;
        }
        // A query wider than the populated area: walk every entry once.
        for (uint32_t id = 0; id < _entries.size(); ++id) {
            const Entry& e = _entries[id];
            if (e.present && e.box.overlaps(box)) fn(id);
        }
    }

    static constexpr int MAX_ENTRY_CELLS = 256;
    static constexpr int MAX_QUERY_CELLS = 4096;

    // Where an entry's copies sit in the lists of its first cells (row by row): a hint, checked before use
    // (another entry's removal may have moved the copy), so a move of a body in a packed cell finds its
    // copy without walking the cell's list.
    static constexpr int HINTS = 4;
    // Likewise the buckets of those first cells, good while the table has not been rebuilt since
    // (`table` holds the rebuild count they were found in), so a move within the same cells finds them
    // without hashing.
    struct Entry {
        CellRange range;
        Aabb2D box;
        bool present = false;
        bool oversized = false;
        uint32_t hint[HINTS] = {0, 0, 0, 0};
        uint32_t bucket[HINTS] = {0, 0, 0, 0};
        uint32_t table = 0;
    };
    // The copies of one cell: two held in place (most cells of a sparse world and of moving things),
    // more on the heap, so bodies wandering into fresh cells allocate nothing.
    class ItemList {
    public:
        static constexpr uint32_t INLINE = 2;
        ItemList() = default;
        ItemList(const ItemList&) = delete;
        ItemList& operator=(const ItemList&) = delete;
        ItemList(ItemList&& o) noexcept { *this = std::move(o); }
        ItemList& operator=(ItemList&& o) noexcept {
            if (this == &o) return *this;
            delete[] _heap;
            _heap = o._heap;
            _size = o._size;
            _cap = o._cap;
            std::memcpy(static_cast<void*>(_inline), o._inline, sizeof(_inline));
            o._heap = nullptr;
            o._size = 0;
            o._cap = INLINE;
            return *this;
        }
        ~ItemList() { delete[] _heap; }
        Item* begin() { return _heap ? _heap : _inline; }
        Item* end() { return begin() + _size; }
        const Item* begin() const { return _heap ? _heap : _inline; }
        const Item* end() const { return begin() + _size; }
        bool empty() const { return _size == 0; }
        Item* find(uint32_t id) {
            for (Item& item : *this)
                if ((item.tag & ID_BITS) == id) return &item;
            return nullptr;
        }
        // The copy of `id`, looked for first at `hint`, which then holds where it was found.
        Item* find(uint32_t id, uint32_t& hint) {
            Item* items = begin();
            if (hint < _size && (items[hint].tag & ID_BITS) == id) return items + hint;
            for (uint32_t i = 0; i < _size; ++i)
                if ((items[i].tag & ID_BITS) == id) {
                    hint = i;
                    return items + i;
                }
            return nullptr;
        }
        uint32_t size() const { return _size; }
        // Moves the last copy into `item`'s place.
        void erase(Item* item) {
            *item = begin()[_size - 1];
            --_size;
        }
        bool full() const { return _size == _cap; }
        uint32_t capacity() const { return _cap; }
        // Moves the copies into `storage` (room for `cap` > size()); answers the heap storage given up,
        // with its room in `old_cap` (nullptr when they were held in place).
        Item* move_to(Item* storage, uint32_t cap, uint32_t& old_cap) {
            std::memcpy(static_cast<void*>(storage), begin(), sizeof(Item) * _size);
            Item* old = _heap;
            old_cap = _cap;
            _heap = storage;
            _cap = cap;
            return old;
        }
        // Gives up the heap storage of an empty list (nullptr when it has none).
        Item* release(uint32_t& cap) {
            Item* old = _heap;
            cap = _cap;
            _heap = nullptr;
            _size = 0;
            _cap = INLINE;
            return old;
        }
        void push_back(const Item& item) {
            if (_size == _cap) {
                auto* grown = new Item[size_t(_cap) * 2];
                uint32_t old_cap = 0;
                delete[] move_to(grown, _cap * 2, old_cap);
            }
            begin()[_size++] = item;
        }

    private:
        Item* _heap = nullptr;
        uint32_t _size = 0;
        uint32_t _cap = INLINE;
        Item _inline[INLINE];
    };
    // No cell has this key: cells are clamped well inside the int range.
    static constexpr uint64_t EMPTY_KEY = 0x8000000080000000ULL;
    // One cache line: the key, the list and its first two copies.
    struct alignas(64) Bucket {
        uint64_t key = EMPTY_KEY;
        ItemList items;
    };

    static int _cell_of(float v, float inv) {
        float f = v * inv;
        // Keep far-off or broken coordinates inside the int range (floats this large are whole numbers, so
        // testing before rounding down clamps the same ones as testing after; NaN goes to the low end). Both
        // ends are whole numbers that round down to themselves, so clamping the float first answers the same
        // cells, without a branch.
        f = f > -1.0e9f ? f : -1.0e9f;
        f = f < 1.0e9f ? f : 1.0e9f;
        // Rounding down without a call into the maths library: truncate, then step down below zero.
        const int c = int(f);
        return c - int(float(c) > f);
    }
    // Inline: every query and every move asks for one.
    CellRange _range(const Aabb2D& box) const {
        CellRange r;
#if defined(__SSE2__)
        // All four at once, each as _cell_of works it out (the same clamps, NaN to the low end, and rounding
        // down): the box's corners are its four floats in the order of the range's four cells.
        static_assert(sizeof(Aabb2D) == 4 * sizeof(float) && sizeof(CellRange) == 4 * sizeof(int));
        __m128 f = _mm_mul_ps(_mm_loadu_ps(&box.min_x), _mm_set1_ps(_inv_cell));
        f = _mm_max_ps(f, _mm_set1_ps(-1.0e9f)); // f > -1e9 ? f : -1e9
        f = _mm_min_ps(f, _mm_set1_ps(1.0e9f));  // f < 1e9 ? f : 1e9
        const __m128i c = _mm_cvttps_epi32(f);
        const __m128i below = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(c), f)); // -1 where it rounded up
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&r), _mm_add_epi32(c, below));
#else
        r.x0 = _cell_of(box.min_x, _inv_cell);
        r.y0 = _cell_of(box.min_y, _inv_cell);
        r.x1 = _cell_of(box.max_x, _inv_cell);
        r.y1 = _cell_of(box.max_y, _inv_cell);
#endif
        if (r.x1 < r.x0) std::swap(r.x0, r.x1);
        if (r.y1 < r.y0) std::swap(r.y0, r.y1);
        return r;
    }
    static uint64_t _key(int cx, int cy) { return (uint64_t(uint32_t(cx)) << 32) | uint32_t(cy); }
    // Where a cell's key starts its search in the table.
    static uint64_t _mix(uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return k;
    }
    // Where the search for `key` ends in the table: its bucket, else the empty one that says it has none.
    size_t _slot(uint64_t key) const {
        const size_t mask = _buckets.size() - 1;
        size_t at = size_t(_mix(key)) & mask;
        while (_buckets[at].key != key && _buckets[at].key != EMPTY_KEY) at = (at + 1) & mask;
        return at;
    }
    const Bucket* _find(int cx, int cy) const;
    Bucket* _find_mut(int cx, int cy) { return const_cast<Bucket*>(_find(cx, cy)); }
    Bucket& _find_or_add(int cx, int cy);
    // The bucket of an entry's k-th cell (cx, cy): from the entry's note when it still holds.
    Bucket* _entry_cell(const Entry& e, int k, int cx, int cy);
    void _add_cells(uint32_t id, const CellRange& r, const Aabb2D& box);
    void _remove_cells(uint32_t id, const CellRange& r);
    void _set_box_in_cells(uint32_t id, const CellRange& r, const Aabb2D& box);
    void _grow();

    float _cell_size;
    float _inv_cell;
    bool _boxes_in_cells = true;
    LargeArray<Entry> _entries;
    LargeArray<Aabb2D> _boxes;    // each entry's box by id, when the cells' copies do not hold it
    std::vector<Item> _oversized; // tags hold plain ids
    // Open addressing, linear probing, power-of-two capacity. Buckets are not deleted one by one (an
    // emptied bucket keeps its key, so probing stays valid); a rebuild drops them all.
    LargeArray<Bucket> _buckets;
    // One a bucket: counts the changes of its key and of its list of copies (from 0 at each rebuild, which
    // counts in `_table`).
    LargeArray<uint32_t> _cell_stamps;
    size_t _bucket_used = 0;
    size_t _count = 0;
    uint64_t _version = 1; // counts every change of the entries (a memo of version 0 holds nothing)
    uint32_t _table = 1;   // rebuilds of _buckets, from 1 (an entry's 0 matches none)
    // Heap storage of cell lists dropped by a rebuild, kept (a few) for cells that fill up later: a crowd
    // crossing the world packs fresh cells all the time.
    static constexpr size_t MAX_SPARE = 64;
    struct Spare {
        std::unique_ptr<Item[]> items;
        uint32_t cap = 0;
    };
    std::vector<Spare> _spare;
    void _push(ItemList& items, const Item& item);
};
