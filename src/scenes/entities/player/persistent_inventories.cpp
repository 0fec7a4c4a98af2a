/*
 * Keeps track of the live backpack, equipment, warehouse and planting box, and moves their
 * contents to and from the profile. While the container service has an active session its
 * inventories come first; otherwise the ones registered here, held by the player or offered by the
 * running scene are used. A save resolves the inventories, builds a payload, passes it through the
 * save guard and merges it into the profile. A load sets the sizes, fills the slots and then
 * signals the listeners. Both need a backpack and an equipment inventory; the warehouse and the
 * planting box may be missing, except that the menu save also demands a warehouse.
 */
#include "src/scenes/entities/player/persistent_inventories.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/inventory_save_guard.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

namespace {

using K = ProfileKeys;
namespace Names = ProfileServiceNames;

// Lets callers treat a missing key and a value that is not an object alike, as null. The null is
// static so that the returned reference outlives the call; a found value is referenced inside the
// given object and lasts only as long as that object does.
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

// In a session the inventory is offered to the service and the service's answer is recorded, so
// both sides refer to the same backpack; the given one is kept if the service has none. A null is
// not passed on, but the service's backpack is still taken over. The backpack size is applied to
// whichever inventory is kept.
void PersistentInventories::register_player_inventory(const InventoryRef& inventory) {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (inventory) containers->register_backpack(inventory);
        InventoryRef kept = containers->get_backpack() ? containers->get_backpack() : inventory;
        _registered_player_inventory = kept;
        if (kept) _owner.apply_backpack_size_to(kept);
        return;
    }
    _registered_player_inventory = inventory;
    if (inventory) _owner.apply_backpack_size_to(inventory);
}

// Follows the same path as the backpack but applies no size here; loading calls ensure_slot_count
// on the equipment instead.
void PersistentInventories::register_equip_inventory(const EquipRef& inventory) {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (inventory) containers->register_equip(inventory);
        _registered_equip_inventory = containers->get_equip() ? containers->get_equip() : inventory;
        return;
    }
    _registered_equip_inventory = inventory;
}

// Records the given inventory even in a session, where the getter still prefers the service's
// warehouse. In a session this returns before any size is applied; without one the size is applied
// here at once.
void PersistentInventories::register_warehouse_inventory(const InventoryRef& inventory) {
    _registered_warehouse_inventory = inventory;
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        // No inventory is handed over: the service would drop its own and make a fresh empty one, which
        // the next save would store over the saved items.
        if (inventory) containers->register_warehouse(inventory);
        return;
    }
    if (inventory) _owner.apply_warehouse_size_to(inventory);
}

void PersistentInventories::register_planting_box_inventory(const InventoryRef& inventory) {
    _registered_planting_box_inventory = inventory;
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        // No inventory is handed over: the service would drop its own and make a fresh empty one, which
        // the next save would store over the saved items.
        if (inventory) containers->register_planting_box(inventory);
        return;
    }
    if (inventory) _owner.apply_planting_box_size_to(inventory);
}

// Tells the service first, then forgets the local reference if it is the same object. Comparing
// pointers matters when a scene is replaced: a late call from the old scene must not drop the
// backpack that the new scene has already registered.
void PersistentInventories::unregister_player_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _owner._containers(); containers && containers->is_session_active()) {
        containers->unregister_backpack(inventory);
    }
    if (_registered_player_inventory == inventory) _registered_player_inventory = nullptr;
}

void PersistentInventories::unregister_equip_inventory(const EquipRef& inventory) {
    if (InventoryContainerManager* containers = _owner._containers(); containers && containers->is_session_active()) {
        containers->unregister_equip(inventory);
    }
    if (_registered_equip_inventory == inventory) _registered_equip_inventory = nullptr;
}

void PersistentInventories::unregister_warehouse_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _owner._containers(); containers && containers->is_session_active()) {
        containers->unregister_warehouse(inventory);
    }
    if (_registered_warehouse_inventory == inventory) _registered_warehouse_inventory = nullptr;
}

