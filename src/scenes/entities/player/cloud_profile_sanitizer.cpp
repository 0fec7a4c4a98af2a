/*
 * Brings a downloaded profile into known types and ranges before anything stores it. The work is
 * done on a copy: the four main slot lists come first and can refuse the whole profile, then the
 * other listed keys are clamped, filtered or removed one by one, and the copy replaces the
 * caller's profile only at the end. A small helper holds references to that copy and to the
 * result, so each correction is counted as it is made. Keys that are not listed pass through
 * unchanged.
 */
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"

namespace {

using K = ProfileKeys;
using S = CloudProfileSanitizer;

// The keys under which a saved slot may name an item. Every one that is present gets checked, and
// a single bad path empties the slot.
const std::array<const char*, 5> ITEM_PATH_KEYS = {"item_path", "base_path", "base_tool_path", "base_equip_path",
                                                   "template_item_path"};

bool is_number(const Json& v) { return v.is_number() && !v.is_boolean(); }

// Works directly on the referenced profile and result, so both must outlive it. A missing key is
// left missing by each method, so no defaults are written into the profile.
struct Cleaner {
    Json& profile;
    S::Result& result;

    // The object under `key`; null when there is none, or when the value is no object (it is then removed).
    Json* object_at(const char* key) {
        auto it = profile.find(key);
        if (it == profile.end()) return nullptr;
        if (!it->is_object()) {
            profile.erase(it);
            ++result.changed_values;
            return nullptr;
        }
        return &*it;
    }

    // An integer key clamped to [lo, hi]; a value that is no number is removed.
    void clamp_int(const char* key, int64_t lo, int64_t hi) {
        auto it = profile.find(key);
        if (it == profile.end()) return;
        if (!is_number(*it)) {
            profile.erase(it);
            ++result.changed_values;
            return;
        }
        const int64_t value = JsonUtil::to_int(*it, lo);
        const int64_t clamped = std::clamp(value, lo, hi);
        // Counted as a change when either the type or the value differs; an integer already in
        // range is not touched.
        if (!it->is_number_integer() || clamped != value) {
            *it = clamped;
            ++result.changed_values;
        }
    }

    void clamp_float(const char* key, double lo, double hi) {
        auto it = profile.find(key);
        if (it == profile.end()) return;
        // A value that is no number is turned into NaN, so that wrong types, NaN and infinity all
        // leave through the one removal below. The check has to come before the clamp, because
        // clamping a NaN gives NaN back.
        const double value = is_number(*it) ? JsonUtil::to_float(*it, lo) : std::nan("");
        if (!std::isfinite(value)) {
            profile.erase(it);
            ++result.changed_values;
            return;
        }
        const double clamped = std::clamp(value, lo, hi);
        if (clamped != value) {
            *it = clamped;
            ++result.changed_values;
        }
    }

    // A flag that is not a boolean is removed (it then reads as its default).
    void boolean(const char* key) {
        auto it = profile.find(key);
        if (it == profile.end() || it->is_boolean()) return;
        profile.erase(it);
        ++result.changed_values;
    }

    // The length is counted in bytes, not characters, and a text over the limit is removed, not
    // cut: a shortened id would be a different id.
    void short_text(const char* key) {
        auto it = profile.find(key);
        if (it == profile.end()) return;
        if (!it->is_string() || int64_t(it->get_ref<const std::string&>().size()) > S::MAX_KEY_LENGTH) {
            profile.erase(it);
            ++result.changed_values;
        }
    }

    // A list of positive whole numbers (milestone days, floor depths).
    void int_list(const char* key) {
        auto it = profile.find(key);
        if (it == profile.end()) return;
        Json cleaned = Json::array();
        if (it->is_array()) {
            for (const Json& v : *it) {
                // The limit counts the entries kept, not those looked at, so skipped entries use
                // up none of it.
                if (int64_t(cleaned.size()) >= S::MAX_LIST_ENTRIES) break;
                if (!is_number(v)) continue;
                cleaned.push_back(std::clamp<int64_t>(JsonUtil::to_int(v, 1), 1, S::MAX_RECORD));
            }
        }
        if (cleaned != *it) {
            *it = std::move(cleaned);
            ++result.changed_values;
        }
    }

    // A list of short keys (NPC ids, camp and chest keys).
    void text_list(const char* key) {
        auto it = profile.find(key);
        if (it == profile.end()) return;
        Json cleaned = Json::array();
        if (it->is_array()) {
            for (const Json& v : *it) {
                if (int64_t(cleaned.size()) >= S::MAX_LIST_ENTRIES) break;
                if (v.is_string() && int64_t(v.get_ref<const std::string&>().size()) <= S::MAX_KEY_LENGTH) {
                    cleaned.push_back(v);
                }
            }
        }
        if (cleaned != *it) {
            *it = std::move(cleaned);
            ++result.changed_values;
        }
    }

