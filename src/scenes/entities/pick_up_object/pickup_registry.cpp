/*
 * Keeps the pickups in the order they registered and answers which of them lie within reach of a
 * point. The static calls forward to the autoloaded service, whose add, remove and gather work on
 * one shared list. Both add and gather prune that list before they rely on its size or its pickup
 * pointers. Callers of gather get their own vector, but the pickups in it still belong to the
 * scene tree.
 */
#include "src/scenes/entities/pick_up_object/pickup_registry.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/node2d.hpp"

PickupRegistry::PickupRegistry() { set_name(NODE_NAME); }

PickupRegistry* PickupRegistry::_service() { return autoload<PickupRegistry>(); }

void PickupRegistry::register_pickup(RegisteredPickup* pickup) {
    if (PickupRegistry* r = _service()) r->add(pickup);
}

void PickupRegistry::unregister_pickup(RegisteredPickup* pickup) {
    if (PickupRegistry* r = _service()) r->remove(pickup);
}

std::vector<RegisteredPickup*> PickupRegistry::gather_nearby(Vector2 origin, double radius_sq, int max_count) {
    PickupRegistry* r = _service();
    return r ? r->gather(origin, radius_sq, max_count, Kind::ANY, nullptr) : std::vector<RegisteredPickup*>{};
}

std::vector<RegisteredPickup*> PickupRegistry::gather_coins_nearby(Vector2 origin, double radius_sq, int max_count) {
    PickupRegistry* r = _service();
    return r ? r->gather(origin, radius_sq, max_count, Kind::COINS, nullptr) : std::vector<RegisteredPickup*>{};
}

std::vector<RegisteredPickup*> PickupRegistry::gather_items_nearby(Vector2 origin, double radius_sq, int max_count,
                                                                   const InventoryData* inventory) {
    PickupRegistry* r = _service();
    return r ? r->gather(origin, radius_sq, max_count, Kind::ITEMS, inventory) : std::vector<RegisteredPickup*>{};
}

void PickupRegistry::_prune() {
    std::erase_if(_entries, [](const Entry& e) {
        // A live id means the pickup behind it is alive too (it unregisters when it leaves the world).
        return ObjectDB::get_instance(e.id) == nullptr || e.pickup->as_node()->is_queued_for_deletion();
    });
}

int PickupRegistry::live_count() {
    _prune();
    return int(_entries.size());
}

void PickupRegistry::add(RegisteredPickup* pickup) {
    if (pickup == nullptr || pickup->as_node() == nullptr) return;
    const ObjectID id = pickup->as_node()->get_instance_id();
    // A pickup already listed keeps its place, so registering again does not make it younger for
    // the cap.
    for (const Entry& e : _entries)
        if (e.id == id) return;
    // Dead and dying entries go first, so they do not count towards the cap and push out a live
    // pickup.
    _prune();
    _entries.push_back({id, pickup});
    while (int(_entries.size()) > MAX_ACTIVE_PICKUPS) {
        // Copied, because the erase invalidates a reference to the front. With 200 live entries,
        // one more makes 201 and the oldest leaves the list at once, though its node is freed
        // later; its own unregister call then finds nothing to remove.
        const Entry oldest = _entries.front();
        _entries.erase(_entries.begin());
        if (auto* n = dynamic_cast<Node*>(ObjectDB::get_instance(oldest.id));
            n != nullptr && !n->is_queued_for_deletion())
            n->queue_free();
    }
}

void PickupRegistry::remove(RegisteredPickup* pickup) {
    if (pickup == nullptr) return;
    std::erase_if(_entries, [pickup](const Entry& e) { return e.pickup == pickup; });
}

std::vector<RegisteredPickup*> PickupRegistry::gather(Vector2 origin, double radius_sq, int max_count, Kind kind,
                                                      const InventoryData* inventory) {
    std::vector<RegisteredPickup*> out;
    _prune();
    if (_entries.empty() || max_count <= 0) return out;
    _takeable.clear();
    _blocked.clear();
    for (size_t order = 0; order < _entries.size(); ++order) {
        const Entry& e = _entries[order];
        Node2D* node = e.pickup->as_node();
        const double d2 = double((node->get_global_position() - origin).length_squared());
        // Compares squares to avoid a root; a pickup exactly on the radius counts as in reach.
        if (d2 > radius_sq) continue;
        const bool coin = e.pickup->is_coin_pickup();
        if ((kind == Kind::COINS && !coin) || (kind == Kind::ITEMS && coin)) continue;
        // Without an inventory nothing is sorted out as blocked.
        if (inventory != nullptr && !coin && !e.pickup->can_be_taken_by(*inventory))
            _blocked.push_back({d2, order, e.pickup});
        else
            _takeable.push_back({d2, order, e.pickup});
    }
    // Nearest first, equal distances in the registry's order: a stable order without a stable sort's buffer.
    auto by_distance = [](const InReach& a, const InReach& b) {
        return a.d2 != b.d2 ? a.d2 < b.d2 : a.order < b.order;
    };
    std::sort(_takeable.begin(), _takeable.end(), by_distance);
    std::sort(_blocked.begin(), _blocked.end(), by_distance);
    out.reserve(size_t(std::min<int>(max_count, int(_takeable.size() + _blocked.size()))));
    for (const InReach& r : _takeable) {
        if (int(out.size()) >= max_count) break;
        out.push_back(r.pickup);
    }
    if (inventory != nullptr)
        for (const InReach& r : _blocked) {
            if (int(out.size()) >= max_count) break;
            out.push_back(r.pickup);
        }
    return out;
}
