#pragma once
// Brings a profile dictionary into the shape the game expects: schema version, clamped values, slot lists
// that are arrays of repaired entries, container sizes never smaller than their saved lists, normalised
// placed-object records, and the unwrapping and preparation of profiles that come from a cloud save.
// Nothing here fails: wrong types fall back to defaults.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/json.hpp"

class ProfileMigrations {
public:
    // Steps owned by other services, installed by them at start-up. An unset step leaves the data alone.
    // ItemPersistence: repairs the item paths of one saved slot list (entries that are not objects stay).
    using SlotsRepairFn = std::function<Json(const Json& slots)>;
    // DailyAdProfileMigration::normalize: normalises the daily-advert keys in place.
    using ProfileInPlaceFn = std::function<void(Json& profile)>;
    // ForgeSessionStore::prepare_profile_for_cloud_import: a prepared deep copy.
    using ProfileCopyFn = std::function<Json(const Json& profile)>;
    static void set_saved_slots_repairer(SlotsRepairFn fn);
    static void set_daily_ad_normalizer(ProfileInPlaceFn fn);
    static void set_forge_cloud_import_preparer(ProfileCopyFn fn);
    static void reset_hooks();

    // Every load migration, in order, on the profile itself.
    static void apply_on_load(Json& profile);
    static void ensure_version(Json& profile);
    static void clamp_permanent_attack_flat(Json& profile);
    // "player_level" as every reader reads it (at least 1, at most the stored-level bound; 1 for no number).
    static void clamp_player_level(Json& profile);
    static void normalize_workbench_tiers(Json& profile);
    static void normalize_placed_objects(Json& profile);
    static Json normalize_placed_object_entry(const Json& entry);
    static int64_t infer_placed_storage_slot_count(const Json& entry);

    // An array from an array, an object (values ordered by key, numeric keys as numbers) or JSON text.
    static Json coerce_saved_slots_value(const Json& raw);
    static void repair_profile_inventory_slots(Json& profile);

    static void apply_size_repairs(Json& profile);
    static Json repair_persisted_backpack_size(const Json& profile);
    static Json repair_persisted_warehouse_size(const Json& profile);
    static int64_t infer_backpack_size(const Json& profile);
    static int64_t infer_warehouse_size(const Json& profile);
    static int64_t infer_planting_box_size(const Json& profile);

    static int64_t get_warehouse_max_cap(const Json& profile);
    // The one-time warehouse cap repair. It never deletes an item: items stored beyond the cap move into
    // free slots below it, and what still does not fit keeps its slots (the size stays above the cap).
    static Json compute_warehouse_cap_repair_patch(const Json& profile);
    // True when a saved slot entry holds an item (not null, and not an empty record).
    static bool slot_entry_holds_item(const Json& entry);

    static void normalize_legacy_profile_keys(Json& profile);
    static Json normalize_cloud_profile_dict(const Json& raw);
    static Json merge_cloud_profile_with_local(const Json& cloud_profile);
    static Json prepare_cloud_profile_for_import(const Json& profile);
};
