#pragma once
// AnvilService: the inventory lists the anvil's flows work on, built afresh when a flow starts. In a
// level the live player's inventories are used; in the main menu, where no player exists, the
// inventories the menu registered with the player manager stand in. Each inventory appears once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/items/item_lock_util.hpp"

class InventoryData;
class Node;

class AnvilService {
public:
    using InventoryList = std::vector<std::shared_ptr<InventoryData>>;

    // Locking, unlocking and naming: the backpack and the worn equipment.
    static InventoryList collect_equip_inventories();
    // Rerolling quench strength: those, then the warehouse.
    static InventoryList collect_reforge_inventories();
    // Star upgrade and set fusion: the backpack only (empty for a live player without one).
    static InventoryList collect_fusion_inventories();

    // ---- the action menu (anvil_service_menu.cpp) -----------------------------------------------------
    static constexpr int64_t WEAPON_NAME_COST = 10000;
    static constexpr int WEAPON_NAME_MAX_CHARS = 16;
    static constexpr double TOAST_SEC = 2.2;
    // "铁砧": lock, unlock, reroll quench strength, fusion, star upgrade, naming; on `parent`, else the
    // current scene.
    static void open_action_selector(Node* parent = nullptr);
    static void begin_lock_flow(Node* parent, bool lock);
    static void begin_naming_flow(Node* parent);
    // Locks (or unlocks) the chosen slots; answers the number changed (toasts and the achievement hook
    // included).
    static int64_t apply_lock_choice(const InventoryList& inventories, const std::vector<SelectionEntry>& chosen,
                                     bool lock);
    // Names the chosen weapon for WEAPON_NAME_COST coins, once the slot still holds that weapon; the name
    // is trimmed and cut to 16 characters. False (nothing spent) with the toast saying why.
    static bool apply_weapon_name(const InventoryList& inventories, const SelectionEntry& chosen,
                                  const std::string& name);
    static std::string clean_weapon_name(const std::string& name);
};
