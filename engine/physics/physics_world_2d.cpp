#include "engine/physics/physics_world_2d.hpp"

#include "engine/scene/node_watch.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"
#include "engine/physics/area_2d.hpp"
#include "engine/physics/collision_object_2d.hpp"
#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/physics_body_2d.hpp"
#include "engine/physics/physics_world_2d_detail.hpp"
#include "engine/physics/ray_cast_2d.hpp"
#include "engine/physics/tile_map_collision.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map_layer.hpp"

using physics_detail::excluded;
using physics_detail::segment_box;
using physics_detail::segment_hits_box;

namespace {

std::unordered_map<const SceneTree*, std::weak_ptr<PhysicsWorld2D>>& registry() {
    static std::unordered_map<const SceneTree*, std::weak_ptr<PhysicsWorld2D>> worlds;
    return worlds;
}

bool contains_sorted(const std::vector<uint32_t>& v, uint32_t x) { return std::binary_search(v.begin(), v.end(), x); }

// A pair list that needs room takes room for several pairs at once: a pickup in a crowd meets one
// monster after another, and a list grown one step at a time would allocate for each.
template <class T>
void make_room(std::vector<T>& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(8, v.capacity() * 2));
}

void insert_sorted(std::vector<uint32_t>& v, uint32_t x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it != v.end() && *it == x) return;
    const auto at = it - v.begin();
    make_room(v);
    v.insert(v.begin() + at, x);
}

void erase_sorted(std::vector<uint32_t>& v, uint32_t x) {
    auto it = std::lower_bound(v.begin(), v.end(), x);
    if (it != v.end() && *it == x) v.erase(it);
}

} // namespace

PhysicsWorld2D* PhysicsWorld2D::get(SceneTree* tree) {
    if (!tree) return nullptr;
    auto& worlds = registry();
    auto it = worlds.find(tree);
    if (it != worlds.end()) {
        if (auto w = it->second.lock()) return w.get();
    }
    auto world = std::make_shared<PhysicsWorld2D>(tree);
    worlds[tree] = world;
    // The tree's hook list owns the world, so it lives exactly as long as the tree.
    world->_hook_id = tree->add_physics_step_hook([world](double delta) { world->step(delta); });
    return world.get();
}

PhysicsWorld2D* PhysicsWorld2D::for_node(const Node* node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    return get(node->get_tree());
}

namespace {
// Moving things crowd together (a horde round the player): finer cells keep each query to its near
// neighbours instead of every body of a packed cell.
constexpr float DYNAMIC_CELL_SIZE = 32.0f;
} // namespace

PhysicsWorld2D::PhysicsWorld2D(SceneTree* tree)
    : _tree(tree), _static_hash(DEFAULT_CELL_SIZE), _dynamic_hash(DYNAMIC_CELL_SIZE, false),
      _resting_watchers(DYNAMIC_CELL_SIZE) {
    if (!tree) return;
    // Tile layers bring their collision polygons along: those already in the tree and every one
    // that enters later.
    _tile_layer_watch = watch_nodes_of_type<TileMapLayer>(
        tree, [this](TileMapLayer* layer) { _attach_tile_layer(layer); }, [this](Node* n) { _detach_tile_layer(n); },
        Node::KIND_TILE_MAP_LAYER);
}

void PhysicsWorld2D::_attach_tile_layer(TileMapLayer* layer) {
    _detach_tile_layer(layer);
    _tile_layers.push_back(std::make_unique<TileMapCollision>(this, layer));
}

void PhysicsWorld2D::_detach_tile_layer(const Node* layer) {
    ObjectID id = layer->get_instance_id();
    for (size_t i = 0; i < _tile_layers.size(); ++i)
        if (_tile_layers[i]->layer_id() == id) {
            std::unique_ptr<TileMapCollision> gone = std::move(_tile_layers[i]);
            _tile_layers.erase(_tile_layers.begin() + long(i));
            return;
        }
}

PhysicsWorld2D::~PhysicsWorld2D() {
    auto& worlds = registry();
    auto it = worlds.find(_tree);
    if (it != worlds.end() && it->second.expired()) worlds.erase(it);
    _tile_layer_watch.stop();
    _tile_layers.clear();
    // Objects still registered (never happens with a tree that tears itself down) forget us.
    for (Record& r : _records)
        if (r.alive && r.object) r.object->_set_physics_slot(nullptr, CollisionObject2D::NO_SLOT);
}

// ---------------------------------------------------------------- records

