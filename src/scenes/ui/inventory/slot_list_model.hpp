#pragma once
// SlotListModel: the one model behind every item grid. It holds a source (an inventory, a slice of one such
// as the hot bar's first 8 slots, or records given by the owner), the cells (InventorySlot or a subclass) it
// keeps in a container, and the refresh: after the source changes it refills the cells at the end of the
// frame, once however many changes came in that frame.
//
// A refill reuses the cells it has. A cell is made only when the count grows, or when the owner asks for a
// full rebuild (the grid panel does when its scroll mode switches or another inventory is bound, since a
// cell's input wiring depends on the mode). Cells beyond the count are removed and freed from the end.
//
// The owner supplies three small steps:
//   maker   makes one cell (default: an InventorySlot)
//   setup   runs once for each cell made: marks and connections (index = position in the source)
//   fill    runs after each fill of a cell (row highlight, selection, check mark)
// and, optionally, a gate: a deferred refill waits while the gate answers false (a hidden grid panel), and
// the owner calls flush() when it becomes true.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/signal.hpp"

class Control;
class InventoryData;
class InventorySlot;
class Node;
class SlotData;

class SlotListModel {
public:
    using CellMaker = std::function<std::unique_ptr<InventorySlot>()>;
    using CellSetup = std::function<void(InventorySlot& cell, int64_t index)>;
    using CellFill = std::function<void(InventorySlot& cell, int64_t index, const std::shared_ptr<SlotData>& record)>;
    using Gate = std::function<bool()>;
    enum class Timing { END_OF_FRAME, AT_ONCE };
    // More new cells than this in one refill are built with the container out of the tree.
    static constexpr int64_t BATCH_BUILD_CELLS = 16;

    // `owner` is the node the model belongs to: its tree runs the end-of-frame refill and it owns the
    // connections to the source. The container holding the cells must live as long as the model.
    explicit SlotListModel(Node* owner);
    ~SlotListModel();
    SlotListModel(const SlotListModel&) = delete;
    SlotListModel& operator=(const SlotListModel&) = delete;

    void set_container(Control* container) { _container = container; }
    Control* get_container() const { return _container; }
    void set_cell_maker(CellMaker maker) { _maker = std::move(maker); }
    void set_cell_setup(CellSetup setup) { _setup = std::move(setup); }
    void set_cell_fill(CellFill fill) { _fill = std::move(fill); }
    void set_gate(Gate gate) { _gate = std::move(gate); }
    // What a pending refill runs (default: refresh()); the grid panel routes it through its own rebuild,
    // which also decides on the scroll mode.
    void set_refill(std::function<void()> refill) { _refill = std::move(refill); }
    // END_OF_FRAME (default): changes of the source are merged into one refill at the end of the frame.
    // AT_ONCE: every change refills at once (the equipment bar).
    void set_timing(Timing timing) { _timing = timing; }

    // ---- Source ---------------------------------------------------------------------------------------
    // Binds an inventory, or the part of it from `first` on, at most `limit` slots (-1: all). Its
    // `inventory_updated` asks for a refill. Answers true when it is another inventory than the bound
    // one; binding the same again keeps one connection and changes only the slice. Nothing is refilled
    // here: the owner calls refresh() or rebuild().
    bool bind_inventory(const std::shared_ptr<InventoryData>& inventory, int64_t first = 0, int64_t limit = -1);
    // Records the owner keeps (the chooser's list); the model reads them at each refill.
    void bind_records(std::vector<std::shared_ptr<SlotData>> records);
    // Drops the source and any pending refill; the cells stay as drawn.
    void unbind();
    const std::shared_ptr<InventoryData>& get_inventory() const { return _inventory; }
    bool has_source() const { return _inventory != nullptr || _records_bound; }
    // The number of records the source gives now (0 without a source).
    int64_t get_source_count() const;
    // The record at a position of the source (none outside it or for an empty slot).
    std::shared_ptr<SlotData> get_record(int64_t index) const;
    // The inventory slot index that a source position shows (first + index).
    int64_t get_inventory_index(int64_t index) const { return _first + index; }

    // ---- Refill ---------------------------------------------------------------------------------------
    // Asks for a refill at the end of the frame (merged); with AT_ONCE timing it refills now.
    void request_refresh();
    // Runs a pending refill if the gate allows; answers whether it ran.
    bool flush();
    bool is_refresh_pending() const { return _pending; }
    // Refills now, reusing the cells; cells are made only for a grown count.
    void refresh();
    // Frees every cell and makes them anew, then fills them.
    void rebuild();
    // Frees every cell (nothing bound is shown).
    void clear_cells();

    // ---- Cells ----------------------------------------------------------------------------------------
    int64_t get_cell_count() const { return static_cast<int64_t>(_cells.size()); }
    InventorySlot* get_cell(int64_t index) const;
    const std::vector<InventorySlot*>& get_cells() const { return _cells; }
    // Cells made since the model began (benchmarks and tests check a steady refill makes none).
    int64_t get_cells_made() const { return _cells_made; }

    // After every refill (deferred or not).
    Signal<> refreshed;

private:
    void _fill_cell(InventorySlot& cell, int64_t index);
    void _remove_last_cell();
    void _schedule();

    Node* _owner = nullptr;
    Control* _container = nullptr;
    CellMaker _maker;
    CellSetup _setup;
    CellFill _fill;
    Gate _gate;
    std::function<void()> _refill;
    Timing _timing = Timing::END_OF_FRAME;

    std::shared_ptr<InventoryData> _inventory;
    Connection _inventory_connection;
    int64_t _first = 0;
    int64_t _limit = -1;
    std::vector<std::shared_ptr<SlotData>> _records;
    bool _records_bound = false;

    std::vector<InventorySlot*> _cells;
    int64_t _cells_made = 0;
    bool _pending = false;
    bool _scheduled = false;
    std::shared_ptr<bool> _alive;
};
