#include "src/scenes/entities/player/player_manager.hpp"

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
#include "src/resources/services/game_notification_hub.hpp"
#include "src/scenes/entities/player/cloud_profile_sanitizer.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;

bool is_number(const Json& v) { return v.is_number() && !v.is_boolean(); }

std::string trim(const std::string& text) {
    const char* ws = " \t\r\n\f\v";
    const size_t begin = text.find_first_not_of(ws);
    if (begin == std::string::npos) return "";
    const size_t end = text.find_last_not_of(ws);
    return text.substr(begin, end - begin + 1);
}

const Json& value_or_null(const Json& obj, const char* key) {
    static const Json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

struct RegionKeys {
    const char* camps;
    const char* chests;
    const char* states;
};

RegionKeys region_keys(PlayerManager::Region region) {
    switch (region) {
    case PlayerManager::Region::DEEP_JUNGLE:
        return {K::DEEP_JUNGLE_CLEARED_CAMPS, K::DEEP_JUNGLE_LOOTED_CHESTS, K::DEEP_JUNGLE_CHEST_STATES};
    case PlayerManager::Region::OTHER_WORLD:
        return {K::OTHER_WORLD_CLEARED_CAMPS, K::OTHER_WORLD_LOOTED_CHESTS, K::OTHER_WORLD_CHEST_STATES};
    case PlayerManager::Region::HEAVEN:
        break;
    }
    return {K::HEAVEN_CLEARED_CAMPS, K::HEAVEN_LOOTED_CHESTS, K::HEAVEN_CHEST_STATES};
}

Json to_json_list(const std::vector<std::string>& list) {
    Json out = Json::array();
    for (const std::string& s : list) out.push_back(s);
    return out;
}

Json to_json_list(const std::vector<int64_t>& list) {
    Json out = Json::array();
    for (int64_t v : list) out.push_back(v);
    return out;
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
    if (ItemServices::player_manager() == this) ItemServices::set_player_manager(nullptr);
}

void PlayerManager::_enter_tree() {
    set_process_mode(PROCESS_MODE_ALWAYS);
    set_process(true);
    ItemServices::set_player_manager(this);
    if (!_hooks_registered) {
        if (ProfileStorageManager* store = _store()) {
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

ProfileStorageManager* PlayerManager::_store() const { return service<ProfileStorageManager>(Names::STORE); }

InventoryContainerManager* PlayerManager::_containers() const {
    return service<InventoryContainerManager>(Names::CONTAINERS);
}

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
    static Json detached = Json::object();
    if (!detached.is_object()) detached = Json::object();
    return detached;
}

void PlayerManager::ensure_persisted_profile_loaded() {
    if (ProfileStorageManager* store = _store()) store->ensure_loaded();
}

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
        for (auto it = patch.begin(); it != patch.end(); ++it) profile[it.key()] = it.value();
    }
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
    _sync_persistent_inventories_from_active_scene();
    _align_save_inventory_registration();
    InventoryRef backpack = _resolve_save_player_inventory();
    EquipRef equip = _resolve_save_equip_inventory();
    if (!backpack || !equip) return Json::object();
    InventoryRef warehouse = _resolve_save_warehouse_inventory();
    InventoryRef planting_box = _resolve_save_planting_box_inventory();
    return _protect_empty_persistent_slots_payload(build_inventory_save_payload(backpack, equip, warehouse, planting_box));
}

void PlayerManager::_on_profile_loaded_from_storage() {
    _apply_cached_coins();
    _apply_cached_menu_preferences();
    repair_warehouse_size_cap_once();
}

void PlayerManager::_invalidate_profile_caches() {
    _deep_jungle_cleared_camp_lookup.clear();
    _deep_jungle_looted_chest_lookup.clear();
    _other_world_cleared_camp_lookup.clear();
    _other_world_looted_chest_lookup.clear();
    _deep_jungle_cleared_camp_lookup_ready = false;
    _deep_jungle_looted_chest_lookup_ready = false;
    _other_world_cleared_camp_lookup_ready = false;
    _other_world_looted_chest_lookup_ready = false;
}

// ================================================================================================ scene changes

bool PlayerManager::save_complete_profile_before_scene_change() {
    _sync_persistent_inventories_from_active_scene();
    _align_save_inventory_registration();
    flush_pending_coin_credits();
    if (auto* daily = service<SceneChangeStateFlush>(Names::DAILY_AD)) daily->flush_state_before_scene_change();
    ProfileStorageManager* store = _store();
    if (!store) {
        push_warning("PlayerManager: no profile store; the complete save cannot be written");
        return false;
    }
    store->ensure_loaded();
    if (store->is_corruption_fallback()) {
        // The save file is damaged and its backup has not been restored or declined: nothing can be
        // written, so the save did not happen.
        push_warning("PlayerManager: complete save refused while the damaged save's backup restore is pending");
        return false;
    }
    return store->flush_full_sync();
}

void PlayerManager::change_scene_to_file(const std::string& scene_path) {
    SceneTree* tree = get_tree();
    if (tree == nullptr || scene_path.empty()) return;
    if (!save_complete_profile_before_scene_change()) {
        push_warning("PlayerManager: complete save failed before scene change to " + scene_path);
        _notify_save_warning(MSG_SCENE_CHANGE_CANCELLED);
        return;
    }
    _plain_set_player(nullptr);
    std::string error;
    if (!tree->change_scene_to_file(scene_path, &error)) {
        push_warning("PlayerManager: the scene " + scene_path + " could not be opened: " + error);
    }
}

void PlayerManager::reload_current_scene_with_complete_save() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    if (!save_complete_profile_before_scene_change()) {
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
    if (_my_island_challenge_session_active) return;
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && !containers->hydrate_from_profile_if_needed()) {
        push_warning("PlayerManager: session sync did not hydrate inventories (registration missing?)");
    }
    if (!_hydrated()) reconcile_empty_persistent_containers_from_profile();
    _heal_empty_persistent_containers_from_profile_if_mismatch();
    if (!_hydrated()) {
        if (containers != nullptr && verify_persistent_inventories_match_profile()) {
            containers->mark_profile_hydrated();
        } else {
            _finish_session_enter_side_effects();
            return;
        }
    }
    _merge_registered_inventories_into_persisted_profile();
    _finish_session_enter_side_effects();
}

void PlayerManager::_finish_session_enter_side_effects() {
    _apply_cached_coins();
    _apply_cached_menu_preferences();
    if (auto* achievements = service<PlayerAchievementNotices>(Names::ACHIEVEMENT)) {
        achievements->reconcile_after_inventories_ready();
    }
}

// ================================================================================================ registration

void PlayerManager::register_player_inventory(const InventoryRef& inventory) {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (inventory) containers->register_backpack(inventory);
        InventoryRef kept = containers->get_backpack() ? containers->get_backpack() : inventory;
        _registered_player_inventory = kept;
        if (kept) apply_backpack_size_to(kept);
        return;
    }
    _registered_player_inventory = inventory;
    if (inventory) apply_backpack_size_to(inventory);
}

void PlayerManager::register_equip_inventory(const EquipRef& inventory) {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (inventory) containers->register_equip(inventory);
        _registered_equip_inventory = containers->get_equip() ? containers->get_equip() : inventory;
        return;
    }
    _registered_equip_inventory = inventory;
}

void PlayerManager::register_warehouse_inventory(const InventoryRef& inventory) {
    _registered_warehouse_inventory = inventory;
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        // No inventory is handed over: the service would drop its own and make a fresh empty one, which
        // the next save would store over the saved items.
        if (inventory) containers->register_warehouse(inventory);
        return;
    }
    if (inventory) apply_warehouse_size_to(inventory);
}

void PlayerManager::register_planting_box_inventory(const InventoryRef& inventory) {
    _registered_planting_box_inventory = inventory;
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        // No inventory is handed over: the service would drop its own and make a fresh empty one, which
        // the next save would store over the saved items.
        if (inventory) containers->register_planting_box(inventory);
        return;
    }
    if (inventory) apply_planting_box_size_to(inventory);
}

void PlayerManager::unregister_player_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _containers(); containers && containers->is_session_active()) {
        containers->unregister_backpack(inventory);
    }
    if (_registered_player_inventory == inventory) _registered_player_inventory = nullptr;
}

void PlayerManager::unregister_equip_inventory(const EquipRef& inventory) {
    if (InventoryContainerManager* containers = _containers(); containers && containers->is_session_active()) {
        containers->unregister_equip(inventory);
    }
    if (_registered_equip_inventory == inventory) _registered_equip_inventory = nullptr;
}

void PlayerManager::unregister_warehouse_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _containers(); containers && containers->is_session_active()) {
        containers->unregister_warehouse(inventory);
    }
    if (_registered_warehouse_inventory == inventory) _registered_warehouse_inventory = nullptr;
}

void PlayerManager::unregister_planting_box_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _containers(); containers && containers->is_session_active()) {
        containers->unregister_planting_box(inventory);
    }
    if (_registered_planting_box_inventory == inventory) _registered_planting_box_inventory = nullptr;
}

PlayerManager::InventoryRef PlayerManager::get_registered_player_inventory() const {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_backpack()) {
        return containers->get_backpack();
    }
    return _registered_player_inventory;
}

PlayerManager::EquipRef PlayerManager::get_registered_equip_inventory() const {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_equip()) {
        return containers->get_equip();
    }
    return _registered_equip_inventory;
}

PlayerManager::InventoryRef PlayerManager::get_registered_warehouse_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef warehouse = containers->get_warehouse()) return warehouse;
    }
    return _registered_warehouse_inventory;
}

PlayerManager::InventoryRef PlayerManager::get_registered_planting_box_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef box = containers->get_planting_box()) return box;
    }
    return _registered_planting_box_inventory;
}

std::shared_ptr<InventoryDataEquip> PlayerManager::get_active_equip_inventory() const {
    if (PlayerInventoryHolder* player = _valid_player()) {
        if (EquipRef equip = player->get_equip_inventory_data()) return equip;
    }
    return _registered_equip_inventory;
}

std::vector<PlayerManager::InventoryRef> PlayerManager::get_farm_item_inventories(const InventoryRef& backpack) {
    std::vector<InventoryRef> list;
    InventoryRef box = get_registered_planting_box_inventory();
    if (box && box != backpack) list.push_back(box);
    if (backpack) list.push_back(backpack);
    return list;
}

std::vector<PlayerManager::InventoryRef> PlayerManager::get_workbench_material_inventories(const InventoryRef& backpack) {
    std::vector<InventoryRef> list = get_farm_item_inventories(backpack);
    InventoryRef warehouse = get_registered_warehouse_inventory();
    if (warehouse && std::find(list.begin(), list.end(), warehouse) == list.end()) list.push_back(warehouse);
    return list;
}