void PhysicsWorld2D::_reset_record(Record& r) {
    // The pair lists keep their storage: shots and pickups come and go all night, and each new one
    // in a freed slot then finds room for its pairs.
    std::vector<uint32_t> seen = std::move(r.seen), watchers = std::move(r.watchers);
    std::vector<NodeOverlap> nodes = std::move(r.nodes);
    r = Record();
    seen.clear();
    watchers.clear();
    nodes.clear();
    r.seen = std::move(seen);
    r.watchers = std::move(watchers);
    r.nodes = std::move(nodes);
}

uint32_t PhysicsWorld2D::_new_slot() {
    uint32_t slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
        _reset_record(_records[slot]);
        _contacts[slot] = Contact();
        _hits[slot] = Hit();
        ++_stamps[slot];
    } else {
        slot = uint32_t(_records.size());
        _records.emplace_back();
        _contacts.emplace_back();
        _hits.emplace_back();
        _stamps.push_back(0);
    }
    _records[slot].alive = true;
    ++_live_records;
    return slot;
}

void PhysicsWorld2D::_free_slot(uint32_t slot) {
    Record& r = _records[slot];
    if (r.in_hash) (r.in_static_hash ? _static_hash : _dynamic_hash).remove(slot);
    if (r.kind == Kind::AREA) {
        ++_area_version;
        _unrest_watcher(slot);
    }
    if (r.memo != NO_SLOT) _free_memos.push_back(r.memo);
    _reset_record(r);
    _contacts[slot] = Contact();
    _hits[slot] = Hit();
    ++_stamps[slot];
    _free.push_back(slot);
    --_live_records;
}

void PhysicsWorld2D::_register(CollisionObject2D* object) {
    if (!object || object->is_in_physics()) return;
    uint32_t slot = _new_slot();
    Record& r = _records[slot];
    r.object = object;
    r.collider = object;
    r.collider_id = object->get_instance_id();
    switch (object->get_physics_kind()) {
    case PhysicsObjectKind::AREA: r.kind = Kind::AREA; break;
    case PhysicsObjectKind::STATIC: r.kind = Kind::STATIC; break;
    case PhysicsObjectKind::CHARACTER: r.kind = Kind::CHARACTER; break;
    case PhysicsObjectKind::RIGID: r.kind = Kind::RIGID; break;
    }
    r.layer = object->get_collision_layer();
    r.mask = object->get_collision_mask();
    r.monitoring = object->_is_monitoring();
    r.monitorable = object->_is_monitorable();
    r.has_exceptions = object->_has_collision_exceptions();
    if (r.kind == Kind::STATIC) r.constant_velocity = object->_get_physics_velocity();
    if (r.kind == Kind::AREA && r.monitoring) _monitor_bits.add(r.layer, r.mask);
    object->_set_physics_slot(this, slot);
    if (r.kind == Kind::RIGID) _rigid_slots.push_back(slot);
    // Moves of the object and of its ancestors arrive through its global transform going stale.
    _queue_sync(slot);
}

void PhysicsWorld2D::_unregister(CollisionObject2D* object) {
    if (!object || object->get_physics_world() != this) return;
    uint32_t slot = object->_get_physics_slot();
    object->_set_physics_slot(nullptr, CollisionObject2D::NO_SLOT);
    if (slot >= _records.size() || !_records[slot].alive || _records[slot].object != object) return;
    std::vector<Exit> exits;
    _drop_record(slot, exits);
    _emit_exits(exits);
}

void PhysicsWorld2D::_drop_record(uint32_t slot, std::vector<Exit>& exits) {
    // Each list is walked from a copy (removing a pair edits it); no user code runs until the exits
    // are reported, after this.
    std::vector<uint32_t>& pairs = _scratch_drop;
    pairs = _records[slot].watchers;
    for (uint32_t a : pairs) _remove_seen(a, slot, &exits);
    pairs = _records[slot].seen;
    for (uint32_t s : pairs) _remove_seen(slot, s, &exits);
    pairs.clear();
    for (Event& e : _events)
        if (e.area_slot == slot) e.done = true;
    if (_records[slot].kind == Kind::RIGID) {
        auto it = std::find(_rigid_slots.begin(), _rigid_slots.end(), slot);
        if (it != _rigid_slots.end()) _rigid_slots.erase(it);
    }
    _free_slot(slot);
}

void PhysicsWorld2D::_queue_sync(uint32_t slot) {
    Record& r = _records[slot];
    if (r.queued_sync) return;
    r.queued_sync = true;
    _sync_queue.push_back(slot);
}

void PhysicsWorld2D::_mark_moved(uint32_t slot) {
    if (slot >= _records.size() || !_records[slot].alive) return;
    _records[slot].transform_dirty = true;
    _queue_sync(slot);
}

