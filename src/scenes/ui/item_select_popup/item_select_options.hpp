#pragma once
// What the item chooser (ItemSelectPopup) is opened with, and the rules that do not need its nodes: the
// entries it lists from inventories (coins of one kind merged into one entry), the configuration keys read
// with their defaults, and the selection (single or multiple, with a maximum).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.hpp"
#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class ItemData;
class SlotData;

// One cell of the chooser. The selection hands back the SelectionEntry part of it.
struct ItemSelectEntry : SelectionEntry {
    // Shown as the item's name in the cell's details; listed entries sort by it.
    std::string custom_name;
    // When not empty, shown on the cell in place of the amount (a pet's level, a barrel mark).
    std::string cell_label;
    // The fish size given by the caller counts only when both keys were given.
    bool has_fish_size = false;
};

// Decides per slot whether it is listed. Built from a function that takes nothing, the item, or the slot
// and the item; an empty filter lists every slot.
class ItemSelectFilter {
public:
    ItemSelectFilter() = default;
    ItemSelectFilter(std::function<bool()> f) : _none(std::move(f)) {}
    ItemSelectFilter(std::function<bool(const ItemData&)> f) : _item(std::move(f)) {}
    ItemSelectFilter(std::function<bool(const SlotData&, const ItemData&)> f) : _slot(std::move(f)) {}
    bool accepts(const SlotData& slot, const ItemData& item) const;
    bool empty() const { return !_none && !_item && !_slot; }

private:
    std::function<bool()> _none;
    std::function<bool(const ItemData&)> _item;
    std::function<bool(const SlotData&, const ItemData&)> _slot;
};

// The configuration a caller opens the chooser with. The objects are typed fields; the plain keys are
// read from `options` by name ("mode", "title", "hint", "empty_text", "confirm_text", "cancel_text",
// "select_all_text", "deselect_all_text", "show_select_all", "min_select", "allow_empty_confirm",
// "max_select", "initial_selected_keys", "pause_game", "keep_open_on_confirm", "columns"); a key of the
// wrong type takes its default.
struct ItemSelectConfig {
    // When set, these are the cells in this order, unfiltered and unsorted; the inventories are not used.
    std::optional<std::vector<ItemSelectEntry>> entries;
    // The inventories to list, in this order (an entry's inv_idx is its index here); null ones are skipped.
    std::optional<std::vector<std::shared_ptr<InventoryData>>> inventories;
    // One inventory, when `inventories` is not set.
    std::shared_ptr<InventoryData> inventory;
    ItemSelectFilter filter;
    VariantMap options;
};

// The plain keys as the chooser uses them.
struct ItemSelectSettings {
    enum Mode { SINGLE = 0, MULTIPLE = 1 };
    static constexpr int DEFAULT_COLUMNS = 6;

    Mode mode = SINGLE;
    std::string title = "选择物品";
    std::optional<std::string> hint;
    std::string empty_text = "没有符合条件的物品";
    std::string confirm_text = "确认";
    std::string cancel_text = "取消";
    std::string select_all_text = "全选";
    std::string deselect_all_text = "取消全选";
    std::optional<bool> show_select_all;
    int64_t min_select = 1;
    bool allow_empty_confirm = false;
    int64_t max_select = -1;
    std::vector<std::string> initial_selected_keys;
    bool pause_game = true;
    bool keep_open_on_confirm = false;
    int columns = DEFAULT_COLUMNS;

    static ItemSelectSettings from_options(const VariantMap& options);
    // The confirm button's minimum: min_select, lowered to 0 by allow_empty_confirm.
    int64_t minimum() const { return allow_empty_confirm ? std::min<int64_t>(min_select, 0) : min_select; }
    // The hint line when the caller gave none: by mode and platform.
    std::string default_hint(bool phone) const;
};

// The selected keys, in the order they were selected, and the rules that change them.
class ItemSelectSelection {
public:
    enum class Toggle { IGNORED, SELECTED, DESELECTED, AT_LIMIT };

    void clear() { _keys.clear(); }
    const std::vector<std::string>& keys() const { return _keys; }
    bool contains(const std::string& key) const;
    int64_t size() const { return int64_t(_keys.size()); }

    // The initial keys: absent ones skipped, SINGLE takes the first valid one only, no limit applied.
    void apply_initial(const std::vector<std::string>& keys, const std::vector<ItemSelectEntry>& entries,
                       const ItemSelectSettings& settings);
    // A click or tap on an entry; nothing without an item or with an empty key.
    Toggle toggle(const ItemSelectEntry& entry, const ItemSelectSettings& settings);
    // Select all; answers true when the limit stopped it while selectable entries remained.
    bool select_all(const std::vector<ItemSelectEntry>& entries, const ItemSelectSettings& settings);
    // Keeps the keys that still name an entry (the first only in SINGLE).
    void retain(const std::vector<ItemSelectEntry>& entries, const ItemSelectSettings& settings);
    bool all_selected(const std::vector<ItemSelectEntry>& entries, const ItemSelectSettings& settings) const;
    bool can_confirm(const ItemSelectSettings& settings) const { return size() >= settings.minimum(); }
    // The selection as it is handed back, in selection order.
    std::vector<SelectionEntry> to_entries(const std::vector<ItemSelectEntry>& entries) const;

private:
    std::vector<std::string> _keys;
};

namespace ItemSelectListing {
// The entries of the inventories' slots that the filter accepts: one per slot for items that do not
// stack or can be locked (key "inst:<inv>:<slot>"), one merged entry per kind of coin (keyed by its
// identity), all sorted by display name.
std::vector<ItemSelectEntry> list_inventory_entries(const std::vector<std::shared_ptr<InventoryData>>& inventories,
                                                    const ItemSelectFilter& filter = {});
// The display name an entry sorts by: its custom name trimmed, else the item's name.
std::string sort_name(const ItemSelectEntry& entry);
} // namespace ItemSelectListing
