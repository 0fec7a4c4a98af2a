/*
 * Decides which slot lists of a save payload may overwrite those in the profile. The counting and
 * testing helpers first coerce a raw list through ProfileMigrations, so they work on the same
 * normalized form. protect copies the payload and, before hydration, removes lists that would lose
 * saved items; a key missing from the result leaves the saved value for the caller to keep. The
 * input payload and profile are not changed.
 */
#include "src/scenes/entities/player/inventory_save_guard.hpp"

#include <string_view>

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"

namespace {

using K = ProfileKeys;

// Returns a reference, either into obj or to one shared null, so obj must outlive the result and
// keep that key.
const Json& key_or_null(const Json& obj, const char* key) {
    static const Json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string first_path(const Json& entry) {
    for (const char* key : {"item_path", "base_path", "base_tool_path", "template_item_path"}) {
        const std::string path = JsonUtil::get_string(entry, key);
        if (!path.empty()) return path;
    }
    return "";
}

} // namespace

bool InventorySaveGuard::inventory_has_any_item(const InventoryData* inventory) {
    if (inventory == nullptr) return false;
    // An entry this version cannot read still holds the player's item: it counts.
    for (const SlotRef& slot : inventory->slot_datas) {
        if (slot && (slot->has_item() || slot->holds_unreadable_entry())) return true;
    }
    return false;
}

bool InventorySaveGuard::profile_slots_have_any_item(const Json& raw) {
    const Json slots = ProfileMigrations::coerce_saved_slots_value(raw);
    for (const Json& entry : slots) {
        if (ProfileMigrations::slot_entry_holds_item(entry)) return true;
    }
    return false;
}

// Null and empty objects are free slots. An entry that is not an object counts, since it may be an
// item in another form. A missing quantity reads as 1, and a quantity of zero or less still counts
// if the entry names a kind, type or path: {"quantity": 0} is skipped, while {"item_path": "x",
// "quantity": 0} counts.
int64_t InventorySaveGuard::count_saved_slot_items(const Json& raw) {
    const Json slots = ProfileMigrations::coerce_saved_slots_value(raw);
    int64_t count = 0;
    for (const Json& entry : slots) {
        if (entry.is_null()) continue;
        if (!entry.is_object()) {
            ++count;
            continue;
        }
        if (entry.empty()) continue;
        const bool named = entry.contains("kind") || entry.contains("type") ||
                           !JsonUtil::get_string(entry, "item_path").empty() ||
                           !JsonUtil::get_string(entry, "base_path").empty() ||
                           !JsonUtil::get_string(entry, "template_item_path").empty();
        const int64_t quantity = JsonUtil::get_int(entry, "quantity", 1);
        if (quantity <= 0 && !named) continue;
        ++count;
    }
    return count;
}

// Two saved items against one new sword is a downgrade; one saved item against one new sword is
// not, as no greater stock is at stake.
bool InventorySaveGuard::is_starter_template_slots_downgrade(const Json& new_slots, const Json& saved_slots) {
    if (count_saved_slot_items(saved_slots) < 2) return false;
    if (count_saved_slot_items(new_slots) != 1) return false;
    const Json list = ProfileMigrations::coerce_saved_slots_value(new_slots);
    for (const Json& entry : list) {
        if (entry.is_null()) continue;
        if (!entry.is_object()) return false;
        const std::string path = first_path(entry);
        // Accepts the template path without an extension as well as any path ending in the sword's
        // JSON file name.
        return path == STARTER_LONG_SWORD || ends_with(path, "长剑.json");
    }
    return false;
}

Json InventorySaveGuard::protect(const Json& payload, const Json& profile, bool hydrated) {
    if (!payload.is_object() || payload.empty()) return payload;
    Json guarded = payload;
    if (hydrated) return guarded;

    const Json& new_backpack = key_or_null(guarded, K::INVENTORY_SLOTS);
    const Json& saved_backpack = key_or_null(profile, K::INVENTORY_SLOTS);
    // A new list with items is dropped only as a starter downgrade; one without items is dropped
    // whenever the saved list has some.
    const bool drop_backpack = profile_slots_have_any_item(new_backpack)
                                   ? is_starter_template_slots_downgrade(new_backpack, saved_backpack)
                                   : profile_slots_have_any_item(saved_backpack);
    if (drop_backpack) {
        // This erase ends the life of what new_backpack refers to, so that reference must not be
        // read below.
        guarded.erase(K::INVENTORY_SLOTS);
        guarded.erase(K::BACKPACK_SIZE);
    }

    struct Guarded {
        const char* slots;
        const char* size;
    };
    for (const Guarded& g : {Guarded{K::EQUIP_SLOTS, nullptr}, Guarded{K::WAREHOUSE_SLOTS, K::WAREHOUSE_SIZE},
                             Guarded{K::PLANTING_BOX_SLOTS, nullptr}}) {
        // A list the payload does not carry cannot overwrite anything, and the check also keeps
        // operator[] from adding a null entry.
        if (!guarded.contains(g.slots)) continue;
        if (profile_slots_have_any_item(guarded[g.slots])) continue;
        if (!profile_slots_have_any_item(key_or_null(profile, g.slots))) continue;
        guarded.erase(g.slots);
        if (g.size) guarded.erase(g.size);
    }
    return guarded;
}