void PersistentInventories::unregister_planting_box_inventory(const InventoryRef& inventory) {
    if (InventoryContainerManager* containers = _owner._containers(); containers && containers->is_session_active()) {
        containers->unregister_planting_box(inventory);
    }
    if (_registered_planting_box_inventory == inventory) _registered_planting_box_inventory = nullptr;
}

// The service's backpack wins during a session; the registered one serves when there is no session
// or the service has none yet. The result can be null, so callers have to check it. The other
// three getters follow the same order.
PersistentInventories::InventoryRef PersistentInventories::get_registered_player_inventory() const {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_backpack()) {
        return containers->get_backpack();
    }
    return _registered_player_inventory;
}

PersistentInventories::EquipRef PersistentInventories::get_registered_equip_inventory() const {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_equip()) {
        return containers->get_equip();
    }
    return _registered_equip_inventory;
}

PersistentInventories::InventoryRef PersistentInventories::get_registered_warehouse_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef warehouse = containers->get_warehouse()) return warehouse;
    }
    return _registered_warehouse_inventory;
}

PersistentInventories::InventoryRef PersistentInventories::get_registered_planting_box_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef box = containers->get_planting_box()) return box;
    }
    return _registered_planting_box_inventory;
}

// Unlike the registered getter, this asks the current player first and does not consult the
// container service. The registered equipment is the fallback when there is no valid player or the
// player carries none.
std::shared_ptr<InventoryDataEquip> PersistentInventories::get_active_equip_inventory() const {
    if (PlayerInventoryHolder* player = _owner._valid_player()) {
        if (EquipRef equip = player->get_equip_inventory_data()) return equip;
    }
    return _registered_equip_inventory;
}

// The order is planting box, then backpack, and callers that take items from the front of the list
// rely on it. Null inventories are left out, and a box that is the same object as the backpack is
// listed once, so its items are not counted twice.
std::vector<PersistentInventories::InventoryRef>
PersistentInventories::get_farm_item_inventories(const InventoryRef& backpack) {
    std::vector<InventoryRef> list;
    InventoryRef box = get_registered_planting_box_inventory();
    if (box && box != backpack) list.push_back(box);
    if (backpack) list.push_back(backpack);
    return list;
}

// Puts the warehouse behind the farm inventories. The search keeps out a warehouse that is already
// listed, which would otherwise have its materials counted twice.
std::vector<PersistentInventories::InventoryRef>
PersistentInventories::get_workbench_material_inventories(const InventoryRef& backpack) {
    std::vector<InventoryRef> list = get_farm_item_inventories(backpack);
    InventoryRef warehouse = get_registered_warehouse_inventory();
    if (warehouse && std::find(list.begin(), list.end(), warehouse) == list.end()) list.push_back(warehouse);
    return list;
}

PersistentInventories::InventoryRef PersistentInventories::reset_blacksmith_shop_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    return containers ? containers->reset_blacksmith_shop() : nullptr;
}

PersistentInventories::InventoryRef PersistentInventories::get_blacksmith_shop_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    return containers ? containers->get_blacksmith_shop() : nullptr;
}

// Compares the handle that was registered, so an older interface that goes away late cannot remove
// the callback of its successor.
void PersistentInventories::unregister_player_trash_clear_callback(const TrashClearCallback& callback) {
    if (callback && _player_trash_clear_callback == callback) _player_trash_clear_callback.reset();
}

// Both the handle and the function inside it are tested, so this does nothing when no trash
// interface is registered or its function is empty.
void PersistentInventories::_clear_registered_player_trash_ui() {
    if (_player_trash_clear_callback && *_player_trash_clear_callback) (*_player_trash_clear_callback)();
}

// Finds the scene node that hosts the persistent inventories. The current scene is tried first,
// then the direct children of the root, which covers a host that was added beside the current
// scene. Nodes queued for deletion are skipped, since their inventories are about to go away with
// them. The answer is null when there is no tree or no host.
Node* PersistentInventories::_resolve_game_persistent_inventory_host() const {
    SceneTree* tree = _owner.get_tree() ? _owner.get_tree() : SceneTree::get_singleton();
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

// A cast of a null node gives null, so a missing host needs no test of its own before the cast.
// The player is checked for validity as well, because a host may still name one that can no longer
// be used.
PlayerInventoryHolder* PersistentInventories::_resolve_live_player_from_game_host() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    if (host == nullptr) return nullptr;
    PlayerInventoryHolder* player = host->get_host_player();
    return _owner._holder_valid(player) ? player : nullptr;
}

