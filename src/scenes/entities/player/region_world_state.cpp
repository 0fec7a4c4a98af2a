/*
 * Answers and records which camps and chests of a region are done, with the profile as the source
 * of truth. Each read goes through the profile access, and each change is made on a copied list or
 * object that is then stored whole as a patch. Two regions also keep sets of keys in memory,
 * filled on the first test, so the code that changes a list must also update or drop its set. The
 * heaven gate and building levels are plain profile values without such a set.
 */
#include "src/scenes/entities/player/region_world_state.hpp"

#include <algorithm>

#include "src/resources/items/item_persistence.hpp"
#include "src/scenes/entities/player/player_profile_access.hpp"

namespace {
using K = ProfileKeys;
using Access = PlayerProfileAccess;
} // namespace

// Gives null for the heaven realm, so callers must test the result before using it.
RegionWorldState::Lookup* RegionWorldState::_lookup(Region region, bool camps) {
    switch (region) {
    case Region::DEEP_JUNGLE: return camps ? &_deep_jungle_camps : &_deep_jungle_chests;
    case Region::OTHER_WORLD: return camps ? &_other_world_camps : &_other_world_chests;
    case Region::HEAVEN: break;
    }
    return nullptr;
}

std::vector<std::string> RegionWorldState::cleared_camps(Region region) {
    return _access.text_list(world_region_keys(region).camps);
}

std::vector<std::string> RegionWorldState::looted_chests(Region region) {
    return _access.text_list(world_region_keys(region).chests);
}

// Trims the key as the stored texts are trimmed, then asks the ready set. A set that is not ready
// is filled from the profile first, and a region without one searches the list directly.
bool RegionWorldState::_contains(Region region, bool camps, const std::string& raw_key) {
    const std::string key = Access::trim(raw_key);
    if (key.empty()) return false;
    Lookup* lookup = _lookup(region, camps);
    // Readiness is a flag of its own because an empty set is a valid answer: a region with no
    // cleared camps is not read again on every test.
    if (lookup != nullptr && lookup->ready) return lookup->keys.count(key) != 0;
    const std::vector<std::string> list = camps ? cleared_camps(region) : looted_chests(region);
    if (lookup == nullptr) return std::find(list.begin(), list.end(), key) != list.end();
    lookup->keys.clear();
    lookup->keys.insert(list.begin(), list.end());
    lookup->ready = true;
    return lookup->keys.count(key) != 0;
}

bool RegionWorldState::is_camp_cleared(Region region, const std::string& camp_key) {
    return _contains(region, true, camp_key);
}

bool RegionWorldState::is_chest_looted(Region region, const std::string& chest_key) {
    return _contains(region, false, chest_key);
}

void RegionWorldState::mark_camp_cleared(Region region, const std::string& camp_key) {
    const std::string key = Access::trim(camp_key);
    if (key.empty()) return;
    std::vector<std::string> camps = cleared_camps(region);
    // A key already in the list ends the call here, so repeated marks neither add duplicates nor
    // ask for a write.
    if (std::find(camps.begin(), camps.end(), key) != camps.end()) return;
    camps.push_back(key);
    // A set that is not ready is left alone. Adding one key and calling it ready would hide the
    // rest of the list; it is filled from the profile on the next test.
    if (Lookup* lookup = _lookup(region, true); lookup && lookup->ready) lookup->keys.insert(key);
    _access.store_patch(Json{{world_region_keys(region).camps, Access::to_json_list(camps)}});
}

void RegionWorldState::mark_chest_looted(Region region, const std::string& chest_key) {
    const std::string key = Access::trim(chest_key);
    if (key.empty()) return;
    std::vector<std::string> chests = looted_chests(region);
    if (std::find(chests.begin(), chests.end(), key) != chests.end()) return;
    chests.push_back(key);
    // The looted mark goes into the live profile before the contents are cleared, because clearing
    // stores a patch of its own. Any write that this patch leads to then already holds the mark,
    // and no saved profile shows the chest without contents yet still unlooted.
    _access.profile_data()[world_region_keys(region).chests] = Access::to_json_list(chests);
    if (Lookup* lookup = _lookup(region, false); lookup && lookup->ready) lookup->keys.insert(key);
    clear_chest_state(region, key);
    _access.store_patch(Json{{world_region_keys(region).chests, Access::to_json_list(chests)}});
}

