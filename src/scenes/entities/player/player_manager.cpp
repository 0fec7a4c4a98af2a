/*
 * Ties the live player, the wallet, the cooldowns and the inventories to the saved profile. The
 * profile store pulls inventories and coins through hooks registered on entering the tree, and its
 * load hook brings saved coins and menu choices back into the fields here. A scene change first
 * saves everything, then drops the player and opens the scene; afterwards
 * sync_session_after_scene_enter fills the inventories before they may be merged back into the
 * profile. Setting a player also links its equipment inventory, so that each update recomputes
 * worn pieces, health and defence. Methods that need the store, the containers or a body check for
 * them first, because any of these can be absent.
 */
#include "src/scenes/entities/player/player_manager.hpp"

#include "src/resources/items/item_display.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/files.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/store/store_services.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/consumables/item_data_consumable_buff.hpp"
#include "src/resources/items/consumables/item_data_food.hpp"
#include "src/resources/items/gear/item_data_affixed.hpp"
#include "src/resources/items/gear/item_data_equip.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_lock_util.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/cached_autoload.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;
constexpr int64_t INT_MAXISH = PlayerProfileAccess::INT_MAXISH;

// Gives a shared null for a missing key or a non-object, so callers test is_null alone. The result
// refers into obj and is good just as long as obj is not changed.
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

} // namespace

// ================================================================================================ lifetime

PlayerManager::PlayerManager() {
    set_name(NODE_NAME);
    set_process_mode(PROCESS_MODE_ALWAYS);
}

PlayerManager::~PlayerManager() {
    _equip_inv_connection.disconnect();
    // Cleared only if this manager is still the registered one, so that a later manager that has
    // taken the place is not unregistered.
    if (ItemServices::player_manager() == this) ItemServices::set_player_manager(nullptr);
}

void PlayerManager::_enter_tree() {
    // Processing must go on while the tree is paused, because _process is what reports the paused
    // state to the pause clock.
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_process(true);
    ItemServices::set_player_manager(this);
    // The hooks are set once, even if the node leaves the tree and enters again. When no store is
    // found the flag stays false, so the next entry tries again.
    if (!_hooks_registered) {
        if (ProfileStorageManager* store = _store()) {
            // The store keeps these functions and may outlive the manager, so they hold it weakly
            // and look it up at each call.
            WeakRef<PlayerManager> self(this);
            store->set_write_hooks(
                [self]() -> Json {
                    PlayerManager* manager = self.get();
                    return manager ? manager->_collect_inventory_patch_for_storage() : Json::object();
                },
                [self]() -> int64_t {
                    PlayerManager* manager = self.get();
                    return manager ? manager->coins : 0;
                },
                [self]() {
                    if (PlayerManager* manager = self.get()) manager->_on_profile_loaded_from_storage();
                },
                [self]() {
                    if (PlayerManager* manager = self.get()) manager->_invalidate_profile_caches();
                });
            _hooks_registered = true;
        } else {
            push_warning("PlayerManager: no profile store under the root; the inventories and the wallet will not "
                         "reach the save");
        }
    }
    // The container service may have started first; its coin autosave link needs this service.
    if (InventoryContainerManager* containers = _containers()) containers->connect_coin_autosave();
}

void PlayerManager::_exit_tree() {
    if (ItemServices::player_manager() == this) ItemServices::set_player_manager(nullptr);
}

void PlayerManager::_process(double /*delta*/) { _update_pause_clock(); }

// Both are asked many times a frame: kept rather than looked up by name each time.
ProfileStorageManager* PlayerManager::_store() const {
    static const CachedAutoload<ProfileStorageManager> store(Names::STORE);
    return store.get();
}

InventoryContainerManager* PlayerManager::_containers() const {
    static const CachedAutoload<InventoryContainerManager> containers(Names::CONTAINERS);
    return containers.get();
}

// Without a container service no session counts as active; _hydrated answers in the same way.
bool PlayerManager::_session_active() const {
    InventoryContainerManager* containers = _containers();
    return containers != nullptr && containers->is_session_active();
}

bool PlayerManager::_hydrated() const {
    InventoryContainerManager* containers = _containers();
    return containers != nullptr && containers->is_profile_hydrated();
}

// ================================================================================================ profile access

Json& PlayerManager::_empty_profile() {
    // One shared in-memory profile for running without a store. Changes to it last as long as the
    // program but do not reach the disk.
    static Json detached = Json::object();
    // Callers receive a mutable reference and could have put another kind of value here, so it is
    // made an object again before it is handed out.
    if (!detached.is_object()) detached = Json::object();
    return detached;
}

void PlayerManager::ensure_persisted_profile_loaded() {
    if (ProfileStorageManager* store = _store()) store->ensure_loaded();
}

