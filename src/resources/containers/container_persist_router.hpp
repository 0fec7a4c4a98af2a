#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/containers/container_kinds.hpp"

class InventoryData;

// Sends a container change to the save route of its kind.
class ContainerPersistRouter {
public:
    // `identity` holds `placed_id` (placed containers) or `chest_key` (world chests).
    static void persist_inventory_change(ContainerKinds::Kind kind, const std::shared_ptr<InventoryData>& inventory,
                                         const Json& identity);
    static void persist_armor_stand(const std::string& placed_id, const std::vector<SlotRef>& slots);
    static void persist_weapon_rack(const std::string& placed_id, const std::vector<SlotRef>& slots);
    static void mark_deep_jungle_chest_looted(const std::string& chest_key);
    static void mark_other_world_chest_looted(const std::string& chest_key);
    static void mark_heaven_chest_looted(const std::string& chest_key);
};
