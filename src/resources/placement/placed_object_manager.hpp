#pragma once
// PlacedObjectManager: the global service (node "PlacedObjectManager" under the root) that owns the list
// of placed objects, one record each, kept in the profile under "placed_objects". It enforces the limit of
// 20 objects per kind (over both realms, "main" the own island and "heaven" the sky realm), adds records
// when placement confirms a position, removes them on pick-up or when a building is destroyed, keeps the
// contents of live containers in their records, keeps a registry of the live node of each spawned record,
// spawns all records of one realm into a level, and forwards placement mode to the game scene.
//
// A record: {"id", "placeable_id", "x", "y", "realm"} and, by kind, "slots", "equip_slots" or
// "weapon_slots" (saved slots, null for empty) and an optional "label". Ids and kinds read from a save are
// only keys into the kind table (`PlaceableCatalog`): a record of an unknown kind stays saved and is never
// spawned, a repeated id spawns its first record only.
//
// Saving: `add_object` and `remove_object` force a write; content updates schedule the store's debounced
// one. Before every assembled write the store calls `sync_runtime_inventories_to_profile`, which copies
// the live contents into the records and patches the profile's "placed_objects" with them (no write of
// its own), so the write carries them. In snapshot mode (`load_snapshot`) nothing is written at all.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/placement/placed_object_node.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"
#include "src/scenes/levels/main_scene/game_service_links.hpp"
#include "src/scenes/ui/placed_gear_panel/placed_gear_panel.hpp"

class InventoryData;
class ItemDataPlaceable;
class Node2D;