PersistentInventories::InventoryRef PersistentInventories::_resolve_game_persistent_warehouse_inventory() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    return host ? host->get_persistent_warehouse_inventory() : nullptr;
}

PersistentInventories::InventoryRef PersistentInventories::_resolve_game_persistent_planting_box_inventory() const {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    return host ? host->get_persistent_planting_box_inventory() : nullptr;
}

// The host refreshes its own bindings first, and the registrations are aligned with the result
// afterwards. In the other order they would be taken from bindings not yet brought up to date.
// Without a host nothing changes.
void PersistentInventories::_sync_persistent_inventories_from_active_scene() {
    auto* host = dynamic_cast<PersistentInventoryHost*>(_resolve_game_persistent_inventory_host());
    if (host == nullptr) return;
    host->sync_player_manager_save_bindings();
    _align_save_inventory_registration();
}

// Makes the player, the service and the registrations agree before a save. The host's live player
// replaces the remembered one. In a session the service's inventories are assigned to that player
// and then registered; without one the direction is reversed and the player's own inventories are
// registered. With no valid player the registrations stay as they are.
void PersistentInventories::_align_save_inventory_registration() {
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) _owner._plain_set_player(live);
    PlayerInventoryHolder* player = _owner._valid_player();
    if (player == nullptr) return;
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        containers->assign_global_inventories_to_player(player);
        register_player_inventory(containers->get_backpack());
        register_equip_inventory(containers->get_equip());
        return;
    }
    if (InventoryRef backpack = player->get_inventory_data()) register_player_inventory(backpack);
    if (EquipRef equip = player->get_equip_inventory_data()) register_equip_inventory(equip);
}

// More than a plain question: resolving can register inventories and change the remembered player
// along the way.
bool PersistentInventories::_has_registered_inventories_for_save() {
    return _resolve_save_player_inventory() != nullptr && _resolve_save_equip_inventory() != nullptr;
}

// Tries the sources in order: the service during a session, the host's live player, the remembered
// player, then the last registration. A backpack found in the first two is registered again, which
// also applies the backpack size to it before its slots are serialized.
PersistentInventories::InventoryRef PersistentInventories::_resolve_save_player_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_backpack()) {
        InventoryRef backpack = containers->get_backpack();
        register_player_inventory(backpack);
        return backpack;
    }
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) {
        if (InventoryRef backpack = live->get_inventory_data()) {
            _owner._plain_set_player(live);
            register_player_inventory(backpack);
            return backpack;
        }
    }
    if (PlayerInventoryHolder* player = _owner._valid_player()) {
        if (InventoryRef backpack = player->get_inventory_data()) {
            // Registered again only when it differs, so repeated saves with the same player do not
            // repeat the size work.
            if (backpack != _registered_player_inventory) register_player_inventory(backpack);
            return backpack;
        }
    }
    return _registered_player_inventory;
}

// Uses the same order as the backpack, so in the usual case both come from the same source. Each
// is looked up on its own, though, so a source that lacks the equipment is passed over without
// affecting the backpack.
PersistentInventories::EquipRef PersistentInventories::_resolve_save_equip_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active() && containers->get_equip()) {
        EquipRef equip = containers->get_equip();
        register_equip_inventory(equip);
        return equip;
    }
    if (PlayerInventoryHolder* live = _resolve_live_player_from_game_host()) {
        if (EquipRef equip = live->get_equip_inventory_data()) {
            _owner._plain_set_player(live);
            register_equip_inventory(equip);
            return equip;
        }
    }
    if (PlayerInventoryHolder* player = _owner._valid_player()) {
        if (EquipRef equip = player->get_equip_inventory_data()) {
            if (equip != _registered_equip_inventory) register_equip_inventory(equip);
            return equip;
        }
    }
    return _registered_equip_inventory;
}