PlayerManager::InventoryRef PlayerManager::reset_blacksmith_shop_inventory() {
    InventoryContainerManager* containers = _containers();
    return containers ? containers->reset_blacksmith_shop() : nullptr;
}

PlayerManager::InventoryRef PlayerManager::get_blacksmith_shop_inventory() {
    InventoryContainerManager* containers = _containers();
    return containers ? containers->get_blacksmith_shop() : nullptr;
}

void PlayerManager::unregister_player_trash_clear_callback(const TrashClearCallback& callback) {
    if (callback && _player_trash_clear_callback == callback) _player_trash_clear_callback.reset();
}

void PlayerManager::_clear_registered_player_trash_ui() {
    if (_player_trash_clear_callback && *_player_trash_clear_callback) (*_player_trash_clear_callback)();
}

Node* PlayerManager::_resolve_game_persistent_inventory_host() const {
    SceneTree* tree = get_tree() ? get_tree() : SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    if (Node* current = tree->get_current_scene();
        current != nullptr && !current->is_queued_for_deletion() && dynamic_cast<PersistentInventoryHost*>(current)) {
        return current;
    }
    for (Node* child : tree->get_root()->get_children()) {
        if (!child->is_queued_for_deletion() && dynamic_cast<PersistentInventoryHost*>(child)) return child;
    }
    return nullptr;
}

PlayerInventoryHolder* PlayerManager::_resolve_live_player_from_game_host() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    if (host == nullptr) return nullptr;
    PlayerInventoryHolder* player = host->get_host_player();
    return _holder_valid(player) ? player : nullptr;
}

PlayerManager::InventoryRef PlayerManager::_resolve_game_persistent_warehouse_inventory() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    return host ? host->get_persistent_warehouse_inventory() : nullptr;
}

PlayerManager::InventoryRef PlayerManager::_resolve_game_persistent_planting_box_inventory() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    return host ? host->get_persistent_planting_box_inventory() : nullptr;
}

void PlayerManager::_sync_persistent_inventories_from_active_scene() {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    if (host == nullptr) return;
    host->sync_player_manager_save_bindings();
    _align_save_inventory_registration();
}

void PlayerManager::_align_save_inventory_registration() {
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) _plain_set_player(live);
    PlayerInventoryHolder* player = _valid_player();
    if (player == nullptr) return;
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        containers->assign_global_inventories_to_player(player);
        register_player_inventory(containers->get_backpack());
        register_equip_inventory(containers->get_equip());
        return;
    }
    if (InventoryRef backpack = player->get_inventory_data()) register_player_inventory(backpack);
    if (EquipRef equip = player->get_equip_inventory_data()) register_equip_inventory(equip);
}

bool PlayerManager::_has_registered_inventories_for_save() {
    return _resolve_save_player_inventory() != nullptr && _resolve_save_equip_inventory() != nullptr;
}

PlayerManager::InventoryRef PlayerManager::_resolve_save_player_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_backpack()) {
        InventoryRef backpack = containers->get_backpack();
        register_player_inventory(backpack);
        return backpack;
    }
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) {
        if (InventoryRef backpack = live->get_inventory_data()) {
            _plain_set_player(live);
            register_player_inventory(backpack);
            return backpack;
        }
    }
    if (PlayerInventoryHolder* player = _valid_player()) {
        if (InventoryRef backpack = player->get_inventory_data()) {
            if (backpack != _registered_player_inventory) register_player_inventory(backpack);
            return backpack;
        }
    }
    return _registered_player_inventory;
}

PlayerManager::EquipRef PlayerManager::_resolve_save_equip_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_equip()) {
        EquipRef equip = containers->get_equip();
        register_equip_inventory(equip);
        return equip;
    }
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) {
        if (EquipRef equip = live->get_equip_inventory_data()) {
            _plain_set_player(live);
            register_equip_inventory(equip);
            return equip;
        }
    }
    if (PlayerInventoryHolder* player = _valid_player()) {
        if (EquipRef equip = player->get_equip_inventory_data()) {
            if (equip != _registered_equip_inventory) register_equip_inventory(equip);
            return equip;
        }
    }
    return _registered_equip_inventory;
}

PlayerManager::InventoryRef PlayerManager::_resolve_save_warehouse_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef warehouse = containers->get_warehouse()) {
            register_warehouse_inventory(warehouse);
            return warehouse;
        }
    }
    if (_registered_warehouse_inventory) return _registered_warehouse_inventory;
    return _resolve_game_persistent_warehouse_inventory();
}

PlayerManager::InventoryRef PlayerManager::_resolve_save_planting_box_inventory() {
    InventoryContainerManager* containers = _containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef box = containers->get_planting_box()) {
            register_planting_box_inventory(box);
            return box;
        }
    }
    if (_registered_planting_box_inventory) return _registered_planting_box_inventory;
    return _resolve_game_persistent_planting_box_inventory();
}

// ================================================================================================ payload

Json PlayerManager::build_inventory_save_payload(const InventoryRef& player_inventory, const EquipRef& equip_inventory,
                                                 const InventoryRef& warehouse_inventory,
                                                 const InventoryRef& planting_box_inventory) {
    if (!player_inventory || !equip_inventory) return Json::object();
    ensure_persisted_profile_loaded();
    refresh_best_fish_catch_from_inventories(player_inventory, equip_inventory, warehouse_inventory,
                                             planting_box_inventory);
    const Json& profile = _profile_data();
    Json payload = Json::object();
    payload[K::VERSION] = PLAYER_INVENTORY_SAVE_VERSION;
    payload[K::INVENTORY_SLOTS] = ItemPersistence::serialize_slots(player_inventory->slot_datas);
    payload[K::EQUIP_SLOTS] = ItemPersistence::serialize_slots(equip_inventory->slot_datas);
    if (warehouse_inventory) {
        payload[K::WAREHOUSE_SLOTS] = ItemPersistence::serialize_slots(warehouse_inventory->slot_datas);
    } else {
        const Json& saved = value_or_null(profile, K::WAREHOUSE_SLOTS);
        payload[K::WAREHOUSE_SLOTS] = saved.is_array() ? saved : Json::array();
    }
    if (planting_box_inventory) {
        payload[K::PLANTING_BOX_SLOTS] = ItemPersistence::serialize_slots(planting_box_inventory->slot_datas);
    } else {
        const Json& saved = value_or_null(profile, K::PLANTING_BOX_SLOTS);
        payload[K::PLANTING_BOX_SLOTS] = saved.is_array() ? saved : Json::array();
    }
    payload[K::BACKPACK_SIZE] = std::max(get_backpack_size(), player_inventory->get_slot_count());
    const int64_t warehouse_count = warehouse_inventory ? warehouse_inventory->get_slot_count()
                                                        : int64_t(payload[K::WAREHOUSE_SLOTS].size());
    payload[K::WAREHOUSE_SIZE] = std::max(get_warehouse_size(), warehouse_count);
    payload[K::COINS] = coins;
    payload[K::PERMANENT_ATTACK_FLAT] = get_permanent_attack_flat();
    payload[K::PERMANENT_ATTACK_BONUS] = get_permanent_attack_bonus();
    payload[K::PERMANENT_ATTACK_PERCENT] = get_permanent_attack_percent();
    payload[K::PERMANENT_MAX_HEALTH_FLAT] = get_permanent_max_health_flat();
    payload[K::PERMANENT_MAX_HEALTH_PERCENT] = get_permanent_max_health_percent();
    payload[K::SCARECROW_MAX_HP] = get_scarecrow_max_hp();
    payload[K::AD_MILESTONE_WAREHOUSE_BONUS] = get_ad_milestone_warehouse_bonus();
    return payload;
}

Json PlayerManager::_protect_empty_persistent_slots_payload(const Json& payload) {
    if (!payload.is_object() || payload.empty()) return payload;
    ensure_persisted_profile_loaded();
    return InventorySaveGuard::protect(payload, _profile_data(), _hydrated());
}

Json PlayerManager::_build_registered_inventory_payload() {
    InventoryRef backpack = _resolve_save_player_inventory();
    EquipRef equip = _resolve_save_equip_inventory();
    if (!backpack || !equip) return Json::object();
    return build_inventory_save_payload(backpack, equip, _resolve_save_warehouse_inventory(),
                                        _resolve_save_planting_box_inventory());
}

void PlayerManager::_merge_registered_inventories_into_persisted_profile() {
    if (!_has_registered_inventories_for_save()) return;
    Json payload = _build_registered_inventory_payload();
    if (payload.empty()) return;
    payload = _protect_empty_persistent_slots_payload(payload);
    if (payload.empty()) return;
    merge_profile_and_save(payload, false);
}

bool PlayerManager::persist_menu_inventories(const EquipRef& equip_inventory, const InventoryRef& player_inventory,
                                             const InventoryRef& warehouse_inventory,
                                             const InventoryRef& planting_box_inventory) {
    InventoryRef backpack = player_inventory ? player_inventory : _registered_player_inventory;
    InventoryRef warehouse = warehouse_inventory ? warehouse_inventory : _registered_warehouse_inventory;
    InventoryRef box = planting_box_inventory ? planting_box_inventory : _registered_planting_box_inventory;
    if (!backpack || !warehouse || !equip_inventory) {
        push_warning("PlayerManager: menu inventories not saved: the backpack, the warehouse or the equipment "
                     "inventory is missing");
        return false;
    }
    Json payload = _protect_empty_persistent_slots_payload(build_inventory_save_payload(backpack, equip_inventory, warehouse, box));
    if (payload.empty()) {
        push_warning("PlayerManager: menu inventories not saved: nothing to store");
        return false;
    }
    return merge_profile_and_save(payload, false);
}

bool PlayerManager::persist_player_inventories_immediately(PlayerInventoryHolder* player, bool force_sync) {
    InventoryContainerManager* containers = _containers();
    if (_holder_valid(player) && containers != nullptr && containers->is_session_active()) {
        containers->assign_global_inventories_to_player(player);
    }
    _sync_persistent_inventories_from_active_scene();
    _align_save_inventory_registration();
    InventoryRef backpack = _resolve_save_player_inventory();
    EquipRef equip = _resolve_save_equip_inventory();
    if (!backpack || !equip) {
        push_warning("PlayerManager: inventories not saved: no backpack or equipment inventory is registered");
        return false;
    }
    Json payload = _protect_empty_persistent_slots_payload(build_inventory_save_payload(
        backpack, equip, _resolve_save_warehouse_inventory(), _resolve_save_planting_box_inventory()));
    if (payload.empty()) {
        push_warning("PlayerManager: inventories not saved: nothing to store");
        return false;
    }
    return merge_profile_and_save(payload, force_sync);
}