class PlacedObjectManager : public Node,
                            public PlacedObjectHooks,
                            public GamePlacedObjectService,
                            public PlacementModeSource,
                            public PlacedObjectPickup,
                            public ProfileDataProvider,
                            public PlacedObjectsProfileSync,
                            public PlacedObjectsLoadedFlag,
                            public PlacedObjectsProfileReload,
                            public PlacedObjectPickupService {
    QM_CLASS(PlacedObjectManager, Node)
public:
    static constexpr const char* NODE_NAME = "PlacedObjectManager";
    static constexpr const char* PROFILE_KEY_PLACED_OBJECTS = "placed_objects";
    static constexpr const char* REALM_MAIN = "main";
    static constexpr const char* REALM_HEAVEN = "heaven";
    static constexpr int64_t MAX_PLACED_PER_TYPE = 20;
    static constexpr double MIN_PLAYER_DISTANCE = 8.0;
    static constexpr double MAX_PLAYER_DISTANCE = 42.0;
    static constexpr double PLACEMENT_CLAMP_MARGIN = 3.0;
    static constexpr int EQUIP_SLOT_COUNT = 6;
    static constexpr int WEAPON_SLOT_COUNT = 6;

    static constexpr const char* MSG_PICKUP_NOT_EMPTY = "箱内还有物品，无法收起";
    static constexpr const char* MSG_PICKUP_EQUIP_NOT_EMPTY = "架上还有装备，无法收起";
    static constexpr const char* MSG_PICKUP_INVENTORY_FULL = "背包已满，无法收起";
    static constexpr const char* MSG_PICKUP_FAILED = "无法收起";
    static constexpr const char* MSG_LIMIT = "{0}已达放置上限（{1}）";
    static constexpr const char* FALLBACK_KIND_NAME = "建筑";

    PlacedObjectManager();
    ~PlacedObjectManager() override;
    void _enter_tree() override;

    // ---------------------------------------------------------------- loading
    void reload_from_profile() override;
    void force_reload_from_profile() override;
    void reset_profile_objects_loaded() override { _profile_objects_loaded = false; }
    void load_snapshot(const Json& objects);
    bool is_using_snapshot() const { return _using_snapshot; }
    // Whether the own records have been read from the profile (until then no id can be called unknown).
    bool is_profile_objects_loaded() const { return _profile_objects_loaded; }
    bool has_read_profile() const override { return _profile_objects_loaded; }

    // ---------------------------------------------------------------- queries and limits
    int64_t get_object_count() const { return static_cast<int64_t>(_objects.size()); }
    const std::vector<Json>& get_objects() const { return _objects; }
    // The first record with the id, none without one.
    const Json* find_record(const std::string& placed_id) const;
    int64_t count_by_placeable_id(const std::string& placeable_id) const;
    bool can_add_placeable(const std::string& placeable_id) const;
    bool can_add_more(const std::string& placeable_id = "") const;
    std::string get_placeable_limit_block_message(const std::string& placeable_id) const;
    static int64_t get_placeable_slot_count(const std::string& placeable_id);
    static std::string get_placeable_display_name(const std::string& placeable_id);
    // The scene path for spawning a kind: the template's place scene, else the kind's own; empty when
    // neither is a registered scene.
    static std::string get_placeable_scene(const std::string& placeable_id);
    static bool is_building_kind(const std::string& placeable_id);
    bool is_position_blocked_by_building(Vector2 pos, const std::string& realm, double min_separation) const;
    static double get_clamp_min_distance() { return MIN_PLAYER_DISTANCE + PLACEMENT_CLAMP_MARGIN; }
    static double get_clamp_max_distance() { return MAX_PLAYER_DISTANCE - PLACEMENT_CLAMP_MARGIN; }

    // ---------------------------------------------------------------- creating and removing
    // The new record's id; empty (nothing added) in snapshot mode or at the kind's limit.
    std::string add_object(const std::string& placeable_id, Vector2 pos, int64_t slot_count = -1,
                           const std::string& realm = REALM_MAIN);
    bool remove_object(const std::string& placed_id);
    // Empty on success, else the translated reason.
    std::string try_pickup_placed_object(const std::string& placed_id, const std::shared_ptr<InventoryData>& container,
                                         const std::shared_ptr<InventoryData>& player_inventory) override;

    // ---------------------------------------------------------------- content updates
    void update_slots(const std::string& placed_id, const std::shared_ptr<InventoryData>& inventory) override;
    void update_equip_slots(const std::string& placed_id, const std::vector<SlotRef>& slots) override;
    void update_weapon_slots(const std::string& placed_id, const std::vector<SlotRef>& slots) override;
    void set_object_label(const std::string& placed_id, const std::string& label) override;

    // ---------------------------------------------------------------- persistence
    void save_placed_objects() override;
    void sync_runtime_inventories_to_profile() override;
    Json get_profile_patch() override;

    // ---------------------------------------------------------------- registry and spawning
    void register_runtime_node(const std::string& placed_id, Node* node);
    Node* get_runtime_node(const std::string& placed_id) const;
    void reset_runtime_tracking() override;
    void clear_runtime_nodes_for_realm(const std::string& realm) override;
    void clear_runtime_nodes();
    void spawn_all_in_level(Node* parent, const std::string& realm,
                            const std::function<void(Node*)>& connect_callback) override;

    // ---------------------------------------------------------------- placement forwarding
    bool try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index, InventoryData* source) override;
    bool try_begin_placement_shared(const std::shared_ptr<SlotData>& slot, int slot_index,
                                    const std::shared_ptr<InventoryData>& source);
    bool is_placement_mode_active() const override;
    bool confirm_placement() override;
    void cancel_placement_mode();

    static std::string generate_id();
    static std::string realm_of(const Json& record);

private:
    void _read_from_profile();
    void _save(bool force);
    Json* _find_mutable(const std::string& placed_id);
    PlacementModeHost* _placement_host() const;
    static Json _serialize_fixed(const std::vector<SlotRef>& slots, int count);

    // Rebuilds the index of each id's first record (after the list changed).
    void _reindex();
    // The records read from a save or a snapshot: every dictionary of the list, in its order.
    void _take_records(const Json& list);

    std::vector<Json> _objects;
    std::unordered_map<std::string, size_t> _first_by_id;
    struct Runtime {
        WeakRef<Node> node;
        Connection exit_hook;
    };
    std::map<std::string, Runtime> _runtime_nodes;
    bool _using_snapshot = false;
    bool _profile_objects_loaded = false;
    // The host last found in the game group, kept while it is alive, in this tree and in the group: the
    // player asks whether placement is on every frame.
    mutable WeakRef<Node> _host_node;
    mutable PlacementModeHost* _host = nullptr;
};