void PhysicsWorld2D::_mark_shapes_changed(uint32_t slot) {
    if (slot >= _records.size() || !_records[slot].alive) return;
    _records[slot].shapes_dirty = true;
    _queue_sync(slot);
}

void PhysicsWorld2D::_mark_state_changed(uint32_t slot) {
    if (slot >= _records.size() || !_records[slot].alive) return;
    _records[slot].state_dirty = true;
    _queue_sync(slot);
}

void PhysicsWorld2D::_collect_shapes(Record& r) {
    r.shapes.clear();
    if (!r.object) return;
    int index = 0;
    for (int i = 0, n = r.object->get_child_count(); i < n; ++i) {
        Node* child = r.object->get_child(i);
        if (child->is_kind(Node::KIND_COLLISION_SHAPE)) {
            auto* cs = static_cast<CollisionShape2D*>(child);
            if (!cs->is_disabled() && cs->get_shape()) {
                ShapeSlot s;
                s.shape = cs->get_shape();
                s.local = cs->get_transform();
                s.index = index;
                r.shapes.push_back(std::move(s));
            }
            ++index;
        } else if (child->is_kind(Node::KIND_COLLISION_POLYGON)) {
            auto* cp = static_cast<CollisionPolygon2D*>(child);
            if (!cp->is_disabled()) {
                for (const Ref<Shape2D>& piece : cp->get_pieces()) {
                    ShapeSlot s;
                    s.shape = piece;
                    s.local = cp->get_transform();
                    s.index = index;
                    r.shapes.push_back(std::move(s));
                }
            }
            ++index;
        }
    }
}

bool PhysicsWorld2D::_rebuild_cores(Record& r, bool shapes_changed, bool* shifted) {
    Vector2 shift;
    bool translate_only = false;
    if (r.object) {
        const Transform2D now = r.object->get_global_transform();
        // A move that keeps rotation and scale only shifts the cores; anything else builds them again.
        translate_only = !shapes_changed && r.cores_built && now.x == r.xform.x && now.y == r.xform.y;
        shift = now.origin - r.xform.origin;
        r.xform = now;
        r.cores_built = true;
    }
    bool first = true;
    for (ShapeSlot& s : r.shapes) {
        if (translate_only)
            s.core.translate(shift);
        else if (r.object)
            s.shape->build_core(r.xform * s.local, s.core);
        s.aabb = s.core.aabb();
        r.aabb = first ? s.aabb : r.aabb.merged(s.aabb);
        first = false;
    }
    if (shifted) *shifted = translate_only;
    return !translate_only || shift.x != 0.0f || shift.y != 0.0f;
}

void PhysicsWorld2D::_place_in_hash(uint32_t slot) {
    Record& r = _records[slot];
    if (r.kind == Kind::AREA) ++_area_version;
    bool is_static = r.kind == Kind::STATIC || r.kind == Kind::RAW_STATIC;
    if (r.shapes.empty()) {
        if (r.in_hash) (r.in_static_hash ? _static_hash : _dynamic_hash).remove(slot);
        r.in_hash = false;
        return;
    }
    if (r.in_hash && r.in_static_hash != is_static) {
        (r.in_static_hash ? _static_hash : _dynamic_hash).remove(slot);
        r.in_hash = false;
    }
    (is_static ? _static_hash : _dynamic_hash).update(slot, r.aabb);
    r.in_hash = true;
    r.in_static_hash = is_static;
    _add_hash_bits(r);
}

void PhysicsWorld2D::_add_hash_bits(const Record& r) {
    if (r.in_static_hash) {
        _static_bits.add(r.layer, r.mask);
        return;
    }
    _dynamic_bits.add(r.layer, r.mask);
    if (r.kind != Kind::AREA) _dynamic_body_bits.add(r.layer, r.mask);
    if (r.kind == Kind::AREA && r.monitoring) _monitor_bits.add(r.layer, r.mask);
}

