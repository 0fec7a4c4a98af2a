#pragma once
// PickupRegistry: the list of live world pickups (items and coins), oldest first, so that area effects
// (the auto-collect affix, magnets) find the nearest ones without searching the scene, and the cap of
// MAX_ACTIVE_PICKUPS: when one more registers, the oldest is freed. The list lives on this service node
// (node "PickupRegistry" under the root, added by start-up); without it pickups still work by touch,
// they are just not listed.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/scene/node.hpp"

class InventoryData;
class Node2D;

// What the registry needs of a pickup; `PickUp` and `CoinPickUp` implement it.
class RegisteredPickup {
public:
    virtual ~RegisteredPickup() = default;
    virtual bool is_coin_pickup() const = 0;
    // Whether `inventory` can take what the pickup carries (a coin, an empty pickup: always).
    virtual bool can_be_taken_by(const InventoryData& inventory) const = 0;
    virtual bool try_auto_collect(Node* player) = 0;
    virtual Node2D* as_node() = 0;
};

class PickupRegistry : public Node {
    QM_CLASS(PickupRegistry, Node)

public:
    static constexpr const char* NODE_NAME = "PickupRegistry";
    static constexpr int MAX_ACTIVE_PICKUPS = 200;

    enum class Kind { ANY, COINS, ITEMS };

    PickupRegistry();

    // Class-wide entry points: they reach the service of the running tree and do nothing without it.
    static void register_pickup(RegisteredPickup* pickup);
    static void unregister_pickup(RegisteredPickup* pickup);
    static std::vector<RegisteredPickup*> gather_nearby(Vector2 origin, double radius_sq, int max_count);
    static std::vector<RegisteredPickup*> gather_coins_nearby(Vector2 origin, double radius_sq, int max_count);
    static std::vector<RegisteredPickup*> gather_items_nearby(Vector2 origin, double radius_sq, int max_count,
                                                              const InventoryData* inventory = nullptr);

    // The service's own operations (also what tests call on a registry they made).
    void add(RegisteredPickup* pickup);
    void remove(RegisteredPickup* pickup);
    std::vector<RegisteredPickup*> gather(Vector2 origin, double radius_sq, int max_count, Kind kind,
                                          const InventoryData* inventory);
    int live_count();

private:
    struct Entry {
        ObjectID id;
        RegisteredPickup* pickup;
    };
    void _prune();
    static PickupRegistry* _service();

    std::vector<Entry> _entries;
    // Scratch lists of gather(), kept to avoid allocating on every call.
    // A pickup in reach: its squared distance, the order it was found in (ties keep the registry's order), itself.
    struct InReach {
        double d2;
        size_t order;
        RegisteredPickup* pickup;
    };
    std::vector<InReach> _takeable, _blocked;
};
