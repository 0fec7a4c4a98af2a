#pragma once
// EquipFusionService: the anvil's "装备融合". Any six unlocked backpack items of one boss set become one
// fresh item of that set which the player picks (any of its six pieces or its weapon): a set chooser
// (sets below six in the backpack are shown disabled), a target chooser, the item chooser for exactly six
// materials, and the exchange, which checks the choice again and counts the room before taking anything.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class ItemData;
class Node;

class EquipFusionService {
public:
    EquipFusionService() = delete;
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;
    static constexpr int64_t REQUIRED_COUNT = 6;
    static constexpr int64_t WEAPON_SLOT = -1;

    static bool try_begin_anvil_fusion(Node* popup_parent = nullptr);
    // The chooser's count of a set: BossSetCatalog::count_set_pieces_across over the backpacks of the list
    // (the set's weapon included, locked slots and worn pieces left out).
    static int64_t count_set_items(const InventoryList& sources, const std::string& set_id);
    // The fresh target item (the weapon for WEAPON_SLOT, else the piece of that equipment slot); none when
    // the set has no file for it.
    static std::shared_ptr<ItemData> make_target(const std::string& set_id, int64_t target_slot);
    static bool confirm_materials(const InventoryList& sources, const std::string& set_id, int64_t target_slot,
                                  const std::vector<SelectionEntry>& chosen);

private:
    static void _open_targets(Node* parent, const InventoryList& sources, const std::string& set_id);
    static void _open_materials(Node* parent, const InventoryList& sources, const std::string& set_id, int64_t slot);
};
