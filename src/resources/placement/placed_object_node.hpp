#pragma once
// PlacedObjectNode: what the placed-object manager asks of the node of a placed record (placed chests,
// the armour stand, the weapon rack, the stele, the roulette wheel, the fish barrel, the heaven
// buildings). It cuts across the roles (static bodies and the enemy base), so it is a small interface
// that the manager finds with a dynamic_cast.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/components/inventory_component/slot_data.hpp"

class InventoryData;

class PlacedObjectNode {
public:
    virtual ~PlacedObjectNode() = default;
    // A freshly placed object: its record id and the item's container slot count.
    virtual void setup_new(const std::string& id, int64_t slot_count) = 0;
    // An object rebuilt from its record (the manager's entry; read only).
    virtual void setup_from_save(const std::string& id, const Json& record) = 0;
    // Whether the node itself decides its pick-up (stands, racks, the stele, buildings). Default: no, the
    // manager looks at the container's slots instead.
    virtual bool decides_own_pickup() const { return false; }
    // Asked only when `decides_own_pickup`: true when nothing stands in the way. Default: true.
    virtual bool can_pickup_placed_object() const { return true; }
    // The live contents copied into the record before a write; none by default.
    virtual const std::vector<SlotRef>* placed_equip_slots() const { return nullptr; }
    virtual const std::vector<SlotRef>* placed_weapon_slots() const { return nullptr; }
    virtual std::shared_ptr<InventoryData> placed_inventory() const { return nullptr; }
};

// The game scene's placement mode as the manager forwards to it (found as the first member of the group
// "game" that offers it).
class PlacementModeHost {
public:
    virtual ~PlacementModeHost() = default;
    virtual bool try_begin_placement(const std::shared_ptr<SlotData>& slot, int slot_index,
                                     const std::shared_ptr<InventoryData>& source) = 0;
    virtual bool is_placement_mode_active() const = 0;
    virtual bool confirm_placement() = 0;
    virtual void cancel_placement_mode() = 0;
    // The last hot-bar click or touch was on a placeable slot: its release must not place anything.
    virtual void mark_hotbar_placeable_click_armed() {}
};