// Hands out a mutable reference to the store's own data, whereas get_persisted_profile returns a
// copy whose changes stay with the caller.
Json& PlayerManager::_profile_data() {
    if (ProfileStorageManager* store = _store()) return store->get_profile_mutable();
    return _empty_profile();
}

Json PlayerManager::get_persisted_profile() {
    if (ProfileStorageManager* store = _store()) return store->get_profile();
    return _empty_profile();
}

Json PlayerManager::_profile_value(const char* key) { return value_or_null(_profile_data(), key); }

bool PlayerManager::merge_profile_and_save(const Json& patch, bool force_sync) {
    if (ProfileStorageManager* store = _store()) return store->patch_keys(patch, force_sync);
    Json& profile = _empty_profile();
    if (patch.is_object()) {
        // Top-level keys are replaced whole: a nested object in the patch takes the place of the
        // old one and is not merged into it.
        for (auto it = patch.begin(); it != patch.end(); ++it) profile[it.key()] = it.value();
    }
    // The patch is already in memory at this point. A forced save still reports failure because
    // nothing was written, while an unforced one reports success for the merge alone.
    if (force_sync) {
        push_warning("PlayerManager: no profile store; a forced save cannot be written");
        return false;
    }
    return true;
}

void PlayerManager::_store_patch(const Json& patch) { merge_profile_and_save(patch, false); }

bool PlayerManager::save_persisted_profile(const Json& profile, bool force_sync) {
    ProfileStorageManager* store = _store();
    if (!store) {
        push_warning("PlayerManager: no profile store; the profile cannot be written");
        return false;
    }
    // Hands over a whole profile, unlike merge_profile_and_save, which passes on a set of keys.
    return store->write_profile_direct(profile, force_sync);
}

void PlayerManager::set_profile_autosave_enabled(bool enabled) {
    if (ProfileStorageManager* store = _store()) store->set_autosave_enabled(enabled);
}

void PlayerManager::schedule_profile_autosave() {
    if (ProfileStorageManager* store = _store()) store->schedule_autosave();
}

void PlayerManager::flush_profile_autosave_now() {
    if (ProfileStorageManager* store = _store()) store->flush_autosave_now();
}

void PlayerManager::_notify_save_warning(const std::string& message) {
    // A registered toast handler takes the message instead of the notification hub, so it is not
    // shown twice. With neither present the message is dropped.
    if (_toast_handler) {
        _toast_handler(message, SAVE_WARNING_TOAST_SEC);
        return;
    }
    if (GameNotificationHub* hub = autoload<GameNotificationHub>()) {
        hub->enqueue(message, GameNotificationHub::WARNING, SAVE_WARNING_TOAST_SEC);
    }
}

// ---------------------------------------------------------------------------------------------- write hooks

Json PlayerManager::_collect_inventory_patch_for_storage() {
    // The live scene's contents and the registration are brought up to date before the inventories
    // are resolved; otherwise the payload could be built from earlier ones.
    _sync_persistent_inventories_from_active_scene();
    _align_save_inventory_registration();
    InventoryRef backpack = _resolve_save_player_inventory();
    EquipRef equip = _resolve_save_equip_inventory();
    // Backpack and equipment are both required. If either is missing the patch is empty, so no
    // half-built set of inventories is offered to the save. The warehouse and the planting box are
    // passed on without this check.
    if (!backpack || !equip) return Json::object();
    InventoryRef warehouse = _resolve_save_warehouse_inventory();
    InventoryRef planting_box = _resolve_save_planting_box_inventory();
    return _protect_empty_persistent_slots_payload(
        build_inventory_save_payload(backpack, equip, warehouse, planting_box));
}

// Coins and menu choices are copied from the freshly loaded profile into the fields that the
// getters read.
void PlayerManager::_on_profile_loaded_from_storage() {
    _apply_cached_coins();
    _apply_cached_menu_preferences();
    repair_warehouse_size_cap_once();
}

void PlayerManager::_invalidate_profile_caches() { _regions.invalidate_caches(); }

bool PlayerManager::is_profile_assembling_for_write() const {
    ProfileStorageManager* store = _store();
    return store != nullptr && store->is_assembling_for_write();
}

// ================================================================================================ scene changes

bool PlayerManager::save_complete_profile_before_scene_change() {
    _sync_persistent_inventories_from_active_scene();
    _align_save_inventory_registration();
    // Pending coin credits are flushed before the store writes, since the store reads the wallet
    // through its hook at that time.
    flush_pending_coin_credits();
    if (auto* daily = service<SceneChangeStateFlush>(Names::DAILY_AD)) daily->flush_state_before_scene_change();
    ProfileStorageManager* store = _store();
    if (!store) {
        push_warning("PlayerManager: no profile store; the complete save cannot be written");
        return false;
    }
    // Loading comes before the question about damage, so the answer concerns a file that has
    // actually been read.
    store->ensure_loaded();
    if (store->is_corruption_fallback()) {
        // The save file is damaged and its backup has not been restored or declined: nothing can be
        // written, so the save did not happen.
        push_warning("PlayerManager: complete save refused while the damaged save's backup restore is pending");
        return false;
    }
    return store->flush_full_sync();
}