// Returns a copy, since a reference into the profile would not survive the next load or write.
Json RegionWorldState::chest_state(Region region, const std::string& chest_key) {
    const std::string key = Access::trim(chest_key);
    if (key.empty()) return Json::array();
    const Json& states = _access.profile_value(world_region_keys(region).states);
    if (!states.is_object()) return Json::array();
    auto it = states.find(key);
    if (it == states.end() || !it->is_array()) return Json::array();
    return *it;
}

void RegionWorldState::save_chest_state(Region region, const std::string& chest_key,
                                        const std::vector<SlotRef>& slot_datas) {
    const std::string key = Access::trim(chest_key);
    if (key.empty()) return;
    const Json& current = _access.profile_value(world_region_keys(region).states);
    // Works on a copy of the whole object, so the other chests' entries stay in the patch that
    // replaces it. A value that is not an object is dropped for a fresh one.
    Json states = current.is_object() ? current : Json::object();
    states[key] = ItemPersistence::serialize_slots(slot_datas);
    _access.store_patch(Json{{world_region_keys(region).states, std::move(states)}});
}

void RegionWorldState::clear_chest_state(Region region, const std::string& chest_key) {
    const std::string key = Access::trim(chest_key);
    if (key.empty()) return;
    const Json& current = _access.profile_value(world_region_keys(region).states);
    // Without an entry for this chest there is nothing to store, so no write is asked for.
    if (!current.is_object() || !current.contains(key)) return;
    Json states = current;
    states.erase(key);
    _access.store_patch(Json{{world_region_keys(region).states, std::move(states)}});
}

// Empties the live profile first, so that a set refilled from now on finds empty lists, then drops
// the sets and stores the same empty values as a patch. The heaven gate and building levels are
// not touched.
void RegionWorldState::reset(Region region) {
    const WorldRegionKeys keys = world_region_keys(region);
    Json& profile = _access.profile_data();
    profile[keys.camps] = Json::array();
    profile[keys.chests] = Json::array();
    profile[keys.states] = Json::object();
    if (region == Region::DEEP_JUNGLE) {
        // As it always has: a deep jungle reset rebuilds every region lookup.
        invalidate_caches();
    } else if (Lookup* camps = _lookup(region, true)) {
        *camps = Lookup{};
        *_lookup(region, false) = Lookup{};
    }
    _access.store_patch(Json{{keys.camps, Json::array()}, {keys.chests, Json::array()}, {keys.states, Json::object()}});
}

void RegionWorldState::invalidate_caches() {
    _deep_jungle_camps = Lookup{};
    _deep_jungle_chests = Lookup{};
    _other_world_camps = Lookup{};
    _other_world_chests = Lookup{};
}

bool RegionWorldState::is_heaven_gate_opened() { return _access.flag(K::HEAVEN_GATE_OPENED, false); }

void RegionWorldState::mark_heaven_gate_opened() { _access.store_patch(Json{{K::HEAVEN_GATE_OPENED, true}}); }

int64_t RegionWorldState::get_heaven_tower_level() {
    // Reading does not apply the building maximum: a saved 250 comes back as 250, while a saved 0
    // or a missing value gives 1.
    return _access.clamped_int(K::HEAVEN_TOWER_LEVEL, 1, Access::INT_MAXISH, 1);
}

int64_t RegionWorldState::get_heaven_wall_level() {
    return _access.clamped_int(K::HEAVEN_WALL_LEVEL, 1, Access::INT_MAXISH, 1);
}

int64_t RegionWorldState::get_heaven_healing_tower_level() {
    return _access.clamped_int(K::HEAVEN_HEALING_TOWER_LEVEL, 1, Access::INT_MAXISH, 1);
}

void RegionWorldState::set_heaven_tower_level(int64_t level) {
    // Out-of-range levels are moved to the nearest bound and not refused: 0 is stored as 1, and
    // 500 as 200.
    _access.store_patch(Json{{K::HEAVEN_TOWER_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}

void RegionWorldState::set_heaven_wall_level(int64_t level) {
    _access.store_patch(Json{{K::HEAVEN_WALL_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}

void RegionWorldState::set_heaven_healing_tower_level(int64_t level) {
    _access.store_patch(
        Json{{K::HEAVEN_HEALING_TOWER_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}