// The player is not asked, as the holder is used here only for the backpack and the equipment. The
// order is the service, the registered warehouse, then the host's. The host's warehouse is
// returned without being registered, so it is looked up anew next time. A null result is allowed:
// the payload then keeps the saved slots.
PersistentInventories::InventoryRef PersistentInventories::_resolve_save_warehouse_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef warehouse = containers->get_warehouse()) {
            register_warehouse_inventory(warehouse);
            return warehouse;
        }
    }
    if (_registered_warehouse_inventory) return _registered_warehouse_inventory;
    return _resolve_game_persistent_warehouse_inventory();
}

PersistentInventories::InventoryRef PersistentInventories::_resolve_save_planting_box_inventory() {
    InventoryContainerManager* containers = _owner._containers();
    if (containers != nullptr && containers->is_session_active()) {
        if (InventoryRef box = containers->get_planting_box()) {
            register_planting_box_inventory(box);
            return box;
        }
    }
    if (_registered_planting_box_inventory) return _registered_planting_box_inventory;
    return _resolve_game_persistent_planting_box_inventory();
}

// Builds the patch for one save without writing it. An empty object means that the backpack or the
// equipment is missing, and callers take it as a sign to store nothing. The profile is loaded
// first, because the sizes, the upgrades and the slots of missing containers are read from it.
Json PersistentInventories::build_inventory_save_payload(const InventoryRef& player_inventory,
                                                         const EquipRef& equip_inventory,
                                                         const InventoryRef& warehouse_inventory,
                                                         const InventoryRef& planting_box_inventory) {
    if (!player_inventory || !equip_inventory) return Json::object();
    _owner.ensure_persisted_profile_loaded();
    // Fish caught since the last save are held against the record here. The record is not part of
    // this payload; it is raised in the live profile.
    _owner.refresh_best_fish_catch_from_inventories(player_inventory, equip_inventory, warehouse_inventory,
                                                    planting_box_inventory);
    const Json& profile = _owner._profile_data();
    Json payload = Json::object();
    payload[K::VERSION] = PlayerManager::PLAYER_INVENTORY_SAVE_VERSION;
    payload[K::INVENTORY_SLOTS] = ItemPersistence::serialize_slots(player_inventory->slot_datas);
    payload[K::EQUIP_SLOTS] = ItemPersistence::serialize_slots(equip_inventory->slot_datas);
    if (warehouse_inventory) {
        payload[K::WAREHOUSE_SLOTS] = ItemPersistence::serialize_slots(warehouse_inventory->slot_datas);
    } else {
        // With no live warehouse the saved slots are copied into the payload unchanged. An empty
        // list here would wipe the stored items as soon as the payload is merged. The planting box
        // below is treated the same way.
        const Json& saved = value_or_null(profile, K::WAREHOUSE_SLOTS);
        payload[K::WAREHOUSE_SLOTS] = saved.is_array() ? saved : Json::array();
    }
    if (planting_box_inventory) {
        payload[K::PLANTING_BOX_SLOTS] = ItemPersistence::serialize_slots(planting_box_inventory->slot_datas);
    } else {
        const Json& saved = value_or_null(profile, K::PLANTING_BOX_SLOTS);
        payload[K::PLANTING_BOX_SLOTS] = saved.is_array() ? saved : Json::array();
    }
    // The larger number wins, so a size that lags behind the live inventory cannot cut off slots
    // at the next load: a size of 32 with 40 live slots is stored as 40.
    payload[K::BACKPACK_SIZE] = std::max(_owner.get_backpack_size(), player_inventory->get_slot_count());
    // Without a live warehouse the count comes from the slot list just copied into the payload, so
    // that list must be set before this line.
    const int64_t warehouse_count =
        warehouse_inventory ? warehouse_inventory->get_slot_count() : int64_t(payload[K::WAREHOUSE_SLOTS].size());
    payload[K::WAREHOUSE_SIZE] = std::max(_owner.get_warehouse_size(), warehouse_count);
    payload[K::COINS] = _owner.coins;
    payload[K::PERMANENT_ATTACK_FLAT] = _owner.get_permanent_attack_flat();
    payload[K::PERMANENT_ATTACK_BONUS] = _owner.get_permanent_attack_bonus();
    payload[K::PERMANENT_ATTACK_PERCENT] = _owner.get_permanent_attack_percent();
    payload[K::PERMANENT_MAX_HEALTH_FLAT] = _owner.get_permanent_max_health_flat();
    payload[K::PERMANENT_MAX_HEALTH_PERCENT] = _owner.get_permanent_max_health_percent();
    payload[K::SCARECROW_MAX_HP] = _owner.get_scarecrow_max_hp();
    payload[K::AD_MILESTONE_WAREHOUSE_BONUS] = _owner.get_ad_milestone_warehouse_bonus();
    return payload;
}