bool PlayerManager::change_scene_to_file(const std::string& scene_path) {
    SceneTree* tree = get_tree();
    if (tree == nullptr || scene_path.empty()) return false;
    // A failed save normally cancels the change. Two cases go on regardless: a lost save folder,
    // for whatever scene, and a pending backup offer when the target is the main menu.
    if (!save_complete_profile_before_scene_change()) {
        ProfileStorageManager* store = _store();
        const bool fallback_to_menu =
            scene_path == MAIN_MENU_SCENE && store != nullptr && store->is_corruption_fallback();
        if (store != nullptr && store->is_folder_lost()) {
            // The folder is gone and nothing is written for the rest of the run (the store has said so):
            // staying keeps nothing more than going, so the player is not held in place by a save that can
            // never happen.
            print_line("PlayerManager: the save folder is lost; the scene changes to " + scene_path +
                       " without a save");
        } else if (!fallback_to_menu) {
            // The scene and its player are left untouched, so the player can carry on and try
            // again.
            push_warning("PlayerManager: complete save failed before scene change to " + scene_path);
            _notify_save_warning(MSG_SCENE_CHANGE_CANCELLED);
            return false;
        } else {
            // The damaged save cannot be written over until the player answers the menu's backup offer,
            // which only the menu shows: go there without the save.
            print_line("PlayerManager: entering the main menu without a complete save while the damaged save's "
                       "backup offer is pending");
        }
    }
    // Done after the last point at which the save can cancel the change, so a cancelled change
    // keeps its player. The reference is dropped before the old scene and the body in it go away.
    // Unlike set_player(nullptr), this leaves the equipment connection in place.
    _plain_set_player(nullptr);
    std::string error;
    if (!tree->change_scene_to_file(scene_path, &error)) {
        push_warning("PlayerManager: the scene " + scene_path + " could not be opened: " + error);
        return false;
    }
    return true;
}

void PlayerManager::reload_current_scene_with_complete_save() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    ProfileStorageManager* store = _store();
    // A lost folder lets the reload go on, as in change_scene_to_file; there is no exception for a
    // pending backup offer here.
    if (!save_complete_profile_before_scene_change() && (store == nullptr || !store->is_folder_lost())) {
        push_warning("PlayerManager: complete save failed before scene reload");
        _notify_save_warning(MSG_SCENE_RELOAD_CANCELLED);
        return;
    }
    std::string error;
    if (!tree->reload_current_scene(&error)) {
        push_warning("PlayerManager: the current scene could not be reloaded: " + error);
    }
}

void PlayerManager::sync_session_after_scene_enter() {
    // During a challenge session nothing is synced, neither from the profile into the inventories
    // nor back.
    if (_my_island_challenge_session_active) return;
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && !containers->hydrate_from_profile_if_needed()) {
        push_warning("PlayerManager: session sync did not hydrate inventories (registration missing?)");
    }
    // The second way to fill the containers, used when the regular hydration did not succeed.
    if (!_hydrated()) reconcile_empty_persistent_containers_from_profile();
    // Runs in both cases, because containers marked as hydrated can also differ from the profile.
    _heal_empty_persistent_containers_from_profile_if_mismatch();
    if (!_hydrated()) {
        // Without a regular hydration, the inventories are accepted just when they match the
        // profile; then the mark is set and the merge below may run.
        if (containers != nullptr && verify_persistent_inventories_match_profile()) {
            containers->mark_profile_hydrated();
        } else {
            // Inventories that could not be confirmed are not merged, since that would write their
            // contents over the saved ones. Coins, menu choices and achievements are still brought
            // up to date.
            _finish_session_enter_side_effects();
            return;
        }
    }
    // Reached only with hydrated containers, which is the precondition for writing their contents
    // into the profile.
    _merge_registered_inventories_into_persisted_profile();
    _finish_session_enter_side_effects();
}

void PlayerManager::_finish_session_enter_side_effects() {
    _apply_cached_coins();
    _apply_cached_menu_preferences();
    if (auto* achievements = service<PlayerAchievementNotices>(Names::ACHIEVEMENT)) {
        // Comes last, after coins and menu choices have been applied.
        achievements->reconcile_after_inventories_ready();
    }
}

// ================================================================================================ menu preferences

void PlayerManager::set_selected_start_level(int64_t level) {
    // Levels outside the range from MIST_JUNGLE to MY_ISLAND are pulled to the nearer end, here as
    // well as when loading.
    _selected_start_level = std::clamp<int64_t>(level, MIST_JUNGLE, MY_ISLAND);
    _store_patch(Json{{K::SELECTED_START_LEVEL, _selected_start_level}});
}

