/*
 * Keeps the placed objects as a list of JSON records, and beside it a map from record id to the
 * live node that shows the record. Records come from the profile or a snapshot, are indexed by id
 * and spawned into a level; the contents of live nodes flow back into the records before a profile
 * patch is built. The index holds positions in the list, so whatever shifts the list must rebuild
 * it. In snapshot mode nothing is written to the profile, and adding, removing and picking up are
 * refused. Placement mode itself belongs to a host node in the game group, to which calls are
 * forwarded.
 */
#include "src/resources/placement/placed_object_manager.hpp"

#include <algorithm>
#include <set>

#include "engine/core/log.hpp"
#include "engine/core/rng.hpp"
#include "engine/core/time.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/items/item_persistence.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/placement/placeable_catalog.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "src/scenes/ui/pickup_feed/pickup_feed_ui.hpp"

namespace {
constexpr const char* K_ID = "id";
constexpr const char* K_KIND = "placeable_id";
constexpr const char* K_REALM = "realm";

std::string record_id(const Json& record) { return JsonUtil::get_string(record, K_ID, ""); }
std::string record_kind(const Json& record) { return JsonUtil::get_string(record, K_KIND, ""); }
} // namespace

PlacedObjectManager::PlacedObjectManager() { set_name(NODE_NAME); }

PlacedObjectManager::~PlacedObjectManager() {
    // Another instance may have registered itself since; only this object's own registration is
    // withdrawn.
    if (ItemServices::placed_objects() == this) ItemServices::set_placed_objects(nullptr);
}

void PlacedObjectManager::_enter_tree() {
    ItemServices::set_placed_objects(this);
    // The deferred call can run after the manager is destroyed; the weak reference then makes it
    // do nothing.
    WeakRef<PlacedObjectManager> self(this);
    get_tree()->call_deferred([self] {
        if (PlacedObjectManager* m = self.get()) m->reload_from_profile();
    });
}

// ---------------------------------------------------------------------------------------------- loading

void PlacedObjectManager::reload_from_profile() {
    _using_snapshot = false;
    if (_profile_objects_loaded) return;
    _read_from_profile();
    reset_runtime_tracking();
    _profile_objects_loaded = true;
}

void PlacedObjectManager::force_reload_from_profile() {
    // Without clearing the flag, reload_from_profile would stop at its early return and keep the
    // records in memory.
    _profile_objects_loaded = false;
    reload_from_profile();
}

void PlacedObjectManager::_read_from_profile() {
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    pm->ensure_persisted_profile_loaded();
    const Json& profile = pm->profile_data();
    _take_records(JsonUtil::get_array(profile, PROFILE_KEY_PLACED_OBJECTS));
}

void PlacedObjectManager::load_snapshot(const Json& objects) {
    _take_records(objects);
    // From here _save returns early. The content setters still change the records held in memory,
    // but those changes stay out of the profile.
    _using_snapshot = true;
}

void PlacedObjectManager::_take_records(const Json& list) {
    // Every record is kept, also past the limit of a kind (the limit is placing's: it refuses more) and of
    // kinds this version does not know (kept and written back, never spawned).
    _objects.clear();
    // A value that is not an array leaves the list empty, and entries that are not objects are
    // dropped, so later code can treat each record as an object.
    if (list.is_array())
        for (const Json& entry : list)
            if (entry.is_object()) _objects.push_back(entry);
    _reindex();
}

void PlacedObjectManager::_reindex() {
    _first_by_id.clear();
    _first_by_id.reserve(_objects.size());
    for (size_t i = 0; i < _objects.size(); ++i) {
        std::string id = record_id(_objects[i]);
        // emplace does not overwrite, so the first of several records with the same id wins: ids
        // a, b, a give a -> 0 and b -> 1. A record without an id stays in the list but cannot be
        // found by id.
        if (!id.empty()) _first_by_id.emplace(std::move(id), i);
    }
}

// ---------------------------------------------------------------------------------------------- queries

const Json* PlacedObjectManager::find_record(const std::string& placed_id) const {
    if (placed_id.empty()) return nullptr;
    auto it = _first_by_id.find(placed_id);
    // The pointer leads into _objects, so adding, removing or reloading records can invalidate it.
    // Look the record up again after any such call.
    return it != _first_by_id.end() ? &_objects[it->second] : nullptr;
}

