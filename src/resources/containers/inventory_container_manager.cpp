/*
 * Owns the player's four global inventories (backpack, equipment, warehouse, planting box) and
 * links them to the profile, the inventory screen and the shops. Entering the tree creates them
 * and connects autosave, but their change signals schedule a save only once the profile has been
 * hydrated. A session adds the screen host and the runtime shops, and ending it drops both. Placed
 * containers and world chests are built here from saved data and handed to the caller, who reports
 * changes back through the notify methods; these pass them to ContainerPersistRouter.
 */
#include "src/resources/containers/inventory_container_manager.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/resources/containers/container_persist_router.hpp"
#include "src/resources/containers/container_slot_applier.hpp"
#include "src/resources/containers/container_ui_hooks.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/save/profile_migrations.hpp"
#include "src/resources/save/profile_storage_manager.hpp"
#include "src/resources/services/game_groups.hpp"

namespace {

// One factory shared by every manager; it stays empty until set_blacksmith_stock_factory fills it.
InventoryContainerManager::InventoryFactory& blacksmith_factory() {
    static InventoryContainerManager::InventoryFactory factory;
    return factory;
}

std::shared_ptr<InventoryData> default_blacksmith_stock() {
    ItemTemplates::ensure_kinds_registered();
    // Loaded past the resource cache, so each reset starts from the template as stored.
    auto templ = std::dynamic_pointer_cast<InventoryData>(
        ResourceLoader::load_uncached(InventoryContainerManager::BLACKSMITH_TEMPLATE_PATH));
    if (!templ) {
        push_error(std::string("BlacksmithShopData: missing template at ") +
                   InventoryContainerManager::BLACKSMITH_TEMPLATE_PATH);
        // A missing template is logged and gives an empty shop, so the caller still gets an
        // inventory it can show.
        return std::make_shared<InventoryData>();
    }
    // A deep copy, so trading changes this stock and not the template's slots.
    auto stock = std::static_pointer_cast<InventoryData>(templ->duplicate(true));
    stock->sanitize_slots();
    return stock;
}

// May be null; each caller tests it before use.
ProfileStorageManager* profile_store() { return autoload<ProfileStorageManager>(ProfileServiceNames::STORE); }

} // namespace

InventoryContainerManager::InventoryContainerManager() {
    set_name(NODE_NAME);
    set_process_mode(PROCESS_MODE_ALWAYS);
}

// The connected callbacks capture this manager, so they must be gone before it is.
InventoryContainerManager::~InventoryContainerManager() { _disconnect_all_autosave(); }

void InventoryContainerManager::set_blacksmith_stock_factory(InventoryFactory factory) {
    // Used from the next reset_blacksmith_shop on; a stock already built stays. An empty factory
    // brings the template stock back.
    blacksmith_factory() = std::move(factory);
}

void InventoryContainerManager::_enter_tree() {
    ItemPersistence::install_profile_repairer();
    // Has to come before the autosave step, which skips inventories that don't exist yet.
    ensure_global_inventories();
    _connect_all_global_autosave();
}

// Only the connections go; the inventories stay, and entering the tree again connects them anew.
void InventoryContainerManager::_exit_tree() { _disconnect_all_autosave(); }

// ---- the ensure step ------------------------------------------------------------------------

void InventoryContainerManager::ensure_global_inventories() {
    // Fills only what is still missing, so it can be called at any time without replacing an
    // inventory that others already hold.
    ItemTemplates::ensure_kinds_registered();
    if (!_backpack) {
        // This load may hand out a shared, cached template, hence the deep copy below: without it,
        // play would write into the template itself.
        auto templ = std::dynamic_pointer_cast<InventoryData>(ResourceLoader::load(BACKPACK_TEMPLATE_PATH));
        _backpack =
            templ ? std::static_pointer_cast<InventoryData>(templ->duplicate(true)) : std::make_shared<InventoryData>();
    }
    if (!_equip) {
        auto templ = std::dynamic_pointer_cast<InventoryDataEquip>(ResourceLoader::load(EQUIP_TEMPLATE_PATH));
        _equip = templ ? std::static_pointer_cast<InventoryDataEquip>(templ->duplicate(true))
                       : std::make_shared<InventoryDataEquip>();
        // Runs for the copied template and for a fresh object alike, so the slots are in place
        // whichever way the equipment was made.
        _equip->ensure_slot_count();
    }
    // These two have no template and start bare; ensure_warehouse, ensure_planting_box and the
    // register methods size them from the player manager.
    if (!_warehouse) _warehouse = std::make_shared<InventoryData>();
    if (!_planting_box) _planting_box = std::make_shared<InventoryData>();
}

