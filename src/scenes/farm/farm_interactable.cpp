/*
 * Makes a farm marker reachable for the player once it is ready, and gives subclasses a backpack
 * lookup and two toast helpers that differ in level.
 */
#include "src/scenes/farm/farm_interactable.hpp"

#include "engine/scene/scene_tree.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/item_services.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"

void FarmInteractable::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    set_y_sort_enabled(true);
    InteractDetectionZone::build(this, interact_detection_radius);
}

// Null outside the tree, when the first player node is no PlayerInventoryHolder, or when the
// holder returns none, so callers test the result.
std::shared_ptr<InventoryData> FarmInteractable::_find_backpack() const {
    if (!is_inside_tree()) return nullptr;
    auto* holder = dynamic_cast<PlayerInventoryHolder*>(get_tree()->get_first_node_in_group(GameGroups::PLAYER));
    return holder ? holder->get_inventory_data() : nullptr;
}

void FarmInteractable::_info(const std::string& text) {
    GameNotificationHub::toast(text, GameNotificationHub::INFO, TOAST_SEC);
}
void FarmInteractable::_warn(const std::string& text) {
    GameNotificationHub::toast(text, GameNotificationHub::WARNING, TOAST_SEC);
}