Json* PlacedObjectManager::_find_mutable(const std::string& placed_id) {
    // The cast is valid because this method is not const, so the record it reaches belongs to a
    // list that may be changed.
    return const_cast<Json*>(find_record(placed_id));
}

int64_t PlacedObjectManager::count_by_placeable_id(const std::string& placeable_id) const {
    if (placeable_id.empty()) return 0;
    // Counts the records of all realms together, so the limit per kind is shared between realms.
    return std::count_if(_objects.begin(), _objects.end(),
                         [&](const Json& r) { return record_kind(r) == placeable_id; });
}

bool PlacedObjectManager::can_add_placeable(const std::string& placeable_id) const {
    if (PlaceableCatalog::find(placeable_id) == nullptr) return false;
    return count_by_placeable_id(placeable_id) < MAX_PLACED_PER_TYPE;
}

bool PlacedObjectManager::can_add_more(const std::string& placeable_id) const {
    // An empty id names no kind to limit and is allowed, whereas can_add_placeable refuses it as
    // unlisted.
    return placeable_id.empty() || can_add_placeable(placeable_id);
}

std::string PlacedObjectManager::get_placeable_display_name(const std::string& placeable_id) {
    const PlaceableCatalog::Row* row = PlaceableCatalog::find(placeable_id);
    return row != nullptr && !row->display_name.empty() ? row->display_name : std::string(FALLBACK_KIND_NAME);
}

std::string PlacedObjectManager::get_placeable_limit_block_message(const std::string& placeable_id) const {
    // The display name serves as a translation key, so it is translated before it goes into the
    // translated message.
    const std::string name = LocaleManager::tr(get_placeable_display_name(placeable_id));
    return LocaleManager::tr_fmt(MSG_LIMIT, {name, std::to_string(MAX_PLACED_PER_TYPE)});
}

int64_t PlacedObjectManager::get_placeable_slot_count(const std::string& placeable_id) {
    return PlaceableCatalog::slot_count(placeable_id);
}

bool PlacedObjectManager::is_building_kind(const std::string& placeable_id) {
    return PlaceableCatalog::is_building(placeable_id);
}

// Prefers the scene named by the item template and falls back to the catalogue row when the
// template is absent or its scene fails the check. Both sources pass the same check, and an empty
// result makes spawn_all_in_level skip the record.
std::string PlacedObjectManager::get_placeable_scene(const std::string& placeable_id) {
    const PlaceableCatalog::Row* row = PlaceableCatalog::find(placeable_id);
    if (row == nullptr) return "";
    // Only packaged scenes: a template's place scene must be a registered scene under res://scenes/.
    auto usable = [](const std::string& path) {
        return !path.empty() && ResourceLoader::is_safe_res_path(path, "res://scenes/") && SceneRegistry::has(path);
    };
    const std::string item_path = PlaceableCatalog::item_path(placeable_id);
    if (ItemTemplates::template_exists(item_path)) {
        if (auto item = ItemTemplates::load_as<ItemDataPlaceable>(item_path, "PlacedObjectManager");
            item && usable(item->place_scene))
            return item->place_scene;
    }
    return usable(row->scene) ? row->scene : std::string();
}

std::string PlacedObjectManager::realm_of(const Json& record) {
    const std::string realm = JsonUtil::get_string(record, K_REALM, "");
    // Records that carry no realm count as placed in the main one, so realm filters must compare
    // through this method and not read the field directly.
    return realm.empty() ? std::string(REALM_MAIN) : realm;
}

