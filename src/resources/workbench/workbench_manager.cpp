/*
 * Keeps the four upgrade tiers and the craft counts in memory and mirrors them to the player's
 * profile. Loading replaces all of this state and then resizes the planting box, while upgrades
 * and limited crafts change it, save it and emit `workbench_changed`. Upgrade checks return a
 * message to show, with an empty string meaning allowed, and `try_upgrade` runs the same check
 * before it pays. Most work goes through the player manager, and without one loading, saving and
 * box sizing do nothing.
 */
#include "src/resources/workbench/workbench_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/resources/farm/farm_text.hpp"
#include "src/resources/items/item_display.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/workbench/workbench_craft_recipe.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

using Catalog = WorkbenchUpgradeCatalog;

namespace {
// A tier as stored: a number that is finite, else 0; held to 0..12.
int64_t read_tier(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return 0;
    const Json& value = record[key];
    if (!JsonUtil::is_number(value)) return 0;
    if (value.is_number_float() && !std::isfinite(value.get<double>())) return 0;
    // Out-of-range values are pulled to the nearest end: a stored 15 reads as 12 and a stored -3
    // as 0.
    return std::clamp<int64_t>(JsonUtil::to_int(value, 0), 0, Catalog::TIER_COUNT);
}

// These are the names in saved profiles, so renaming one makes the old value read as 0.
// `load_record` and `to_record` pair them with the fields by position, so the order must agree in
// both.
constexpr const char* TIER_KEYS[Catalog::TRACK_COUNT] = {"box_tier", "crop_tier", "ranch_tier", "livestock_tier"};
} // namespace

WorkbenchManager::WorkbenchManager() { set_name(NODE_NAME); }

void WorkbenchManager::_ready() {
    // The connection test keeps a second `_ready` from hooking the signal twice, which would emit
    // `workbench_changed` twice per level change.
    if (auto* levels = autoload<PlayerProgression>(); levels && !_level_hook.is_connected())
        _level_hook = levels->level_changed.connect([this](int64_t, int64_t, int64_t) { on_level_changed(); }, this);
    // The deferred call may run after this node is gone, so it holds a weak reference. It also
    // skips the load if something else has already loaded the record.
    WeakRef<WorkbenchManager> weak(this);
    if (SceneTree* tree = get_tree())
        tree->call_deferred([weak] {
            if (WorkbenchManager* self = weak.get(); self && !self->_loaded_once) self->reload_from_profile();
        });
}

// The level decides whether the next tier and the gated recipes are open, so listeners must
// refresh although no workbench data changed.
void WorkbenchManager::on_level_changed() { workbench_changed.emit(); }

// ------------------------------------------------------------------------------------------------ profile

void WorkbenchManager::load_record(const Json& record) {
    box_tier = read_tier(record, TIER_KEYS[0]);
    crop_tier = read_tier(record, TIER_KEYS[1]);
    ranch_tier = read_tier(record, TIER_KEYS[2]);
    livestock_tier = read_tier(record, TIER_KEYS[3]);
    // Cleared before the early return, so that a record without counts does not keep those of the
    // previously loaded profile.
    _craft_counts.clear();
    if (!record.is_object() || !record.contains("craft_counts") || !record["craft_counts"].is_object()) return;
    for (const auto& [id, value] : record["craft_counts"].items()) {
        // An unusable or negative count is kept as 0 under its id, so one bad entry does not stop
        // the others from loading.
        int64_t count = 0;
        if (JsonUtil::is_number(value) && !(value.is_number_float() && !std::isfinite(value.get<double>())))
            count = std::max<int64_t>(0, JsonUtil::to_int(value, 0));
        _craft_counts[id] = count;
    }
}

void WorkbenchManager::reload_from_profile() {
    auto* pm = autoload<PlayerManager>();
    // Returning before the flag is set leaves `has_read_saved_part` false, so the default tiers
    // are not reported as loaded data.
    if (pm == nullptr) return;
    _loaded_once = true;
    pm->ensure_persisted_profile_loaded();
    const Json& profile = pm->profile_data();
    static const Json empty = Json::object();
    // A profile without a workbench section loads the empty record, which resets every tier to 0
    // and drops all counts.
    load_record(profile.is_object() && profile.contains(PROFILE_KEY_WORKBENCH_DATA)
                    ? profile[PROFILE_KEY_WORKBENCH_DATA]
                    : empty);
    // Runs after the tiers are read, because the box capacity is derived from `box_tier`.
    _apply_planting_box_size();
}

Json WorkbenchManager::to_record() const {
    Json counts = Json::object();
    for (const auto& [id, count] : _craft_counts) counts[id] = count;
    Json record = Json::object();
    record[TIER_KEYS[0]] = box_tier;
    record[TIER_KEYS[1]] = crop_tier;
    record[TIER_KEYS[2]] = ranch_tier;
    record[TIER_KEYS[3]] = livestock_tier;
    record["craft_counts"] = counts;
    return record;
}

Json WorkbenchManager::get_profile_patch() {
    Json patch = Json::object();
    patch[PROFILE_KEY_WORKBENCH_DATA] = to_record();
    return patch;
}

void WorkbenchManager::save_workbench() {
    if (auto* pm = autoload<PlayerManager>()) pm->merge_profile_and_save(get_profile_patch(), false);
}

void WorkbenchManager::_apply_planting_box_size() {
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    if (auto box = pm->get_registered_planting_box_inventory()) pm->apply_planting_box_size_to(box);
}

// ------------------------------------------------------------------------------------------------ crafts