void PlayerManager::_apply_profile_slots_to_inventory(const InventoryRef& inventory, const Json& saved) {
    if (!inventory) return;
    const Json slots = ProfileMigrations::coerce_saved_slots_value(saved);
    if (slots.empty() && !saved.is_null() && !saved.is_array()) {
        push_warning("PlayerManager: skipped inventory apply because saved slots are not an array");
        return;
    }
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i) {
        inventory->slot_datas[i] = i < slots.size() ? ItemPersistence::deserialize_slot(slots[i]) : nullptr;
    }
}

bool PlayerManager::apply_profile_inventories_from_data(const Json& data) {
    InventoryRef backpack = get_registered_player_inventory();
    EquipRef equip = get_registered_equip_inventory();
    if (!backpack || !equip) {
        push_warning("PlayerManager: inventories not restored: no backpack or equipment inventory is registered");
        return false;
    }
    repair_persisted_warehouse_size();
    repair_persisted_backpack_size();
    apply_backpack_size_to(backpack);
    InventoryRef warehouse = get_registered_warehouse_inventory();
    InventoryRef box = get_registered_planting_box_inventory();
    if (warehouse) apply_warehouse_size_to(warehouse);
    if (box) apply_planting_box_size_to(box);

    const Json& saved_backpack = value_or_null(data, K::INVENTORY_SLOTS);
    _apply_profile_slots_to_inventory(backpack, saved_backpack.is_null() ? Json::array() : saved_backpack);
    grant_starter_sword_if_needed(backpack);
    equip->ensure_slot_count();
    _apply_profile_slots_to_inventory(equip, value_or_null(data, K::EQUIP_SLOTS));
    if (warehouse) _apply_profile_slots_to_inventory(warehouse, value_or_null(data, K::WAREHOUSE_SLOTS));
    if (box) _apply_profile_slots_to_inventory(box, value_or_null(data, K::PLANTING_BOX_SLOTS));

    if (data.is_object() && data.contains(K::COINS)) {
        coins = std::max<int64_t>(0, JsonUtil::to_int(data[K::COINS], 0));
        coins_changed.emit(coins);
    }
    backpack->emit_inventory_updated();
    equip->emit_inventory_updated();
    if (warehouse) warehouse->emit_inventory_updated();
    if (box) box->emit_inventory_updated();
    _clear_registered_player_trash_ui();
    return true;
}

bool PlayerManager::apply_persisted_inventory_to_registered() {
    ensure_persisted_profile_loaded();
    return apply_profile_inventories_from_data(_profile_data());
}

void PlayerManager::reapply_planting_box_slots_from_profile() {
    InventoryRef box = get_registered_planting_box_inventory();
    if (!box) return;
    ensure_persisted_profile_loaded();
    apply_planting_box_size_to(box);
    _apply_profile_slots_to_inventory(box, _profile_value(K::PLANTING_BOX_SLOTS));
    box->emit_inventory_updated();
}

void PlayerManager::reconcile_empty_persistent_containers_from_profile() {
    if (_hydrated()) return;
    _apply_profile_slots_to_empty_persistent_containers();
}

void PlayerManager::_apply_profile_slots_to_empty_persistent_containers() {
    ensure_persisted_profile_loaded();
    auto needs_fill = [this](const InventoryRef& inventory, const char* key) {
        return inventory && !InventorySaveGuard::inventory_has_any_item(inventory.get()) &&
               InventorySaveGuard::profile_slots_have_any_item(_profile_value(key));
    };
    if (InventoryRef backpack = get_registered_player_inventory(); needs_fill(backpack, K::INVENTORY_SLOTS)) {
        repair_persisted_backpack_size();
        apply_backpack_size_to(backpack);
        _apply_profile_slots_to_inventory(backpack, _profile_value(K::INVENTORY_SLOTS));
        grant_starter_sword_if_needed(backpack);
        backpack->emit_inventory_updated();
    }
    if (EquipRef equip = get_registered_equip_inventory(); needs_fill(equip, K::EQUIP_SLOTS)) {
        equip->ensure_slot_count();
        _apply_profile_slots_to_inventory(equip, _profile_value(K::EQUIP_SLOTS));
        equip->emit_inventory_updated();
    }
    if (InventoryRef warehouse = get_registered_warehouse_inventory(); needs_fill(warehouse, K::WAREHOUSE_SLOTS)) {
        repair_persisted_warehouse_size();
        apply_warehouse_size_to(warehouse);
        _apply_profile_slots_to_inventory(warehouse, _profile_value(K::WAREHOUSE_SLOTS));
        warehouse->emit_inventory_updated();
    }
    if (InventoryRef box = get_registered_planting_box_inventory(); needs_fill(box, K::PLANTING_BOX_SLOTS)) {
        apply_planting_box_size_to(box);
        _apply_profile_slots_to_inventory(box, _profile_value(K::PLANTING_BOX_SLOTS));
        box->emit_inventory_updated();
    }
}

void PlayerManager::_heal_empty_persistent_containers_from_profile_if_mismatch() {
    if (verify_persistent_inventories_match_profile()) return;
    push_warning("PlayerManager: persistent inventory mismatch after hydrate; healing from profile");
    _apply_profile_slots_to_empty_persistent_containers();
}

bool PlayerManager::verify_persistent_inventories_match_profile() {
    ensure_persisted_profile_loaded();
    const Json profile = _profile_data();
    return _verify_cloud_inventory_restored(profile);
}

bool PlayerManager::_verify_cloud_inventory_restored(const Json& profile) {
    const std::pair<InventoryRef, const char*> pairs[] = {
        {get_registered_player_inventory(), K::INVENTORY_SLOTS},
        {get_registered_equip_inventory(), K::EQUIP_SLOTS},
        {get_registered_warehouse_inventory(), K::WAREHOUSE_SLOTS},
        {get_registered_planting_box_inventory(), K::PLANTING_BOX_SLOTS},
    };
    for (const auto& [inventory, key] : pairs) {
        if (!InventorySaveGuard::profile_slots_have_any_item(value_or_null(profile, key))) continue;
        if (!inventory || !InventorySaveGuard::inventory_has_any_item(inventory.get())) return false;
    }
    return true;
}

void PlayerManager::_emit_persistent_inventory_refresh() {
    if (InventoryRef backpack = get_registered_player_inventory()) backpack->emit_inventory_updated();
    if (EquipRef equip = get_registered_equip_inventory()) equip->emit_inventory_updated();
    if (InventoryRef warehouse = get_registered_warehouse_inventory()) warehouse->emit_inventory_updated();
    if (InventoryRef box = get_registered_planting_box_inventory()) box->emit_inventory_updated();
}

// ================================================================================================ cloud

Json PlayerManager::get_profile_for_cloud_export() {
    if (auto* pet = service<PetCollectionSaveControl>(Names::PET)) pet->flush_pending_collection_save();
    ProfileStorageManager* store = _store();
    if (store == nullptr) return get_persisted_profile();
    store->export_profile_after_flush([this]() {
        if (auto* quests = service<ProfileDataProvider>(Names::QUEST)) {
            const Json patch = quests->get_profile_patch();
            if (patch.is_object() && !patch.empty()) merge_profile_and_save(patch, true);
        }
        if (!save_complete_profile_before_scene_change()) _merge_registered_inventories_into_persisted_profile();
    });
    Json copy = store->get_profile();
    for (const char* name : {Names::PET, Names::QUEST, Names::AD_MILESTONE, Names::DAILY_AD}) {
        if (auto* enricher = service<ProfileExportEnricher>(name)) {
            Json enriched = enricher->enrich_profile_for_export(copy);
            if (enriched.is_object()) copy = std::move(enriched);
        }
    }
    return copy;
}

Json PlayerManager::normalize_cloud_profile_dict(const Json& raw) { return ProfileMigrations::normalize_cloud_profile_dict(raw); }

Json PlayerManager::merge_cloud_profile_with_local(const Json& cloud_profile) {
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

bool PlayerManager::import_cloud_profile(const Json& profile) {
    ProfileStorageManager* store = _store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the cloud profile cannot be imported");
        return false;
    }
    Json work = ProfileMigrations::normalize_cloud_profile_dict(profile);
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
    auto* pet = service<PetCollectionSaveControl>(Names::PET);
    if (pet) pet->cancel_pending_collection_save();
    if (InventoryContainerManager* containers = _containers()) containers->reset_global_profile_hydration();
    if (!store->import_profile(work)) {
        push_warning("PlayerManager: the imported cloud profile could not be written; it is kept in memory");
        return false;
    }
    if (pet) pet->reload_from_profile();
    return true;
}

void PlayerManager::_clear_registered_persistent_inventories_for_cloud_rehydrate() {
    for (InventoryRef inventory : {get_registered_player_inventory(), InventoryRef(get_registered_equip_inventory()),
                                   get_registered_warehouse_inventory(), get_registered_planting_box_inventory()}) {
        if (!inventory) continue;
        for (SlotRef& slot : inventory->slot_datas) slot = nullptr;
        inventory->emit_inventory_updated();
    }
}

void PlayerManager::_sync_ad_progress_from_profile(const Json& profile) {
    for (const char* name : {Names::AD_MILESTONE, Names::DAILY_AD}) {
        if (auto* ads = service<AdProgressProfileReload>(name)) ads->reload_from_profile_data(profile);
    }
}