void PhysicsWorld2D::_sync_record(uint32_t slot) {
    Record& r = _records[slot];
    r.queued_sync = false;
    if (!r.alive) return;
    // A record whose filters, shapes and place all came out as they were (a node set back where it
    // stood, a layer switched off and on again) changes no overlap: the pass leaves it alone.
    bool changed = !r.cores_built;
    // Only moved (filters and shapes as they were, the cores shifted): the contact line takes the new place.
    bool only_shifted = r.object && !r.state_dirty && !r.shapes_dirty && r.transform_dirty;
    if (r.object && r.state_dirty) {
        // Layers, masks and monitoring are read from the node only when they changed.
        r.state_dirty = false;
        const uint32_t layer = r.layer, mask = r.mask;
        const bool monitoring = r.monitoring, monitorable = r.monitorable;
        r.layer = r.object->get_collision_layer();
        r.mask = r.object->get_collision_mask();
        r.monitoring = r.object->_is_monitoring();
        r.monitorable = r.object->_is_monitorable();
        r.has_exceptions = r.object->_has_collision_exceptions();
        if (r.kind == Kind::STATIC) r.constant_velocity = r.object->_get_physics_velocity();
        if (r.in_hash) _add_hash_bits(r);
        if (r.kind == Kind::AREA && r.monitoring) _monitor_bits.add(r.layer, r.mask);
        changed |= layer != r.layer || mask != r.mask || monitoring != r.monitoring || monitorable != r.monitorable;
    }
    bool rebuild = r.transform_dirty;
    const bool shapes_changed = r.shapes_dirty;
    if (shapes_changed) {
        _collect_shapes(r);
        rebuild = true;
        changed = true;
    }
    r.shapes_dirty = false;
    r.transform_dirty = false;
    if (rebuild) {
        bool shifted = false;
        changed |= _rebuild_cores(r, shapes_changed, &shifted);
        only_shifted = only_shifted && shifted;
        if (changed) _place_in_hash(slot);
    }
    if (only_shifted)
        _shift_contact(slot);
    else
        _update_contact(slot);
    if (changed && !r.queued_detect) {
        r.queued_detect = true;
        _detect_queue.push_back(slot);
    }
}

void PhysicsWorld2D::_sync() {
    // Syncing never runs user code, but a record may be queued again while we walk: loop.
    while (!_sync_queue.empty()) {
        std::vector<uint32_t>& queue = _sync_walk;
        queue.clear();
        queue.swap(_sync_queue); // both keep their storage from step to step
        for (uint32_t slot : queue)
            if (slot < _records.size()) _sync_record(slot);
        queue.clear();
    }
}

// ---------------------------------------------------------------- raw static shapes

uint64_t PhysicsWorld2D::add_static_shape(Node2D* collider, const Shape2D& shape, const Transform2D& global_xform,
                                          uint32_t layer, uint32_t mask) {
    if (!collider) {
        push_error("PhysicsWorld2D: a static shape needs the node it belongs to");
        return 0;
    }
    uint32_t slot = _new_slot();
    Record& r = _records[slot];
    r.kind = Kind::RAW_STATIC;
    r.collider = collider;
    r.collider_id = collider->get_instance_id();
    r.layer = layer;
    r.mask = mask;
    r.xform = global_xform;
    ShapeSlot s;
    shape.build_core(global_xform, s.core);
    r.shapes.push_back(s);
    r.shapes_dirty = false;
    r.transform_dirty = false;
    r.raw_handle = _next_raw_handle++;
    _rebuild_cores(r, true);
    _place_in_hash(slot);
    _update_contact(slot);
    _raw_index.emplace_back(r.raw_handle, slot);
    r.queued_detect = true;
    _detect_queue.push_back(slot);
    return r.raw_handle;
}

void PhysicsWorld2D::remove_static_shape(uint64_t handle) {
    auto it = std::lower_bound(_raw_index.begin(), _raw_index.end(), std::make_pair(handle, uint32_t(0)));
    if (it == _raw_index.end() || it->first != handle) return;
    uint32_t slot = it->second;
    _raw_index.erase(it);
    std::vector<Exit> exits;
    _drop_record(slot, exits);
    _emit_exits(exits);
}

void PhysicsWorld2D::remove_static_shapes_of(const Node2D* collider) {
    if (!collider) return;
    ObjectID id = collider->get_instance_id();
    std::vector<Exit> exits;
    for (size_t i = 0; i < _raw_index.size();) {
        uint32_t slot = _raw_index[i].second;
        if (_records[slot].collider_id == id) {
            _raw_index.erase(_raw_index.begin() + long(i));
            _drop_record(slot, exits);
        } else {
            ++i;
        }
    }
    _emit_exits(exits);
}

size_t PhysicsWorld2D::get_static_shape_count() const { return _raw_index.size(); }

// ---------------------------------------------------------------- pair tests

bool PhysicsWorld2D::_records_overlap(const Record& a, const Record& b) const {
    if (!a.aabb.overlaps(b.aabb)) return false;
    for (const ShapeSlot& sa : a.shapes)
        for (const ShapeSlot& sb : b.shapes) {
            if (!sa.aabb.overlaps(sb.aabb)) continue;
            if (Collision2D::overlaps(sa.core, sb.core)) return true;
        }
    return false;
}

