#pragma once
// The tests on saved slot lists and the save guard that keeps inventories which have not been filled from
// the profile yet from replacing saved lists that hold items.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"

class InventoryData;

class InventorySaveGuard {
public:
    // The starter sword's packaged template.
    static constexpr const char* STARTER_LONG_SWORD = "res://resources/tools/weapons/sword/长剑";

    // A live inventory holds an item.
    static bool inventory_has_any_item(const InventoryData* inventory);
    // A saved list (coerced leniently) holds an entry that names an item.
    static bool profile_slots_have_any_item(const Json& raw);
    // The entries of a saved list that count as items.
    static int64_t count_saved_slot_items(const Json& raw);
    // The new list holds only the starter sword while the saved list holds two or more items.
    static bool is_starter_template_slots_downgrade(const Json& new_slots, const Json& saved_slots);

    // A guarded deep copy of `payload` against the current `profile`.
    // Before the inventories have been filled from the profile (`hydrated` false), a list without items
    // never replaces a saved list with items, and a backpack holding only the starter sword never replaces
    // a saved backpack of two or more items; such lists leave the payload with their size keys.
    // After hydration the live inventories are the truth and every list passes, whatever it holds.
    static Json protect(const Json& payload, const Json& profile, bool hydrated);
};
