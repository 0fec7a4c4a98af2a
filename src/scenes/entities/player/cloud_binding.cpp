/*
 * Moves the player's profile between the live session, the stored save and the cloud, and ties the
 * save to a store account. An export first flushes pending state into the store, then hands out an
 * enriched copy. An import normalises and sanitises the download before the store takes it;
 * refilling the running session from it is a separate call, which clears the registered
 * inventories and hydrates them again. The account methods compare union ids and, on a switch, set
 * the old files aside before a fresh profile is written and reloaded. The profile, coins and
 * inventories are reached through the owning player manager.
 */
#include "src/scenes/entities/player/cloud_binding.hpp"

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;

// Answers by reference without copying, so a missing key needs an object that outlives the call:
// the static null. Otherwise the reference points into `obj` and is good only as long as `obj`
// lives unchanged.
const Json& value_or_null(const Json& obj, const char* key) {
    static const Json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

template <class T>
T* service(const char* name) {
    return autoload<T>(name);
}

// The placed-object service as a reload reaches it. Without it placed chests, stands and the stele keep
// the records of the profile they were read from: said once, the first time a reload needs it.
PlacedObjectsProfileReload* placed_objects_reload() {
    auto* placed = service<PlacedObjectsProfileReload>(Names::PLACED_OBJECTS);
    if (placed == nullptr)
        push_warning_once("PlayerManager.placed_objects_reload",
                          "PlayerManager: no placed-object service takes the reload; placed objects keep the "
                          "records of the profile they were read from");
    return placed;
}

} // namespace

// Order matters here: the pet collection is flushed first, the quest patch and the live
// inventories are written inside the store's export callback, and only then is the profile copied.
// A copy taken earlier would miss whatever was still pending.
Json CloudBinding::get_profile_for_cloud_export() {
    if (auto* pet = service<PetCollectionSaveControl>(Names::PET)) pet->flush_pending_collection_save();
    ProfileStorageManager* store = _owner._store();
    // Without a store there is nothing to flush through, so the owner's persisted profile goes out
    // as it is, with no quest patch and no enrichment.
    if (store == nullptr) return _owner.get_persisted_profile();
    store->export_profile_after_flush([this]() {
        if (auto* quests = service<ProfileDataProvider>(Names::QUEST)) {
            const Json patch = quests->get_profile_patch();
            if (patch.is_object() && !patch.empty()) _owner.merge_profile_and_save(patch, true);
        }
        // When the complete save does not succeed, the registered inventories are at least merged
        // into the persisted profile, so that the copy below still carries their current slots.
        if (!_owner.save_complete_profile_before_scene_change())
            _owner._merge_registered_inventories_into_persisted_profile();
    });
    Json copy = store->get_profile();
    // The enrichers run in this order and each one gets the result of the one before. An answer
    // that is no object is ignored and the copy stays as it was. Only the copy changes; the
    // additions are not written back to the store here.
    for (const char* name : {Names::PET, Names::QUEST, Names::AD_MILESTONE, Names::DAILY_AD}) {
        if (auto* enricher = service<ProfileExportEnricher>(name)) {
            Json enriched = enricher->enrich_profile_for_export(copy);
            if (enriched.is_object()) copy = std::move(enriched);
        }
    }
    return copy;
}

// Normalises only. Nothing is range-checked or stored here; import_cloud_profile runs the same
// normalisation again and then the sanitizer.
Json CloudBinding::normalize_cloud_profile_dict(const Json& raw) {
    return ProfileMigrations::normalize_cloud_profile_dict(raw);
}

// Sanitises after the merge, so the values the merge itself brought in pass the same bounds.
// Nothing is stored: the caller gets the merged profile, and has to test for an empty object,
// which means refusal.
Json CloudBinding::merge_cloud_profile_with_local(const Json& cloud_profile) {
    Json merged = ProfileMigrations::merge_cloud_profile_with_local(cloud_profile);
    const CloudProfileSanitizer::Result result = CloudProfileSanitizer::sanitize(merged);
    if (!result.ok) {
        push_warning("PlayerManager: cloud profile refused: " + result.reason);
        return Json::object();
    }
    if (result.dropped_slots > 0) {
        push_warning("PlayerManager: cloud profile: " + std::to_string(result.dropped_slots) +
                     " saved slots named no packaged item and were emptied");
    }
    return merged;
}