    // The farm record: a value that is no object is removed; its rows are the farm's own to read.
    void farm(const char* key) { object_at(key); }

    // Chest key -> saved slot list.
    void chest_states(const char* key) {
        Json* states = object_at(key);
        if (states == nullptr) return;
        Json cleaned = Json::object();
        for (auto entry = states->begin(); entry != states->end(); ++entry) {
            if (int64_t(cleaned.size()) >= S::MAX_LIST_ENTRIES) break;
            if (int64_t(entry.key().size()) > S::MAX_KEY_LENGTH) continue;
            Json slots = entry.value().is_array() ? entry.value() : Json::array();
            // A chest list that is too long is cut to MAX_SLOTS, whereas the main inventories in
            // sanitize refuse the profile for the same excess.
            if (int64_t(slots.size()) > S::MAX_SLOTS) slots.erase(slots.begin() + S::MAX_SLOTS, slots.end());
            result.dropped_slots += S::sanitize_slot_list(slots);
            cleaned[entry.key()] = std::move(slots);
        }
        if (cleaned != *states) {
            *states = std::move(cleaned);
            ++result.changed_values;
        }
    }
};

} // namespace

// Bad entries are set to null in place and not erased, so the remaining items keep their slot
// positions. For [null, 5, {"item_path": ""}] the answer is 1: the null was empty already, the 5
// is emptied, and the empty path is allowed.
int64_t CloudProfileSanitizer::sanitize_slot_list(Json& slots) {
    if (!slots.is_array()) return 0;
    int64_t dropped = 0;
    for (Json& entry : slots) {
        if (entry.is_null()) continue;
        if (!entry.is_object()) {
            entry = nullptr;
            ++dropped;
            continue;
        }
        bool bad_path = false;
        // An object with none of these keys passes. An empty string counts as no item named, while
        // a path of any other type is bad.
        for (const char* key : ITEM_PATH_KEYS) {
            auto it = entry.find(key);
            if (it == entry.end()) continue;
            if (!it->is_string()) {
                bad_path = true;
                break;
            }
            const std::string& path = it->get_ref<const std::string&>();
            if (!path.empty() && !ItemTemplates::is_item_template_path(path)) {
                bad_path = true;
                break;
            }
        }
        // Emptied only after the loop, because the iterator and the path reference inside it point
        // into this entry.
        if (bad_path) {
            entry = nullptr;
            ++dropped;
            continue;
        }
        // A missing quantity stays missing. One that is no number becomes 1, and numbers are held
        // within 0 and MAX_STACK_QUANTITY, so -5 becomes 0. These corrections are not part of the
        // returned count.
        auto quantity = entry.find("quantity");
        if (quantity != entry.end()) {
            *quantity = is_number(*quantity)
                            ? Json(std::clamp<int64_t>(JsonUtil::to_int(*quantity, 1), 0, MAX_STACK_QUANTITY))
                            : Json(1);
        }
    }
    return dropped;
}