bool PlayerManager::reload_session_after_cloud_import(const Json& profile_snapshot) {
    if (_my_island_challenge_session_active) {
        push_warning("PlayerManager: cloud import skipped during island challenge session");
        return false;
    }
    InventoryContainerManager* containers = _containers();
    if (containers == nullptr || !containers->is_session_active()) {
        push_warning("PlayerManager: cloud import requires an active inventory session");
        return false;
    }
    const bool has_snapshot = profile_snapshot.is_object() && !profile_snapshot.empty();
    Json work;
    if (has_snapshot) {
        work = profile_snapshot;
        const CloudProfileSanitizer::Result result = CloudProfileSanitizer::sanitize(work);
        if (!result.ok) {
            push_warning("PlayerManager: cloud profile refused: " + result.reason);
            return false;
        }
    }
    containers->reset_global_profile_hydration();
    auto* placed_flag = service<PlacedObjectsLoadedFlag>(Names::PLACED_OBJECTS);
    if (placed_flag) placed_flag->reset_profile_objects_loaded();
    ensure_persisted_profile_loaded();
    if (!has_snapshot) work = get_persisted_profile();
    ProfileMigrations::repair_profile_inventory_slots(work);
    ProfileMigrations::apply_size_repairs(work);
    if (has_snapshot) {
        Json& live = _profile_data();
        for (auto it = work.begin(); it != work.end(); ++it) live[it.key()] = it.value();
    }
    containers->register_all_with_player_manager();
    _clear_registered_persistent_inventories_for_cloud_rehydrate();
    auto* placed = service<PlacedObjectsProfileReload>(Names::PLACED_OBJECTS);
    auto reload_placed = [placed]() {
        if (!placed) return;
        placed->force_reload_from_profile();
        placed->reset_runtime_tracking();
    };
    if (!apply_profile_inventories_from_data(work)) {
        push_warning("PlayerManager: cloud import did not hydrate inventories");
        reload_placed();
        return false;
    }
    _apply_profile_slots_to_empty_persistent_containers();
    if (!_verify_cloud_inventory_restored(work)) {
        push_warning("PlayerManager: cloud import inventory verification failed, retrying reconcile");
        _apply_profile_slots_to_empty_persistent_containers();
        if (!_verify_cloud_inventory_restored(work)) {
            push_warning("PlayerManager: cloud import left persistent inventories empty while the profile has items");
            reload_placed();
            return false;
        }
    }
    _emit_persistent_inventory_refresh();
    containers->mark_profile_hydrated();
    if (placed) placed->reset_runtime_tracking();
    if (!work.empty()) _sync_ad_progress_from_profile(work);
    _apply_cached_coins();
    _apply_cached_menu_preferences();
    return true;
}

bool PlayerManager::reload_persisted_profile() {
    _invalidate_profile_caches();
    InventoryContainerManager* containers = _containers();
    if (containers) containers->reset_global_profile_hydration();
    if (auto* placed_flag = service<PlacedObjectsLoadedFlag>(Names::PLACED_OBJECTS)) {
        placed_flag->reset_profile_objects_loaded();
    }
    ProfileStorageManager* store = _store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the profile cannot be reloaded");
        return false;
    }
    return store->reload_from_disk(
        [this]() {
            if (auto* placed = service<PlacedObjectsProfileReload>(Names::PLACED_OBJECTS)) {
                placed->force_reload_from_profile();
            }
            InventoryContainerManager* service_now = _containers();
            return service_now ? service_now->force_hydrate_from_profile() : apply_persisted_inventory_to_registered();
        },
        true);
}

std::string PlayerManager::get_profile_unionid(const Json& profile) {
    const Json& v = value_or_null(profile, K::SAVE_UNIONID);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    return "";
}

std::string PlayerManager::get_save_unionid() {
    ensure_persisted_profile_loaded();
    return get_profile_unionid(_profile_data());
}

std::string PlayerManager::get_current_tap_unionid() const {
    std::shared_ptr<StoreServices> store = StoreServices::get();
    return store ? store->current_unionid() : "";
}

bool PlayerManager::local_save_matches_tap_unionid(const std::string& unionid) {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    const std::string saved = get_save_unionid();
    if (saved.empty() || account.empty()) return true;
    return saved == account;
}

bool PlayerManager::cloud_save_matches_tap_unionid(const Json& profile, const std::string& unionid) const {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    const std::string saved = get_profile_unionid(profile);
    if (saved.empty()) return true;
    if (account.empty()) return false;
    return saved == account;
}

bool PlayerManager::bind_save_unionid_if_empty(const std::string& unionid) {
    const std::string account = unionid.empty() ? get_current_tap_unionid() : unionid;
    if (account.empty()) return false;
    const std::string saved = get_save_unionid();
    if (!saved.empty()) {
        if (saved == account) return true;
        // Never hand a save over silently: the caller must ask the player (account switch).
        push_warning("PlayerManager: the local save belongs to another store account; it stays bound to it");
        return false;
    }
    return merge_profile_and_save(Json{{K::SAVE_UNIONID, account}}, false);
}

bool PlayerManager::clear_local_save_for_account_switch(const std::string& new_unionid) {
    const std::string account = new_unionid.empty() ? get_current_tap_unionid() : new_unionid;
    ProfileStorageManager* store = _store();
    if (store == nullptr) {
        push_warning("PlayerManager: no profile store; the local save cannot be cleared");
        return false;
    }
    std::string error;
    if (FileAccess::exists(PLAYER_PROFILE_SAVE_PATH) && !FileAccess::remove(PLAYER_PROFILE_SAVE_PATH, &error)) {
        push_warning("PlayerManager: the old save could not be deleted: " + error);
        return false;
    }
    // The old account's backup goes too: offered later, it would hand that account's progress to this one.
    if (FileAccess::exists(K::BACKUP_SAVE_PATH) && !FileAccess::remove(K::BACKUP_SAVE_PATH, &error)) {
        push_warning("PlayerManager: the old save's backup could not be deleted: " + error);
        return false;
    }
    store->consume_backup_restore_offer();
    store->clear_corruption_fallback();
    store->invalidate_loaded_state();
    coins = STARTING_COINS;
    Json fresh = {{K::VERSION, PLAYER_INVENTORY_SAVE_VERSION}, {K::COINS, STARTING_COINS}};
    if (!account.empty()) fresh[K::SAVE_UNIONID] = account;
    if (!save_persisted_profile(fresh, true)) {
        push_warning("PlayerManager: the fresh save for the new store account could not be written");
        return false;
    }
    return reload_persisted_profile();
}

// ================================================================================================ sizes

int64_t PlayerManager::_infer_backpack_size_from_profile(const Json& profile) {
    return ProfileMigrations::infer_backpack_size(profile);
}

int64_t PlayerManager::_infer_warehouse_size_from_profile(const Json& profile) {
    return ProfileMigrations::infer_warehouse_size(profile);
}

int64_t PlayerManager::get_backpack_size() {
    ensure_persisted_profile_loaded();
    return _infer_backpack_size_from_profile(_profile_data());
}

int64_t PlayerManager::get_warehouse_size() {
    ensure_persisted_profile_loaded();
    return _infer_warehouse_size_from_profile(_profile_data());
}

int64_t PlayerManager::get_planting_box_size() {
    ensure_persisted_profile_loaded();
    const int64_t saved = ProfileMigrations::infer_planting_box_size(_profile_data());
    int64_t live = PLANTING_BOX_SLOT_COUNT;
    if (auto* workbench = service<PlantingBoxCapacitySource>(Names::WORKBENCH)) {
        live = workbench->get_planting_box_capacity();
    }
    return std::min(std::max(saved, live), CloudProfileSanitizer::MAX_SLOTS * 4);
}

bool PlayerManager::_apply_size_to(const InventoryRef& inventory, int64_t size) {
    if (!inventory) return false;
    if (inventory->get_slot_count() == size) return true;
    if (!inventory->can_resize_slot_count(size)) {
        push_warning("PlayerManager: an inventory keeps its " + std::to_string(inventory->get_slot_count()) +
                     " slots: a slot at or past " + std::to_string(size) + " holds an item");
        return false;
    }
    return inventory->resize_slot_count(size);
}

bool PlayerManager::apply_backpack_size_to(const InventoryRef& inventory) {
    return inventory && _apply_size_to(inventory, get_backpack_size());
}

bool PlayerManager::apply_warehouse_size_to(const InventoryRef& inventory) {
    return inventory && _apply_size_to(inventory, get_warehouse_size());
}

bool PlayerManager::apply_planting_box_size_to(const InventoryRef& inventory) {
    return inventory && _apply_size_to(inventory, get_planting_box_size());
}

bool PlayerManager::_try_set_size(bool backpack, int64_t new_size, const InventoryRef& given) {
    new_size = std::clamp<int64_t>(new_size, 1, K::MAX_INVENTORY_SLOTS);
    InventoryRef inventory = given ? given : (backpack ? _registered_player_inventory : _registered_warehouse_inventory);
    if (inventory && !inventory->can_resize_slot_count(new_size)) {
        push_warning(std::string("PlayerManager: ") + (backpack ? "backpack" : "warehouse") + " size " +
                     std::to_string(new_size) + " refused: a slot at or past it holds an item");
        return false;
    }
    const int64_t current = backpack ? get_backpack_size() : get_warehouse_size();
    if (new_size != current) {
        _store_patch(Json{{backpack ? K::BACKPACK_SIZE : K::WAREHOUSE_SIZE, new_size}});
        (backpack ? backpack_size_changed : warehouse_size_changed).emit(new_size);
    }
    if (inventory && (backpack || inventory->get_slot_count() != new_size)) inventory->resize_slot_count(new_size);
    return true;
}

bool PlayerManager::try_set_backpack_size(int64_t new_size, const InventoryRef& inventory) {
    return _try_set_size(true, new_size, inventory);
}

bool PlayerManager::try_set_warehouse_size(int64_t new_size, const InventoryRef& inventory) {
    return _try_set_size(false, new_size, inventory);
}

bool PlayerManager::add_backpack_slots(int64_t amount, const InventoryRef& inventory) {
    if (amount == 0) return true;
    amount = std::clamp<int64_t>(amount, -K::MAX_INVENTORY_SLOTS, K::MAX_INVENTORY_SLOTS);
    return try_set_backpack_size(get_backpack_size() + amount, inventory);
}

bool PlayerManager::add_warehouse_slots(int64_t amount, const InventoryRef& inventory) {
    if (amount == 0) return true;
    amount = std::clamp<int64_t>(amount, -K::MAX_INVENTORY_SLOTS, K::MAX_INVENTORY_SLOTS);
    return try_set_warehouse_size(get_warehouse_size() + amount, inventory);
}

void PlayerManager::repair_persisted_backpack_size() {
    ensure_persisted_profile_loaded();
    const Json patch = ProfileMigrations::repair_persisted_backpack_size(_profile_data());
    if (!patch.empty()) _store_patch(patch);
}

void PlayerManager::repair_persisted_warehouse_size() {
    ensure_persisted_profile_loaded();
    const Json patch = ProfileMigrations::repair_persisted_warehouse_size(_profile_data());
    if (!patch.empty()) _store_patch(patch);
}

int64_t PlayerManager::_trim_registered_warehouse_inventory_to_cap(int64_t target) {
    InventoryRef warehouse = _registered_warehouse_inventory;
    if (!warehouse || warehouse->get_slot_count() <= target) return target;
    std::vector<SlotRef> kept(warehouse->slot_datas.begin(), warehouse->slot_datas.begin() + target);
    size_t free_slot = 0;
    for (size_t i = size_t(target); i < warehouse->slot_datas.size(); ++i) {
        const SlotRef& slot = warehouse->slot_datas[i];
        if (!slot || (!slot->has_item() && !slot->holds_unreadable_entry())) continue;
        while (free_slot < kept.size() && kept[free_slot] &&
               (kept[free_slot]->has_item() || kept[free_slot]->holds_unreadable_entry())) {
            ++free_slot;
        }
        if (free_slot < kept.size()) {
            kept[free_slot++] = slot;
        } else {
            kept.push_back(slot);
        }
    }
    if (int64_t(kept.size()) > target) {
        push_warning("PlayerManager: the warehouse holds more items than its cap of " + std::to_string(target) +
                     " slots; it keeps " + std::to_string(kept.size()) + " slots so that no item is lost");
    }
    warehouse->slot_datas = std::move(kept);
    warehouse->emit_inventory_updated();
    return warehouse->get_slot_count();
}