// Passes an empty payload or one that is not an object straight through, so the callers' test for
// emptiness still works. Otherwise the guard gets the new payload, the current profile and the
// hydrated flag, and its answer replaces the payload.
Json PersistentInventories::_protect_empty_persistent_slots_payload(const Json& payload) {
    if (!payload.is_object() || payload.empty()) return payload;
    _owner.ensure_persisted_profile_loaded();
    return InventorySaveGuard::protect(payload, _owner._profile_data(), _owner._hydrated());
}

Json PersistentInventories::_build_registered_inventory_payload() {
    InventoryRef backpack = _resolve_save_player_inventory();
    EquipRef equip = _resolve_save_equip_inventory();
    if (!backpack || !equip) return Json::object();
    return build_inventory_save_payload(backpack, equip, _resolve_save_warehouse_inventory(),
                                        _resolve_save_planting_box_inventory());
}

// Tests for emptiness twice, since the payload may be empty when it is built and again after the
// guard. The merge is not forced to sync, and its result is dropped, so a caller that needs to
// know whether the save worked should use one of the persist methods.
void PersistentInventories::_merge_registered_inventories_into_persisted_profile() {
    if (!_has_registered_inventories_for_save()) return;
    Json payload = _build_registered_inventory_payload();
    if (payload.empty()) return;
    payload = _protect_empty_persistent_slots_payload(payload);
    if (payload.empty()) return;
    _owner.merge_profile_and_save(payload, false);
}

// Saves inventories handed over by a menu. A missing backpack, warehouse or box is replaced by the
// registered one, read directly and not through the service. The equipment has no such fallback
// and must be given. The box may still be missing, in which case its saved slots are kept.
bool PersistentInventories::persist_menu_inventories(const EquipRef& equip_inventory,
                                                     const InventoryRef& player_inventory,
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
    Json payload = _protect_empty_persistent_slots_payload(
        build_inventory_save_payload(backpack, equip_inventory, warehouse, box));
    if (payload.empty()) {
        push_warning("PlayerManager: menu inventories not saved: nothing to store");
        return false;
    }
    return _owner.merge_profile_and_save(payload, false);
}

// The order matters. The given player first receives the service's inventories, then the scene
// refreshes its bindings, then the registrations are aligned, and only then are the inventories
// resolved and serialized. Serializing earlier could store a list that is no longer the one in
// play. The warehouse and box are optional here.
bool PersistentInventories::persist_player_inventories_immediately(PlayerInventoryHolder* player, bool force_sync) {
    InventoryContainerManager* containers = _owner._containers();
    if (_owner._holder_valid(player) && containers != nullptr && containers->is_session_active()) {
        containers->assign_global_inventories_to_player(player);
    }
    _sync_persistent_inventories_from_active_scene();
    // Runs even though the step above may have done the same, because that step returns early when
    // no host is found. A remembered player without a host is then still aligned.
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
    return _owner.merge_profile_and_save(payload, force_sync);
}