// ---- sessions and the screen ----------------------------------------------------------------

void InventoryContainerManager::begin_session(SessionContext context) {
    // A session still running is closed first, so its shops and screen don't leak into the new
    // one. That also clears the host, so set_ui_host belongs after this call.
    if (is_session_active()) end_session();
    _session = context;
    ensure_global_inventories();
}

void InventoryContainerManager::end_session() {
    // The global inventories are kept, since they belong to the player and not to the session.
    _session = SessionContext::NONE;
    _runtime_shops.clear();
    clear_ui_host();
}

void InventoryContainerManager::set_ui_host(Node* host, InventoryScreenHooks* inventory_screen, ToggleFn toggle) {
    _ui_host = WeakRef<Node>(host);
    _inventory_interface = inventory_screen;
    // The screen interface is not a Node itself, so its node is found by a cast and watched by a
    // weak reference; _screen uses that to notice when the screen has been freed.
    _inventory_interface_node = WeakRef<Node>(dynamic_cast<Node*>(inventory_screen));
    _external_toggle_callback = std::move(toggle);
}

void InventoryContainerManager::clear_ui_host() {
    _ui_host.reset();
    _inventory_interface = nullptr;
    _inventory_interface_node.reset();
    _external_toggle_callback = nullptr;
}

InventoryScreenHooks* InventoryContainerManager::_screen() const {
    if (_inventory_interface == nullptr) return nullptr;
    // A valid id with no node behind it means the screen was freed, and its raw pointer must not
    // be used. Without a valid id the screen was never a node and can't be watched, so whoever set
    // it has to call clear_ui_host before destroying it.
    if (_inventory_interface_node.id().is_valid() && _inventory_interface_node.get() == nullptr) return nullptr;
    return _inventory_interface;
}

void InventoryContainerManager::connect_external_owner(Node* owner) {
    auto* external = dynamic_cast<ExternalInventoryOwner*>(owner);
    // Null both for a node that isn't an inventory owner and for an owner that never toggles the
    // screen; neither is connected.
    Signal<Node*>* toggle = external != nullptr ? external->toggle_inventory_signal() : nullptr;
    if (toggle == nullptr) return;
    ObjectID id = owner->get_instance_id();
    // Freed owners are dropped at each new connection, so the list doesn't grow as levels come and
    // go. Ids are kept instead of pointers, so a dead owner can be tested without touching it.
    _connected_owners.erase(std::remove_if(_connected_owners.begin(), _connected_owners.end(),
                                           [](ObjectID o) { return !is_instance_valid(o); }),
                            _connected_owners.end());
    // A second connection for the same owner would run the toggle twice per signal, opening the
    // screen and closing it again.
    if (std::find(_connected_owners.begin(), _connected_owners.end(), id) != _connected_owners.end()) return;
    _connected_owners.push_back(id);
    toggle->connect([this](Node* who) { _on_owner_toggled(who); }, this);
}

void InventoryContainerManager::_on_owner_toggled(Node* owner) {
    // The callback given to set_ui_host wins; the host's own handler is used only when there is
    // none.
    if (_external_toggle_callback) {
        _external_toggle_callback(owner);
        return;
    }
    // If the host is gone or doesn't take toggles, the cast gives null and the signal has no
    // effect.
    if (auto* host = dynamic_cast<InventoryToggleHost*>(_ui_host.get())) {
        host->_on_inventory_toggled(owner);
    }
}

void InventoryContainerManager::set_external_panel(Node* owner) {
    InventoryScreenHooks* screen = _screen();
    if (screen == nullptr || owner == nullptr) return;
    screen->set_external_inventory(owner);
}

void InventoryContainerManager::clear_external_panel_for_owner(Node* owner) {
    InventoryScreenHooks* screen = _screen();
    if (screen == nullptr || owner == nullptr) return;
    // Only the owner now on screen may clear the panel, so a chest that closes late doesn't shut
    // one opened after it.
    if (screen->get_external_inventory_owner() == owner) screen->clear_external_inventory();
}