// Every refusal comes before the first side effect, so a rejected profile leaves the pet save, the
// hydration state and the store untouched. True means the store took the profile; the live
// inventories still hold their old slots until reload_session_after_cloud_import refills them.
bool CloudBinding::import_cloud_profile(const Json& profile) {
    ProfileStorageManager* store = _owner._store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the cloud profile cannot be imported");
        return false;
    }
    Json work = ProfileMigrations::normalize_cloud_profile_dict(profile);
    // Tested after normalising, so a download that normalises to nothing is refused too instead of
    // replacing the save with an empty one.
    if (!work.is_object() || work.empty()) {
        push_warning("PlayerManager: cloud profile refused: it is empty");
        return false;
    }
    const CloudProfileSanitizer::Result result = CloudProfileSanitizer::sanitize(work);
    if (!result.ok) {
        push_warning("PlayerManager: cloud profile refused: " + result.reason);
        return false;
    }
    if (result.dropped_slots > 0) {
        push_warning("PlayerManager: cloud profile: " + std::to_string(result.dropped_slots) +
                     " saved slots named no packaged item and were emptied");
    }
    // A pet save still waiting at this point holds the collection from before the import. It is
    // cancelled first, as it could otherwise be written over the imported one.
    auto* pet = service<PetCollectionSaveControl>(Names::PET);
    if (pet) pet->cancel_pending_collection_save();
    if (InventoryContainerManager* containers = _owner._containers()) containers->reset_global_profile_hydration();
    if (!store->import_profile(work)) {
        push_warning("PlayerManager: the imported cloud profile could not be written; it is kept in memory");
        return false;
    }
    // Reloaded only once the store has accepted the import, because the pet service reads its
    // collection from the stored profile.
    if (pet) pet->reload_from_profile();
    return true;
}

// Empties the slots but keeps the length of each list, so an inventory of 40 slots still has 40
// afterwards. The reload needs this because its later step fills persistent containers that are
// empty. Each inventory announces its change once, after all its slots are cleared, and
// unregistered ones are skipped.
void CloudBinding::_clear_registered_persistent_inventories_for_cloud_rehydrate() {
    using InventoryRef = PlayerManager::InventoryRef;
    for (InventoryRef inventory :
         {_owner.get_registered_player_inventory(), InventoryRef(_owner.get_registered_equip_inventory()),
          _owner.get_registered_warehouse_inventory(), _owner.get_registered_planting_box_inventory()}) {
        if (!inventory) continue;
        for (SlotRef& slot : inventory->slot_datas) slot = nullptr;
        inventory->emit_inventory_updated();
    }
}

void CloudBinding::_sync_ad_progress_from_profile(const Json& profile) {
    for (const char* name : {Names::AD_MILESTONE, Names::DAILY_AD}) {
        if (auto* ads = service<AdProgressProfileReload>(name)) ads->reload_from_profile_data(profile);
    }
}

