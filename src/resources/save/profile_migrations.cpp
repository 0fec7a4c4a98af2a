/*
 * Turns saved profile data of uncertain shape into something the game can load, working on Json
 * values and falling back to defaults where a type is wrong. Loading runs apply_on_load, whose
 * steps edit the profile in place and in a fixed order, since the size repairs measure the lists
 * that the slot repair has just turned into arrays. A cloud profile is unwrapped by
 * normalize_cloud_profile_dict and goes through prepare_cloud_profile_for_import, which ends in
 * the same load steps. Steps owned by other services sit in one shared set of hooks, so they must
 * be installed before the first profile is processed to take effect.
 */
#include "src/resources/save/profile_migrations.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/profile_number_read.hpp"

namespace {

using K = ProfileKeys;

constexpr int64_t EQUIP_SLOT_COUNT = 6; // InventoryDataEquip::SLOT_COUNT
constexpr size_t EQUIP_HELMET = 0;
constexpr size_t EQUIP_ARMOR = 1;
// Larger tiers or bonuses than this are not real; the clamp keeps the arithmetic away from overflow.
constexpr int64_t SANE_LIMIT = int64_t(1) << 30;

// The optional steps that other services install. An empty function means the step is skipped, so
// each caller tests the member before calling it.
struct Hooks {
    ProfileMigrations::SlotsRepairFn repair_slots;
    ProfileMigrations::ProfileInPlaceFn normalize_daily_ad;
    ProfileMigrations::ProfileCopyFn prepare_forge;
};

Hooks& hooks() {
    // Built on first use, so a setter that runs during static initialisation of another source
    // still finds a constructed object.
    static Hooks h;
    return h;
}

// Null means the value is not an object or lacks the key; a key that holds JSON null still gives a
// pointer. The pointer leads into obj, so use it before that entry is erased or replaced.
const Json* find_key(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A missing or non-array value counts as length 0, so size inference then rests on the stored size
// and the default alone.
int64_t array_length(const Json& obj, const char* key) {
    const Json* v = find_key(obj, key);
    return (v && v->is_array()) ? int64_t(v->size()) : 0;
}

// A stored size that is missing, 0 or negative counts as the default.
int64_t stored_size(const Json& profile, const char* key, int64_t def) {
    // The fallback is 0 so that a missing key takes the same branch as a stored 0.
    const int64_t v = JsonUtil::get_int(profile, key, 0);
    return v <= 0 ? def : v;
}

// Only ASCII digits count, so "-1", "1.5" and the empty string are treated as text keys.
bool is_index_text(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numeric order of two digit strings of any length.
bool index_text_less(const std::string& a, const std::string& b) {
    // Drops leading zeros but keeps the last digit, so "007" becomes "7" and "0" stays "0". The
    // view points into the argument, so it must be given a string that outlives the comparison, as
    // a and b do.
    auto strip = [](const std::string& s) {
        size_t i = 0;
        while (i + 1 < s.size() && s[i] == '0') ++i;
        return std::string_view(s).substr(i);
    };
    const std::string_view sa = strip(a), sb = strip(b);
    // Without leading zeros the longer number is the larger: "9" sorts before "10". No conversion
    // to an integer takes place, so very long keys cannot overflow.
    if (sa.size() != sb.size()) return sa.size() < sb.size();
    if (sa != sb) return sa < sb;
    // "7" and "07" are equal as numbers; the text order separates them, so distinct keys have one
    // fixed order.
    return a < b;
}

// Returns a view into the caller's text. The casts to unsigned char are needed because
// std::isspace is undefined for negative char values, which bytes of UTF-8 text can be.
std::string_view trim_view(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

const std::array<const char*, 4> SLOT_KEYS = {K::INVENTORY_SLOTS, K::EQUIP_SLOTS, K::WAREHOUSE_SLOTS,
                                              K::PLANTING_BOX_SLOTS};

// One current key and the older names its value may be stored under. The older names are tried in
// list order and the first one present wins, so their order is a priority.
struct LegacyNames {
    const char* current;
    std::vector<const char*> older;
};

const std::vector<LegacyNames>& legacy_names() {
    static const std::vector<LegacyNames> names = {
        {K::INVENTORY_SLOTS, {K::LEGACY_PLAYER_INVENTORY_SLOTS, K::LEGACY_BACKPACK_SLOTS, K::LEGACY_INVENTORY}},
        {K::EQUIP_SLOTS, {K::LEGACY_EQUIP_INVENTORY_SLOTS, K::LEGACY_EQUIPMENT_SLOTS}},
        {K::WAREHOUSE_SLOTS, {K::LEGACY_WAREHOUSE_INVENTORY_SLOTS, K::LEGACY_WAREHOUSE}},
    };
    return names;
}

// Searched in this order, so when several wrappers hold a usable profile the earliest name
// decides.
const std::array<const char*, 6> CLOUD_WRAPPER_KEYS = {"profile", "save", "saveData", "data", "archive", "content"};

// Lets one service adjust the profile. If the service is absent or its answer is not an object,
// the profile passes on unchanged, so one service cannot replace it with a value of the wrong
// type.
Json prepare_with_service(const char* name, const Json& profile) {
    auto* preparer = autoload<CloudProfileImportPreparer>(name);
    if (!preparer) return profile;
    Json prepared = preparer->prepare_profile_for_cloud_import(profile);
    return prepared.is_object() ? prepared : profile;
}

} // namespace

void ProfileMigrations::set_saved_slots_repairer(SlotsRepairFn fn) { hooks().repair_slots = std::move(fn); }
void ProfileMigrations::set_daily_ad_normalizer(ProfileInPlaceFn fn) { hooks().normalize_daily_ad = std::move(fn); }
void ProfileMigrations::set_forge_cloud_import_preparer(ProfileCopyFn fn) { hooks().prepare_forge = std::move(fn); }
// Assigning an empty Hooks clears all three steps together.
void ProfileMigrations::reset_hooks() { hooks() = Hooks{}; }

void ProfileMigrations::apply_on_load(Json& profile) {
    if (!profile.is_object()) return;
    ensure_version(profile);
    clamp_permanent_attack_flat(profile);
    clamp_player_level(profile);
    normalize_workbench_tiers(profile);
    normalize_placed_objects(profile);
    repair_profile_inventory_slots(profile);
    // Must follow the slot repair: a list saved as an object or as text has length 0 to
    // array_length until it has been coerced, and its container could then be sized too small.
    apply_size_repairs(profile);
    if (hooks().normalize_daily_ad) hooks().normalize_daily_ad(profile);
}

void ProfileMigrations::ensure_version(Json& profile) {
    if (!profile.is_object()) return;
    const Json* v = find_key(profile, K::VERSION);
    // The version is only raised. A profile already at or above K::SAVE_VERSION keeps its number,
    // so data from a newer schema is not relabelled as older.
    if (!v || JsonUtil::to_int(*v, 0) < K::SAVE_VERSION) profile[K::VERSION] = K::SAVE_VERSION;
}

void ProfileMigrations::clamp_permanent_attack_flat(Json& profile) {
    const Json* v = find_key(profile, K::PERMANENT_ATTACK_FLAT);
    if (!v) return;
    const int64_t value = JsonUtil::to_int(*v, 0);
    const int64_t clamped = std::clamp<int64_t>(value, 0, K::DALI_PILL_PERMANENT_ATTACK_MAX);
    // Written only when the clamp changed the number, so a value already in range keeps its stored
    // form.
    if (clamped != value) profile[K::PERMANENT_ATTACK_FLAT] = clamped;
}

void ProfileMigrations::clamp_player_level(Json& profile) {
    auto it = profile.find(K::PLAYER_LEVEL);
    if (it == profile.end()) return;
    const int64_t level = ProfileNumberRead::bounded_int(*it, 1, 1, ProfileNumberRead::MAX_LEVEL_OR_RANK);
    // Also rewritten when the stored value is not an integer type, even if it reads as the same
    // level. The type test comes first because the get must run only on an integer.
    if (!it->is_number_integer() || it->get<int64_t>() != level) *it = level;
}

void ProfileMigrations::normalize_workbench_tiers(Json& profile) {
    if (!profile.is_object()) return;
    auto it = profile.find(K::WORKBENCH_DATA);
    if (it == profile.end() || !it->is_object()) return;
    for (const char* tier :
         {K::WORKBENCH_BOX_TIER, K::WORKBENCH_CROP_TIER, K::WORKBENCH_RANCH_TIER, K::WORKBENCH_LIVESTOCK_TIER}) {
        auto t = it->find(tier);
        // Only tiers that are present are touched, and only a lower bound is applied;
        // infer_planting_box_size limits the upper end itself when it calculates with a tier.
        if (t != it->end()) *t = std::max<int64_t>(0, JsonUtil::to_int(*t, 0));
    }
}

void ProfileMigrations::normalize_placed_objects(Json& profile) {
    if (!profile.is_object()) return;
    auto it = profile.find(K::PLACED_OBJECTS);
    if (it == profile.end() || !it->is_array()) return;
    // Built as a new array so that entries which are not objects drop out while the rest keep
    // their order.
    Json normalised = Json::array();
    for (const Json& entry : *it) {
        if (entry.is_object()) normalised.push_back(normalize_placed_object_entry(entry));
    }
    *it = std::move(normalised);
}

Json ProfileMigrations::normalize_placed_object_entry(const Json& entry) {
    Json record = entry;
    if (!record.is_object()) return record;
    if (JsonUtil::get_string(record, "placeable_id") == "armor_stand") {
        Json equip = Json::array();
        if (const Json* e = find_key(record, "equip_slots"); e && e->is_array()) equip = *e;
        Json fixed = Json::array();
        // Produces exactly EQUIP_SLOT_COUNT entries: a list of 2 gains 4 nulls, a list of 9 loses
        // its last 3. A value that is neither null nor an object becomes null but keeps its
        // position.
        for (int64_t i = 0; i < EQUIP_SLOT_COUNT; ++i) {
            const bool has = size_t(i) < equip.size();
            // One branch is a temporary, so the conditional yields a copy, and binding it to a
            // const reference keeps it alive for the loop body.
            const Json& v = has ? equip[size_t(i)] : Json();
            fixed.push_back((v.is_null() || v.is_object()) ? v : Json());
        }
        // The separate helmet and armor keys take precedence over the array. They are erased
        // below, so a second pass finds only the array and does not overwrite it again.
        if (const Json* h = find_key(record, "helmet_slot")) fixed[EQUIP_HELMET] = *h;
        if (const Json* a = find_key(record, "armor_slot")) fixed[EQUIP_ARMOR] = *a;
        record["equip_slots"] = std::move(fixed);
        record.erase("helmet_slot");
        record.erase("armor_slot");
        return record;
    }
    auto slots = record.find("slots");
    if (slots != record.end() && slots->is_array()) {
        // The wanted count is at least the present length, so this pads with nulls and never cuts
        // stored slots. With a default of 20, a list of 5 grows to 20 and a list of 30 stays at
        // 30.
        const int64_t want = infer_placed_storage_slot_count(record);
        while (int64_t(slots->size()) < want) slots->push_back(nullptr);
    }
    return record;
}

int64_t ProfileMigrations::infer_placed_storage_slot_count(const Json& entry) {
    // A record without an id counts as a storage chest, while an id that the table does not list
    // gets the general default.
    std::string id = "storage_chest";
    if (const Json* v = find_key(entry, "placeable_id")) id = JsonUtil::to_string(*v, "");
    const auto& defaults = K::PLACED_STORAGE_SLOT_DEFAULTS;
    auto it = defaults.find(id);
    const int64_t def = it == defaults.end() ? K::DEFAULT_PLACED_STORAGE_SLOTS : it->second;
    return std::max(def, array_length(entry, "slots"));
}

// Values that are not an array, an object or text give an empty array. Object keys set only the
// order, not the position: "0" and "3" alone become entries 0 and 1.
Json ProfileMigrations::coerce_saved_slots_value(const Json& raw) {
    if (raw.is_array()) return raw;
    if (raw.is_object()) {
        // Index keys ("0", "1", "10") in numeric order, other keys in text order, the two runs merged by
        // text order. This is the key order whenever one exists, and a fixed answer when keys mix oddly.
        std::vector<std::string> index_keys, text_keys;
        for (auto it = raw.begin(); it != raw.end(); ++it) {
            (is_index_text(it.key()) ? index_keys : text_keys).push_back(it.key());
        }
        std::sort(index_keys.begin(), index_keys.end(), index_text_less);
        // text_keys already arrive in text order (objects keep their keys sorted).
        Json out = Json::array();
        // For keys "2", "10" and "1x" the index run is 2, 10 and the text run is 1x. "2" is not
        // less than "1x" as text, so the result is 1x, 2, 10. When one run is used up, the other
        // supplies the rest.
        size_t i = 0, t = 0;
        while (i < index_keys.size() || t < text_keys.size()) {
            const bool take_index = t >= text_keys.size() || (i < index_keys.size() && index_keys[i] < text_keys[t]);
            const std::string& key = take_index ? index_keys[i++] : text_keys[t++];
            out.push_back(raw[key]);
        }
        return out;
    }
    if (raw.is_string()) {
        const std::string& text = raw.get_ref<const std::string&>();
        const std::string_view trimmed = trim_view(text);
        if (trimmed.empty()) return Json::array();
        Json parsed;
        if (!JsonUtil::parse(trimmed, parsed)) return Json::array();
        // Text inside the text is coerced again; each round is shorter, so this ends.
        return coerce_saved_slots_value(parsed);
    }
    return Json::array();
}

void ProfileMigrations::repair_profile_inventory_slots(Json& profile) {
    if (!profile.is_object()) return;
    for (const char* key : SLOT_KEYS) {
        auto it = profile.find(key);
        // An absent list stays absent; only keys the profile already holds are rewritten.
        if (it == profile.end()) continue;
        Json coerced = coerce_saved_slots_value(*it);
        // Null and real arrays may be empty without a warning; the warning is for another type
        // that yielded no entries.
        if (coerced.empty() && !it->is_null() && !it->is_array()) {
            push_warning(std::string("ProfileMigrations: slot key '") + key +
                         "' is not an array and could not be coerced");
        }
        // Runs after coercion, so the hook can count on receiving an array. An answer that is not
        // an array is ignored and the coerced list is kept.
        if (hooks().repair_slots) {
            Json repaired = hooks().repair_slots(coerced);
            if (repaired.is_array()) coerced = std::move(repaired);
        }
        *it = std::move(coerced);
    }
}

void ProfileMigrations::apply_size_repairs(Json& profile) {
    if (!profile.is_object()) return;
    profile.update(repair_persisted_backpack_size(profile));
    profile.update(repair_persisted_warehouse_size(profile));
}

namespace {
// The size repair of one inventory: raised to the inferred size, or brought down to the slot cap when the
// stored size is past it (such a size cannot come from a real game, and resizing to it would exhaust
// memory at every start).
Json repair_size(const Json& profile, const char* key, int64_t def, int64_t inferred) {
    // The inferred size is already capped. With a default of 20, a stored 20 and a list of 25 give
    // a patch to 25, while a missing size with a list of 10 gives an empty patch.
    const int64_t stored = stored_size(profile, key, def);
    if (inferred > stored || stored > K::MAX_INVENTORY_SLOTS) return Json{{key, inferred}};
    return Json::object();
}
} // namespace

Json ProfileMigrations::repair_persisted_backpack_size(const Json& profile) {
    return repair_size(profile, K::BACKPACK_SIZE, K::DEFAULT_BACKPACK_SIZE, infer_backpack_size(profile));
}

Json ProfileMigrations::repair_persisted_warehouse_size(const Json& profile) {
    return repair_size(profile, K::WAREHOUSE_SIZE, K::DEFAULT_WAREHOUSE_SIZE, infer_warehouse_size(profile));
}

int64_t ProfileMigrations::infer_backpack_size(const Json& profile) {
    // The cap is applied last, so it limits even a list longer than K::MAX_INVENTORY_SLOTS. Only
    // the size is limited here; the list itself is not shortened.
    return std::min(K::MAX_INVENTORY_SLOTS,
                    std::max({stored_size(profile, K::BACKPACK_SIZE, K::DEFAULT_BACKPACK_SIZE),
                              K::DEFAULT_BACKPACK_SIZE, array_length(profile, K::INVENTORY_SLOTS)}));
}

int64_t ProfileMigrations::infer_warehouse_size(const Json& profile) {
    return std::min(K::MAX_INVENTORY_SLOTS,
                    std::max({stored_size(profile, K::WAREHOUSE_SIZE, K::DEFAULT_WAREHOUSE_SIZE),
                              K::DEFAULT_WAREHOUSE_SIZE, array_length(profile, K::WAREHOUSE_SLOTS)}));
}

int64_t ProfileMigrations::infer_planting_box_size(const Json& profile) {
    int64_t capacity = K::DEFAULT_PLANTING_BOX_SIZE;
    const Json* workbench = find_key(profile, K::WORKBENCH_DATA);
    // Missing workbench data counts as tier 0, giving 32, and tier 3 gives 32 + 24 = 56. Data of a
    // wrong type skips the formula and leaves the default. The saved list length can still raise
    // the result.
    if (!workbench || workbench->is_object()) {
        const int64_t tier = workbench ? JsonUtil::get_int(*workbench, K::WORKBENCH_BOX_TIER, 0) : 0;
        // WorkbenchUpgradeCatalog::get_box_slot_capacity: 32 + 8 per box tier.
        capacity = 32 + 8 * std::clamp<int64_t>(tier, 0, SANE_LIMIT);
    }
    return std::max({capacity, K::DEFAULT_PLANTING_BOX_SIZE, array_length(profile, K::PLANTING_BOX_SLOTS)});
}

int64_t ProfileMigrations::get_warehouse_max_cap(const Json& profile) {
    int64_t cap = K::WAREHOUSE_MAX_CAP;
    if (JsonUtil::get_bool(profile, K::DUANWU_WAREHOUSE_EXPAND, false)) cap += K::DUANWU_WAREHOUSE_BONUS_SLOTS;
    // A negative bonus counts as 0, so it cannot pull the cap below the base.
    cap += std::clamp<int64_t>(JsonUtil::get_int(profile, K::AD_MILESTONE_WAREHOUSE_BONUS, 0), 0, SANE_LIMIT);
    return cap;
}

bool ProfileMigrations::slot_entry_holds_item(const Json& entry) {
    if (entry.is_null()) return false;
    // Doubt is settled in favour of keeping data: a bare number or text counts as an item, and so
    // does any object with a "kind" or "type" key, whatever its value. An empty object, or one
    // whose paths are all empty, leaves the slot free to be overwritten.
    if (!entry.is_object()) return true;
    if (entry.contains("kind") || entry.contains("type")) return true;
    for (const char* key : {"item_path", "base_path", "base_tool_path", "base_equip_path", "template_item_path"}) {
        if (!JsonUtil::get_string(entry, key).empty()) return true;
    }
    return false;
}

Json ProfileMigrations::compute_warehouse_cap_repair_patch(const Json& profile) {
    if (JsonUtil::get_bool(profile, K::WAREHOUSE_CAP_64_REPAIRED, false)) return Json::object();
    // The flag is part of the patch even when nothing needs moving, so once the patch is stored
    // the repair does not run again. The profile itself is not changed here; the caller has to
    // apply the patch.
    Json patch = {{K::WAREHOUSE_CAP_64_REPAIRED, true}};
    const int64_t cap = get_warehouse_max_cap(profile);
    const int64_t size = JsonUtil::get_int(profile, K::WAREHOUSE_SIZE, 0);
    const Json* slots = find_key(profile, K::WAREHOUSE_SLOTS);
    const int64_t length = (slots && slots->is_array()) ? int64_t(slots->size()) : 0;
    if (size <= cap && length <= cap) return patch;

    // Covers the case where only the stored size is past the cap: the size drops to the cap and
    // the list is left out of the patch.
    int64_t new_size = cap;
    if (length > cap) {
        // Keep the first `cap` slots, then move every item stored beyond them into the free slots.
        Json kept = Json::array();
        for (int64_t i = 0; i < cap; ++i) kept.push_back((*slots)[size_t(i)]);
        size_t free_slot = 0;
        Json overflow = Json::array();
        // With a cap of 4 and slots A, null, B, null, C, D, the result is A, C, B, D. Items below
        // the cap keep their places and later ones fill the gaps in order.
        for (int64_t i = cap; i < length; ++i) {
            const Json& entry = (*slots)[size_t(i)];
            if (!slot_entry_holds_item(entry)) continue;
            while (free_slot < kept.size() && slot_entry_holds_item(kept[free_slot])) ++free_slot;
            if (free_slot < kept.size()) {
                // Stepping past the slot just filled keeps the search moving forward, so each kept
                // slot is passed at most once over the whole loop.
                kept[free_slot++] = entry;
            } else {
                overflow.push_back(entry);
            }
        }
        if (!overflow.empty()) {
            // Appended only after the loop, so that kept.size() stays equal to the cap while free
            // slots are being searched. Two items without room at a cap of 4 give a size of 6.
            for (Json& entry : overflow) kept.push_back(std::move(entry));
            push_warning("ProfileMigrations: the warehouse holds more items than its cap of " + std::to_string(cap) +
                         " slots; it keeps " + std::to_string(kept.size()) + " slots so that no item is lost");
        }
        new_size = int64_t(kept.size());
        patch[K::WAREHOUSE_SLOTS] = std::move(kept);
    }
    patch[K::WAREHOUSE_SIZE] = new_size;
    return patch;
}

void ProfileMigrations::normalize_legacy_profile_keys(Json& profile) {
    if (!profile.is_object()) return;
    for (const LegacyNames& names : legacy_names()) {
        // An existing current key wins even if it is empty or null, so older data does not replace
        // it. The older keys remain in the profile after the copy.
        if (profile.contains(names.current)) continue;
        for (const char* older : names.older) {
            if (const Json* v = find_key(profile, older)) {
                profile[names.current] = *v;
                break;
            }
        }
    }
}

Json ProfileMigrations::normalize_cloud_profile_dict(const Json& raw) {
    Json copy = raw.is_object() ? raw : Json::object();
    normalize_legacy_profile_keys(copy);
    // Older names were converted just above, so a profile that uses them also stops here and is
    // not searched for wrappers.
    if (copy.contains(K::INVENTORY_SLOTS) || copy.contains(K::EQUIP_SLOTS)) return copy;
    for (const char* wrapper : CLOUD_WRAPPER_KEYS) {
        const Json* inner = find_key(copy, wrapper);
        if (!inner || !inner->is_object()) continue;
        // Recursion handles nested wrappers such as "data" inside "save", and converts older names
        // at each level. It ends because each call receives a value inside the previous one.
        Json found = normalize_cloud_profile_dict(*inner);
        // A version alone is enough to accept an inner profile, but it does not stop the search at
        // the outer level, where a version may sit beside the wrapper. Keys outside the accepted
        // inner object are dropped.
        if (found.contains(K::INVENTORY_SLOTS) || found.contains(K::EQUIP_SLOTS) || found.contains(K::VERSION)) {
            return found;
        }
    }
    return copy;
}

Json ProfileMigrations::merge_cloud_profile_with_local(const Json& cloud_profile) {
    // The result is built from the cloud profile alone. The three permanent bonuses are written
    // even when absent, so code that reads the result finds them as numbers with 0 as the lower
    // bound.
    Json merged = cloud_profile.is_object() ? cloud_profile : Json::object();
    merged[K::PERMANENT_ATTACK_FLAT] = std::clamp<int64_t>(JsonUtil::get_int(merged, K::PERMANENT_ATTACK_FLAT, 0), 0,
                                                           K::DALI_PILL_PERMANENT_ATTACK_MAX);
    merged[K::PERMANENT_ATTACK_BONUS] = std::max(0.0, JsonUtil::get_float(merged, K::PERMANENT_ATTACK_BONUS, 0.0));
    merged[K::PERMANENT_MAX_HEALTH_FLAT] =
        std::max<int64_t>(0, JsonUtil::get_int(merged, K::PERMANENT_MAX_HEALTH_FLAT, 0));
    return merged;
}

Json ProfileMigrations::prepare_cloud_profile_for_import(const Json& profile) {
    Json prepared = profile.is_object() ? profile : Json::object();
    if (hooks().prepare_forge) {
        Json forged = hooks().prepare_forge(prepared);
        if (forged.is_object()) prepared = std::move(forged);
    }
    // Each preparer receives the previous one's result, so their changes add up.
    prepared = prepare_with_service(ProfileServiceNames::DAILY_AD, prepared);
    prepared = prepare_with_service(ProfileServiceNames::AD_MILESTONE, prepared);
    // Comes last so that whatever the preparers returned also passes the version, clamp, slot and
    // size steps.
    apply_on_load(prepared);
    return prepared;
}