void InventoryContainerManager::bind_transaction_shop(const InventoryRef& shop, const std::string& title) {
    InventoryScreenHooks* screen = _screen();
    // A null shop is ignored and leaves the present binding as it is; use unbind_transaction_shop
    // to remove it.
    if (screen == nullptr || !shop) return;
    screen->bind_transaction_inventory(shop, title);
}

void InventoryContainerManager::unbind_transaction_shop() {
    if (InventoryScreenHooks* screen = _screen()) screen->unbind_transaction_inventory();
}

Node* InventoryContainerManager::resolve_external_owner(Node* owner, const BindingFn& bind_warehouse,
                                                        const BindingFn& bind_planting_box) {
    if (owner == nullptr) return nullptr;
    auto* external = dynamic_cast<ExternalInventoryOwner*>(owner);
    // An owner that already has its inventory is returned untouched, and neither binding function
    // runs.
    if (external != nullptr && external->get_inventory_data()) return owner;
    // The group or the node's name is enough to recognise these two. A node that matches both is
    // treated as a planting box, as planting is asked first below.
    bool planting = owner->is_in_group(GameGroups::PLANTING_BOX) || owner->get_name() == "PlantingBox";
    bool warehouse = owner->is_in_group(GameGroups::PLAYER_WAREHOUSE) || owner->get_name() == "Warehouse";
    if (planting || warehouse) {
        const BindingFn& bind = planting ? bind_planting_box : bind_warehouse;
        if (bind) bind(owner);
        // The caller's binding function gets the first chance; the global inventory is set only if
        // the owner still has none.
        if (external != nullptr && !external->get_inventory_data()) {
            external->set_inventory_data(planting ? ensure_planting_box() : ensure_warehouse());
        }
    }
    // Null comes back only for a null owner. Any other node is returned even if nothing could be
    // bound, so the caller still has to check its inventory.
    return owner;
}

// ---- hydration ------------------------------------------------------------------------------

bool InventoryContainerManager::force_hydrate_from_profile() {
    ensure_global_inventories();
    // The inventories must be known to the player manager before it applies the profile, because
    // it fills the registered ones.
    register_all_with_player_manager();
    _connect_all_global_autosave();
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (manager == nullptr) return false;
    manager->ensure_persisted_profile_loaded();
    if (!manager->apply_persisted_inventory_to_registered()) return false;
    manager->reconcile_empty_persistent_containers_from_profile();
    // Guards against a load that left inventories empty although the profile has items. Returning
    // here doesn't set the hydrated flag, so on a first load later inventory changes schedule no
    // autosave that could write the emptiness over the profile.
    if (!manager->verify_persistent_inventories_match_profile()) {
        push_warning("InventoryContainerManager: hydrate left persistent inventories empty while profile has items");
        return false;
    }
    // Set only after filling and checking, so on a first load the change signals fired while slots
    // are filled don't schedule saves.
    _profile_hydrated = true;
    // The services that read their part at their own start have read this profile: only the others read it.
    if (ProfileStorageManager* store = profile_store()) store->reload_providers_not_read();
    return true;
}

bool InventoryContainerManager::hydrate_from_profile_if_needed() {
    // Once hydrated this does nothing more; after a failure the next call tries the whole sequence
    // again.
    return _profile_hydrated || force_hydrate_from_profile();
}

void InventoryContainerManager::mark_profile_hydrated() {
    // For a caller that has filled the inventories by itself: it opens autosave and reloads the
    // remaining services without applying or checking anything.
    _profile_hydrated = true;
    if (ProfileStorageManager* store = profile_store()) store->reload_providers_not_read();
}

void InventoryContainerManager::reset_global_profile_hydration() {
    // Also holds back autosave from inventory changes until the next hydration, so half-replaced
    // contents aren't saved.
    _profile_hydrated = false;
    // A reset precedes a profile filled anew (a reload, a cloud import): every service reads it again.
    if (ProfileStorageManager* store = profile_store()) store->mark_providers_stale();
}

bool InventoryContainerManager::apply_profile_to_session() {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    // Only applies the profile to what is registered; it neither creates or registers inventories
    // nor changes the hydrated flag.
    return manager != nullptr && manager->apply_persisted_inventory_to_registered();
}

// ---- global inventories ---------------------------------------------------------------------