bool PhysicsWorld2D::_area_sees(const Record& a, uint32_t a_slot, const Record& o, uint32_t o_slot) const {
    if (a_slot == o_slot || !o.alive || !a.monitoring) return false;
    if (!_active(a) || !_active(o)) return false;
    if (o.kind == Kind::AREA && !o.monitorable) return false;
    if ((a.mask & o.layer) == 0 && (o.mask & a.layer) == 0) return false;
    return true;
}

bool PhysicsWorld2D::_query_accepts(const Record& r, uint32_t mask, bool bodies, bool areas,
                                    const std::vector<ObjectID>& exclude) const {
    if (!_active(r)) return false;
    if (r.kind == Kind::AREA ? !areas : !bodies) return false;
    if ((r.layer & mask) == 0) return false;
    if (excluded(exclude, r.collider_id)) return false;
    if (r.kind == Kind::RAW_STATIC && !ObjectDB::is_valid(r.collider_id)) return false;
    return true;
}

// ---------------------------------------------------------------- overlap pass

void PhysicsWorld2D::_add_seen(uint32_t area_slot, uint32_t other_slot) {
    Record& a = _records[area_slot];
    Record& o = _records[other_slot];
    insert_sorted(a.seen, other_slot);
    insert_sorted(o.watchers, area_slot);
    for (NodeOverlap& n : a.nodes) {
        if (n.id != o.collider_id) continue;
        if (++n.count == 1 && n.leaving) {
            n.leaving = false;
            _cancel_event(area_slot, n.id, false);
        }
        return;
    }
    NodeOverlap n;
    n.id = o.collider_id;
    n.node = o.collider;
    n.is_area = o.kind == Kind::AREA;
    n.count = 1;
    make_room(a.nodes);
    a.nodes.push_back(n);
    _events.push_back({area_slot, o.collider_id, true, false});
}

void PhysicsWorld2D::_remove_seen(uint32_t area_slot, uint32_t other_slot, std::vector<Exit>* exits_now) {
    Record& a = _records[area_slot];
    Record& o = _records[other_slot];
    erase_sorted(a.seen, other_slot);
    erase_sorted(o.watchers, area_slot);
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        NodeOverlap& n = a.nodes[i];
        if (n.id != o.collider_id) continue;
        if (--n.count > 0) return;
        if (!n.reported) {
            // Never reported: drop it quietly along with its waiting enter.
            _cancel_event(area_slot, n.id, true);
            a.nodes.erase(a.nodes.begin() + long(i));
        } else if (exits_now) {
            if (n.leaving) _cancel_event(area_slot, n.id, false);
            exits_now->push_back({a.object ? a.object->get_instance_id() : ObjectID(), n.node, n.is_area});
            a.nodes.erase(a.nodes.begin() + long(i));
        } else if (!n.leaving) {
            n.leaving = true;
            _events.push_back({area_slot, n.id, false, false});
        }
        return;
    }
}

void PhysicsWorld2D::_cancel_event(uint32_t area_slot, ObjectID other, bool enter) {
    for (Event& e : _events)
        if (!e.done && e.area_slot == area_slot && e.other == other && e.enter == enter) e.done = true;
}

bool PhysicsWorld2D::_recompute_area(uint32_t slot, uint64_t pass, std::vector<uint32_t>& watchers_found) {
    std::vector<uint32_t>& now = _scratch_now;
    now.clear();
    bool found_watchers = false;
    {
        const Record& a = _records[slot];
        if (a.monitoring && _active(a)) {
            auto sees = [&](uint32_t other) {
                // Most of what the walk meets cannot concern the area at all: its contact line says so
                // without a look at its record.
                const Contact& c = _contacts[other];
                if (!(c.flags & Contact::ACTIVE) || (c.kind == Kind::AREA && !(c.flags & Contact::MONITORABLE))) return;
                if ((a.mask & c.layer) == 0 && (c.mask & a.layer) == 0) return;
                const Record& o = _records[other];
                if (_area_sees(a, slot, o, other) && _records_overlap(a, o)) now.push_back(other);
            };
            // The same walk as _query_all: the static hash, then the dynamic one, each only when one of its
            // records could concern the area.
            if ((a.mask & _static_bits.layers) != 0 || (a.layer & _static_bits.masks) != 0)
                _static_hash.query_overlapping(a.aabb, sees);
            if ((a.mask & _dynamic_bits.layers) != 0 || (a.layer & _dynamic_bits.masks) != 0) {
                // The dynamic hash's walk round this area's box is also the one that finds the resting
                // monitoring areas that may now see the area: they are taken down here, in the order that
                // walk meets them, instead of walking the same cells a second time.
                const bool concerns_a_monitor =
                    (a.layer & _monitor_bits.masks) != 0 || (a.mask & _monitor_bits.layers) != 0;
                found_watchers = concerns_a_monitor;
                _dynamic_hash.query_overlapping(a.aabb, [&](uint32_t other) {
                    sees(other);
                    if (!concerns_a_monitor || !_may_watch(other)) return;
                    const Record& o = _records[other];
                    if (o.kind == Kind::AREA && o.monitoring && o.recomputed_pass != pass && o.aabb.overlaps(a.aabb) &&
                        !contains_sorted(a.watchers, other))
                        watchers_found.push_back(other);
                });
            }
        }
    }
    std::sort(now.begin(), now.end());
    std::vector<uint32_t>& before = _scratch_before;
    before = _records[slot].seen;
    for (uint32_t s : before)
        if (!std::binary_search(now.begin(), now.end(), s)) _remove_seen(slot, s, nullptr);
    for (uint32_t s : now)
        if (!contains_sorted(before, s)) _add_seen(slot, s);
    return found_watchers;
}