int64_t PlayerManager::get_selected_start_level() {
    // The level is answered from a cached field, so the profile must have been loaded first; the
    // load hook is what fills the field.
    ensure_persisted_profile_loaded();
    return _selected_start_level;
}

int64_t PlayerManager::get_selected_carousel_index() {
    return clamped_int(K::SELECTED_CAROUSEL_INDEX, 0, INT_MAXISH, 0);
}

void PlayerManager::persist_carousel_selection(int64_t carousel_index, const std::vector<int64_t>& level_modes) {
    const int64_t index = std::max<int64_t>(0, carousel_index);
    int64_t level = MIST_JUNGLE;
    // An index past the end of the list falls back to MIST_JUNGLE but is saved as it is: with
    // three levels, index 5 stores 5 and MIST_JUNGLE. A negative index has already become 0.
    if (index < int64_t(level_modes.size()))
        level = std::clamp<int64_t>(level_modes[size_t(index)], MIST_JUNGLE, MY_ISLAND);
    _selected_start_level = level;
    // Both keys go into one patch, so the carousel position and the level do not get saved apart.
    _store_patch(Json{{K::SELECTED_CAROUSEL_INDEX, index}, {K::SELECTED_START_LEVEL, level}});
}

bool PlayerManager::get_dungeon_minimap_panel_open() {
    ensure_persisted_profile_loaded();
    // The panel counts as open until a choice has been saved.
    return JsonUtil::get_bool(_profile_data(), K::DUNGEON_MINIMAP_OPEN, true);
}

void PlayerManager::set_dungeon_minimap_panel_open(bool open) { _store_patch(Json{{K::DUNGEON_MINIMAP_OPEN, open}}); }

void PlayerManager::_apply_cached_menu_preferences() {
    const Json& v = value_or_null(_profile_data(), K::SELECTED_START_LEVEL);
    // A profile without this key leaves the current level alone instead of resetting it.
    if (v.is_null()) return;
    _selected_start_level = std::clamp<int64_t>(JsonUtil::to_int(v, MIST_JUNGLE), MIST_JUNGLE, MY_ISLAND);
}

// ================================================================================================ clock, cooldowns

void PlayerManager::_update_pause_clock() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    _pause_clock.update(tree->is_paused(), int64_t(Time::get_ticks_msec()));
}

// The cooldown deadlines in this file are set and compared on this clock. Mixing in raw ticks
// would shift them by whatever the two clocks differ.
int64_t PlayerManager::get_game_time_msec() const {
    return _pause_clock.get_game_time_msec(int64_t(Time::get_ticks_msec()));
}

bool PlayerManager::can_use_weapon_skill_for(const ItemDataTool* tool_data) const {
    const std::string key = weapon_skill_lock_key(tool_data);
    // A tool without a lock key cannot use a skill, although the remaining time for an empty key
    // is reported as 0.
    if (key.empty()) return false;
    // Deadlines are absolute times and the boundary is included: with a deadline of 12000, 11999
    // is too early and 12000 is allowed.
    return get_game_time_msec() >= _cooldowns.weapon_skill_deadline(key);
}

double PlayerManager::get_weapon_skill_cooldown_remaining_by_key(const std::string& key) const {
    if (key.empty()) return 0.0;
    return CombatCooldowns::remaining_sec(_cooldowns.weapon_skill_deadline(key), get_game_time_msec());
}

double PlayerManager::get_weapon_skill_cooldown_remaining_sec(const ItemDataTool* tool_data) const {
    return get_weapon_skill_cooldown_remaining_by_key(weapon_skill_lock_key(tool_data));
}

void PlayerManager::notify_weapon_skill_used(const ItemDataTool* tool_data, double cooldown_seconds) {
    const std::string key = weapon_skill_lock_key(tool_data);
    if (key.empty()) return;
    double factor = 1.0;
    // The body's multiplier is applied once, when the skill is used, so later changes to it leave
    // the running deadline alone. Without a body the factor is 1.0; an 8 s cooldown at 0.75
    // becomes 6 s.
    if (PlayerBody* body = get_player_body()) factor = body->get_skill_cooldown_multiplier();
    // An infinite or undefined product becomes 0, because it could not be turned into a usable
    // deadline.
    const double seconds = std::isfinite(cooldown_seconds * factor) ? cooldown_seconds * factor : 0.0;
    _cooldowns.set_weapon_skill_deadline(key, get_game_time_msec() + CombatCooldowns::cooldown_msec(seconds));
}