bool PlayerManager::repair_warehouse_size_cap_once() {
    ensure_persisted_profile_loaded();
    Json patch = ProfileMigrations::compute_warehouse_cap_repair_patch(_profile_data());
    if (patch.empty()) return false;
    const bool sets_size = patch.contains(K::WAREHOUSE_SIZE);
    if (sets_size) {
        const int64_t size = JsonUtil::get_int(patch, K::WAREHOUSE_SIZE, WAREHOUSE_MAX_CAP);
        patch[K::WAREHOUSE_SIZE] = std::max(size, _trim_registered_warehouse_inventory_to_cap(size));
    }
    _store_patch(patch);
    return sets_size;
}

bool PlayerManager::is_starter_sword_granted() {
    ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_profile_data(), K::STARTER_SWORD_GRANTED, false);
}

bool PlayerManager::grant_starter_sword_if_needed(const InventoryRef& inventory) {
    if (!inventory || is_starter_sword_granted()) return false;
    if (InventorySaveGuard::inventory_has_any_item(inventory.get())) {
        _store_patch(Json{{K::STARTER_SWORD_GRANTED, true}});
        return false;
    }
    std::shared_ptr<ItemData> sword = ItemTemplates::load_item(STARTER_LONG_SWORD, "PlayerManager");
    if (!sword) {
        push_warning(std::string("PlayerManager: the starter sword template is missing: ") + STARTER_LONG_SWORD);
        return false;
    }
    auto slot = std::make_shared<SlotData>(sword, 1);
    if (!inventory->slot_datas.empty() && !inventory->slot_datas[0]) {
        inventory->slot_datas[0] = slot;
    } else if (!inventory->pick_up_slot_data(slot)) {
        return false;
    }
    inventory->emit_inventory_updated();
    _store_patch(Json{{K::STARTER_SWORD_GRANTED, true}});
    return true;
}

// ================================================================================================ records

int64_t PlayerManager::_get_clamped_int(const char* key, int64_t lo, int64_t hi, int64_t def) {
    ensure_persisted_profile_loaded();
    const Json& v = value_or_null(_profile_data(), key);
    const int64_t value = is_number(v) ? JsonUtil::to_int(v, def) : def;
    return std::clamp(value, lo, hi);
}

double PlayerManager::_get_floor_float(const char* key, double lo, double def) {
    ensure_persisted_profile_loaded();
    const Json& v = value_or_null(_profile_data(), key);
    const double value = is_number(v) ? JsonUtil::to_float(v, def) : def;
    return std::isfinite(value) ? std::max(lo, value) : def;
}

std::vector<int64_t> PlayerManager::_read_int_list(const char* key) {
    ensure_persisted_profile_loaded();
    std::vector<int64_t> out;
    const Json& v = value_or_null(_profile_data(), key);
    if (!v.is_array()) return out;
    for (const Json& e : v) out.push_back(std::max<int64_t>(1, JsonUtil::to_int(e, 1)));
    return out;
}