void PhysicsWorld2D::_test_pair(uint32_t area_slot, uint32_t other_slot) {
    const Record& a = _records[area_slot];
    const Record& o = _records[other_slot];
    bool now = _area_sees(a, area_slot, o, other_slot) && _records_overlap(a, o);
    bool was = contains_sorted(a.seen, other_slot);
    if (now && !was)
        _add_seen(area_slot, other_slot);
    else if (!now && was)
        _remove_seen(area_slot, other_slot, nullptr);
}

void PhysicsWorld2D::_detect() {
    _sync();
    std::vector<uint32_t> changed;
    changed.swap(_detect_queue);
    if (changed.empty()) return;
    const uint64_t pass = ++_pass;
    // Every changed area counts as recomputed in this pass from the start: the first walk then knows which
    // monitoring areas rest (those are the ones the second walk tests against what moved).
    for (uint32_t slot : changed) {
        Record& r = _records[slot];
        r.queued_detect = false;
        if (r.alive && r.kind == Kind::AREA) r.recomputed_pass = pass;
    }
    _settle_watchers(changed, pass);
    // What each changed area's recompute found of the resting monitoring areas near it: a range of
    // `found`, or NOT_FOUND when its recompute did not walk the dynamic hash for them.
    constexpr uint32_t NOT_FOUND = 0xFFFFFFFFu;
    std::vector<uint32_t>& found = _scratch_found;
    std::vector<std::pair<uint32_t, uint32_t>>& found_at = _scratch_found_at;
    found.clear();
    found_at.assign(changed.size(), {NOT_FOUND, NOT_FOUND});
    for (size_t i = 0; i < changed.size(); ++i) {
        const uint32_t slot = changed[i];
        const Record& r = _records[slot];
        if (!r.alive || r.kind != Kind::AREA) continue;
        const auto begin = uint32_t(found.size());
        if (_recompute_area(slot, pass, found))
            found_at[i] = {begin, uint32_t(found.size())};
        else
            found.resize(begin);
    }
    std::vector<uint32_t>& areas = _scratch_areas;
    for (size_t i = 0; i < changed.size(); ++i) {
        const uint32_t slot = changed[i];
        const Record& r = _records[slot];
        if (!r.alive) continue;
        // Areas that saw this record, and monitoring areas near where it is now.
        areas = r.watchers;
        if (found_at[i].first != NOT_FOUND) {
            areas.insert(areas.end(), found.begin() + found_at[i].first, found.begin() + found_at[i].second);
        } else {
            const bool concerns_a_monitor =
                (r.layer & _monitor_bits.masks) != 0 || (r.mask & _monitor_bits.layers) != 0;
            if (!r.shapes.empty() && concerns_a_monitor) {
                auto consider = [&](uint32_t other) {
                    const Record& o = _records[other];
                    if (o.kind == Kind::AREA && o.monitoring && o.recomputed_pass != pass && o.aabb.overlaps(r.aabb) &&
                        !contains_sorted(r.watchers, other))
                        areas.push_back(other);
                };
                if (!_watchers_from_memo(r, consider) && !_watchers_at_rest(slot, r, pass, consider)) {
                    _dynamic_hash.query_overlapping(r.aabb, [&](uint32_t other) {
                        if (_may_watch(other)) consider(other);
                    });
                }
            }
        }
        for (uint32_t a : areas) {
            if (a == slot || _records[a].recomputed_pass == pass) continue;
            if (!_records[a].alive || _records[a].kind != Kind::AREA) continue;
            _test_pair(a, slot);
        }
    }
    _area_version_at_pass = _area_version;
    // Keep the queue's storage for the next pass.
    changed.clear();
    if (_detect_queue.empty()) _detect_queue.swap(changed);
}