bool PlacedObjectManager::is_position_blocked_by_building(Vector2 pos, const std::string& realm,
                                                          double min_separation) const {
    const double limit_sq = min_separation * min_separation;
    for (const Json& r : _objects) {
        if (realm_of(r) != realm || !is_building_kind(record_kind(r))) continue;
        const double dx = JsonUtil::get_float(r, "x", 0.0) - pos.x;
        const double dy = JsonUtil::get_float(r, "y", 0.0) - pos.y;
        // Squared distances avoid a square root. The test is strict, so a building exactly at the
        // limit does not block: with a separation of 50 and offsets 30 and 40, 900 + 1600 = 2500
        // is not below 2500.
        if (dx * dx + dy * dy < limit_sq) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------- records

std::string PlacedObjectManager::generate_id() {
    return std::to_string(Time::get_ticks_usec()) + "_" + std::to_string(randi());
}

// Returns the new record's id, or an empty string when a snapshot is in use, the kind is unlisted
// or its limit is reached. It only creates and saves the record; no node is spawned here.
std::string PlacedObjectManager::add_object(const std::string& placeable_id, Vector2 pos, int64_t slot_count,
                                            const std::string& realm) {
    if (_using_snapshot || !can_add_placeable(placeable_id)) return "";
    // Tick count plus random number makes a repeat unlikely but not impossible, so ids are drawn
    // until one is free. A repeated id would hide the new record behind the older one in the
    // index.
    std::string id = generate_id();
    while (find_record(id) != nullptr) id = generate_id();
    // A count below 1 asks for the kind's own: a kind with no listed count gets 16.
    if (slot_count < 1) slot_count = get_placeable_slot_count(placeable_id);
    Json record = Json::object();
    record[K_ID] = id;
    record[K_KIND] = placeable_id;
    record["x"] = static_cast<double>(pos.x);
    record["y"] = static_cast<double>(pos.y);
    record[K_REALM] = realm;
    // The lookup cannot be null here, since can_add_placeable has already refused unlisted kinds.
    // Each container starts as an array of nulls, one for each empty slot.
    switch (PlaceableCatalog::find(placeable_id)->content) {
    case PlaceableCatalog::Content::EQUIP_SLOTS: record["equip_slots"] = Json(EQUIP_SLOT_COUNT, nullptr); break;
    case PlaceableCatalog::Content::WEAPON_SLOTS: record["weapon_slots"] = Json(WEAPON_SLOT_COUNT, nullptr); break;
    case PlaceableCatalog::Content::SLOTS: record["slots"] = Json(static_cast<size_t>(slot_count), nullptr); break;
    case PlaceableCatalog::Content::NONE: break;
    }
    _objects.push_back(std::move(record));
    // Appending moves no earlier record to another position, so one new entry keeps the index
    // right without a rebuild.
    _first_by_id.emplace(id, _objects.size() - 1);
    _save(true);
    return id;
}

bool PlacedObjectManager::remove_object(const std::string& placed_id) {
    if (_using_snapshot || placed_id.empty()) return false;
    auto it = std::find_if(_objects.begin(), _objects.end(), [&](const Json& r) { return record_id(r) == placed_id; });
    if (it == _objects.end()) return false;
    _objects.erase(it);
    // Erasing shifts every later record down by one, so their indexed positions are stale until
    // this rebuild. If a second record had the same id, it becomes the one found from now on.
    _reindex();
    _save(true);
    return true;
}

// Returns an empty string on success and otherwise a translated reason to show. The checks on
// contents, record, template and inventory room all come before the first change, so a refusal at
// any of them leaves both the object and the inventory as they were.
std::string PlacedObjectManager::try_pickup_placed_object(const std::string& placed_id,
                                                          const std::shared_ptr<InventoryData>& container,
                                                          const std::shared_ptr<InventoryData>& player_inventory) {
    auto reason = [](const char* text) { return LocaleManager::tr(text); };
    if (placed_id.empty() || !player_inventory || _using_snapshot) return reason(MSG_PICKUP_FAILED);
    Node* node = get_runtime_node(placed_id);
    auto* placed_node = dynamic_cast<PlacedObjectNode*>(node);
    // A node may judge for itself whether it is empty, and the container is then not looked at.
    // Otherwise, also when no live node is registered, the caller must supply the container so its
    // slots can be checked.
    if (placed_node != nullptr && placed_node->decides_own_pickup()) {
        if (!placed_node->can_pickup_placed_object()) return reason(MSG_PICKUP_EQUIP_NOT_EMPTY);
    } else {
        if (!container) return reason(MSG_PICKUP_FAILED);
        for (const SlotRef& s : container->slot_datas)
            if (s && s->has_item() && s->get_quantity() > 0) return reason(MSG_PICKUP_NOT_EMPTY);
    }
    const Json* record = find_record(placed_id);
    if (record == nullptr) return reason(MSG_PICKUP_FAILED);
    const std::string item_path = PlaceableCatalog::item_path(record_kind(*record));
    if (!ItemTemplates::template_exists(item_path) ||
        !ItemTemplates::load_as<ItemDataPlaceable>(item_path, "PlacedObjectManager"))
        return reason(MSG_PICKUP_FAILED);
    // The item is built through the same deserializer that reads saved slots, as a stack of one.
    SlotRef unit = ItemPersistence::deserialize_slot(Json{{"item_path", item_path}, {"quantity", 1}});
    if (!unit || !unit->has_item()) return reason(MSG_PICKUP_FAILED);
    // Asked before the insertion so that a full inventory can also be announced in the pickup
    // feed.
    if (!player_inventory->can_pick_up_slot_data(unit)) {
        PickupFeedUi::notify_text(MSG_PICKUP_INVENTORY_FULL);
        return reason(MSG_PICKUP_INVENTORY_FULL);
    }
    // The item goes in first, so the removal's forced write carries both: no crash in between can lose it.
    if (!player_inventory->pick_up_slot_data(unit)) return reason(MSG_PICKUP_INVENTORY_FULL);
    if (!remove_object(placed_id)) return reason(MSG_PICKUP_FAILED);
    if (node != nullptr && node->is_inside_tree()) node->queue_free();
    // If the node's exit hook still fires when the queued deletion happens, it finds no entry for
    // this id and does nothing.
    _runtime_nodes.erase(placed_id);
    if (auto* pm = autoload<PlayerManager>()) pm->schedule_profile_autosave();
    return "";
}

// ---------------------------------------------------------------------------------------------- contents

Json PlacedObjectManager::_serialize_fixed(const std::vector<SlotRef>& slots, int count) {
    // The result has exactly count entries whatever the input length: 2 slots with a count of 4
    // give two serialized slots and two nulls, and slots past the count are left out.
    Json out = Json::array();
    for (int i = 0; i < count; ++i)
        out.push_back(i < static_cast<int>(slots.size()) ? ItemPersistence::serialize_slot(slots[size_t(i)]) : Json());
    return out;
}

void PlacedObjectManager::update_slots(const std::string& placed_id, const std::shared_ptr<InventoryData>& inventory) {
    Json* record = _find_mutable(placed_id);
    // An id without a record is ignored, so a container whose record has been removed cannot bring
    // it back by reporting its contents.
    if (record == nullptr || !inventory) return;
    (*record)["slots"] = ItemPersistence::serialize_slots(inventory->slot_datas);
    _save(false);
}

void PlacedObjectManager::update_equip_slots(const std::string& placed_id, const std::vector<SlotRef>& slots) {
    Json* record = _find_mutable(placed_id);
    if (record == nullptr) return;
    (*record)["equip_slots"] = _serialize_fixed(slots, EQUIP_SLOT_COUNT);
    // Content changes ask for an unforced save, unlike adding and removing, which force the write.
    _save(false);
}

void PlacedObjectManager::update_weapon_slots(const std::string& placed_id, const std::vector<SlotRef>& slots) {
    Json* record = _find_mutable(placed_id);
    if (record == nullptr) return;
    (*record)["weapon_slots"] = ItemPersistence::serialize_slots(slots);
    _save(false);
}

void PlacedObjectManager::set_object_label(const std::string& placed_id, const std::string& label) {
    Json* record = _find_mutable(placed_id);
    if (record == nullptr) return;
    (*record)["label"] = label;
    _save(false);
}

// ---------------------------------------------------------------------------------------------- persistence

void PlacedObjectManager::_save(bool force) {
    // Keeps snapshot records from overwriting the profile's own list.
    if (_using_snapshot) return;
    auto* pm = autoload<PlayerManager>();
    if (pm == nullptr) return;
    Json patch = Json::object();
    // The patch carries the whole list, not just the record that changed, so even a new label
    // copies every record.
    patch[PROFILE_KEY_PLACED_OBJECTS] = Json(_objects);
    (void)pm->merge_profile_and_save(patch, force);
}

void PlacedObjectManager::save_placed_objects() { _save(true); }

void PlacedObjectManager::sync_runtime_inventories_to_profile() {
    for (auto& [id, runtime] : _runtime_nodes) {
        // An entry whose node is gone or does not implement the interface is skipped, and its
        // record keeps the contents it last received.
        auto* node = dynamic_cast<PlacedObjectNode*>(runtime.node.get());
        Json* record = node != nullptr ? _find_mutable(id) : nullptr;
        if (record == nullptr) continue;
        // The first accessor that returns something decides which field is written, so a node
        // offering equipment slots is never asked for weapons or an inventory.
        if (const auto* equip = node->placed_equip_slots()) {
            (*record)["equip_slots"] = _serialize_fixed(*equip, EQUIP_SLOT_COUNT);
        } else if (const auto* weapons = node->placed_weapon_slots()) {
            (*record)["weapon_slots"] = ItemPersistence::serialize_slots(*weapons);
        } else if (auto inventory = node->placed_inventory()) {
            (*record)["slots"] = ItemPersistence::serialize_slots(inventory->slot_datas);
        }
    }
    // The store takes a provider's patch only for keys the profile lacks, so the records go in as a patch
    // of the key itself: the write that called this step carries them.
    if (_using_snapshot || !_profile_objects_loaded) return;
    if (auto* pm = autoload<PlayerManager>()) {
        Json patch = Json::object();
        patch[PROFILE_KEY_PLACED_OBJECTS] = Json(_objects);
        (void)pm->merge_profile_and_save(patch, false);
    }
}

Json PlacedObjectManager::get_profile_patch() {
    if (_using_snapshot) return Json::object();
    // Must run before the patch is built; otherwise changes held only by live nodes would be
    // missing from it.
    sync_runtime_inventories_to_profile();
    Json patch = Json::object();
    patch[PROFILE_KEY_PLACED_OBJECTS] = Json(_objects);
    return patch;
}

// ---------------------------------------------------------------------------------------------- registry

void PlacedObjectManager::register_runtime_node(const std::string& placed_id, Node* node) {
    if (placed_id.empty() || node == nullptr) return;
    Runtime& entry = _runtime_nodes[placed_id];
    // Registering the same node again changes nothing, which keeps it from gaining a second exit
    // hook.
    if (entry.node.get() == node) return;
    // The id is passing to another node, so the previous node's hook is cut before its entry is
    // overwritten.
    entry.exit_hook.disconnect();
    entry.node = WeakRef<Node>(node);
    WeakRef<Node> weak(node);
    entry.exit_hook = node->tree_exiting.connect(
        [this, placed_id, weak] {
            // The entry is erased only while it still belongs to the node that is leaving. If node
            // A was replaced by node B under the same id, A's exit must not remove B's entry.
            auto it = _runtime_nodes.find(placed_id);
            if (it != _runtime_nodes.end() && it->second.node.id() == weak.id()) _runtime_nodes.erase(it);
        },
        this);
}

Node* PlacedObjectManager::get_runtime_node(const std::string& placed_id) const {
    auto it = _runtime_nodes.find(placed_id);
    // The map does not own its nodes: a destroyed node gives null through the weak reference, even
    // if its entry is still there.
    return it != _runtime_nodes.end() ? it->second.node.get() : nullptr;
}

// Forgets the nodes without freeing them, unlike clear_runtime_nodes, so they stay in the tree if
// they are there.
void PlacedObjectManager::reset_runtime_tracking() {
    for (auto& [id, runtime] : _runtime_nodes) runtime.exit_hook.disconnect();
    _runtime_nodes.clear();
}

void PlacedObjectManager::clear_runtime_nodes_for_realm(const std::string& realm) {
    for (auto it = _runtime_nodes.begin(); it != _runtime_nodes.end();) {
        const Json* record = find_record(it->first);
        // An entry whose record can no longer be found has no known realm and is left in place.
        // Nodes are only forgotten here, not freed.
        if (record != nullptr && realm_of(*record) == realm) {
            it->second.exit_hook.disconnect();
            it = _runtime_nodes.erase(it);
        } else {
            ++it;
        }
    }
}

void PlacedObjectManager::clear_runtime_nodes() {
    for (auto& [id, runtime] : _runtime_nodes) {
        // Hooks are cut before the nodes are queued for deletion, so no departing node calls back
        // into the map being walked or cleared.
        runtime.exit_hook.disconnect();
        if (Node* node = runtime.node.get(); node != nullptr && node->is_inside_tree()) node->queue_free();
    }
    _runtime_nodes.clear();
}

// Rebuilds one realm under the given parent: it clears the old nodes, then creates, positions,
// fills and registers one node for each usable record. Running it again replaces the realm's
// objects instead of doubling them.
void PlacedObjectManager::spawn_all_in_level(Node* parent, const std::string& realm,
                                             const std::function<void(Node*)>& connect_callback) {
    if (parent == nullptr) return;
    for (Node* child : parent->get_children())
        if (child->is_in_group(GameGroups::PLACED_OBJECT)) child->queue_free();
    // The pass above reaches only direct children of parent; this one also frees tracked nodes of
    // the realm that sit elsewhere, and drops their entries before new nodes take the same ids.
    for (auto it = _runtime_nodes.begin(); it != _runtime_nodes.end();) {
        const Json* record = find_record(it->first);
        if (record != nullptr && realm_of(*record) == realm) {
            it->second.exit_hook.disconnect();
            if (Node* node = it->second.node.get(); node != nullptr && node->is_inside_tree()) node->queue_free();
            it = _runtime_nodes.erase(it);
        } else {
            ++it;
        }
    }
    std::set<std::string> spawned;
    // Spawning may call back into the manager; walk a copy of the realm's records.
    const std::vector<Json> records = _objects;
    for (const Json& record : records) {
        if (realm_of(record) != realm) continue;
        const std::string id = record_id(record);
        if (id.empty()) continue;
        // The first record wins here as it does in the index, so the spawned node and find_record
        // agree on the same record. Two nodes sharing an id would both write into that one record.
        if (!spawned.insert(id).second) {
            push_warning("PlacedObjectManager: a second record with the id " + id + " is not spawned");
            continue;
        }
        const std::string scene = get_placeable_scene(record_kind(record));
        // A kind without a usable scene shows nothing, but its record stays in the list and is
        // saved again.
        if (scene.empty()) continue;
        std::unique_ptr<Node> instance = SceneRegistry::instantiate(scene);
        if (!instance) continue;
        // The parent takes ownership through the moved pointer; the returned raw pointer is only
        // borrowed.
        Node* node = parent->add_child(std::move(instance));
        // The position is set after the node has joined its parent, because a global position is
        // resolved against the parent's transform.
        if (auto* n2d = dynamic_cast<Node2D*>(node))
            n2d->set_global_position(Vector2(static_cast<float>(JsonUtil::get_float(record, "x", 0.0)),
                                             static_cast<float>(JsonUtil::get_float(record, "y", 0.0))));
        if (auto* placed = dynamic_cast<PlacedObjectNode*>(node)) {
            // An earlier setup or callback may have changed the live list since the copy was made,
            // so the current record is preferred; the copy serves if the record has gone.
            const Json* own = find_record(id);
            placed->setup_from_save(id, own != nullptr ? *own : record);
        }
        register_runtime_node(id, node);
        // Called last, so the callback receives a node that is positioned, set up and already
        // registered under its id.
        if (connect_callback) connect_callback(node);
    }
}

// ---------------------------------------------------------------------------------------------- forwarding

PlacementModeHost* PlacedObjectManager::_placement_host() const {
    SceneTree* tree = get_tree();
    if (tree == nullptr) return nullptr;
    // _host is a plain pointer to the same object as _host_node, so it is used only after the weak
    // reference shows that the node is alive, in this tree and still in the game group. Otherwise
    // both are reset together and the group is searched again.
    if (Node* kept = _host_node.get(); kept && kept->get_tree() == tree && kept->is_in_group(GameGroups::GAME))
        return _host;
    _host_node.reset();
    _host = nullptr;
    for (Node* node : tree->get_group_members(GameGroups::GAME)) {
        // Group members that do not implement the interface are passed over, and the first that
        // does is kept for later calls.
        if (auto* host = dynamic_cast<PlacementModeHost*>(node)) {
            _host_node = WeakRef<Node>(node);
            _host = host;
            return host;
        }
    }
    return nullptr;
}

bool PlacedObjectManager::try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index,
                                              InventoryData* source) {
    if (source == nullptr) return false;
    // Recovers shared ownership from the raw pointer. An inventory not owned by a shared pointer
    // yields null here, and the request is refused.
    auto shared = std::dynamic_pointer_cast<InventoryData>(source->weak_from_this().lock());
    if (!shared) return false;
    return try_begin_placement_shared(slot, slot_index, shared);
}

bool PlacedObjectManager::try_begin_placement_shared(const std::shared_ptr<SlotData>& slot, int slot_index,
                                                     const std::shared_ptr<InventoryData>& source) {
    PlacementModeHost* host = _placement_host();
    // With no host, as when no game scene is running, this answers false like a refusal by the
    // host.
    return host != nullptr && host->try_begin_placement(slot, slot_index, source);
}

bool PlacedObjectManager::is_placement_mode_active() const {
    PlacementModeHost* host = _placement_host();
    return host != nullptr && host->is_placement_mode_active();
}

bool PlacedObjectManager::confirm_placement() {
    PlacementModeHost* host = _placement_host();
    return host != nullptr && host->confirm_placement();
}

void PlacedObjectManager::cancel_placement_mode() {
    // Without a host there is no placement mode to leave, so the call does nothing.
    if (PlacementModeHost* host = _placement_host()) host->cancel_placement_mode();
}