int64_t WorkbenchManager::get_recipe_craft_count(const std::string& recipe_id) const {
    // Uses `find` because indexing the map would insert an entry, which a const method cannot do.
    // An id that was never recorded counts as 0.
    auto it = _craft_counts.find(recipe_id);
    return it == _craft_counts.end() ? 0 : it->second;
}

// An empty string means the craft may go ahead. With a limit of 1, a count of 0 passes and a count
// of 1 gives the limit message. A null recipe also gives an empty string, so the caller must
// refuse null itself.
std::string WorkbenchManager::get_recipe_craft_block_reason(const WorkbenchCraftRecipe* recipe) const {
    if (recipe == nullptr || !recipe->has_limit()) return "";
    if (get_recipe_craft_count(recipe->id) < recipe->max_total_crafts) return "";
    return FarmText::fmt(MSG_CRAFT_LIMIT, {std::to_string(recipe->max_total_crafts)});
}

// Crafts of recipes without a limit are not counted, so `get_recipe_craft_count` stays at 0 for
// them.
void WorkbenchManager::record_recipe_craft(const WorkbenchCraftRecipe* recipe) {
    if (recipe == nullptr || !recipe->has_limit()) return;
    _craft_counts[recipe->id] = get_recipe_craft_count(recipe->id) + 1;
    save_workbench();
    workbench_changed.emit();
}

// ------------------------------------------------------------------------------------------------ tracks

int64_t* WorkbenchManager::_tier_field(int track) {
    switch (track) {
    case Catalog::BOX: return &box_tier;
    case Catalog::CROP: return &crop_tier;
    case Catalog::RANCH: return &ranch_tier;
    case Catalog::LIVESTOCK: return &livestock_tier;
    default: return nullptr;
    }
}

int64_t WorkbenchManager::get_track_tier(int track) const {
    switch (track) {
    case Catalog::BOX: return box_tier;
    case Catalog::CROP: return crop_tier;
    case Catalog::RANCH: return ranch_tier;
    case Catalog::LIVESTOCK: return livestock_tier;
    default: return 0;
    }
}

int64_t WorkbenchManager::get_planting_box_capacity() const { return Catalog::get_box_slot_capacity(box_tier); }
double WorkbenchManager::get_crop_speed_multiplier() const { return Catalog::get_crop_speed_multiplier(crop_tier); }
double WorkbenchManager::get_ranch_speed_multiplier() const { return Catalog::get_ranch_speed_multiplier(ranch_tier); }
double WorkbenchManager::get_livestock_speed_multiplier() const {
    return Catalog::get_livestock_speed_multiplier(livestock_tier);
}

bool WorkbenchManager::is_track_maxed(int track) const {
    return get_track_tier(track) >= Catalog::get_track_tier_count(track);
}

WorkbenchTierDef WorkbenchManager::get_next_tier_def(int track) const {
    if (is_track_maxed(track)) return {};
    // The current tier doubles as the index of the next definition: a track at tier 0 asks for
    // definition 0. The maxed check comes first because at the full tier that index would be past
    // the last one.
    return Catalog::get_tier_def(track, get_track_tier(track));
}

bool WorkbenchManager::is_next_tier_unlocked(int track) const {
    const WorkbenchTierDef next = get_next_tier_def(track);
    return !next.empty() && FarmLinks::player_level() >= next.required_level;
}

FarmExpandCost::InventoryList WorkbenchManager::material_inventories(const InventoryRef& backpack) {
    if (auto* pm = autoload<PlayerManager>()) return pm->get_workbench_material_inventories(backpack);
    if (backpack) return {backpack};
    return {};
}

// The first failing check gives the message, so a player short of both level and materials sees
// the level message. Nothing is changed here.
std::string WorkbenchManager::get_upgrade_block_reason(int track, const InventoryRef& backpack) const {
    if (is_track_maxed(track)) return MSG_MAXED;
    const WorkbenchTierDef next = get_next_tier_def(track);
    if (next.empty()) return MSG_NO_NEXT;
    const int64_t level = FarmLinks::player_level();
    if (level < next.required_level)
        return FarmText::fmt(MSG_LEVEL, {std::to_string(next.required_level), std::to_string(level)});
    const auto inventories = material_inventories(backpack);
    if (inventories.empty()) return MSG_NO_BACKPACK;
    return FarmExpandCost::get_pay_error_inventories(inventories,
                                                     Catalog::get_upgrade_cost_entries(track, get_track_tier(track)));
}

// Returns an empty string on success, otherwise the reason to show. Every failure return comes
// before the tier is raised.
std::string WorkbenchManager::try_upgrade(int track, const InventoryRef& backpack) {
    const std::string reason = get_upgrade_block_reason(track, backpack);
    if (!reason.empty()) return reason;
    int64_t* tier = _tier_field(track);
    if (tier == nullptr) return MSG_NO_NEXT;
    // The cost is looked up with the tier before it is raised; after the increment the same call
    // would ask for the following tier's price.
    if (!FarmExpandCost::pay_inventories(material_inventories(backpack),
                                         Catalog::get_upgrade_cost_entries(track, *tier)))
        return MSG_PAY_FAILED;
    *tier += 1;
    // Holds all tracks to their own tier counts, not just the upgraded one, so the record saved
    // next has every tier in range.
    for (int t = 0; t < Catalog::TRACK_COUNT; ++t)
        if (int64_t* field = _tier_field(t)) *field = std::clamp<int64_t>(*field, 0, Catalog::get_track_tier_count(t));
    save_workbench();
    if (track == Catalog::BOX) _apply_planting_box_size();
    // Emitted last, so listeners that read the manager see the new tier and a planting box that
    // has already been resized.
    workbench_changed.emit();
    return "";
}
