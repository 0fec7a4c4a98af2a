/*
 * Keeps the forge session in progress as one JSON record under PROFILE_KEY in the player's
 * profile, and reads it back with damaged fields replaced by defaults. Saving builds the record
 * from a SessionState and hands it to PlayerManager through _write; loading passes the stored
 * value through normalize_record, where an empty object means no session. A reforge record also
 * carries the serialized item being reforged, so failed saves leave the stored record alone. For a
 * cloud import, a separate step removes that item's duplicate from the inventory slots of a copied
 * profile.
 */
#include "src/resources/forge/forge_session_store.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// Booleans are ruled out by name so that a stored true is never read as the number 1.
bool is_number(const Json& v) { return v.is_number() && !v.is_boolean(); }

// The readers below take a field of the right type and otherwise its default: a record with one damaged
// field is still the session it describes (a reforge record holds the only copy of its item).

// A counter read back: a finite number held to low..10^9; anything else counts as absent.
void read_counter(const Json& record, const char* key, Json& out, int64_t low = 0) {
    auto it = record.find(key);
    // The default for a missing or unusable value is -1 where negatives are allowed, as for the
    // slot index, and 0 elsewhere.
    double v = low < 0 ? -1.0 : 0.0;
    if (it != record.end() && is_number(*it) && std::isfinite(it->get<double>())) v = it->get<double>();
    // The clamp works on the double, before the cast, because converting a double outside the
    // int64 range is undefined. With low = 0, 3.9 becomes 3 and -5 becomes 0; with low = -1, -5
    // becomes -1.
    const double held =
        std::clamp(std::trunc(v), static_cast<double>(low), static_cast<double>(ForgeSessionStore::MAX_COUNTER));
    out[key] = static_cast<int64_t>(held);
}

void read_text(const Json& record, const char* key, Json& out) {
    auto it = record.find(key);
    out[key] = it != record.end() && it->is_string() ? *it : Json("");
}

void read_flag(const Json& record, const char* key, Json& out) {
    auto it = record.find(key);
    // Only a real boolean true sets the flag; a 1 or the text "true" reads as false.
    out[key] = it != record.end() && it->is_boolean() && it->get<bool>();
}

// The bonuses that read as finite numbers, in order.
void read_bonuses(const Json& record, const char* key, Json& out) {
    auto it = record.find(key);
    Json list = Json::array();
    if (it != record.end() && it->is_array()) {
        for (const Json& b : *it) {
            // Unusable entries are dropped, not replaced, so later bonuses move forward and the
            // list can be shorter than the stored one.
            if (is_number(b) && std::isfinite(b.get<double>())) list.push_back(b.get<double>());
        }
    }
    out[key] = list;
}

Json bonus_list(const std::vector<double>& bonuses) {
    Json list = Json::array();
    // JSON has no form for NaN or infinity, so such a bonus is written as 0.2, which keeps the
    // list's length and order.
    for (double b : bonuses) list.push_back(std::isfinite(b) ? b : 0.2);
    return list;
}

PlayerManager* manager() { return autoload<PlayerManager>(); }

// What says whether two items are the same item for the import: their saved entry (the item alone),
// null when the item cannot be written.
Json item_key(const std::shared_ptr<ItemData>& item) {
    if (!item) return nullptr;
    Json entry = ItemPersistence::serialize_item(item);
    // An empty entry identifies nothing, so it becomes null, and the import treats a null key as
    // matching no slot.
    if (!entry.is_object() || entry.empty()) return nullptr;
    return entry;
}