// Refills the running session from `profile_snapshot`, or from the persisted profile when the
// snapshot is empty. The session checks and the sanitizer come first and change nothing when they
// refuse. After that the steps depend on their order: reset the hydration flags, repair the data,
// register the containers, clear them, fill them, verify, and only then mark them hydrated.
bool CloudBinding::reload_session_after_cloud_import(const Json& profile_snapshot) {
    if (_owner._my_island_challenge_session_active) {
        push_warning("PlayerManager: cloud import skipped during island challenge session");
        return false;
    }
    InventoryContainerManager* containers = _owner._containers();
    if (containers == nullptr || !containers->is_session_active()) {
        push_warning("PlayerManager: cloud import requires an active inventory session");
        return false;
    }
    // The default argument is an empty object, which lands here as "no snapshot".
    const bool has_snapshot = profile_snapshot.is_object() && !profile_snapshot.empty();
    Json work;
    if (has_snapshot) {
        // Sanitised on a copy: the caller's snapshot stays as it was, and the live profile is not
        // touched until the snapshot has passed.
        work = profile_snapshot;
        const CloudProfileSanitizer::Result result = CloudProfileSanitizer::sanitize(work);
        if (!result.ok) {
            push_warning("PlayerManager: cloud profile refused: " + result.reason);
            return false;
        }
    }
    // From here on the session state changes, so a later failure returns false with the hydration
    // flags already reset.
    containers->reset_global_profile_hydration();
    auto* placed_flag = service<PlacedObjectsLoadedFlag>(Names::PLACED_OBJECTS);
    if (placed_flag) placed_flag->reset_profile_objects_loaded();
    _owner.ensure_persisted_profile_loaded();
    // Read only after the load above, which makes sure there is a persisted profile to copy.
    if (!has_snapshot) work = _owner.get_persisted_profile();
    // Both sources pass these repairs, the persisted profile included, so the hydration and the
    // verification below work on the same repaired slots.
    ProfileMigrations::repair_profile_inventory_slots(work);
    ProfileMigrations::apply_size_repairs(work);
    // Lays the snapshot over the live profile key by key; it does not replace it. With live
    // {coins: 5, farm: A} and a snapshot of {coins: 9} the result is {coins: 9, farm: A}. Without
    // a snapshot the repairs stay in `work` and are not copied back here.
    if (has_snapshot) {
        Json& live = _owner._profile_data();
        for (auto it = work.begin(); it != work.end(); ++it) live[it.key()] = it.value();
    }
    // Registration has to precede the clearing, which finds the inventories through the owner's
    // registered references.
    containers->register_all_with_player_manager();
    _clear_registered_persistent_inventories_for_cloud_rehydrate();
    PlacedObjectsProfileReload* placed = placed_objects_reload();
    // Used on the failure exits below: the placed objects are read again from the profile even
    // though the inventories could not be restored.
    auto reload_placed = [placed]() {
        if (!placed) return;
        placed->force_reload_from_profile();
        placed->reset_runtime_tracking();
    };
    if (!_owner.apply_profile_inventories_from_data(work)) {
        push_warning("PlayerManager: cloud import did not hydrate inventories");
        reload_placed();
        return false;
    }
    // Fills the persistent containers that are still empty, then checks them against `work`. One
    // more fill is tried when the check fails; a second failure ends the reload with false.
    _owner._apply_profile_slots_to_empty_persistent_containers();
    if (!_owner._verify_cloud_inventory_restored(work)) {
        push_warning("PlayerManager: cloud import inventory verification failed, retrying reconcile");
        _owner._apply_profile_slots_to_empty_persistent_containers();
        if (!_owner._verify_cloud_inventory_restored(work)) {
            push_warning("PlayerManager: cloud import left persistent inventories empty while the profile has items");
            reload_placed();
            return false;
        }
    }
    _owner._emit_persistent_inventory_refresh();
    // Reached only after a successful check. The failure exits above leave the session unmarked,
    // so it does not pass for hydrated while its inventories may be empty.
    containers->mark_profile_hydrated();
    if (placed) placed->reset_runtime_tracking();
    if (!work.empty()) _sync_ad_progress_from_profile(work);
    _owner._apply_cached_coins();
    _owner._apply_cached_menu_preferences();
    return true;
}

// Drops what was cached from the old profile before the store reads the file again; with the
// caches or the loaded flags still set, old data could be taken for the new.
bool CloudBinding::reload_persisted_profile() {
    _owner._invalidate_profile_caches();
    InventoryContainerManager* containers = _owner._containers();
    if (containers) containers->reset_global_profile_hydration();
    if (auto* placed_flag = service<PlacedObjectsLoadedFlag>(Names::PLACED_OBJECTS)) {
        placed_flag->reset_profile_objects_loaded();
    }
    ProfileStorageManager* store = _owner._store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the profile cannot be reloaded");
        return false;
    }
    // The callback refills the session from the reloaded profile, placed objects before
    // inventories, and its answer tells the store whether the inventories were hydrated.
    return store->reload_from_disk(
        [this]() {
            if (PlacedObjectsProfileReload* placed = placed_objects_reload()) placed->force_reload_from_profile();
            // Looked up again when the callback runs instead of capturing the pointer from above.
            // Without a container manager the slots go straight to the registered inventories.
            InventoryContainerManager* service_now = _owner._containers();
            return service_now ? service_now->force_hydrate_from_profile()
                               : _owner.apply_persisted_inventory_to_registered();
        },
        true);
}