// Answers from several independent checks in turn: menu context, targets, running buff, then
// cooldown. The first that objects decides. Nothing is changed here; notify_consumable_used starts
// the cooldown.
bool PlayerManager::can_use_consumable(const ItemDataConsumable& cons) {
    const std::string kind = cons.get_class();
    // In the main menu just these two kinds may be used; they still have to pass the checks below.
    if (is_main_menu_context && kind != "ItemDataFarmTimeFix" && kind != "ItemDataAdTimeFix") return false;
    if (kind == "ItemDataPeekEye") {
        auto* peek = service<PeekEyeTargets>(PlayerServiceNames::PEEK_EYE);
        // If the target service is absent, the item is not held back for want of targets.
        if (peek != nullptr && !peek->has_monsters_to_inspect()) return false;
    }
    if (auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(&cons); buff != nullptr && !buff->buff_id.empty()) {
        PlayerBody* body = _target_body();
        // A buff that is still running blocks another item with the same buff id, even when that
        // item has no cooldown of its own.
        if (body != nullptr && body->has_buff_component() && body->has_buff(buff->buff_id)) return false;
    }
    if (cons.get_effective_use_cooldown_sec() <= 0.0) return true;
    return get_game_time_msec() >= _cooldowns.consumable_deadline(consumable_cooldown_key(&cons));
}

void PlayerManager::notify_consumable_use_blocked(const ItemDataConsumable& cons) {
    if (cons.get_class() != "ItemDataPeekEye") return;
    auto* peek = service<PeekEyeTargets>(PlayerServiceNames::PEEK_EYE);
    // Repeats the target test from can_use_consumable, so the notice appears for that reason and
    // not for a cooldown.
    if (peek != nullptr && !peek->has_monsters_to_inspect()) peek->notify_no_targets();
}

bool PlayerManager::is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& cons) {
    // The item must both ask for the block and be a healing one; otherwise full health does not
    // matter.
    if (!cons.blocks_use_at_full_hp() || !cons.is_healing_consumable()) return false;
    return is_player_hp_full_for_healing();
}

bool PlayerManager::is_player_hp_full_for_healing() const {
    PlayerBody* body = _target_body();
    // With no body or no health component, health does not count as full, so healing items are not
    // blocked on this ground.
    if (body == nullptr || !body->has_health_component()) return false;
    return body->get_current_health() >= body->get_max_health();
}

double PlayerManager::get_consumable_cooldown_remaining_sec(const ItemDataConsumable* cons) const {
    if (cons == nullptr) return 0.0;
    double own = 0.0;
    if (cons->get_effective_use_cooldown_sec() > 0.0)
        own = get_consumable_cooldown_remaining_by_key(consumable_cooldown_key(cons));
    double buff_part = 0.0;
    if (auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(cons); buff != nullptr && !buff->buff_id.empty()) {
        PlayerBody* body = _target_body();
        if (body != nullptr && body->has_buff_component())
            buff_part = std::max(0.0, body->get_buff_remaining_sec(buff->buff_id));
    }
    // The longer wait is the real one, as can_use_consumable checks both cooldown and buff: 5 s of
    // cooldown with 12 s of buff left reports 12.
    return std::max(own, buff_part);
}

double PlayerManager::get_consumable_cooldown_remaining_by_key(const std::string& key) const {
    if (key.empty()) return 0.0;
    return CombatCooldowns::remaining_sec(_cooldowns.consumable_deadline(key), get_game_time_msec());
}

void PlayerManager::notify_consumable_used(const ItemDataConsumable& cons) {
    const double cooldown = cons.get_effective_use_cooldown_sec();
    // Written as a negated comparison so that a value that is not a number also ends here.
    if (!(cooldown > 0.0)) return;
    // The deadline is set before the signal goes out, so a listener that asks for the remaining
    // time already sees the cooldown running.
    _cooldowns.set_consumable_deadline(consumable_cooldown_key(&cons),
                                       get_game_time_msec() + CombatCooldowns::cooldown_msec(cooldown));
    consumable_cooldown_started.emit(cooldown, &cons);
}

double PlayerManager::get_managed_cooldown_remaining_by_key(const std::string& kind_key) const {
    if (kind_key.empty()) return 0.0;
    // A key known to the consumables is answered from there; any other key is taken as a weapon
    // skill key.
    if (_cooldowns.has_consumable_key(kind_key)) return get_consumable_cooldown_remaining_by_key(kind_key);
    return get_weapon_skill_cooldown_remaining_by_key(kind_key);
}

// ================================================================================================ coins

void PlayerManager::add_coins(int64_t amount) {
    if (amount <= 0) return;
    // The wallet stops at the largest value instead of wrapping, and the test subtracts because
    // the addition itself could overflow. With room for 5 more coins, adding 10 sets the maximum.
    coins = (coins > INT64_MAX - amount) ? INT64_MAX : coins + amount;
    coins_changed.emit(coins);
}