template <class Fn>
bool PhysicsWorld2D::_watchers_from_memo(const Record& r, Fn&& consider) {
    if (r.memo == NO_SLOT) return false;
    Watchers& w = _body_memos[r.memo].watchers;
    const Aabb2D& box = r.aabb;
    const bool inside = box.min_x >= w.reach.min_x && box.min_y >= w.reach.min_y && box.max_x <= w.reach.max_x &&
                        box.max_y <= w.reach.max_y;
    if (w.version != _area_version || !inside) {
        w.version = 0;
        // Areas that moved since the last pass (a crowd's own hurt areas) are not worth remembering.
        if (_area_version != _area_version_at_pass) return false;
        constexpr float WATCHER_SLACK = 8.0f;
        const Aabb2D reach = box.grown(WATCHER_SLACK);
        uint32_t count = 0;
        bool fits = true;
        _dynamic_hash.query_overlapping(reach, [&](uint32_t other) {
            if (!_may_watch(other)) return;
            if (count == Watchers::CAPACITY) {
                fits = false;
                return;
            }
            w.ids[count] = other;
            w.boxes[count] = _contacts[other].aabb;
            ++count;
        });
        if (!fits) return false;
        w.version = _area_version;
        w.reach = reach;
        w.count = count;
    }
    uint32_t meeting = 0, met = NO_SLOT;
    for (uint32_t i = 0; i < w.count; ++i)
        if (w.boxes[i].overlaps(box)) {
            ++meeting;
            met = w.ids[i];
        }
    if (meeting > 1) return false;
    if (meeting == 1) consider(met);
    return true;
}

void PhysicsWorld2D::_settle_watchers(const std::vector<uint32_t>& changed, uint64_t pass) {
    // Areas that changed in an earlier pass and not in this one join the resting watchers when they look at
    // all; those that changed again stay on the list. Its storage is kept from pass to pass.
    std::vector<uint32_t>& before = _scratch_unsettled;
    before.clear();
    before.swap(_unsettled);
    for (uint32_t slot : before) _records[slot].unsettled = false;
    for (uint32_t slot : before) {
        Record& r = _records[slot];
        if (r.unsettled || !r.alive || r.kind != Kind::AREA) continue;
        if (r.recomputed_pass == pass) {
            r.unsettled = true;
            _unsettled.push_back(slot);
        } else if (r.monitoring && r.in_hash && !r.in_static_hash && _may_watch(slot)) {
            _rest_watcher(slot);
        }
    }
    // Areas that changed now leave them until they settle.
    for (uint32_t slot : changed) {
        Record& r = _records[slot];
        if (!r.alive || r.kind != Kind::AREA) continue;
        _unrest_watcher(slot);
        if (!r.unsettled) {
            r.unsettled = true;
            _unsettled.push_back(slot);
        }
    }
}

void PhysicsWorld2D::_rest_watcher(uint32_t slot) {
    Record& r = _records[slot];
    if (r.resting == NO_SLOT) {
        if (!_free_resting.empty()) {
            r.resting = _free_resting.back();
            _free_resting.pop_back();
            _resting_slots[r.resting] = slot;
        } else {
            r.resting = uint32_t(_resting_slots.size());
            _resting_slots.push_back(slot);
        }
    }
    _resting_watchers.update(r.resting, r.aabb);
}

void PhysicsWorld2D::_unrest_watcher(uint32_t slot) {
    Record& r = _records[slot];
    if (r.resting == NO_SLOT) return;
    _resting_watchers.remove(r.resting);
    _free_resting.push_back(r.resting);
    r.resting = NO_SLOT;
}

template <class Fn>
bool PhysicsWorld2D::_watchers_at_rest(uint32_t slot, const Record& r, uint64_t pass, Fn&& consider) {
    // Only an area that may see the record counts (a test of any other changes nothing); with two or more,
    // the order they are tested in is the walk's of the dynamic hash, which this hash does not keep.
    uint32_t found = NO_SLOT;
    bool several = false;
    _resting_watchers.query_overlapping(r.aabb, [&](uint32_t id) {
        const uint32_t other = _resting_slots[id];
        if (several || other == slot) return;
        if (!_may_watch(other)) return;
        const Record& o = _records[other];
        if (o.recomputed_pass == pass || !o.monitoring) return;
        if ((o.mask & r.layer) == 0 && (r.mask & o.layer) == 0) return;
        if (contains_sorted(r.watchers, other)) return;
        if (found != NO_SLOT)
            several = true;
        else
            found = other;
    });
    if (several) return false;
    if (found != NO_SLOT) consider(found);
    return true;
}

