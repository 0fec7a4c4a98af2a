/*
 * Keeps a container's cells in step with a list of slot records. A change of the source enters
 * through request_refresh(), which either refills on the spot or marks a refill pending and has
 * the owner's scene tree call flush() later. flush() asks the gate, then runs the owner's refill
 * step or refresh(), which matches the cell count to the record count and fills by index, so cell
 * i shows record i. Queued callbacks can outlast the model, so they share a life flag with it.
 */
#include "src/scenes/ui/inventory/slot_list_model.hpp"

#include <algorithm>

#include "engine/scene/scene_tree.hpp"
#include "engine/ui/control.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/scenes/ui/inventory/inventory_slot.hpp"

SlotListModel::SlotListModel(Node* owner) : _owner(owner), _alive(std::make_shared<bool>(true)) {}

// The flag goes false before anything else, so a callback still queued in the tree or waiting on
// tree_entered returns before it touches a member.
SlotListModel::~SlotListModel() {
    *_alive = false;
    _inventory_connection.disconnect();
}

// A negative `first` counts as 0 and a negative `limit` as no cap. The slice is stored before the
// same-inventory test, so moving the window over one inventory takes effect although the answer is
// false.
bool SlotListModel::bind_inventory(const std::shared_ptr<InventoryData>& inventory, int64_t first, int64_t limit) {
    _first = std::max<int64_t>(0, first);
    _limit = limit;
    _records.clear();
    _records_bound = false;
    if (inventory == _inventory && _inventory_connection.is_connected()) return false;
    _inventory_connection.disconnect();
    _inventory = inventory;
    if (_inventory) {
        std::weak_ptr<bool> alive = _alive;
        _inventory_connection = _inventory->inventory_updated.connect(
            [this, alive](InventoryData*) {
                if (auto a = alive.lock(); a && *a) request_refresh();
            },
            _owner);
    }
    return true;
}

// The slice is reset so that get_inventory_index() answers a record's own position and no limit of
// an earlier inventory remains.
void SlotListModel::bind_records(std::vector<std::shared_ptr<SlotData>> records) {
    _inventory_connection.disconnect();
    _inventory.reset();
    _first = 0;
    _limit = -1;
    _records = std::move(records);
    _records_bound = true;
}

// A callback already queued is not withdrawn; it finds nothing pending in flush() and does
// nothing.
void SlotListModel::unbind() {
    _inventory_connection.disconnect();
    _inventory.reset();
    _records.clear();
    _records_bound = false;
    _pending = false;
}

int64_t SlotListModel::get_source_count() const {
    if (_records_bound) return static_cast<int64_t>(_records.size());
    if (!_inventory) return 0;
    // With 36 slots, first 30 and limit 8, 6 slots are left and the count is 6; from first 0 the
    // same limit gives 8. A `first` past the end gives 0.
    int64_t count = std::max<int64_t>(0, _inventory->get_slot_count() - _first);
    if (_limit >= 0) count = std::min(count, _limit);
    return count;
}

std::shared_ptr<SlotData> SlotListModel::get_record(int64_t index) const {
    if (index < 0) return nullptr;
    if (_records_bound) return index < static_cast<int64_t>(_records.size()) ? _records[size_t(index)] : nullptr;
    if (!_inventory || index >= get_source_count()) return nullptr;
    // The index counts within the slice: with first 8, index 2 reads slot 10.
    return _inventory->get_slot(_first + index);
}

void SlotListModel::request_refresh() {
    if (!has_source()) return;
    // This path does not ask the gate; only flush() does.
    if (_timing == Timing::AT_ONCE) {
        if (_refill)
            _refill();
        else
            refresh();
        return;
    }
    _pending = true;
    _schedule();
}