bool PlayerManager::try_spend_coins(int64_t amount) {
    // A zero or negative price succeeds without touching the wallet and without a signal, so a
    // negative price cannot add coins.
    if (amount <= 0) return true;
    // Nothing is taken when the coins do not cover the full price.
    if (coins < amount) return false;
    coins -= amount;
    coins_changed.emit(coins);
    return true;
}

Vector2 PlayerManager::_world_to_screen(Vector2 world) const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return world;
    auto* camera = dynamic_cast<Camera2D*>(_current_camera.get());
    // The remembered camera has to be tested each time, since another may have become current or
    // it may have left the tree.
    if (camera == nullptr || !camera->is_current() || !camera->is_inside_tree()) {
        // Look the current camera up in the current scene once, then keep it while it stays current.
        camera = nullptr;
        std::vector<Node*> stack;
        if (Node* scene = tree->get_current_scene()) stack.push_back(scene);
        // A depth-first walk with its own stack, so deep scenes use no recursion; it ends at the
        // first camera that is current.
        while (!stack.empty() && camera == nullptr) {
            Node* node = stack.back();
            stack.pop_back();
            if (auto* found = dynamic_cast<Camera2D*>(node); found != nullptr && found->is_current()) {
                camera = found;
                break;
            }
            for (Node* child : node->get_children()) stack.push_back(child);
        }
        // When none was found an empty reference is kept, and the next call searches again.
        _current_camera = WeakRef<Node>(camera);
    }
    // Without a camera the world position is returned as the screen position.
    return camera != nullptr ? camera->get_camera_canvas_transform().xform(world) : world;
}

void PlayerManager::play_coin_collect_fx(Vector2 from_world_pos, int64_t amount) {
    if (amount <= 0) return;
    // Converted to a screen position at the moment of the pickup. The wallet is not changed in
    // this method, which hands the amount to the coin flight.
    _coin_flight.queue_pickup(_world_to_screen(from_world_pos), amount);
}

void PlayerManager::_apply_cached_coins() {
    const Json& v = value_or_null(_profile_data(), K::COINS);
    // A profile without a coin entry leaves the wallet as it is; a negative entry is read as 0.
    if (v.is_null()) return;
    const int64_t value = std::max<int64_t>(0, JsonUtil::to_int(v, 0));
    // An unchanged amount raises no signal, so repeated syncs stay quiet.
    if (value == coins) return;
    coins = value;
    coins_changed.emit(coins);
}

// ================================================================================================ live player

bool PlayerManager::_holder_valid(PlayerInventoryHolder* holder) const {
    if (holder == nullptr) return false;
    if (auto* object = dynamic_cast<Object*>(holder)) {
        if (!is_instance_valid(object)) return false;
        // A node waiting for deletion still exists but already counts as gone, so that no new work
        // is started on it.
        if (auto* node = dynamic_cast<Node*>(object); node != nullptr && node->is_queued_for_deletion()) return false;
    }
    return holder->is_holder_valid();
}

PlayerInventoryHolder* PlayerManager::_valid_player() const {
    if (_player == nullptr) return nullptr;
    // The body is a node of the current scene and may have been freed with it.
    if (_player_object.id().is_valid() && _player_object.get() == nullptr) return nullptr;
    return _holder_valid(_player) ? _player : nullptr;
}

PlayerInventoryHolder* PlayerManager::get_player() const { return _valid_player(); }

PlayerBody* PlayerManager::get_player_body() const { return dynamic_cast<PlayerBody*>(_valid_player()); }

// Falls back from the registered player to the first node in the player group, so items can be
// used on a body that has not been set as the player.
PlayerBody* PlayerManager::_target_body() const {
    if (PlayerBody* body = get_player_body()) return body;
    SceneTree* tree = get_tree() ? get_tree() : SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    Node* first = tree->get_first_node_in_group(GameGroups::PLAYER);
    if (first == nullptr || first->is_queued_for_deletion()) return nullptr;
    return dynamic_cast<PlayerBody*>(first);
}

void PlayerManager::_plain_set_player(PlayerInventoryHolder* player) {
    // The raw pointer and the weak reference must change together, because _valid_player relies on
    // the one to tell whether the other is still good.
    _player = player;
    _player_object = WeakRef<Object>(dynamic_cast<Object*>(player));
}

void PlayerManager::_disconnect_equip_inventory_signal() {
    // Connection and source are reset together; a source left behind would make set_player believe
    // that it is still connected.
    _equip_inv_connection.disconnect();
    _equip_inv_connection = Connection();
    _equip_inv_signal_source.reset();
}

