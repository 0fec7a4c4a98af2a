#pragma once
// AnvilService: the inventory lists the anvil's flows work on, built afresh when a flow starts. In a
// level the live player's inventories are used; in the main menu, where no player exists, the
// inventories the menu registered with the player manager stand in. Each inventory appears once.

#include <memory>
#include <vector>

class InventoryData;

class AnvilService {
public:
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    // Locking, unlocking and naming: the backpack and the worn equipment.
    static InventoryList collect_equip_inventories();
    // Rerolling quench strength: those, then the warehouse.
    static InventoryList collect_reforge_inventories();
    // Star upgrade and set fusion: the backpack only (empty for a live player without one).
    static InventoryList collect_fusion_inventories();
};
