/*
 * Declares a scene node that holds shared inventories, an inventory-screen session and the links
 * that turn inventory changes into saves. Callers receive shared pointers, so an inventory stays
 * alive as long as the node or a caller still holds it. A session is active while its stored
 * context differs from NONE, and the screen and its host are attached and detached separately from
 * it. Container creation has matching notify methods that take the same kind of id or key.
 * Autosave bindings refer to inventories weakly and keep their connections, so they can be undone
 * without owning what they watch.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/containers/container_handles.hpp"
#include "src/resources/containers/container_kinds.hpp"
#include "src/resources/save/profile_provider.hpp"

// Only pointers to these two types are used below, so forward declarations are enough. Code that
// calls through them must include their full definitions.
class InventoryScreenHooks;
class PlayerInventoryHolder;

// The global service (node "InventoryContainerManager") that owns the player's four persistent
// inventories, so that the main menu and the game scene work on the same objects. It knows which
// screen holds an inventory session, builds the inventories of placed containers and world chests
// from their saved entries, keeps the run-time shops and routes every container change to its
// save. The player manager is its partner on every save (`PlayerManagerHooks`).
class InventoryContainerManager : public Node, public ProfileHydrationFlag {
    QM_CLASS(InventoryContainerManager, Node)

public:
    static constexpr const char* NODE_NAME = "InventoryContainerManager";
    static constexpr const char* BACKPACK_TEMPLATE_PATH = "res://scenes/entities/player/test_inv";
    static constexpr const char* EQUIP_TEMPLATE_PATH = "res://scenes/entities/player/player_equip_inventory";
    static constexpr const char* BLACKSMITH_TEMPLATE_PATH = "res://scenes/entities/npc/blacksmith_inv";

    // NONE doubles as the "no session" state: is_session_active() compares against it alone, so a
    // context added here counts as active without further changes.
    enum class SessionContext { NONE, MAIN_MENU, IN_GAME };

    using InventoryRef = std::shared_ptr<InventoryData>;
    using EquipRef = std::shared_ptr<InventoryDataEquip>;
    using InventoryFactory = std::function<InventoryRef()>;
    using ToggleFn = std::function<void(Node*)>;
    using BindingFn = std::function<void(Node*)>;

    InventoryContainerManager();
    ~InventoryContainerManager() override;

    void _enter_tree() override;
    void _exit_tree() override;

    // Sessions and the inventory screen.
    void begin_session(SessionContext context);
    void end_session();
    bool is_session_active() const { return _session != SessionContext::NONE; }
    SessionContext get_session_context() const { return _session; }
    // The host is a node while the screen is a separate interface pointer, because a screen does
    // not have to be a node itself. Neither is owned here.
    void set_ui_host(Node* host, InventoryScreenHooks* inventory_screen, ToggleFn toggle = nullptr);
    void clear_ui_host();
    void connect_external_owner(Node* owner);
    void set_external_panel(Node* owner);
    void clear_external_panel_for_owner(Node* owner);
    void bind_transaction_shop(const InventoryRef& shop, const std::string& title = "");
    void unbind_transaction_shop();
    // Both bindings default to an empty std::function. Calling an empty one throws
    // std::bad_function_call, so each needs a test before use.
    Node* resolve_external_owner(Node* owner, const BindingFn& bind_warehouse = nullptr,
                                 const BindingFn& bind_planting_box = nullptr);

    // Profile hydration.
    bool is_profile_hydrated() const { return _profile_hydrated; }
    bool hydrate_from_profile_if_needed();
    bool force_hydrate_from_profile();
    void mark_profile_hydrated();
    // Overrides the ProfileHydrationFlag base, so code that knows only that interface can still
    // reset the flag on this service.
    void reset_global_profile_hydration() override;
    bool apply_profile_to_session();

    // Global inventories.
    InventoryRef get_backpack() const { return _backpack; }
    EquipRef get_equip() const { return _equip; }
    // Not a plain read like the two getters above: it goes through ensure_warehouse(), which is
    // why it is not const. The planting box follows the same pattern.
    InventoryRef get_warehouse() { return ensure_warehouse(); }
    InventoryRef get_planting_box() { return ensure_planting_box(); }
    InventoryRef ensure_warehouse();
    InventoryRef ensure_planting_box();
    void register_backpack(const InventoryRef& inventory);
    void register_equip(const EquipRef& inventory);
    void register_warehouse(const InventoryRef& inventory);
    void register_planting_box(const InventoryRef& inventory);
    // The four unregister methods have empty bodies, so the service keeps its pointer and the
    // inventory outlives the caller that unregisters it.
    void unregister_backpack(const InventoryRef&) {}
    void unregister_equip(const EquipRef&) {}
    void unregister_warehouse(const InventoryRef&) {}
    void unregister_planting_box(const InventoryRef&) {}
    void register_all_with_player_manager();
    void assign_global_inventories_to_player(PlayerInventoryHolder* player);
    void bind_player_from_node(PlayerInventoryHolder* player);
    void sync_bindings_for_save(PlayerInventoryHolder* player);

    // Autosave.
    void set_autosave_enabled(bool enabled) { _autosave_enabled = enabled; }
    bool is_autosave_enabled() const { return _autosave_enabled; }
    void bind_persistent_autosave(PlayerInventoryHolder* player = nullptr);
    void notify_persistent_inventory_changed(const InventoryRef& inventory);
    // Re-attaches the coin signal (the player manager calls it when it starts after this service).
    void connect_coin_autosave();

    // Placed containers and world chests.
    InventoryRef create_placed_storage_inventory(const std::string& placed_id, const Json& entry,
                                                 const std::string& placeable_id = "storage_chest",
                                                 const InventoryFactory& make = nullptr);
    InventoryRef create_placed_storage_new(const std::string& placed_id, int64_t slot_count,
                                           const InventoryFactory& make = nullptr);
    InventoryRef create_placed_fish_barrel_inventory(const std::string& placed_id, const Json& entry);
    InventoryRef create_placed_fish_barrel_new(const std::string& placed_id, int64_t slot_count);
    // Leaving out the entry passes an empty JSON object rather than JSON null, so a new stand and
    // a saved one can take the same path.
    std::shared_ptr<ArmorStandContainerHandle> create_armor_stand_handle(const std::string& placed_id,
                                                                         const Json& entry = Json::object());
    std::shared_ptr<WeaponRackContainerHandle> create_weapon_rack_handle(const std::string& placed_id,
                                                                         const Json& entry = Json::object());
    InventoryRef create_deep_jungle_chest_inventory(const std::string& chest_key, const std::vector<SlotRef>& slots);
    InventoryRef create_other_world_chest_inventory(const std::string& chest_key, const std::vector<SlotRef>& slots);
    InventoryRef create_heaven_chest_inventory(const std::string& chest_key, const std::vector<SlotRef>& slots);

    void notify_placed_inventory_changed(const std::string& placed_id, const InventoryRef& inventory);
    void notify_fish_barrel_changed(const std::string& placed_id, const InventoryRef& inventory);
    // Stands and racks report a list of slots, where chests and barrels report an inventory, in
    // line with their creators returning handles instead of an InventoryRef.
    void notify_armor_stand_changed(const std::string& placed_id, const std::vector<SlotRef>& slots);
    void notify_weapon_rack_changed(const std::string& placed_id, const std::vector<SlotRef>& slots);
    void notify_deep_jungle_chest_changed(const std::string& chest_key, const InventoryRef& inventory);
    void notify_other_world_chest_changed(const std::string& chest_key, const InventoryRef& inventory);
    void notify_heaven_chest_changed(const std::string& chest_key, const InventoryRef& inventory);
    void mark_deep_jungle_chest_looted(const std::string& chest_key);
    void mark_other_world_chest_looted(const std::string& chest_key);
    void mark_heaven_chest_looted(const std::string& chest_key);

    // Shops.
    InventoryRef get_blacksmith_shop();
    InventoryRef reset_blacksmith_shop();
    void reset_runtime_shops();
    InventoryRef create_runtime_shop(const std::string& source_id, const InventoryFactory& factory);
    // A const lookup cannot insert into the map, so asking for an id here never registers a shop.
    // Creation goes through create_runtime_shop().
    InventoryRef get_runtime_shop(const std::string& source_id) const;
    // The blacksmith's fresh stock; the NPC code installs its own. The default loads the stock
    // template uncached and returns a sanitised deep copy, or an empty inventory without one.
    static void set_blacksmith_stock_factory(InventoryFactory factory);

    // The ensure step: makes each global inventory that is missing.
    void ensure_global_inventories();

private:
    void _connect_autosave(const InventoryRef& inventory);
    void _disconnect_all_autosave();
    void _connect_all_global_autosave();
    // Receives a raw pointer. Do not wrap it in a new shared_ptr: a second, independent owner
    // would delete the inventory twice.
    void _on_bound_inventory_updated(InventoryData* inventory);
    InventoryRef _make_world_chest(const std::vector<SlotRef>& slots) const;
    void _on_owner_toggled(Node* owner);

    SessionContext _session = SessionContext::NONE;
    InventoryRef _backpack;
    EquipRef _equip;
    InventoryRef _warehouse;
    InventoryRef _planting_box;
    InventoryRef _blacksmith_shop;
    // Keyed by source id. Removing an entry releases only the service's share; a caller that still
    // holds the shop keeps it alive.
    std::map<std::string, InventoryRef> _runtime_shops;
    bool _profile_hydrated = false;
    WeakRef<Node> _ui_host;
    // Non-owning, and a raw pointer cannot tell whether its target still exists, hence the weak
    // node reference kept beside it.
    InventoryScreenHooks* _inventory_interface = nullptr;
    // Set when the screen is a node, so that a freed screen is never called.
    WeakRef<Node> _inventory_interface_node;
    InventoryScreenHooks* _screen() const;
    ToggleFn _external_toggle_callback;
    bool _autosave_enabled = true;

    // The weak pointer keeps a binding from prolonging an inventory's life, and lock() yields null
    // once the inventory is gone. The connection is stored with it so that this one link can be
    // cut later.
    struct BoundInventory {
        std::weak_ptr<InventoryData> inventory;
        Connection connection;
    };
    std::vector<BoundInventory> _autosave_bound_inventories;
    Connection _coin_connection;
    // Ids rather than pointers: an id can still be compared after its node has been freed, without
    // touching dead memory.
    std::vector<ObjectID> _connected_owners;
};