InventoryContainerManager::InventoryRef InventoryContainerManager::ensure_warehouse() {
    if (!_warehouse) _warehouse = std::make_shared<InventoryData>();
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) {
        // The stored size is repaired before it is applied, so the warehouse doesn't take a size
        // that needed repair. Both run at each call, not just when the warehouse is created.
        manager->repair_persisted_warehouse_size();
        manager->apply_warehouse_size_to(_warehouse);
    }
    return _warehouse;
}

InventoryContainerManager::InventoryRef InventoryContainerManager::ensure_planting_box() {
    if (!_planting_box) _planting_box = std::make_shared<InventoryData>();
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) {
        manager->apply_planting_box_size_to(_planting_box);
    }
    return _planting_box;
}

void InventoryContainerManager::register_backpack(const InventoryRef& inventory) {
    if (!inventory) return;
    PlayerManagerHooks* manager = ItemServices::player_manager();
    // The screen, the player and the autosave share this one object, so a different one is refused
    // with a warning. The same object may be registered again.
    if (_backpack && _backpack != inventory) {
        push_warning("InventoryContainerManager.register_backpack: refusing to replace global backpack with another "
                     "InventoryData");
    } else {
        _backpack = inventory;
    }
    // Works on the held backpack and not on the argument, so after a refusal the right one is
    // still sized and connected.
    if (manager != nullptr) manager->apply_backpack_size_to(_backpack);
    _connect_autosave(_backpack);
}

void InventoryContainerManager::register_equip(const EquipRef& inventory) {
    if (!inventory) return;
    // The same rule as for the backpack, but no size is applied.
    if (_equip && _equip != inventory) {
        push_warning("InventoryContainerManager.register_equip: refusing to replace global equip with another "
                     "InventoryDataEquip");
    } else {
        _equip = inventory;
    }
    _connect_autosave(_equip);
}

void InventoryContainerManager::register_warehouse(const InventoryRef& inventory) {
    // Unlike the backpack, a different warehouse replaces the held one without a warning, and null
    // lets go of it; ensure_warehouse then makes a new one when asked.
    _warehouse = inventory;
    if (!inventory) return;
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) manager->apply_warehouse_size_to(inventory);
    _connect_autosave(inventory);
}

void InventoryContainerManager::register_planting_box(const InventoryRef& inventory) {
    // Replaces or lets go like register_warehouse.
    _planting_box = inventory;
    if (!inventory) return;
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) manager->apply_planting_box_size_to(inventory);
    _connect_autosave(inventory);
}

void InventoryContainerManager::register_all_with_player_manager() {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (manager == nullptr) return;
    // Each one is tested by itself, so a missing inventory doesn't keep the others from being
    // registered.
    if (_backpack) manager->register_player_inventory(_backpack);
    if (_equip) manager->register_equip_inventory(_equip);
    if (_warehouse) manager->register_warehouse_inventory(_warehouse);
    if (_planting_box) manager->register_planting_box_inventory(_planting_box);
}

void InventoryContainerManager::assign_global_inventories_to_player(PlayerInventoryHolder* player) {
    if (player == nullptr) return;
    ensure_global_inventories();
    player->set_inventory_data(_backpack);
    player->set_equip_inventory_data(_equip);
    // Passing the held objects gets past the refusal check, so these two calls serve to size the
    // backpack and connect both to autosave.
    register_backpack(_backpack);
    register_equip(_equip);
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (manager != nullptr && manager->get_player() == player) {
        // Assigning again makes the manager track the new equipment inventory.
        manager->set_player(player);
    }
}

void InventoryContainerManager::bind_player_from_node(PlayerInventoryHolder* player) {
    if (player == nullptr || !player->is_holder_valid()) return;
    // Comes first on purpose: assign_global_inventories_to_player sets the player again only if
    // the manager already holds this one, and that second call makes it track the equipment just
    // assigned.
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) manager->set_player(player);
    assign_global_inventories_to_player(player);
}

void InventoryContainerManager::sync_bindings_for_save(PlayerInventoryHolder* player) {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    // The given player is preferred, then the manager's own. With no valid player the binding is
    // skipped, but the global inventories are still registered so that a save can find them.
    if (player != nullptr && player->is_holder_valid()) {
        bind_player_from_node(player);
    } else if (manager != nullptr && manager->get_player() != nullptr && manager->get_player()->is_holder_valid()) {
        bind_player_from_node(manager->get_player());
    }
    register_all_with_player_manager();
}