void PlayerManager::set_player(PlayerInventoryHolder* player) {
    if (player == nullptr) {
        _disconnect_equip_inventory_signal();
        _plain_set_player(nullptr);
        return;
    }
    _plain_set_player(player);
    EquipRef equip = player->get_equip_inventory_data();
    if (!equip) {
        _disconnect_equip_inventory_signal();
        return;
    }
    // Setting a player that has the same inventory keeps the connection, so handlers do not pile
    // up and one update does not refresh several times.
    if (_equip_inv_signal_source.lock() != equip) {
        _disconnect_equip_inventory_signal();
        // Done before connecting, so an update raised by it does not reach the handler below.
        equip->ensure_slot_count();
        WeakRef<PlayerManager> self(this);
        _equip_inv_connection = equip->inventory_updated.connect(
            [self](InventoryData*) {
                if (PlayerManager* manager = self.get()) manager->_on_equip_inventory_updated();
            },
            this);
        _equip_inv_signal_source = equip;
    }
    // Runs even when the inventory is the same as before, since the player may be a new body that
    // wears nothing yet.
    refresh_defence_from_equipment();
}

void PlayerManager::_on_equip_inventory_updated() { refresh_defence_from_equipment(); }

// Goes through the equipment slots once to sum the defence and pick the visible helmet and armour,
// then passes the result to the body in steps: visuals, set effects, maximum health, stats or
// defence, affix effects, light. It runs when a player is set and at each update of its equipment
// inventory.
void PlayerManager::refresh_defence_from_equipment() {
    PlayerInventoryHolder* player = _valid_player();
    if (player == nullptr) return;
    EquipRef equip = player->get_equip_inventory_data();
    if (!equip) return;
    PlayerBody* body = dynamic_cast<PlayerBody*>(player);

    int64_t total = 0;
    std::shared_ptr<ItemDataEquip> helmet, armor;
    const ItemGearHooks& gear = ItemServices::gear();
    for (const SlotRef& slot : equip->slot_datas) {
        if (!slot || !slot->has_item()) continue;
        const std::shared_ptr<ItemData>& item = slot->get_item_data();
        const ItemDataEquip* worn = gear.resolve_equip(*item);
        if (worn == nullptr) continue;
        // Affix, stars and enhance count: the defence of the piece the item resolves to.
        const std::shared_ptr<ItemDataEquip> resolved = ItemDisplay::resolve_equip(item);
        // Counted before the checks on visibility, so a piece that cannot be shown still adds its
        // defence. If the item resolves to nothing, the worn piece's own value is used.
        total += resolved ? resolved->get_effective_defence() : worn->get_effective_defence();
        const int64_t kind = InventoryDataEquip::slot_index_for_item(worn);
        // The body takes shared ownership, but worn is a bare pointer. The matching shared pointer
        // is either the item itself or the base piece inside an affixed wrapper.
        std::shared_ptr<ItemDataEquip> shared;
        if (worn == item.get()) {
            shared = std::dynamic_pointer_cast<ItemDataEquip>(item);
        } else if (auto* wrapper = dynamic_cast<const ItemDataAffixedEquip*>(item.get());
                   wrapper != nullptr && wrapper->base_equip.get() == worn) {
            shared = wrapper->base_equip;
        }
        if (!shared) continue;
        // The first piece found for a place is shown; further ones of the same kind count towards
        // defence alone.
        if (kind == InventoryDataEquip::HELMET && !helmet) helmet = shared;
        if (kind == InventoryDataEquip::ARMOR && !armor) armor = shared;
    }
    if (body == nullptr) return;
    if (helmet) {
        body->equip_helmet(helmet);
    } else if (body->has_helmet_visual()) {
        body->clear_helmet_visual();
    }
    if (armor) {
        body->equip_armor(armor);
    } else if (body->has_armor_visual()) {
        body->clear_armor_visual();
    }
    Node* node = dynamic_cast<Node*>(player);
    if (auto* sets = service<PlayerEquipmentObserver>(PlayerServiceNames::BOSS_SET_EFFECTS))
        sets->refresh_from_player(node);
    if (body->has_health_component()) {
        // The values from before are kept so that the bar is touched only after a real change.
        const int64_t max_before = body->get_max_health();
        const int64_t current_before = body->get_current_health();
        body->apply_skill_tree_max_health();
        const int64_t max_after = body->get_max_health();
        const int64_t current_after = body->get_current_health();
        if (body->has_health_bar()) {
            // After the bar has been set up for a new maximum, the current health is written
            // again, even if it did not change itself.
            if (max_after != max_before) body->setup_health_bar(max_after);
            if (max_after != max_before || current_after != current_before)
                body->change_health_bar_value(current_after);
        }
    }
    if (body->has_stats_component()) {
        body->refresh_stats();
    } else {
        // The sum from the slots is used just for a body without a stats component; otherwise
        // refresh_stats takes over and the sum is dropped.
        body->set_defence(total);
    }
    if (auto* affixes = service<PlayerEquipmentObserver>(PlayerServiceNames::EQUIP_AFFIX_EFFECTS)) {
        affixes->refresh_from_player(node);
    }
    body->refresh_point_light_for_quality();
}