CloudProfileSanitizer::Result CloudProfileSanitizer::sanitize(Json& profile) {
    Result result;
    if (!profile.is_object()) {
        result.reason = "the profile is not an object";
        return result;
    }
    // All changes go into this copy, which is what lets a refusal halfway through leave the
    // caller's profile as it was.
    Json work = profile;

    // Slot lists first: a list longer than any inventory can grow is no real save.
    for (const char* key : {K::INVENTORY_SLOTS, K::EQUIP_SLOTS, K::WAREHOUSE_SLOTS, K::PLANTING_BOX_SLOTS}) {
        auto it = work.find(key);
        if (it == work.end()) continue;
        // Brought into list form before it is measured, so the size check and the cleaning see the
        // same entries whatever form the save used.
        Json slots = ProfileMigrations::coerce_saved_slots_value(*it);
        if (int64_t(slots.size()) > MAX_SLOTS) {
            result.reason = std::string("the slot list '") + key + "' holds " + std::to_string(slots.size()) +
                            " entries (at most " + std::to_string(MAX_SLOTS) + ")";
            return result;
        }
        result.dropped_slots += sanitize_slot_list(slots);
        // Compared with the value as stored, so a list changed only by the coercion counts as
        // well. It is one change per list, however many slots differ.
        if (slots != *it) ++result.changed_values;
        *it = std::move(slots);
    }

    // Bound to `work` and not to `profile`. None of the steps from here on can refuse the profile;
    // they only correct it.
    Cleaner c{work, result};
    c.clamp_int(K::COINS, 0, MAX_COINS);
    c.clamp_int(K::SAVE_WRITE_COUNT, 0, K::MAX_SAVE_WRITE_COUNT);
    // The lower bound is 1, so a saved size of 0 or less cannot produce an inventory without
    // slots.
    c.clamp_int(K::BACKPACK_SIZE, 1, MAX_SLOTS);
    c.clamp_int(K::WAREHOUSE_SIZE, 1, MAX_SLOTS);
    c.boolean(K::WAREHOUSE_CAP_64_REPAIRED);
    c.boolean(K::STARTER_SWORD_GRANTED);
    c.short_text(K::SAVE_UNIONID);

    c.clamp_int(K::BEST_SURVIVAL_DAY, 1, MAX_RECORD);
    c.clamp_int(K::BEST_DUNGEON_DEPTH, 1, MAX_RECORD);
    c.clamp_int(K::BEST_FISH_WEIGHT_GRAMS, 0, MAX_RECORD);
    c.int_list(K::ISLAND_BOSS_MILESTONES_CLEARED);
    c.clamp_int(K::PENDING_ISLAND_BOSS_MILESTONE, 0, MAX_RECORD);
    c.clamp_int(K::CURRENT_ISLAND_DAY, 0, MAX_RECORD);
    c.boolean(K::CURRENT_ISLAND_IS_NIGHT);
    c.int_list(K::DUNGEON_BOSS_DEPTHS_CLEARED);
    c.text_list(K::RESCUED_NPCS);
    for (const char* key : {K::DEEP_JUNGLE_CLEARED_CAMPS, K::DEEP_JUNGLE_LOOTED_CHESTS, K::OTHER_WORLD_CLEARED_CAMPS,
                            K::OTHER_WORLD_LOOTED_CHESTS, K::HEAVEN_CLEARED_CAMPS, K::HEAVEN_LOOTED_CHESTS}) {
        c.text_list(key);
    }
    for (const char* key : {K::DEEP_JUNGLE_CHEST_STATES, K::OTHER_WORLD_CHEST_STATES, K::HEAVEN_CHEST_STATES}) {
        c.chest_states(key);
    }
    c.boolean(K::HEAVEN_GATE_OPENED);
    for (const char* key : {K::HEAVEN_TOWER_LEVEL, K::HEAVEN_WALL_LEVEL, K::HEAVEN_HEALING_TOWER_LEVEL}) {
        c.clamp_int(key, 1, HEAVEN_MAX_LEVEL);
    }
    c.clamp_int(K::SELECTED_CAROUSEL_INDEX, 0, MAX_LIST_ENTRIES);
    // Three start levels are accepted, 0 to 2; a saved 7 becomes 2.
    c.clamp_int(K::SELECTED_START_LEVEL, 0, 2);
    c.boolean(K::DUNGEON_MINIMAP_OPEN);

    c.boolean(K::DUANWU_BACKPACK_EXPAND);
    c.boolean(K::DUANWU_WAREHOUSE_EXPAND);
    c.clamp_int(K::DUANWU_PET_FOOD_COUNT, 0, 256);
    c.clamp_int(K::DUANWU_DIAMOND_COUNT, 0, 256);
    c.clamp_int(K::DUANWU_DALI_PILL_COUNT, 0, 10);
    c.clamp_int(K::PERMANENT_ATTACK_FLAT, 0, K::DALI_PILL_PERMANENT_ATTACK_MAX);
    c.clamp_float(K::PERMANENT_ATTACK_BONUS, 0.0, MAX_ATTACK_BONUS);
    c.clamp_float(K::PERMANENT_ATTACK_PERCENT, 0.0, MAX_PERCENT);
    c.clamp_int(K::PERMANENT_MAX_HEALTH_FLAT, 0, MAX_HEALTH_FLAT);
    c.clamp_float(K::PERMANENT_MAX_HEALTH_PERCENT, 0.0, MAX_PERCENT);
    c.clamp_int(K::SCARECROW_MAX_HP, 0, MAX_RECORD);
    c.clamp_int(K::AD_MILESTONE_WAREHOUSE_BONUS, 0, MAX_SLOTS);
    c.farm(K::FARM_DATA);

    // The only write to the caller's profile. `ok` is set after it and is false on both refusal
    // exits.
    profile = std::move(work);
    result.ok = true;
    return result;
}
