/*
 * Turns the caller's options into checked settings, lists inventory slots as chooser entries and
 * keeps the rules of the selection, without touching any node. Settings are read once and then
 * passed to each selection call, which stores nothing but keys. Keys tie the parts together: the
 * listing gives each entry one, the selection remembers them in the order chosen, and `to_entries`
 * looks them up again in the current list. When that list is rebuilt, `retain` has to run so that
 * vanished keys do not count towards the minimum or the maximum.
 */
#include "src/scenes/ui/item_select_popup/item_select_options.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_display.hpp"

namespace {
// A whole number: an integer, or a real that holds one; anything else (texts, flags) gives the default.
int64_t read_int(const VariantMap& m, const char* key, int64_t def) {
    auto it = m.find(key);
    if (it == m.end()) return def;
    const Variant& v = it->second;
    if (v.is<int64_t>()) return v.get<int64_t>();
    if (v.is<double>()) {
        const double d = v.get<double>();
        // The bound lies just under 2^53, where a double still holds every whole number exactly,
        // so the cast loses nothing. 3.0 gives 3; 3.5, infinity and NaN give the default.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) return int64_t(d);
    }
    return def;
}

// Numbers are not taken as flags: an integer 1 gives the default, not true.
bool read_bool(const VariantMap& m, const char* key, bool def) {
    auto it = m.find(key);
    return it != m.end() && it->second.is<bool>() ? it->second.get<bool>() : def;
}

// No value, rather than an empty text, lets `from_options` leave the default already in the
// settings untouched.
std::optional<std::string> read_text(const VariantMap& m, const char* key) {
    auto it = m.find(key);
    if (it == m.end() || !it->second.is<std::string>()) return std::nullopt;
    return it->second.get<std::string>();
}

// The result points into `entries` and dangles once that vector is changed or freed.
const ItemSelectEntry* find_entry(const std::vector<ItemSelectEntry>& entries, const std::string& key) {
    for (const ItemSelectEntry& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

bool selectable(const ItemSelectEntry& e) { return e.item != nullptr && !e.key.empty(); }

// Stops at the largest int64 instead of overflowing, which is undefined for signed numbers. Only a
// positive `b` is guarded; the listing passes quantities of at least 1.
int64_t add_saturated(int64_t a, int64_t b) {
    if (b > 0 && a > std::numeric_limits<int64_t>::max() - b) return std::numeric_limits<int64_t>::max();
    return a + b;
}
} // namespace

// Each constructor fills one function at most. One built from an empty std::function matches no
// branch and so accepts every slot, like the default filter.
bool ItemSelectFilter::accepts(const SlotData& slot, const ItemData& item) const {
    if (_slot) return _slot(slot, item);
    if (_item) return _item(item);
    if (_none) return _none();
    return true;
}

ItemSelectSettings ItemSelectSettings::from_options(const VariantMap& o) {
    ItemSelectSettings s;
    // Any number but 1 means SINGLE, so 7 does not end up as an invalid mode.
    s.mode = read_int(o, "mode", SINGLE) == MULTIPLE ? MULTIPLE : SINGLE;
    if (auto t = read_text(o, "title")) s.title = *t;
    s.hint = read_text(o, "hint");
    if (auto t = read_text(o, "empty_text")) s.empty_text = *t;
    if (auto t = read_text(o, "confirm_text")) s.confirm_text = *t;
    if (auto t = read_text(o, "cancel_text")) s.cancel_text = *t;
    if (auto t = read_text(o, "select_all_text")) s.select_all_text = *t;
    if (auto t = read_text(o, "deselect_all_text")) s.deselect_all_text = *t;
    // Left unset when absent, because the popup then decides by whether there are entries.
    if (auto it = o.find("show_select_all"); it != o.end() && it->second.is<bool>())
        s.show_select_all = it->second.get<bool>();
    s.min_select = read_int(o, "min_select", 1);
    s.allow_empty_confirm = read_bool(o, "allow_empty_confirm", false);
    // A negative maximum means no limit: the checks on it run only from 0 upwards.
    s.max_select = read_int(o, "max_select", -1);
    if (auto it = o.find("initial_selected_keys"); it != o.end() && it->second.is<VariantArray>()) {
        for (const Variant& k : it->second.get<VariantArray>())
            if (k.is<std::string>()) s.initial_selected_keys.push_back(k.get<std::string>());
    }
    s.pause_game = read_bool(o, "pause_game", true);
    s.keep_open_on_confirm = read_bool(o, "keep_open_on_confirm", false);
    // The grid's row count divides by this, so 0 must not get through. 0 and 65 both give
    // DEFAULT_COLUMNS.
    const int64_t columns = read_int(o, "columns", DEFAULT_COLUMNS);
    s.columns = columns >= 1 && columns <= 64 ? int(columns) : DEFAULT_COLUMNS;
    return s;
}

std::string ItemSelectSettings::default_hint(bool phone) const {
    std::string hint = mode == MULTIPLE ? GearText::tr("可多选 · ") : "";
    return hint + GearText::tr(phone ? "单击选择 · 长按查看详情" : "单击选择 · 悬停查看详情");
}

// ---- selection ---------------------------------------------------------------------------------------

bool ItemSelectSelection::contains(const std::string& key) const {
    return std::find(_keys.begin(), _keys.end(), key) != _keys.end();
}

void ItemSelectSelection::apply_initial(const std::vector<std::string>& keys,
                                        const std::vector<ItemSelectEntry>& entries,
                                        const ItemSelectSettings& settings) {
    for (const std::string& key : keys) {
        // Skipping keys already held keeps `_keys` free of duplicates, which `size()` and the
        // limit checks count on.
        if (key.empty() || contains(key) || find_entry(entries, key) == nullptr) continue;
        _keys.push_back(key);
        if (settings.mode == ItemSelectSettings::SINGLE) return;
    }
}

ItemSelectSelection::Toggle ItemSelectSelection::toggle(const ItemSelectEntry& entry,
                                                        const ItemSelectSettings& settings) {
    if (!selectable(entry)) return Toggle::IGNORED;
    // Deselecting comes before the mode and the limit, so a full selection can still be reduced
    // and a second press in SINGLE clears the choice. With max_select 2 and A, B chosen, C answers
    // AT_LIMIT; pressing A and then C leaves B, C.
    auto it = std::find(_keys.begin(), _keys.end(), entry.key);
    if (it != _keys.end()) {
        _keys.erase(it);
        return Toggle::DESELECTED;
    }
    if (settings.mode == ItemSelectSettings::SINGLE) {
        _keys.assign(1, entry.key);
        return Toggle::SELECTED;
    }
    if (settings.max_select >= 0 && size() >= settings.max_select) return Toggle::AT_LIMIT;
    _keys.push_back(entry.key);
    return Toggle::SELECTED;
}

bool ItemSelectSelection::select_all(const std::vector<ItemSelectEntry>& entries, const ItemSelectSettings& settings) {
    // Starts from nothing, so the result follows the order of the entries and not earlier presses.
    _keys.clear();
    for (const ItemSelectEntry& e : entries) {
        if (!selectable(e) || contains(e.key)) continue;
        // Checked only once a further selectable entry has turned up: with max_select 2, two such
        // entries answer false and three answer true.
        if (settings.max_select >= 0 && size() >= settings.max_select) return true;
        _keys.push_back(e.key);
    }
    return false;
}

// Walks the old keys rather than the entries, which preserves the order of selection. The maximum
// is not applied here.
void ItemSelectSelection::retain(const std::vector<ItemSelectEntry>& entries, const ItemSelectSettings& settings) {
    std::vector<std::string> kept;
    for (const std::string& key : _keys) {
        if (find_entry(entries, key) == nullptr) continue;
        kept.push_back(key);
        if (settings.mode == ItemSelectSettings::SINGLE) break;
    }
    _keys = std::move(kept);
}

bool ItemSelectSelection::all_selected(const std::vector<ItemSelectEntry>& entries,
                                       const ItemSelectSettings& settings) const {
    int64_t selectable_count = int64_t(entries.size());
    // A limit lowers what counts as all: with 10 entries and max_select 3, three chosen keys are
    // enough. The comparison below is >= because initial keys may exceed the limit.
    if (settings.max_select >= 0) selectable_count = std::min(selectable_count, settings.max_select);
    return selectable_count > 0 && size() >= selectable_count;
}

std::vector<SelectionEntry> ItemSelectSelection::to_entries(const std::vector<ItemSelectEntry>& entries) const {
    std::vector<SelectionEntry> out;
    out.reserve(_keys.size());
    // Keys without an entry are dropped, and the copy keeps only the SelectionEntry part, without
    // label or custom name.
    for (const std::string& key : _keys)
        if (const ItemSelectEntry* e = find_entry(entries, key)) out.push_back(static_cast<const SelectionEntry&>(*e));
    return out;
}

// ---- listing -----------------------------------------------------------------------------------------

std::string ItemSelectListing::sort_name(const ItemSelectEntry& entry) {
    const std::string custom = GearText::trim(entry.custom_name);
    return custom.empty() ? ItemDisplay::get_item_name(entry.item.get()) : custom;
}

std::vector<ItemSelectEntry>
ItemSelectListing::list_inventory_entries(const std::vector<std::shared_ptr<InventoryData>>& inventories,
                                          const ItemSelectFilter& filter) {
    std::vector<ItemSelectEntry> singles;
    std::vector<ItemSelectEntry> merged;
    std::map<std::string, size_t> merged_at;
    for (size_t i = 0; i < inventories.size(); ++i) {
        const std::shared_ptr<InventoryData>& inventory = inventories[i];
        if (!inventory) continue;
        for (size_t j = 0; j < inventory->slot_datas.size(); ++j) {
            const SlotRef& slot = inventory->slot_datas[j];
            if (!slot || !slot->has_item() || slot->get_quantity() < 1) continue;
            const std::shared_ptr<ItemData>& item = slot->get_item_data();
            if (!filter.accepts(*slot, *item)) continue;
            const std::string identity = ItemLockUtil::item_identity_key(item.get());
            // Such items keep one entry per slot, since merging would lose which slot was chosen.
            if (!item->stackable || ItemLockUtil::can_lock_item(item.get())) {
                ItemSelectEntry e;
                e.item = item;
                e.custom_name = slot->custom_name;
                e.quantity = item->stackable ? slot->get_quantity() : 1;
                // Inventory 0, slot 3 gives "inst:0:3". Null inventories and empty slots still use
                // up their number, so the indices match the caller's list.
                e.key = "inst:" + std::to_string(i) + ":" + std::to_string(j);
                e.identity_key = identity;
                e.inventory = inventory;
                e.inv_idx = int64_t(i);
                e.slot_idx = int64_t(j);
                singles.push_back(std::move(e));
                continue;
            }
            // Coins: one entry per kind, whatever the inventory and slot.
            if (auto it = merged_at.find(identity); it != merged_at.end()) {
                merged[it->second].quantity = add_saturated(merged[it->second].quantity, slot->get_quantity());
                continue;
            }
            // The amount may come from several slots, so no inventory or slot index is set. The
            // custom name is that of the first slot met.
            ItemSelectEntry e;
            e.item = item;
            e.custom_name = slot->custom_name;
            e.quantity = slot->get_quantity();
            e.key = identity;
            e.identity_key = identity;
            // An index is stored, not a pointer, because growing `merged` may move its entries. It
            // is taken before the push, so it is the new entry's place.
            merged_at[identity] = merged.size();
            merged.push_back(std::move(e));
        }
    }
    for (ItemSelectEntry& e : merged) singles.push_back(std::move(e));
    // Each name is worked out once, before the entries are moved from, and paired with its index.
    std::vector<std::pair<std::string, size_t>> names;
    names.reserve(singles.size());
    for (size_t k = 0; k < singles.size(); ++k) names.emplace_back(sort_name(singles[k]), k);
    // Names compare byte by byte. Equal names keep their earlier order: slot entries first, then
    // merged ones.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ItemSelectEntry> out;
    out.reserve(singles.size());
    for (const auto& n : names) out.push_back(std::move(singles[n.second]));
    return out;
}