// At most one callback is outstanding, however many requests come in.
void SlotListModel::_schedule() {
    if (_scheduled || _owner == nullptr) return;
    std::weak_ptr<bool> alive = _alive;
    auto run = [this, alive] {
        auto a = alive.lock();
        if (!a || !*a) return;
        // Cleared before flush(), so a change made during the refill can queue another callback.
        _scheduled = false;
        flush();
    };
    if (SceneTree* tree = _owner->get_tree()) {
        _scheduled = true;
        tree->call_deferred(std::move(run));
    } else {
        // Not in a tree yet: the refill runs at the end of the frame in which the owner enters one.
        _scheduled = true;
        _owner->tree_entered.connect(
            [this, alive] {
                auto a = alive.lock();
                if (!a || !*a) return;
                // Without this reset the nested _schedule() would return at its first test and the
                // refill would never reach the tree.
                _scheduled = false;
                _schedule();
            },
            _owner, CONNECT_ONE_SHOT);
    }
}

bool SlotListModel::flush() {
    if (!_pending || !has_source()) return false;
    // A closed gate leaves the refill pending, so a later flush() still finds it.
    if (_gate && !_gate()) return false;
    _pending = false;
    if (_refill)
        _refill();
    else
        refresh();
    return true;
}

InventorySlot* SlotListModel::get_cell(int64_t index) const {
    if (index < 0 || index >= get_cell_count()) return nullptr;
    return _cells[size_t(index)];
}

// The pointer leaves the list before the cell is destroyed, so the list never holds a freed cell.
void SlotListModel::_remove_last_cell() {
    InventorySlot* cell = _cells.back();
    _cells.pop_back();
    if (Node* parent = cell->get_parent()) {
        std::unique_ptr<Node> owned = parent->remove_child(cell);
        owned.reset();
    }
}

void SlotListModel::clear_cells() {
    while (!_cells.empty()) _remove_last_cell();
}

void SlotListModel::_fill_cell(InventorySlot& cell, int64_t index) {
    std::shared_ptr<SlotData> record = get_record(index);
    // A slot keeping an unreadable saved entry is shown as taken, not as an empty cell.
    if (record && (record->has_item() || record->holds_unreadable_entry()))
        cell.set_slot_data(record);
    else
        cell.clear_slot();
    // Runs for empty positions too, so the owner's step must accept a null record.
    if (_fill) _fill(cell, index, record);
}

void SlotListModel::refresh() {
    _pending = false;
    if (_container == nullptr) return;
    const int64_t count = get_source_count();
    while (get_cell_count() > count) _remove_last_cell();
    // Many new cells at once (a first build): the container leaves the tree while they are added, so the
    // layout above it is told once instead of once per cell.
    Node* parent = _container->get_parent();
    std::unique_ptr<Node> detached;
    int container_index = -1;
    // Going from 4 cells to 20 makes 16 and stays in the tree; going to 21 makes 17 and detaches.
    // The index is noted before removal so that the container returns to its place among its
    // siblings.
    if (parent != nullptr && count - get_cell_count() > BATCH_BUILD_CELLS) {
        container_index = _container->get_index();
        detached = parent->remove_child(_container);
    }
    while (get_cell_count() < count) {
        const int64_t i = get_cell_count();
        std::unique_ptr<InventorySlot> made = _maker ? _maker() : std::make_unique<InventorySlot>();
        InventorySlot* cell = made.get();
        _container->add_child(std::move(made));
        _cells.push_back(cell);
        ++_cells_made;
        // The cell is already in the container and in the list, so the step can reach it through
        // get_cell(i).
        if (_setup) _setup(*cell, i);
    }
    // Filled before the container goes back: a cell shows its record at once, in or out of the tree.
    for (int64_t i = 0; i < count; ++i) _fill_cell(*_cells[size_t(i)], i);
    if (detached) {
        parent->add_child(std::move(detached));
        parent->move_child(_container, container_index);
    }
    // Emitted last, when the cells are filled and the container is back under its parent.
    refreshed.emit();
}

void SlotListModel::rebuild() {
    clear_cells();
    refresh();
}