// Accepts an id saved as text or as a whole number, so 12345 and "12345" compare equal later.
// Anything else, a missing key included, reads as "", which the callers take as an unbound save.
std::string CloudBinding::get_profile_unionid(const Json& profile) {
    const Json& v = value_or_null(profile, K::SAVE_UNIONID);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    return "";
}

std::string CloudBinding::get_save_unionid() {
    _owner.ensure_persisted_profile_loaded();
    return get_profile_unionid(_owner._profile_data());
}

std::string CloudBinding::get_current_tap_unionid() const {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    return store ? store->current_unionid() : "";
}

// Lenient on purpose of play without a login: an unbound save, or no known account, counts as a
// match. Only two known ids that differ give false.
bool CloudBinding::local_save_matches_tap_unionid(const std::string& unionid) {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    const std::string saved = get_save_unionid();
    if (saved.empty() || account.empty()) return true;
    return saved == account;
}

// Stricter than the local check. An unbound cloud save matches anyone, but one bound to "A" does
// not match while no account is known, where the local check would answer true.
bool CloudBinding::cloud_save_matches_tap_unionid(const Json& profile, const std::string& unionid) const {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    const std::string saved = get_profile_unionid(profile);
    if (saved.empty()) return true;
    if (account.empty()) return false;
    return saved == account;
}

// True means the save has an owner after the call, not that the owner is this account: a save
// bound to "A" answers true for "B" as well and stays with "A". False means that no account is
// known or that the write failed.
bool CloudBinding::bind_save_unionid_if_empty(const std::string& unionid) {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    if (account.empty()) return false;
    const std::string saved = get_save_unionid();
    if (!saved.empty()) {
        // A save bound to another account keeps its binding: the login asks the player before a switch.
        if (saved != account) {
            push_warning("PlayerManager: the local save belongs to another store account; it stays bound to it");
        }
        return true;
    }
    return _owner.merge_profile_and_save(Json{{K::SAVE_UNIONID, account}}, false);
}

// Starts a fresh save for another account. The old files must be out of the way before the fresh
// profile is written, and the loaded state is dropped in between so that the old profile is not
// carried on from memory.
bool CloudBinding::clear_local_save_for_account_switch(const std::string& new_unionid) {
    const std::string account = new_unionid.empty() ? get_current_tap_unionid() : new_unionid;
    ProfileStorageManager* store = _owner._store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the local save cannot be cleared");
        return false;
    }
    // The old account's save and backup are kept aside, never deleted: its progress stays on the device
    // under names no restore offers. A rename that fails leaves every file as it was.
    ProfileStorageManager::AccountSetAside moved;
    if (!store->set_aside_for_another_account(moved)) return false;
    store->invalidate_loaded_state();
    _owner.coins = PlayerManager::STARTING_COINS;
    Json fresh = {{K::VERSION, PlayerManager::PLAYER_INVENTORY_SAVE_VERSION},
                  {K::COINS, PlayerManager::STARTING_COINS}};
    // With no known account the fresh save is left unbound, and bind_save_unionid_if_empty can
    // claim it later.
    if (!account.empty()) fresh[K::SAVE_UNIONID] = account;
    if (!_owner.save_persisted_profile(fresh, true)) {
        push_warning("PlayerManager: the fresh save for the new store account could not be written; the old "
                     "account's files are put back");
        // The old save comes back, and so does the profile read from it (and its wallet).
        store->put_back_for_another_account(moved);
        store->ensure_loaded();
        return false;
    }
    // The fresh save is already on disk here. The result tells whether the session could be
    // refilled from it.
    return reload_persisted_profile();
}