std::vector<std::string> PlayerManager::_read_text_list(const char* key) {
    ensure_persisted_profile_loaded();
    std::vector<std::string> out;
    const Json& v = value_or_null(_profile_data(), key);
    if (!v.is_array()) return out;
    for (const Json& e : v) {
        std::string text;
        if (e.is_string()) {
            text = e.get<std::string>();
        } else if (e.is_number_integer()) {
            text = std::to_string(e.get<int64_t>());
        } else if (!e.is_null()) {
            text = e.dump();
        }
        text = trim(text);
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

constexpr int64_t INT_MAXISH = int64_t(1) << 53;

int64_t PlayerManager::get_highest_survival_day() { return _get_clamped_int(K::BEST_SURVIVAL_DAY, 1, INT_MAXISH, 1); }
int64_t PlayerManager::get_highest_dungeon_depth() { return _get_clamped_int(K::BEST_DUNGEON_DEPTH, 1, INT_MAXISH, 1); }

void PlayerManager::record_survival_day(int64_t day) {
    const int64_t value = std::max<int64_t>(1, day);
    if (value > get_highest_survival_day()) _store_patch(Json{{K::BEST_SURVIVAL_DAY, value}});
}

void PlayerManager::record_dungeon_depth(int64_t depth) {
    const int64_t value = std::max<int64_t>(1, depth);
    if (value > get_highest_dungeon_depth()) _store_patch(Json{{K::BEST_DUNGEON_DEPTH, value}});
}

int64_t PlayerManager::fish_weight_kg_to_grams(double weight_kg) {
    if (!(weight_kg > 0.0) || !std::isfinite(weight_kg)) return 0;
    return std::max<int64_t>(1, int64_t(std::round(std::min(weight_kg, 1.0e12) * double(FISH_WEIGHT_GRAMS_PER_KG))));
}

int64_t PlayerManager::get_best_fish_catch_weight_grams() {
    return _get_clamped_int(K::BEST_FISH_WEIGHT_GRAMS, 0, INT_MAXISH, 0);
}

double PlayerManager::get_best_fish_catch_weight_kg() {
    return double(get_best_fish_catch_weight_grams()) / double(FISH_WEIGHT_GRAMS_PER_KG);
}

bool PlayerManager::record_fish_catch_weight_kg(double weight_kg, bool persist) {
    const int64_t grams = fish_weight_kg_to_grams(weight_kg);
    if (grams <= 0 || grams <= get_best_fish_catch_weight_grams()) return false;
    _profile_data()[K::BEST_FISH_WEIGHT_GRAMS] = grams;
    ProfileStorageManager* store = _store();
    if (persist && !(store && store->is_assembling_for_write())) _store_patch(Json{{K::BEST_FISH_WEIGHT_GRAMS, grams}});
    return true;
}

void PlayerManager::refresh_best_fish_catch_from_inventories(const InventoryRef& player_inventory,
                                                             const InventoryRef& equip_inventory,
                                                             const InventoryRef& warehouse_inventory,
                                                             const InventoryRef& planting_box_inventory) {
    bool raised = false;
    for (const InventoryRef& inventory : {player_inventory, equip_inventory, warehouse_inventory, planting_box_inventory}) {
        if (!inventory) continue;
        for (const SlotRef& slot : inventory->slot_datas) {
            if (slot && slot->has_item() && slot->has_fish_stats()) {
                raised = record_fish_catch_weight_kg(slot->fish_weight_kg, false) || raised;
            }
        }
    }
    ProfileStorageManager* store = _store();
    if (raised && !(store && store->is_assembling_for_write())) schedule_profile_autosave();
}

std::vector<int64_t> PlayerManager::get_cleared_island_boss_milestones() {
    return _read_int_list(K::ISLAND_BOSS_MILESTONES_CLEARED);
}

int64_t PlayerManager::get_pending_island_boss_milestone() {
    return _get_clamped_int(K::PENDING_ISLAND_BOSS_MILESTONE, 0, INT_MAXISH, 0);
}

void PlayerManager::set_pending_island_boss_milestone(int64_t milestone_day) {
    _store_patch(Json{{K::PENDING_ISLAND_BOSS_MILESTONE, std::max<int64_t>(1, milestone_day)}});
}

void PlayerManager::clear_pending_island_boss_milestone() {
    if (get_pending_island_boss_milestone() == 0) return;
    _store_patch(Json{{K::PENDING_ISLAND_BOSS_MILESTONE, 0}});
}

bool PlayerManager::is_island_boss_milestone_cleared(int64_t milestone_day) {
    const int64_t m = std::max<int64_t>(1, milestone_day);
    if (m == get_pending_island_boss_milestone()) return false;
    const std::vector<int64_t> cleared = get_cleared_island_boss_milestones();
    return std::find(cleared.begin(), cleared.end(), m) != cleared.end();
}

void PlayerManager::mark_island_boss_milestone_cleared(int64_t milestone_day) {
    const int64_t m = std::max<int64_t>(1, milestone_day);
    std::vector<int64_t> cleared = get_cleared_island_boss_milestones();
    if (std::find(cleared.begin(), cleared.end(), m) != cleared.end()) return;
    cleared.push_back(m);
    _profile_data()[K::ISLAND_BOSS_MILESTONES_CLEARED] = to_json_list(cleared);
    clear_pending_island_boss_milestone();
    _store_patch(Json{{K::ISLAND_BOSS_MILESTONES_CLEARED, to_json_list(cleared)}});
    if (auto* achievements = service<PlayerAchievementNotices>(Names::ACHIEVEMENT)) {
        achievements->notify_island_boss_cleared();
    }
}

void PlayerManager::record_current_island_state(int64_t day, bool is_night, bool force_sync) {
    merge_profile_and_save(Json{{K::CURRENT_ISLAND_DAY, std::max<int64_t>(1, day)}, {K::CURRENT_ISLAND_IS_NIGHT, is_night}},
                           force_sync);
}

int64_t PlayerManager::get_current_island_day(int64_t fallback) {
    const int64_t stored = _get_clamped_int(K::CURRENT_ISLAND_DAY, INT64_MIN / 2, INT_MAXISH, 0);
    if (stored <= 0) return std::max<int64_t>(1, fallback);
    return std::max<int64_t>(1, stored);
}

bool PlayerManager::get_current_island_is_night(bool default_value) {
    ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_profile_data(), K::CURRENT_ISLAND_IS_NIGHT, default_value);
}

void PlayerManager::reset_island_world_state() {
    record_current_island_state(1, false);
    Json& profile = _profile_data();
    profile[K::ISLAND_BOSS_MILESTONES_CLEARED] = Json::array();
    profile[K::PENDING_ISLAND_BOSS_MILESTONE] = 0;
    _invalidate_profile_caches();
    _store_patch(Json{{K::ISLAND_BOSS_MILESTONES_CLEARED, Json::array()}, {K::PENDING_ISLAND_BOSS_MILESTONE, 0}});
}

std::vector<int64_t> PlayerManager::get_cleared_dungeon_boss_depths() { return _read_int_list(K::DUNGEON_BOSS_DEPTHS_CLEARED); }

bool PlayerManager::is_dungeon_boss_depth_cleared(int64_t depth) {
    const std::vector<int64_t> cleared = get_cleared_dungeon_boss_depths();
    return std::find(cleared.begin(), cleared.end(), std::max<int64_t>(1, depth)) != cleared.end();
}

void PlayerManager::mark_dungeon_boss_depth_cleared(int64_t depth) {
    const int64_t d = std::max<int64_t>(1, depth);
    std::vector<int64_t> cleared = get_cleared_dungeon_boss_depths();
    if (std::find(cleared.begin(), cleared.end(), d) != cleared.end()) return;
    cleared.push_back(d);
    _store_patch(Json{{K::DUNGEON_BOSS_DEPTHS_CLEARED, to_json_list(cleared)}});
}

std::vector<std::string> PlayerManager::get_rescued_npc_ids() { return _read_text_list(K::RESCUED_NPCS); }

bool PlayerManager::is_npc_rescued(const std::string& npc_id) {
    const std::string id = trim(npc_id);
    if (id.empty()) return false;
    const std::vector<std::string> rescued = get_rescued_npc_ids();
    return std::find(rescued.begin(), rescued.end(), id) != rescued.end();
}

void PlayerManager::mark_npc_rescued(const std::string& npc_id) {
    const std::string id = trim(npc_id);
    if (id.empty()) return;
    std::vector<std::string> rescued = get_rescued_npc_ids();
    if (std::find(rescued.begin(), rescued.end(), id) != rescued.end()) return;
    rescued.push_back(id);
    _store_patch(Json{{K::RESCUED_NPCS, to_json_list(rescued)}});
    if (auto* achievements = service<PlayerAchievementNotices>(Names::ACHIEVEMENT)) achievements->notify_npc_rescued();
}

std::set<std::string>* PlayerManager::_region_lookup(Region region, bool camps, bool** ready) {
    switch (region) {
    case Region::DEEP_JUNGLE:
        *ready = camps ? &_deep_jungle_cleared_camp_lookup_ready : &_deep_jungle_looted_chest_lookup_ready;
        return camps ? &_deep_jungle_cleared_camp_lookup : &_deep_jungle_looted_chest_lookup;
    case Region::OTHER_WORLD:
        *ready = camps ? &_other_world_cleared_camp_lookup_ready : &_other_world_looted_chest_lookup_ready;
        return camps ? &_other_world_cleared_camp_lookup : &_other_world_looted_chest_lookup;
    case Region::HEAVEN:
        break;
    }
    *ready = nullptr;
    return nullptr;
}

std::vector<std::string> PlayerManager::get_region_cleared_camps(Region region) {
    return _read_text_list(region_keys(region).camps);
}

std::vector<std::string> PlayerManager::get_region_looted_chests(Region region) {
    return _read_text_list(region_keys(region).chests);
}

namespace {
bool region_test(PlayerManager& manager, std::set<std::string>* lookup, bool* ready,
                 const std::vector<std::string>& list, const std::string& key) {
    (void)manager;
    if (lookup == nullptr) return std::find(list.begin(), list.end(), key) != list.end();
    if (!*ready) {
        lookup->clear();
        lookup->insert(list.begin(), list.end());
        *ready = true;
    }
    return lookup->count(key) != 0;
}
} // namespace

bool PlayerManager::is_region_camp_cleared(Region region, const std::string& camp_key) {
    const std::string key = trim(camp_key);
    if (key.empty()) return false;
    bool* ready = nullptr;
    std::set<std::string>* lookup = _region_lookup(region, true, &ready);
    if (lookup != nullptr && *ready) return lookup->count(key) != 0;
    return region_test(*this, lookup, ready, get_region_cleared_camps(region), key);
}

bool PlayerManager::is_region_chest_looted(Region region, const std::string& chest_key) {
    const std::string key = trim(chest_key);
    if (key.empty()) return false;
    bool* ready = nullptr;
    std::set<std::string>* lookup = _region_lookup(region, false, &ready);
    if (lookup != nullptr && *ready) return lookup->count(key) != 0;
    return region_test(*this, lookup, ready, get_region_looted_chests(region), key);
}

void PlayerManager::mark_region_camp_cleared(Region region, const std::string& camp_key) {
    const std::string key = trim(camp_key);
    if (key.empty()) return;
    std::vector<std::string> camps = get_region_cleared_camps(region);
    if (std::find(camps.begin(), camps.end(), key) != camps.end()) return;
    camps.push_back(key);
    bool* ready = nullptr;
    if (std::set<std::string>* lookup = _region_lookup(region, true, &ready); lookup && *ready) lookup->insert(key);
    _store_patch(Json{{region_keys(region).camps, to_json_list(camps)}});
}

void PlayerManager::mark_region_chest_looted(Region region, const std::string& chest_key) {
    const std::string key = trim(chest_key);
    if (key.empty()) return;
    std::vector<std::string> chests = get_region_looted_chests(region);
    if (std::find(chests.begin(), chests.end(), key) != chests.end()) return;
    chests.push_back(key);
    _profile_data()[region_keys(region).chests] = to_json_list(chests);
    bool* ready = nullptr;
    if (std::set<std::string>* lookup = _region_lookup(region, false, &ready); lookup && *ready) lookup->insert(key);
    clear_region_chest_state(region, key);
    _store_patch(Json{{region_keys(region).chests, to_json_list(chests)}});
}

Json PlayerManager::get_region_chest_state(Region region, const std::string& chest_key) {
    const std::string key = trim(chest_key);
    if (key.empty()) return Json::array();
    ensure_persisted_profile_loaded();
    const Json& states = value_or_null(_profile_data(), region_keys(region).states);
    if (!states.is_object()) return Json::array();
    auto it = states.find(key);
    if (it == states.end() || !it->is_array()) return Json::array();
    return *it;
}

void PlayerManager::save_region_chest_state(Region region, const std::string& chest_key,
                                            const std::vector<SlotRef>& slot_datas) {
    const std::string key = trim(chest_key);
    if (key.empty()) return;
    ensure_persisted_profile_loaded();
    const Json& current = value_or_null(_profile_data(), region_keys(region).states);
    Json states = current.is_object() ? current : Json::object();
    states[key] = ItemPersistence::serialize_slots(slot_datas);
    _store_patch(Json{{region_keys(region).states, std::move(states)}});
}

void PlayerManager::clear_region_chest_state(Region region, const std::string& chest_key) {
    const std::string key = trim(chest_key);
    if (key.empty()) return;
    ensure_persisted_profile_loaded();
    const Json& current = value_or_null(_profile_data(), region_keys(region).states);
    if (!current.is_object() || !current.contains(key)) return;
    Json states = current;
    states.erase(key);
    _store_patch(Json{{region_keys(region).states, std::move(states)}});
}

void PlayerManager::reset_region_world_state(Region region) {
    const RegionKeys keys = region_keys(region);
    Json& profile = _profile_data();
    profile[keys.camps] = Json::array();
    profile[keys.chests] = Json::array();
    profile[keys.states] = Json::object();
    if (region == Region::DEEP_JUNGLE) {
        _invalidate_profile_caches();
    } else if (region == Region::OTHER_WORLD) {
        _other_world_cleared_camp_lookup.clear();
        _other_world_looted_chest_lookup.clear();
        _other_world_cleared_camp_lookup_ready = false;
        _other_world_looted_chest_lookup_ready = false;
    }
    _store_patch(Json{{keys.camps, Json::array()}, {keys.chests, Json::array()}, {keys.states, Json::object()}});
}

bool PlayerManager::is_heaven_gate_opened() {
    ensure_persisted_profile_loaded();
    const Json& v = value_or_null(_profile_data(), K::HEAVEN_GATE_OPENED);
    return v.is_boolean() && v.get<bool>();
}

void PlayerManager::mark_heaven_gate_opened() { _store_patch(Json{{K::HEAVEN_GATE_OPENED, true}}); }

int64_t PlayerManager::get_heaven_tower_level() { return _get_clamped_int(K::HEAVEN_TOWER_LEVEL, 1, INT_MAXISH, 1); }
int64_t PlayerManager::get_heaven_wall_level() { return _get_clamped_int(K::HEAVEN_WALL_LEVEL, 1, INT_MAXISH, 1); }
int64_t PlayerManager::get_heaven_healing_tower_level() {
    return _get_clamped_int(K::HEAVEN_HEALING_TOWER_LEVEL, 1, INT_MAXISH, 1);
}

void PlayerManager::set_heaven_tower_level(int64_t level) {
    _store_patch(Json{{K::HEAVEN_TOWER_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}

void PlayerManager::set_heaven_wall_level(int64_t level) {
    _store_patch(Json{{K::HEAVEN_WALL_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}

void PlayerManager::set_heaven_healing_tower_level(int64_t level) {
    _store_patch(Json{{K::HEAVEN_HEALING_TOWER_LEVEL, std::clamp<int64_t>(level, 1, HEAVEN_BUILDING_MAX_LEVEL)}});
}

void PlayerManager::set_selected_start_level(int64_t level) {
    _selected_start_level = std::clamp<int64_t>(level, MIST_JUNGLE, MY_ISLAND);
    _store_patch(Json{{K::SELECTED_START_LEVEL, _selected_start_level}});
}

int64_t PlayerManager::get_selected_start_level() {
    ensure_persisted_profile_loaded();
    return _selected_start_level;
}

int64_t PlayerManager::get_selected_carousel_index() {
    return _get_clamped_int(K::SELECTED_CAROUSEL_INDEX, 0, INT_MAXISH, 0);
}

void PlayerManager::persist_carousel_selection(int64_t carousel_index, const std::vector<int64_t>& level_modes) {
    const int64_t index = std::max<int64_t>(0, carousel_index);
    int64_t level = MIST_JUNGLE;
    if (index < int64_t(level_modes.size())) level = std::clamp<int64_t>(level_modes[size_t(index)], MIST_JUNGLE, MY_ISLAND);
    _selected_start_level = level;
    _store_patch(Json{{K::SELECTED_CAROUSEL_INDEX, index}, {K::SELECTED_START_LEVEL, level}});
}

bool PlayerManager::get_dungeon_minimap_panel_open() {
    ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_profile_data(), K::DUNGEON_MINIMAP_OPEN, true);
}

void PlayerManager::set_dungeon_minimap_panel_open(bool open) { _store_patch(Json{{K::DUNGEON_MINIMAP_OPEN, open}}); }

void PlayerManager::_apply_cached_menu_preferences() {
    const Json& v = value_or_null(_profile_data(), K::SELECTED_START_LEVEL);
    if (v.is_null()) return;
    _selected_start_level = std::clamp<int64_t>(JsonUtil::to_int(v, MIST_JUNGLE), MIST_JUNGLE, MY_ISLAND);
}

// ================================================================================================ festival, upgrades

bool PlayerManager::is_duanwu_backpack_expand_redeemed() {
    ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_profile_data(), K::DUANWU_BACKPACK_EXPAND, false);
}

bool PlayerManager::is_duanwu_warehouse_expand_redeemed() {
    ensure_persisted_profile_loaded();
    return JsonUtil::get_bool(_profile_data(), K::DUANWU_WAREHOUSE_EXPAND, false);
}

void PlayerManager::mark_duanwu_backpack_expand_redeemed() { _store_patch(Json{{K::DUANWU_BACKPACK_EXPAND, true}}); }
void PlayerManager::mark_duanwu_warehouse_expand_redeemed() { _store_patch(Json{{K::DUANWU_WAREHOUSE_EXPAND, true}}); }

int64_t PlayerManager::get_duanwu_pet_food_exchange_count() {
    return _get_clamped_int(K::DUANWU_PET_FOOD_COUNT, 0, DUANWU_LIMITED_EXCHANGE_MAX, 0);
}
int64_t PlayerManager::get_duanwu_diamond_exchange_count() {
    return _get_clamped_int(K::DUANWU_DIAMOND_COUNT, 0, DUANWU_LIMITED_EXCHANGE_MAX, 0);
}
int64_t PlayerManager::get_duanwu_dali_pill_exchange_count() {
    return _get_clamped_int(K::DUANWU_DALI_PILL_COUNT, 0, DUANWU_DALI_PILL_EXCHANGE_MAX, 0);
}
bool PlayerManager::can_duanwu_exchange_pet_food() { return get_duanwu_pet_food_exchange_count() < DUANWU_LIMITED_EXCHANGE_MAX; }
bool PlayerManager::can_duanwu_exchange_diamond() { return get_duanwu_diamond_exchange_count() < DUANWU_LIMITED_EXCHANGE_MAX; }
bool PlayerManager::can_duanwu_exchange_dali_pill() {
    return get_duanwu_dali_pill_exchange_count() < DUANWU_DALI_PILL_EXCHANGE_MAX;
}

bool PlayerManager::_increment_counter(const char* key, int64_t cap) {
    const int64_t count = _get_clamped_int(key, 0, cap, 0);
    if (count >= cap) return false;
    _store_patch(Json{{key, count + 1}});
    return true;
}

bool PlayerManager::increment_duanwu_pet_food_exchange_count() {
    return _increment_counter(K::DUANWU_PET_FOOD_COUNT, DUANWU_LIMITED_EXCHANGE_MAX);
}
bool PlayerManager::increment_duanwu_diamond_exchange_count() {
    return _increment_counter(K::DUANWU_DIAMOND_COUNT, DUANWU_LIMITED_EXCHANGE_MAX);
}
bool PlayerManager::increment_duanwu_dali_pill_exchange_count() {
    return _increment_counter(K::DUANWU_DALI_PILL_COUNT, DUANWU_DALI_PILL_EXCHANGE_MAX);
}

int64_t PlayerManager::_clamp_permanent_attack_flat(int64_t value) {
    return std::clamp<int64_t>(value, 0, DALI_PILL_PERMANENT_ATTACK_MAX);
}

int64_t PlayerManager::get_permanent_attack_flat() {
    return _clamp_permanent_attack_flat(_get_clamped_int(K::PERMANENT_ATTACK_FLAT, INT64_MIN / 2, INT64_MAX / 2, 0));
}
double PlayerManager::get_permanent_attack_bonus() { return _get_floor_float(K::PERMANENT_ATTACK_BONUS, 0.0, 0.0); }
double PlayerManager::get_permanent_attack_total() { return double(get_permanent_attack_flat()) + get_permanent_attack_bonus(); }
double PlayerManager::get_permanent_attack_percent() { return _get_floor_float(K::PERMANENT_ATTACK_PERCENT, 0.0, 0.0); }
double PlayerManager::get_permanent_attack_percent_bonus() { return get_permanent_attack_percent() / 100.0; }
int64_t PlayerManager::get_permanent_max_health_flat() {
    return _get_clamped_int(K::PERMANENT_MAX_HEALTH_FLAT, 0, INT_MAXISH, 0);
}
double PlayerManager::get_permanent_max_health_percent() {
    return _get_floor_float(K::PERMANENT_MAX_HEALTH_PERCENT, 0.0, 0.0);
}
double PlayerManager::get_permanent_max_health_multiplier() { return 1.0 + get_permanent_max_health_percent() / 100.0; }

bool PlayerManager::can_add_permanent_attack_flat(int64_t amount) {
    return amount > 0 && get_permanent_attack_flat() < DALI_PILL_PERMANENT_ATTACK_MAX;
}

bool PlayerManager::is_permanent_attack_food_blocked_at_cap(const ItemDataConsumable* cons) {
    auto* food = dynamic_cast<const ItemDataFood*>(cons);
    return food != nullptr && food->permanent_attack_flat > 0 && !can_add_permanent_attack_flat(food->permanent_attack_flat);
}

bool PlayerManager::add_permanent_attack_flat(int64_t amount, bool save_now) {
    if (amount <= 0) return false;
    const int64_t current = get_permanent_attack_flat();
    if (current >= DALI_PILL_PERMANENT_ATTACK_MAX) return false;
    const int64_t next = std::min(current + amount, DALI_PILL_PERMANENT_ATTACK_MAX);
    if (save_now) return merge_profile_and_save(Json{{K::PERMANENT_ATTACK_FLAT, next}}, false);
    _profile_data()[K::PERMANENT_ATTACK_FLAT] = next;
    return true;
}

bool PlayerManager::_add_permanent_float(const char* key, double amount, bool save_now) {
    const double next = _get_floor_float(key, 0.0, 0.0) + amount;
    if (save_now) return merge_profile_and_save(Json{{key, next}}, false);
    _profile_data()[key] = next;
    return true;
}

bool PlayerManager::add_permanent_attack_bonus(double amount, bool save_now) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return false;
    return _add_permanent_float(K::PERMANENT_ATTACK_BONUS, amount, save_now);
}

bool PlayerManager::add_permanent_max_health_flat(int64_t amount, bool save_now) {
    if (amount <= 0) return false;
    const int64_t next = get_permanent_max_health_flat() + amount;
    if (save_now) return merge_profile_and_save(Json{{K::PERMANENT_MAX_HEALTH_FLAT, next}}, false);
    _profile_data()[K::PERMANENT_MAX_HEALTH_FLAT] = next;
    return true;
}

bool PlayerManager::add_permanent_attack_percent(double amount, bool save_now) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return true;
    return _add_permanent_float(K::PERMANENT_ATTACK_PERCENT, amount, save_now);
}

bool PlayerManager::add_permanent_max_health_percent(double amount, bool save_now) {
    if (!(amount > 0.0) || !std::isfinite(amount)) return true;
    return _add_permanent_float(K::PERMANENT_MAX_HEALTH_PERCENT, amount, save_now);
}

int64_t PlayerManager::get_scarecrow_max_hp() { return _get_clamped_int(K::SCARECROW_MAX_HP, 0, INT_MAXISH, 0); }

bool PlayerManager::set_scarecrow_max_hp(int64_t value) {
    return merge_profile_and_save(Json{{K::SCARECROW_MAX_HP, std::max<int64_t>(0, value)}}, false);
}

int64_t PlayerManager::get_ad_milestone_warehouse_bonus() {
    return _get_clamped_int(K::AD_MILESTONE_WAREHOUSE_BONUS, 0, INT_MAXISH, 0);
}

bool PlayerManager::add_ad_milestone_warehouse_bonus(int64_t amount, bool save_now) {
    if (amount <= 0) return true;
    const int64_t next = get_ad_milestone_warehouse_bonus() + amount;
    if (save_now) return merge_profile_and_save(Json{{K::AD_MILESTONE_WAREHOUSE_BONUS, next}}, false);
    _profile_data()[K::AD_MILESTONE_WAREHOUSE_BONUS] = next;
    return true;
}

// ================================================================================================ clock, cooldowns

void PlayerManager::_update_pause_clock() {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return;
    _pause_clock.update(tree->is_paused(), int64_t(Time::get_ticks_msec()));
}

int64_t PlayerManager::get_game_time_msec() const { return _pause_clock.get_game_time_msec(int64_t(Time::get_ticks_msec())); }

bool PlayerManager::can_use_weapon_skill_for(const ItemDataTool* tool_data) const {
    const std::string key = weapon_skill_lock_key(tool_data);
    if (key.empty()) return false;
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
    if (PlayerBodyHooks* body = get_player_body()) factor = body->get_skill_cooldown_multiplier();
    const double seconds = std::isfinite(cooldown_seconds * factor) ? cooldown_seconds * factor : 0.0;
    _cooldowns.set_weapon_skill_deadline(key, get_game_time_msec() + CombatCooldowns::cooldown_msec(seconds));
}

bool PlayerManager::can_use_consumable(const ItemDataConsumable& cons) {
    const std::string kind = cons.get_class();
    if (is_main_menu_context && kind != "ItemDataFarmTimeFix" && kind != "ItemDataAdTimeFix") return false;
    if (kind == "ItemDataPeekEye") {
        auto* peek = service<PeekEyeTargets>(PlayerServiceNames::PEEK_EYE);
        if (peek != nullptr && !peek->has_monsters_to_inspect()) return false;
    }
    if (auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(&cons); buff != nullptr && !buff->buff_id.empty()) {
        PlayerBodyHooks* body = _target_body();
        if (body != nullptr && body->has_buff_component() && body->has_buff(buff->buff_id)) return false;
    }
    if (cons.get_effective_use_cooldown_sec() <= 0.0) return true;
    return get_game_time_msec() >= _cooldowns.consumable_deadline(consumable_cooldown_key(&cons));
}

void PlayerManager::notify_consumable_use_blocked(const ItemDataConsumable& cons) {
    if (cons.get_class() != "ItemDataPeekEye") return;
    auto* peek = service<PeekEyeTargets>(PlayerServiceNames::PEEK_EYE);
    if (peek != nullptr && !peek->has_monsters_to_inspect()) peek->notify_no_targets();
}

bool PlayerManager::is_healing_consumable_blocked_at_full_hp(const ItemDataConsumable& cons) {
    if (!cons.blocks_use_at_full_hp() || !cons.is_healing_consumable()) return false;
    return is_player_hp_full_for_healing();
}

bool PlayerManager::is_player_hp_full_for_healing() const {
    PlayerBodyHooks* body = _target_body();
    if (body == nullptr || !body->has_health_component()) return false;
    return body->get_current_health() >= body->get_max_health();
}

double PlayerManager::get_consumable_cooldown_remaining_sec(const ItemDataConsumable* cons) const {
    if (cons == nullptr) return 0.0;
    double own = 0.0;
    if (cons->get_effective_use_cooldown_sec() > 0.0) own = get_consumable_cooldown_remaining_by_key(consumable_cooldown_key(cons));
    double buff_part = 0.0;
    if (auto* buff = dynamic_cast<const ItemDataConsumableBuff*>(cons); buff != nullptr && !buff->buff_id.empty()) {
        PlayerBodyHooks* body = _target_body();
        if (body != nullptr && body->has_buff_component()) buff_part = std::max(0.0, body->get_buff_remaining_sec(buff->buff_id));
    }
    return std::max(own, buff_part);
}

double PlayerManager::get_consumable_cooldown_remaining_by_key(const std::string& key) const {
    if (key.empty()) return 0.0;
    return CombatCooldowns::remaining_sec(_cooldowns.consumable_deadline(key), get_game_time_msec());
}

void PlayerManager::notify_consumable_used(const ItemDataConsumable& cons) {
    const double cooldown = cons.get_effective_use_cooldown_sec();
    if (!(cooldown > 0.0)) return;
    _cooldowns.set_consumable_deadline(consumable_cooldown_key(&cons),
                                       get_game_time_msec() + CombatCooldowns::cooldown_msec(cooldown));
    consumable_cooldown_started.emit(cooldown, &cons);
}

double PlayerManager::get_managed_cooldown_remaining_by_key(const std::string& kind_key) const {
    if (kind_key.empty()) return 0.0;
    if (_cooldowns.has_consumable_key(kind_key)) return get_consumable_cooldown_remaining_by_key(kind_key);
    return get_weapon_skill_cooldown_remaining_by_key(kind_key);
}

// ================================================================================================ coins

void PlayerManager::add_coins(int64_t amount) {
    if (amount <= 0) return;
    coins = (coins > INT64_MAX - amount) ? INT64_MAX : coins + amount;
    coins_changed.emit(coins);
}

bool PlayerManager::try_spend_coins(int64_t amount) {
    if (amount <= 0) return true;
    if (coins < amount) return false;
    coins -= amount;
    coins_changed.emit(coins);
    return true;
}

Vector2 PlayerManager::_world_to_screen(Vector2 world) const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return world;
    auto* camera = dynamic_cast<Camera2D*>(_current_camera.get());
    if (camera == nullptr || !camera->is_current() || !camera->is_inside_tree()) {
        // Look the current camera up in the current scene once, then keep it while it stays current.
        camera = nullptr;
        std::vector<Node*> stack;
        if (Node* scene = tree->get_current_scene()) stack.push_back(scene);
        while (!stack.empty() && camera == nullptr) {
            Node* node = stack.back();
            stack.pop_back();
            if (auto* found = dynamic_cast<Camera2D*>(node); found != nullptr && found->is_current()) {
                camera = found;
                break;
            }
            for (Node* child : node->get_children()) stack.push_back(child);
        }
        _current_camera = WeakRef<Node>(camera);
    }
    return camera != nullptr ? camera->get_camera_canvas_transform().xform(world) : world;
}

void PlayerManager::play_coin_collect_fx(Vector2 from_world_pos, int64_t amount) {
    if (amount <= 0) return;
    _coin_flight.queue_pickup(_world_to_screen(from_world_pos), amount);
}

void PlayerManager::_apply_cached_coins() {
    const Json& v = value_or_null(_profile_data(), K::COINS);
    if (v.is_null()) return;
    const int64_t value = std::max<int64_t>(0, JsonUtil::to_int(v, 0));
    if (value == coins) return;
    coins = value;
    coins_changed.emit(coins);
}

// ================================================================================================ live player

bool PlayerManager::_holder_valid(PlayerInventoryHolder* holder) const {
    if (holder == nullptr) return false;
    if (auto* object = dynamic_cast<Object*>(holder)) {
        if (!is_instance_valid(object)) return false;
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

PlayerBodyHooks* PlayerManager::get_player_body() const { return dynamic_cast<PlayerBodyHooks*>(_valid_player()); }

PlayerBodyHooks* PlayerManager::_target_body() const {
    if (PlayerBodyHooks* body = get_player_body()) return body;
    SceneTree* tree = get_tree() ? get_tree() : SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    Node* first = tree->get_first_node_in_group("player");
    if (first == nullptr || first->is_queued_for_deletion()) return nullptr;
    return dynamic_cast<PlayerBodyHooks*>(first);
}

void PlayerManager::_plain_set_player(PlayerInventoryHolder* player) {
    _player = player;
    _player_object = WeakRef<Object>(dynamic_cast<Object*>(player));
}

void PlayerManager::_disconnect_equip_inventory_signal() {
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
    if (_equip_inv_signal_source.lock() != equip) {
        _disconnect_equip_inventory_signal();
        equip->ensure_slot_count();
        WeakRef<PlayerManager> self(this);
        _equip_inv_connection = equip->inventory_updated.connect(
            [self](InventoryData*) {
                if (PlayerManager* manager = self.get()) manager->_on_equip_inventory_updated();
            },
            this);
        _equip_inv_signal_source = equip;
    }
    refresh_defence_from_equipment();
}

void PlayerManager::_on_equip_inventory_updated() { refresh_defence_from_equipment(); }

void PlayerManager::refresh_defence_from_equipment() {
    PlayerInventoryHolder* player = _valid_player();
    if (player == nullptr) return;
    EquipRef equip = player->get_equip_inventory_data();
    if (!equip) return;
    PlayerBodyHooks* body = dynamic_cast<PlayerBodyHooks*>(player);

    int64_t total = 0;
    std::shared_ptr<ItemDataEquip> helmet, armor;
    const ItemGearHooks& gear = ItemServices::gear();
    for (const SlotRef& slot : equip->slot_datas) {
        if (!slot || !slot->has_item()) continue;
        const std::shared_ptr<ItemData>& item = slot->get_item_data();
        const ItemDataEquip* worn = gear.resolve_equip(*item);
        if (worn == nullptr) continue;
        // The gear code adds star and enhance levels to the piece's own defence.
        total += worn->defence;
        const int64_t kind = InventoryDataEquip::slot_index_for_item(worn);
        std::shared_ptr<ItemDataEquip> shared;
        if (worn == item.get()) {
            shared = std::dynamic_pointer_cast<ItemDataEquip>(item);
        } else if (auto* wrapper = dynamic_cast<const ItemDataAffixedEquip*>(item.get());
                   wrapper != nullptr && wrapper->base_equip.get() == worn) {
            shared = wrapper->base_equip;
        }
        if (!shared) continue;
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
    if (auto* sets = service<PlayerEquipmentObserver>(PlayerServiceNames::BOSS_SET_EFFECTS)) sets->refresh_from_player(node);
    if (body->has_health_component()) {
        const int64_t max_before = body->get_max_health();
        const int64_t current_before = body->get_current_health();
        body->apply_skill_tree_max_health();
        const int64_t max_after = body->get_max_health();
        const int64_t current_after = body->get_current_health();
        if (body->has_health_bar()) {
            if (max_after != max_before) body->setup_health_bar(max_after);
            if (max_after != max_before || current_after != current_before) body->change_health_bar_value(current_after);
        }
    }
    if (body->has_stats_component()) {
        body->refresh_stats();
    } else {
        body->set_defence(total);
    }
    if (auto* affixes = service<PlayerEquipmentObserver>(PlayerServiceNames::EQUIP_AFFIX_EFFECTS)) {
        affixes->refresh_from_player(node);
    }
    body->refresh_point_light_for_quality();
}

void PlayerManager::use_slot_data(const std::shared_ptr<SlotData>& slot_data) {
    PlayerBodyHooks* body = _target_body();
    if (body == nullptr) return;
    auto* target = dynamic_cast<ItemUseTarget*>(body);
    if (!slot_data || !slot_data->has_item()) {
        if (target) target->equip_hand();
        return;
    }
    const std::shared_ptr<ItemData>& item = slot_data->get_item_data();
    bool gained = false;
    if (auto* food = dynamic_cast<const ItemDataFood*>(item.get())) {
        if (food->permanent_attack_flat > 0 && add_permanent_attack_flat(food->permanent_attack_flat, false)) {
            gained = true;
            if (body->has_stats_component()) body->refresh_stats();
        }
        if (food->permanent_attack_bonus > 0.0 && add_permanent_attack_bonus(food->permanent_attack_bonus, false)) {
            gained = true;
            if (body->has_stats_component()) body->refresh_stats();
        }
        if (food->permanent_max_health_flat > 0 && add_permanent_max_health_flat(food->permanent_max_health_flat, false)) {
            gained = true;
            body->apply_skill_tree_max_health();
            if (body->has_health_bar()) {
                body->setup_health_bar(body->get_max_health());
                body->change_health_bar_value(body->get_current_health());
            }
        }
    }
    item->use(target);
    if (gained) {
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
    return tree != nullptr && _inventory_close_frame >= 0 && int64_t(tree->get_process_frames()) == _inventory_close_frame;
}

void PlayerManager::mark_inventory_closed_this_frame() {
    SceneTree* tree = get_tree();
    _inventory_close_frame = tree ? int64_t(tree->get_process_frames()) : -1;
}

void PlayerManager::reset_combat_engagement_state(PlayerInventoryHolder* p) {
    is_player_dead = false;
    PlayerInventoryHolder* holder = _holder_valid(p) ? p : _valid_player();
    auto* body = dynamic_cast<PlayerBodyHooks*>(holder);
    if (body == nullptr) return;
    body->set_can_take_damage(true);
    if (!body->has_health_component() || body->get_current_health() <= 0) return;
    body->show_health_bar();
    body->change_health_bar_value(body->get_current_health());
    // Only a body that stands in DEAD is asked back to IDLE; a living body keeps its roll, attack or walk.
    if (body->is_in_dead_state()) body->request_idle_state();
}

Vector2 PlayerManager::get_global_position() const {
    if (auto* body = get_player_body()) {
        auto* node = dynamic_cast<Node*>(body);
        if (node == nullptr || node->is_inside_tree()) return body->get_body_global_position();
    }
    SceneTree* tree = get_tree() ? get_tree() : SceneTree::get_singleton();
    if (tree != nullptr) {
        if (Node* first = tree->get_first_node_in_group("player"); first != nullptr && first->is_inside_tree()) {
            if (auto* body = dynamic_cast<PlayerBodyHooks*>(first)) return body->get_body_global_position();
        }
    }
    return Vector2{0.0f, 0.0f};
}