// ---- autosave -------------------------------------------------------------------------------

void InventoryContainerManager::_connect_autosave(const InventoryRef& inventory) {
    if (!inventory) return;
    for (const BoundInventory& bound : _autosave_bound_inventories) {
        // Keeps it to one connection per inventory: _enter_tree and force_hydrate_from_profile
        // both connect all four, and the second pass adds nothing. An expired entry locks to null
        // and never matches.
        if (bound.inventory.lock() == inventory) return;
    }
    Connection connection = inventory->inventory_updated.connect(
        [this](InventoryData* changed) { _on_bound_inventory_updated(changed); }, this);
    // The inventory is converted to a weak reference here, so being on this list doesn't keep it
    // alive.
    _autosave_bound_inventories.push_back(BoundInventory{inventory, connection});
}

void InventoryContainerManager::_disconnect_all_autosave() {
    for (BoundInventory& bound : _autosave_bound_inventories) {
        bound.connection.disconnect();
    }
    _autosave_bound_inventories.clear();
    // The coin connection is held apart from the list and has to be cut by itself.
    _coin_connection.disconnect();
}

void InventoryContainerManager::connect_coin_autosave() {
    // Any earlier connection is dropped first, so repeated calls don't schedule several saves per
    // change and the signal is always that of the current manager.
    _coin_connection.disconnect();
    PlayerManagerHooks* manager = ItemServices::player_manager();
    Signal<int64_t>* coins = manager != nullptr ? manager->coins_changed_signal() : nullptr;
    if (coins == nullptr) return;
    _coin_connection = coins->connect(
        [this](int64_t) {
            // The flag is read when coins change, not when connecting, so switching autosave works
            // without a new connection. The manager is fetched again for the same reason.
            if (!_autosave_enabled) return;
            if (PlayerManagerHooks* pm = ItemServices::player_manager()) pm->schedule_profile_autosave();
        },
        this);
}

void InventoryContainerManager::_connect_all_global_autosave() {
    _connect_autosave(_backpack);
    _connect_autosave(_equip);
    _connect_autosave(_warehouse);
    _connect_autosave(_planting_box);
    connect_coin_autosave();
}

void InventoryContainerManager::_on_bound_inventory_updated(InventoryData* inventory) {
    // Until hydration succeeds the inventories may not yet hold the profile's items, and saving
    // them could overwrite the real ones.
    if (!_autosave_enabled || !_profile_hydrated) return;
    std::shared_ptr<InventoryData> ref;
    // The signal brings a raw pointer; this finds its shared owner, or null if there is none.
    if (inventory != nullptr) ref = std::static_pointer_cast<InventoryData>(inventory->weak_from_this().lock());
    notify_persistent_inventory_changed(ref);
}

void InventoryContainerManager::bind_persistent_autosave(PlayerInventoryHolder* player) {
    // Starts from nothing, so inventories of an earlier player or session no longer trigger saves.
    _disconnect_all_autosave();
    _connect_autosave(_warehouse);
    _connect_autosave(_planting_box);
    // In a session the global backpack and equipment are the ones in use. Outside one, a valid
    // player's own are connected, and the global pair again serves when there is no such player.
    if (is_session_active()) {
        _connect_autosave(_backpack);
        _connect_autosave(_equip);
    } else if (player != nullptr && player->is_holder_valid()) {
        _connect_autosave(player->get_inventory_data());
        _connect_autosave(player->get_equip_inventory_data());
    } else {
        _connect_autosave(_backpack);
        _connect_autosave(_equip);
    }
    connect_coin_autosave();
}

void InventoryContainerManager::notify_persistent_inventory_changed(const InventoryRef&) {
    // Any change saves the whole profile, so the inventory goes unused. Neither flag is checked
    // here: a direct caller schedules a save even when autosave is off or the profile isn't
    // hydrated.
    if (PlayerManagerHooks* manager = ItemServices::player_manager()) manager->schedule_profile_autosave();
}