void PhysicsWorld2D::_emit_events() {
    for (size_t i = 0; i < _events.size(); ++i) {
        if (_events[i].done) continue;
        _events[i].done = true;
        const Event e = _events[i];
        Record& a = _records[e.area_slot];
        if (!a.alive || a.kind != Kind::AREA) continue;
        auto* area = static_cast<Area2D*>(a.object);
        ObjectID area_id = area->get_instance_id();
        for (size_t k = 0; k < a.nodes.size(); ++k) {
            NodeOverlap& n = a.nodes[k];
            if (n.id != e.other) continue;
            Node2D* node = n.node;
            bool is_area = n.is_area;
            if (e.enter) {
                if (n.reported || n.leaving) break;
                n.reported = true;
                if (!ObjectDB::is_valid(n.id)) break;
                area->_report_overlap(node, is_area, true);
            } else {
                if (!n.leaving) break;
                a.nodes.erase(a.nodes.begin() + long(k));
                if (!ObjectDB::is_valid(e.other)) break;
                area->_report_overlap(node, is_area, false);
            }
            break;
        }
        if (!ObjectDB::is_valid(area_id)) continue;
    }
    _events.clear();
}

void PhysicsWorld2D::_emit_exits(const std::vector<Exit>& exits) {
    for (const Exit& x : exits) {
        auto* area = object_from_id<Area2D>(x.area);
        if (!area || !x.other) continue;
        area->_report_overlap(x.other, x.is_area, false);
    }
}

std::vector<Node2D*> PhysicsWorld2D::_area_overlaps(uint32_t slot, bool areas) const {
    std::vector<Node2D*> out;
    if (slot >= _records.size() || !_records[slot].alive) return out;
    for (const NodeOverlap& n : _records[slot].nodes)
        if (n.reported && !n.leaving && n.is_area == areas && ObjectDB::is_valid(n.id)) out.push_back(n.node);
    return out;
}

bool PhysicsWorld2D::_area_overlaps_node(uint32_t slot, ObjectID id) const {
    if (slot >= _records.size() || !_records[slot].alive) return false;
    for (const NodeOverlap& n : _records[slot].nodes)
        if (n.id == id) return n.reported && !n.leaving;
    return false;
}

// ---------------------------------------------------------------- step

void PhysicsWorld2D::_register_ray(RayCast2D* ray) {
    if (!ray) return;
    ObjectID id = ray->get_instance_id();
    if (std::find(_rays.begin(), _rays.end(), id) == _rays.end()) _rays.push_back(id);
}

void PhysicsWorld2D::_unregister_ray(RayCast2D* ray) {
    if (!ray) return;
    auto it = std::find(_rays.begin(), _rays.end(), ray->get_instance_id());
    if (it != _rays.end()) _rays.erase(it);
}

void PhysicsWorld2D::_update_rays() {
    if (_rays.empty()) return;
    // A copy: a ray freed or added meanwhile is left out or waits for the next step. Casting runs no
    // user code, so the step's one scratch list serves.
    std::vector<ObjectID> own;
    std::vector<ObjectID>& rays = _stepping_rigid ? own : _scratch_stepping;
    rays = _rays;
    for (ObjectID id : rays)
        // Registered as rays, and ids are never reused: no cast needed.
        if (Object* o = ObjectDB::get_instance(id)) static_cast<RayCast2D*>(o)->_world_update();
}

void PhysicsWorld2D::_step_rigid(double delta) {
    if (_rigid_slots.empty()) return;
    // Contact reports run user code, which may add or free bodies: the walk goes over ids taken first.
    // The list is the step's scratch (rays use it after this walk ends); a step started from inside
    // a report would find it in use and take a list of its own.
    std::vector<ObjectID> own;
    std::vector<ObjectID>& bodies = _stepping_rigid ? own : _scratch_stepping;
    bodies.clear();
    for (uint32_t slot : _rigid_slots)
        if (_records[slot].alive && _records[slot].object) bodies.push_back(_records[slot].collider_id);
    const bool outer = !_stepping_rigid;
    _stepping_rigid = true;
    for (ObjectID id : bodies)
        if (Object* o = ObjectDB::get_instance(id)) static_cast<RigidBody2D*>(o)->_integrate(delta);
    if (outer) _stepping_rigid = false;
}

void PhysicsWorld2D::step(double delta) {
    // A paused tree stops the world: nothing moves and no overlap is reported until it resumes.
    if (_tree && _tree->is_paused()) return;
    ++_steps;
    for (auto& layer : _tile_layers) layer->check_tile_set_version();
    _sync();
    _step_rigid(delta);
    _detect();
    _emit_events();
    _update_rays();
}