std::string affix_field(const Json& entry) {
    auto it = entry.find("affix_id");
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// The record is rebuilt field by field, so unknown fields do not survive. Anything without a
// boolean true under "active" becomes the empty object that has_active_session takes as no
// session.
Json ForgeSessionStore::normalize_record(const Json& value) {
    if (!value.is_object()) return Json::object();
    auto active = value.find("active");
    if (active == value.end() || !active->is_boolean() || !active->get<bool>()) return Json::object();
    Json out = Json::object();
    out["active"] = true;
    // Only a reforge record carries a source item: one that holds the field is a reforge whatever its
    // mode flag reads, so that the item is never taken for a new forge's record and cleared with it.
    auto mode = value.find("reforge_mode");
    const bool reforge =
        (mode != value.end() && mode->is_boolean() && mode->get<bool>()) || value.contains("reforge_source_serialized");
    read_counter(value, "phase", out);
    read_counter(value, "total_strikes", out);
    read_counter(value, "strikes_since_quench", out);
    read_counter(value, "quench_count", out);
    read_text(value, "rolled_affix_id", out);
    read_text(value, "committed_affix_id", out);
    read_bonuses(value, "quench_bonuses", out);
    out["reforge_mode"] = reforge;
    if (reforge) {
        read_counter(value, "reforge_slot_idx", out, -1);
        read_flag(value, "reforge_source_was_locked", out);
        read_counter(value, "base_quench_count", out);
        read_bonuses(value, "base_quench_bonuses", out);
        // Kept as it stands: a source that cannot be read back fails the restore and the record stays.
        auto source = value.find("reforge_source_serialized");
        // A record flagged as a reforge but lacking its source gets an explicit null here, for
        // which read_reforge_source answers null.
        out["reforge_source_serialized"] = source != value.end() ? *source : Json(nullptr);
    } else {
        read_text(value, "recipe_id", out);
    }
    return out;
}

Json ForgeSessionStore::load_session() {
    PlayerManager* pm = manager();
    if (pm == nullptr) return Json::object();
    // Has to precede persisted_profile, so that the profile read below is the loaded one.
    pm->ensure_persisted_profile_loaded();
    const Json& profile = pm->persisted_profile();
    if (!profile.is_object()) return Json::object();
    auto it = profile.find(PROFILE_KEY);
    if (it == profile.end()) return Json::object();
    return normalize_record(*it);
}

bool ForgeSessionStore::has_active_session() { return !load_session().empty(); }

void ForgeSessionStore::_write(const Json& record) {
    PlayerManager* pm = manager();
    if (pm == nullptr) {
        push_warning("ForgeSessionStore: no player manager; the forge record was not written");
        return;
    }
    pm->merge_profile_and_save(Json{{PROFILE_KEY, record}}, false);
}

// Overwrites the record with an inactive one and leaves the key in place; normalize_record then
// reads it as no session.
void ForgeSessionStore::clear_session() { _write(Json{{"active", false}}); }

void ForgeSessionStore::save_session(const SessionState& s) {
    // Holds a counter to 0..MAX_COUNTER, the range read_counter accepts, so -3 is stored as 0 and
    // a saved value reads back unchanged.
    const auto counter = [](int64_t v) { return std::clamp<int64_t>(v, 0, MAX_COUNTER); };
    Json record = Json::object();
    if (s.reforge_mode) {
        // Returning without a write keeps whatever record is stored, which may still hold the
        // item.
        if (!s.reforge_source) {
            push_warning("ForgeSessionStore: reforge session missing source item");
            return;
        }
        Json source = ItemPersistence::serialize_item(s.reforge_source);
        if (!source.is_object() || source.empty()) {
            // When the item cannot be serialized, the source from the stored record is carried
            // over. It has to be fetched before _write replaces that record; if there is none
            // either, nothing is written.
            const Json earlier = load_session();
            auto it = earlier.find("reforge_source_serialized");
            if (it != earlier.end() && it->is_object() && !it->empty()) {
                source = *it;
            } else {
                push_error("ForgeSessionStore: failed to serialize reforge source");
                return;
            }
        }
        record["active"] = true;
        record["phase"] = s.phase;
        record["total_strikes"] = counter(s.total_strikes);
        record["strikes_since_quench"] = counter(s.strikes_since_quench);
        record["quench_count"] = counter(s.quench_count);
        record["rolled_affix_id"] = s.rolled_affix_id;
        record["committed_affix_id"] = s.committed_affix_id;
        record["quench_bonuses"] = bonus_list(s.quench_bonuses);
        record["reforge_mode"] = true;
        record["reforge_slot_idx"] = s.reforge_slot_idx;
        record["reforge_source_serialized"] = source;
        record["reforge_source_was_locked"] = s.reforge_source_was_locked;
        record["base_quench_count"] = counter(s.base_quench_count);
        record["base_quench_bonuses"] = bonus_list(s.base_quench_bonuses);
        _write(record);
        return;
    }
    // A new forge is identified by its recipe, so a state without one is stored as no session.
    if (s.recipe_id.empty()) {
        clear_session();
        return;
    }
    record["active"] = true;
    record["recipe_id"] = s.recipe_id;
    record["phase"] = s.phase;
    record["total_strikes"] = counter(s.total_strikes);
    record["strikes_since_quench"] = counter(s.strikes_since_quench);
    record["quench_count"] = counter(s.quench_count);
    record["rolled_affix_id"] = s.rolled_affix_id;
    record["committed_affix_id"] = s.committed_affix_id;
    record["quench_bonuses"] = bonus_list(s.quench_bonuses);
    // No source field is written on this path: its mere presence would make normalize_record treat
    // the record as a reforge.
    record["reforge_mode"] = false;
    _write(record);
}

// Null covers a missing, empty or wrongly typed source, so a caller can tell only that no item
// came back, not why.
std::shared_ptr<ItemData> ForgeSessionStore::read_reforge_source(const Json& record) {
    if (!record.is_object()) return nullptr;
    auto it = record.find("reforge_source_serialized");
    if (it == record.end() || !it->is_object() || it->empty()) return nullptr;
    return ItemPersistence::deserialize_item(*it);
}

// The item being reforged sits in the session record, so a copy of it left in a slot would exist
// twice after an import. The work is done on a copy of the profile, and each early return hands
// that copy back with its slots untouched.
Json ForgeSessionStore::prepare_profile_for_cloud_import(const Json& profile) {
    Json copy = profile;
    if (!copy.is_object()) return copy;
    auto session = copy.find(PROFILE_KEY);
    if (session == copy.end() || !session->is_object()) return copy;
    auto active = session->find("active");
    if (active == session->end() || !active->is_boolean() || !active->get<bool>()) return copy;
    auto mode = session->find("reforge_mode");
    if (mode == session->end() || !mode->is_boolean() || !mode->get<bool>()) return copy;
    const std::shared_ptr<ItemData> source = read_reforge_source(*session);
    if (!source) return copy;
    // The key is made from the item read back, not from the stored JSON. Slot entries take the
    // same round trip, so differences in how the two were written do not hide a match.
    const Json key = item_key(source);
    auto slots = copy.find("inventory_slots");
    if (slots == copy.end() || !slots->is_array()) return copy;
    const std::string source_affix = key.is_object() ? affix_field(key) : std::string();
    auto matches = [&](const Json& entry) {
        // A null key must match nothing: entries that cannot be read also give null, and comparing
        // the two would clear them.
        if (entry.is_null() || key.is_null()) return false;
        // An entry keeps its own affix when read back, so one naming another affix is never the same item.
        if (entry.is_object()) {
            const std::string affix = affix_field(entry);
            // Settles a differing affix before the costlier deserializing. An entry that names no
            // affix still goes through the full comparison.
            if (!affix.empty() && affix != source_affix) return false;
        }
        return item_key(ItemPersistence::deserialize_item(entry)) == key;
    };
    int64_t index = -1;
    auto idx = session->find("reforge_slot_idx");
    if (idx != session->end() && is_number(*idx) && std::isfinite(idx->get<double>()))
        index = static_cast<int64_t>(std::clamp(idx->get<double>(), -1.0, 1e9));
    // A recorded slot index is final. If that slot is out of range or holds something else, no
    // other slot is searched. A cleared slot becomes null and is not erased, so the other slots
    // keep their positions.
    if (index >= 0) {
        if (index < static_cast<int64_t>(slots->size()) && matches((*slots)[static_cast<size_t>(index)]))
            (*slots)[static_cast<size_t>(index)] = nullptr;
        return copy;
    }
    std::vector<size_t> found;
    for (size_t i = 0; i < slots->size(); ++i) {
        if (matches((*slots)[i])) found.push_back(i);
    }
    // Without an index, only a single match is removed. With two equal items, say in slots 2 and
    // 7, nothing tells which one is the duplicate, so both stay.
    if (found.size() == 1) (*slots)[found.front()] = nullptr;
    return copy;
}

// Has to run before an import for the slot clean-up to take part in it. The lambda captures
// nothing, so the registered callback depends on no object's lifetime.
void ForgeSessionStore::install_cloud_import_preparer() {
    ProfileMigrations::set_forge_cloud_import_preparer(
        [](const Json& profile) { return prepare_profile_for_cloud_import(profile); });
}
