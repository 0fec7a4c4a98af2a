/*
 * Gathers the inventories that an anvil flow may read and change, as lists of shared pointers. The
 * collectors look for a live player first and turn to the inventories registered with the player
 * manager only when there is none. Null and repeated pointers are dropped on the way in. The order
 * of a list matters, because a chosen entry is later resolved to an index into it.
 */
#include "src/resources/forge/anvil_service.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data_equip.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {

// The player manager's player, else the first member of the player group.
PlayerInventoryHolder* live_player(PlayerManager* manager) {
    if (manager != nullptr) {
        // A player that is no longer a valid holder is passed over, so the group search below
        // still gets its turn.
        if (PlayerInventoryHolder* p = manager->get_player(); p != nullptr && p->is_holder_valid()) return p;
    }
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr) return nullptr;
    for (Node* node : tree->get_nodes_in_group(GameGroups::PLAYER)) {
        if (auto* holder = dynamic_cast<PlayerInventoryHolder*>(node); holder != nullptr && holder->is_holder_valid())
            return holder;
    }
    return nullptr;
}

void add_once(AnvilService::InventoryList& list, const std::shared_ptr<InventoryData>& inventory) {
    if (inventory && std::find(list.begin(), list.end(), inventory) == list.end()) list.push_back(inventory);
}

} // namespace

AnvilService::InventoryList AnvilService::collect_equip_inventories() {
    InventoryList out;
    PlayerManager* manager = autoload<PlayerManager>();
    // A live player settles the list alone: if both its inventories are null the result is empty,
    // and the registered ones are not tried.
    if (PlayerInventoryHolder* player = live_player(manager)) {
        add_once(out, player->get_inventory_data());
        add_once(out, player->get_equip_inventory_data());
        return out;
    }
    if (manager == nullptr) return out;
    add_once(out, manager->get_registered_player_inventory());
    add_once(out, manager->get_active_equip_inventory());
    return out;
}

AnvilService::InventoryList AnvilService::collect_reforge_inventories() {
    InventoryList out = collect_equip_inventories();
    // Added with or without a live player, and last, so the earlier indexes match those of the
    // equip list.
    if (PlayerManager* manager = autoload<PlayerManager>()) add_once(out, manager->get_registered_warehouse_inventory());
    return out;
}

AnvilService::InventoryList AnvilService::collect_fusion_inventories() {
    InventoryList out;
    PlayerManager* manager = autoload<PlayerManager>();
    if (PlayerInventoryHolder* player = live_player(manager)) {
        add_once(out, player->get_inventory_data());
        return out;
    }
    if (manager != nullptr) add_once(out, manager->get_registered_player_inventory());
    return out;
}