// Using an item has two parts: permanent gains from food are booked here and shown on the body at
// once, then the item's own use runs. An empty slot means bare hands.
void PlayerManager::use_slot_data(const std::shared_ptr<SlotData>& slot_data) {
    PlayerBody* body = _target_body();
    if (body == nullptr) return;
    auto* target = dynamic_cast<ItemUseTarget*>(body);
    if (!slot_data || !slot_data->has_item()) {
        if (target) target->equip_hand();
        return;
    }
    const std::shared_ptr<ItemData>& item = slot_data->get_item_data();
    bool gained = false;
    if (auto* food = dynamic_cast<const ItemDataFood*>(item.get())) {
        // The gain counts only if the add call reports success. A food can carry several gains,
        // and each is tried on its own.
        if (food->permanent_attack_flat > 0 && add_permanent_attack_flat(food->permanent_attack_flat, false)) {
            gained = true;
            if (body->has_stats_component()) body->refresh_stats();
        }
        if (food->permanent_attack_bonus > 0.0 && add_permanent_attack_bonus(food->permanent_attack_bonus, false)) {
            gained = true;
            if (body->has_stats_component()) body->refresh_stats();
        }
        if (food->permanent_max_health_flat > 0 &&
            add_permanent_max_health_flat(food->permanent_max_health_flat, false)) {
            gained = true;
            // The higher maximum is applied before the bar is set up, because the bar reads its
            // new limit from the body.
            body->apply_skill_tree_max_health();
            if (body->has_health_bar()) {
                body->setup_health_bar(body->get_max_health());
                body->change_health_bar_value(body->get_current_health());
            }
        }
    }
    item->use(target);
    if (gained) {
        // One unforced save covers the gains together. The values are read back from the getters,
        // so the patch holds the resulting totals and not the amounts added.
        merge_profile_and_save(Json{{K::PERMANENT_ATTACK_FLAT, get_permanent_attack_flat()},
                                    {K::PERMANENT_ATTACK_BONUS, get_permanent_attack_bonus()},
                                    {K::PERMANENT_ATTACK_PERCENT, get_permanent_attack_percent()},
                                    {K::PERMANENT_MAX_HEALTH_FLAT, get_permanent_max_health_flat()},
                                    {K::PERMANENT_MAX_HEALTH_PERCENT, get_permanent_max_health_percent()}},
                               false);
    }
}

bool PlayerManager::should_block_inventory_open() const {
    SceneTree* tree = get_tree();
    // Blocks just the frame in which the inventory was closed, so the same press cannot close and
    // reopen it: closed in frame 500, it may open again in 501. A value of -1 means that no
    // closing is recorded.
    return tree != nullptr && _inventory_close_frame >= 0 &&
           int64_t(tree->get_process_frames()) == _inventory_close_frame;
}

void PlayerManager::mark_inventory_closed_this_frame() {
    SceneTree* tree = get_tree();
    _inventory_close_frame = tree ? int64_t(tree->get_process_frames()) : -1;
}

void PlayerManager::reset_combat_engagement_state(PlayerInventoryHolder* p) {
    // Reset even when no body is found below.
    is_player_dead = false;
    // The holder passed in is preferred; if it is missing or going away, the registered player is
    // used.
    PlayerInventoryHolder* holder = _holder_valid(p) ? p : _valid_player();
    auto* body = dynamic_cast<PlayerBody*>(holder);
    if (body == nullptr) return;
    body->set_can_take_damage(true);
    // Health is not restored here. A body still at zero regains its ability to take damage but
    // keeps its bar and state as they are.
    if (!body->has_health_component() || body->get_current_health() <= 0) return;
    body->show_health_bar();
    body->change_health_bar_value(body->get_current_health());
    // Only a body that stands in DEAD is asked back to IDLE; a living body keeps its roll, attack or walk.
    if (body->is_in_dead_state()) body->request_idle_state();
}

Vector2 PlayerManager::get_global_position() const {
    if (auto* body = get_player_body()) {
        auto* node = dynamic_cast<Node*>(body);
        // A body outside the tree is passed over in favour of the group lookup, while one that is
        // no node at all is asked directly.
        if (node == nullptr || node->is_inside_tree()) return body->get_body_global_position();
    }
    SceneTree* tree = get_tree() ? get_tree() : SceneTree::get_singleton();
    if (tree != nullptr) {
        if (Node* first = tree->get_first_node_in_group(GameGroups::PLAYER);
            first != nullptr && first->is_inside_tree()) {
            if (auto* body = dynamic_cast<PlayerBody*>(first)) return body->get_body_global_position();
        }
    }
    // With no body to ask, the origin is returned, which callers cannot tell from a player who
    // really stands there.
    return Vector2{0.0f, 0.0f};
}