// ---- placed containers and world chests -----------------------------------------------------

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_placed_storage_inventory(const std::string&, const Json& entry, const std::string&,
                                                           const InventoryFactory& make) {
    InventoryRef inventory = make ? make() : std::make_shared<InventoryData>();
    // A factory may return null; a plain inventory then takes its place, so the result is never
    // null.
    if (!inventory) inventory = std::make_shared<InventoryData>();
    const Json& saved = JsonUtil::get_array(entry, "slots");
    // An entry that isn't an object is replaced by an empty one, so the count is always worked out
    // from an object.
    int64_t count = ProfileMigrations::infer_placed_storage_slot_count(entry.is_object() ? entry : Json::object());
    // The size has to be set before the slots are applied, since apply_saved_slots fills only
    // slots that exist. With a count of 24 and 10 saved slots, the last 14 stay empty; a count of
    // 0 becomes 1.
    inventory->resize_slot_count(std::max<int64_t>(1, count));
    ContainerSlotApplier::apply_saved_slots(inventory, saved);
    return inventory;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_placed_storage_new(const std::string&, int64_t slot_count,
                                                     const InventoryFactory& make) {
    InventoryRef inventory = make ? make() : std::make_shared<InventoryData>();
    if (!inventory) inventory = std::make_shared<InventoryData>();
    // At least one slot, so 0 or a negative count gives an inventory of one.
    inventory->resize_slot_count(std::max<int64_t>(1, slot_count));
    return inventory;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_placed_fish_barrel_inventory(const std::string& placed_id, const Json& entry) {
    // Barrels load exactly like other placed storage. Whether an item fits is asked of the owner
    // node through can_accept_storage_item, not of this inventory.
    return create_placed_storage_inventory(placed_id, entry, "fish_barrel");
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_placed_fish_barrel_new(const std::string& placed_id, int64_t slot_count) {
    return create_placed_storage_new(placed_id, slot_count);
}

std::shared_ptr<ArmorStandContainerHandle>
InventoryContainerManager::create_armor_stand_handle(const std::string& placed_id, const Json& entry) {
    auto handle = std::make_shared<ArmorStandContainerHandle>();
    // A missing or empty record means a newly placed stand, which starts with empty slots under
    // its id; anything else is read as a save.
    if (!entry.is_object() || entry.empty()) {
        handle->setup_new(placed_id);
    } else {
        handle->setup_from_save(placed_id, entry);
    }
    return handle;
}

std::shared_ptr<WeaponRackContainerHandle>
InventoryContainerManager::create_weapon_rack_handle(const std::string& placed_id, const Json& entry) {
    auto handle = std::make_shared<WeaponRackContainerHandle>();
    // The same choice as for the armour stand, with the rack's six weapon slots.
    if (!entry.is_object() || entry.empty()) {
        handle->setup_new(placed_id);
    } else {
        handle->setup_from_save(placed_id, entry);
    }
    return handle;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::_make_world_chest(const std::vector<SlotRef>& slots) const {
    auto inventory = std::make_shared<InventoryData>();
    // The size is fixed whatever is passed in: 5 slots given leave the other 27 null, and of 40
    // given only the first 32 are kept.
    inventory->slot_datas.assign(static_cast<size_t>(ContainerKinds::WORLD_CHEST_SLOT_COUNT), nullptr);
    for (size_t i = 0; i < slots.size() && i < inventory->slot_datas.size(); ++i) {
        inventory->slot_datas[i] = slots[i];
    }
    return inventory;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_deep_jungle_chest_inventory(const std::string&, const std::vector<SlotRef>& slots) {
    // The chest key isn't stored in the inventory; the caller keeps it and passes it again when
    // reporting a change or marking the chest looted.
    return _make_world_chest(slots);
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_other_world_chest_inventory(const std::string&, const std::vector<SlotRef>& slots) {
    return _make_world_chest(slots);
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_heaven_chest_inventory(const std::string&, const std::vector<SlotRef>& slots) {
    return _make_world_chest(slots);
}

void InventoryContainerManager::notify_placed_inventory_changed(const std::string& placed_id,
                                                                const InventoryRef& inventory) {
    // The router reads the id from JSON under "placed_id"; under another name it would find none
    // and save nothing.
    ContainerPersistRouter::persist_inventory_change(ContainerKinds::PLACED_STORAGE, inventory,
                                                     Json{{"placed_id", placed_id}});
}

void InventoryContainerManager::notify_fish_barrel_changed(const std::string& placed_id,
                                                           const InventoryRef& inventory) {
    ContainerPersistRouter::persist_inventory_change(ContainerKinds::FISH_BARREL, inventory,
                                                     Json{{"placed_id", placed_id}});
}

void InventoryContainerManager::notify_armor_stand_changed(const std::string& placed_id,
                                                           const std::vector<SlotRef>& slots) {
    // Goes to the stand's own route, as persist_inventory_change does nothing for stands and
    // racks.
    ContainerPersistRouter::persist_armor_stand(placed_id, slots);
}

void InventoryContainerManager::notify_weapon_rack_changed(const std::string& placed_id,
                                                           const std::vector<SlotRef>& slots) {
    ContainerPersistRouter::persist_weapon_rack(placed_id, slots);
}

void InventoryContainerManager::notify_deep_jungle_chest_changed(const std::string& chest_key,
                                                                 const InventoryRef& inventory) {
    // World chests are identified by "chest_key" in place of "placed_id", and the kind passed here
    // picks the region the slots are saved under.
    ContainerPersistRouter::persist_inventory_change(ContainerKinds::DEEP_JUNGLE_CHEST, inventory,
                                                     Json{{"chest_key", chest_key}});
}

void InventoryContainerManager::notify_other_world_chest_changed(const std::string& chest_key,
                                                                 const InventoryRef& inventory) {
    ContainerPersistRouter::persist_inventory_change(ContainerKinds::OTHER_WORLD_CHEST, inventory,
                                                     Json{{"chest_key", chest_key}});
}

void InventoryContainerManager::notify_heaven_chest_changed(const std::string& chest_key,
                                                            const InventoryRef& inventory) {
    ContainerPersistRouter::persist_inventory_change(ContainerKinds::HEAVEN_CHEST, inventory,
                                                     Json{{"chest_key", chest_key}});
}

void InventoryContainerManager::mark_deep_jungle_chest_looted(const std::string& chest_key) {
    // Separate from reporting changed slots: this sets only the looted mark.
    ContainerPersistRouter::mark_deep_jungle_chest_looted(chest_key);
}

void InventoryContainerManager::mark_other_world_chest_looted(const std::string& chest_key) {
    ContainerPersistRouter::mark_other_world_chest_looted(chest_key);
}

void InventoryContainerManager::mark_heaven_chest_looted(const std::string& chest_key) {
    ContainerPersistRouter::mark_heaven_chest_looted(chest_key);
}

// ---- shops ----------------------------------------------------------------------------------

InventoryContainerManager::InventoryRef InventoryContainerManager::get_blacksmith_shop() {
    // The stock is built at the first visit and then kept, so what was bought or sold is still so
    // on the next one.
    return _blacksmith_shop ? _blacksmith_shop : reset_blacksmith_shop();
}

InventoryContainerManager::InventoryRef InventoryContainerManager::reset_blacksmith_shop() {
    InventoryRef stock = blacksmith_factory() ? blacksmith_factory()() : default_blacksmith_stock();
    // A factory that returns null gives an empty shop, so callers always get an inventory.
    if (!stock) stock = std::make_shared<InventoryData>();
    _blacksmith_shop = stock;
    // Stored under the blacksmith's source id as well, so get_runtime_shop and get_blacksmith_shop
    // hand out the same object and see the same trades.
    _runtime_shops[ContainerKinds::BLACKSMITH_SHOP_SOURCE] = stock;
    return stock;
}

void InventoryContainerManager::reset_runtime_shops() {
    _runtime_shops.clear();
    // Cleared together with the map, so the next get_blacksmith_shop builds new stock instead of
    // returning the old one.
    _blacksmith_shop = nullptr;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::create_runtime_shop(const std::string& source_id, const InventoryFactory& factory) {
    if (source_id.empty() || !factory) return nullptr;
    InventoryRef shop = factory();
    // A failed factory changes nothing: a shop already stored under this id stays.
    if (!shop) return nullptr;
    // Replaces any shop with the same id; whoever still holds the old one keeps a shop that can no
    // longer be looked up here.
    _runtime_shops[source_id] = shop;
    return shop;
}

InventoryContainerManager::InventoryRef
InventoryContainerManager::get_runtime_shop(const std::string& source_id) const {
    // Uses find, as operator[] would add an empty shop for each unknown id and can't be used in a
    // const method; an unknown id gives null.
    auto found = _runtime_shops.find(source_id);
    return found != _runtime_shops.end() ? found->second : nullptr;
}