// Overwrites every slot of the inventory. With 32 slots and 3 saved entries, slots 0 to 2 are read
// and slots 3 to 31 are emptied. Entries past the last live slot are not read, so the size has to
// be applied before this is called. No signal is sent; callers do that once they are finished.
void PersistentInventories::_apply_profile_slots_to_inventory(const InventoryRef& inventory, const Json& saved) {
    if (!inventory) return;
    const Json slots = ProfileMigrations::coerce_saved_slots_value(saved);
    // A null or an empty array is a valid empty list and clears the inventory. Any other value
    // that yields no slots is taken as unreadable, and the live items are left alone instead of
    // being wiped.
    if (slots.empty() && !saved.is_null() && !saved.is_array()) {
        push_warning("PlayerManager: skipped inventory apply because saved slots are not an array");
        return;
    }
    for (size_t i = 0; i < inventory->slot_datas.size(); ++i) {
        inventory->slot_datas[i] = i < slots.size() ? ItemPersistence::deserialize_slot(slots[i]) : nullptr;
    }
}

// Loads all containers from the given data. It refuses without a backpack and equipment, before
// anything has been changed. Sizes come from the profile held by the owner, while slots and coins
// come from the argument, so a caller passing other data should bring the owner's profile in line
// first.
bool PersistentInventories::apply_profile_inventories_from_data(const Json& data) {
    InventoryRef backpack = get_registered_player_inventory();
    EquipRef equip = get_registered_equip_inventory();
    if (!backpack || !equip) {
        push_warning("PlayerManager: inventories not restored: no backpack or equipment inventory is registered");
        return false;
    }
    // The saved sizes are repaired before they are applied, and applied before the slots are
    // filled. Filling a list that is still too short would leave out the saved items past its end.
    _owner.repair_persisted_warehouse_size();
    _owner.repair_persisted_backpack_size();
    _owner.apply_backpack_size_to(backpack);
    InventoryRef warehouse = get_registered_warehouse_inventory();
    InventoryRef box = get_registered_planting_box_inventory();
    if (warehouse) _owner.apply_warehouse_size_to(warehouse);
    if (box) _owner.apply_planting_box_size_to(box);

    const Json& saved_backpack = value_or_null(data, K::INVENTORY_SLOTS);
    // A missing backpack list is handed on as an empty array, so the backpack is cleared and keeps
    // nothing from an earlier profile.
    _apply_profile_slots_to_inventory(backpack, saved_backpack.is_null() ? Json::array() : saved_backpack);
    // Has to follow the fill: the grant looks for an empty backpack, and before the fill even a
    // player with saved items could appear to have none.
    _owner.grant_starter_sword_if_needed(backpack);
    equip->ensure_slot_count();
    _apply_profile_slots_to_inventory(equip, value_or_null(data, K::EQUIP_SLOTS));
    if (warehouse) _apply_profile_slots_to_inventory(warehouse, value_or_null(data, K::WAREHOUSE_SLOTS));
    if (box) _apply_profile_slots_to_inventory(box, value_or_null(data, K::PLANTING_BOX_SLOTS));

    // Coins are replaced only when the data holds the key, so a partial profile leaves the current
    // amount alone. A negative amount becomes 0.
    if (data.is_object() && data.contains(K::COINS)) {
        _owner.coins = std::max<int64_t>(0, JsonUtil::to_int(data[K::COINS], 0));
        _owner.coins_changed.emit(_owner.coins);
    }
    // Signals go out after all containers are filled, so a listener that looks at several of them
    // does not see one restored and another still old.
    backpack->emit_inventory_updated();
    equip->emit_inventory_updated();
    if (warehouse) warehouse->emit_inventory_updated();
    if (box) box->emit_inventory_updated();
    _clear_registered_player_trash_ui();
    return true;
}

bool PersistentInventories::apply_persisted_inventory_to_registered() {
    _owner.ensure_persisted_profile_loaded();
    return apply_profile_inventories_from_data(_owner._profile_data());
}

// Reloads the planting box alone, for a box that arrives after the others were restored. Live
// items in the box are replaced by the saved ones, so unsaved changes to it are lost.
void PersistentInventories::reapply_planting_box_slots_from_profile() {
    InventoryRef box = get_registered_planting_box_inventory();
    if (!box) return;
    _owner.ensure_persisted_profile_loaded();
    _owner.apply_planting_box_size_to(box);
    _apply_profile_slots_to_inventory(box, _owner._profile_value(K::PLANTING_BOX_SLOTS));
    box->emit_inventory_updated();
}

