#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "src/components/inventory_component/slot_data.hpp"

class ItemDataTool;

// The six equipment slots of a placed armour stand, indexed by `InventoryDataEquip::SlotKind`.
class ArmorStandContainerHandle {
public:
    std::string placed_id;
    std::vector<SlotRef> equip_slots;

    void setup_new(const std::string& id);
    // Reads `equip_slots` when it has at least six elements, else the older `helmet_slot` and
    // `armor_slot` entries.
    void setup_from_save(const std::string& id, const Json& entry);
};

// The six weapon slots of a placed weapon rack.
class WeaponRackContainerHandle {
public:
    static constexpr int64_t WEAPON_SLOT_COUNT = 6;
    std::string placed_id;
    std::vector<SlotRef> weapon_slots;

    void setup_new(const std::string& id);
    void setup_from_save(const std::string& id, const Json& entry);

    // A tool with a tool scene, except the bare hand and the spawn tool; an affixed tool is judged by
    // its rack tool. The scene is judged by the path it loads from; a scene path that loads nothing
    // names neither of the two, so such a tool fits.
    static bool is_rack_item(const ItemData* item);
    // The tool a rack holds and shows for an item: a tool itself; for an affixed tool its base tool,
    // else its resolved tool; none for anything else.
    static std::shared_ptr<const ItemDataTool> resolve_rack_tool(const ItemData* item);
};