// Runs only before hydration. Afterwards an empty container may be one the player has emptied, and
// filling it from the profile would bring back items that were moved elsewhere.
void PersistentInventories::reconcile_empty_persistent_containers_from_profile() {
    if (_owner._hydrated()) return;
    _apply_profile_slots_to_empty_persistent_containers();
}

void PersistentInventories::_apply_profile_slots_to_empty_persistent_containers() {
    _owner.ensure_persisted_profile_loaded();
    // A container is filled only when it is live, holds no item at all, and the profile has at
    // least one for it. A single live item is enough to leave the container untouched, so nothing
    // the player holds is overwritten.
    auto needs_fill = [this](const InventoryRef& inventory, const char* key) {
        return inventory && !InventorySaveGuard::inventory_has_any_item(inventory.get()) &&
               InventorySaveGuard::profile_slots_have_any_item(_owner._profile_value(key));
    };
    if (InventoryRef backpack = get_registered_player_inventory(); needs_fill(backpack, K::INVENTORY_SLOTS)) {
        // Each block below repeats the order of a full load for its own container: size, slots,
        // signal. The containers are independent, so one that needs no filling does not hold up
        // the others.
        _owner.repair_persisted_backpack_size();
        _owner.apply_backpack_size_to(backpack);
        _apply_profile_slots_to_inventory(backpack, _owner._profile_value(K::INVENTORY_SLOTS));
        _owner.grant_starter_sword_if_needed(backpack);
        backpack->emit_inventory_updated();
    }
    if (EquipRef equip = get_registered_equip_inventory(); needs_fill(equip, K::EQUIP_SLOTS)) {
        equip->ensure_slot_count();
        _apply_profile_slots_to_inventory(equip, _owner._profile_value(K::EQUIP_SLOTS));
        equip->emit_inventory_updated();
    }
    if (InventoryRef warehouse = get_registered_warehouse_inventory(); needs_fill(warehouse, K::WAREHOUSE_SLOTS)) {
        _owner.repair_persisted_warehouse_size();
        _owner.apply_warehouse_size_to(warehouse);
        _apply_profile_slots_to_inventory(warehouse, _owner._profile_value(K::WAREHOUSE_SLOTS));
        warehouse->emit_inventory_updated();
    }
    if (InventoryRef box = get_registered_planting_box_inventory(); needs_fill(box, K::PLANTING_BOX_SLOTS)) {
        _owner.apply_planting_box_size_to(box);
        _apply_profile_slots_to_inventory(box, _owner._profile_value(K::PLANTING_BOX_SLOTS));
        box->emit_inventory_updated();
    }
}

// The mismatch test covers all containers at once, but the refill decides for each one separately,
// so those that already hold items are not changed. The hydrated flag is not consulted here.
void PersistentInventories::_heal_empty_persistent_containers_from_profile_if_mismatch() {
    if (verify_persistent_inventories_match_profile()) return;
    push_warning("PlayerManager: persistent inventory mismatch after hydrate; healing from profile");
    _apply_profile_slots_to_empty_persistent_containers();
}

bool PersistentInventories::verify_persistent_inventories_match_profile() {
    _owner.ensure_persisted_profile_loaded();
    const Json& profile = _owner._profile_data();
    return _verify_cloud_inventory_restored(profile);
}

// Checks for presence, not for equality: a container passes if the profile has no items for it or
// if the live one holds at least one. Ten saved items against one live item still pass, while ten
// against none, or against an unregistered container, fail. This is the same condition under which
// an empty live container gets refilled.
bool PersistentInventories::_verify_cloud_inventory_restored(const Json& profile) {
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

// Tells listeners to redraw without changing any slot. Containers that are not there are passed
// over.
void PersistentInventories::_emit_persistent_inventory_refresh() {
    if (InventoryRef backpack = get_registered_player_inventory()) backpack->emit_inventory_updated();
    if (EquipRef equip = get_registered_equip_inventory()) equip->emit_inventory_updated();
    if (InventoryRef warehouse = get_registered_warehouse_inventory()) warehouse->emit_inventory_updated();
    if (InventoryRef box = get_registered_planting_box_inventory()) box->emit_inventory_updated();
}
