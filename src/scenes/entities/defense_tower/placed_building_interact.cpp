/*
 * Lets the player manage a placed building through a popup whose entries view, move or pick it up.
 * Moving and picking up share pick_up_into_backpack, which asks the placed object manager to
 * transfer the record and reports a refusal; moving then starts placement from the backpack slot.
 * The functions keep no state of their own: the building node, its kind and its record id are
 * passed in each time. The node may be null by the time an entry is chosen, so scene and player
 * lookups fall back to the tree singleton.
 */
#include "src/scenes/entities/defense_tower/placed_building_interact.hpp"

#include <memory>

#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/items/item_data_placeable.hpp"
#include "src/resources/placement/heaven_building_manager.hpp"
#include "src/resources/placement/placeable_catalog.hpp"
#include "src/resources/placement/placed_object_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/ui/action_select_popup/action_select_popup.hpp"
#include "src/scenes/ui/heaven_building_upgrade/building_attributes_panel.hpp"

namespace PlacedBuildingInteract {
namespace {
// A null or detached context falls back to the singleton tree, which popup callbacks rely on when
// their building is already gone.
Node* current_scene(Node* context) {
    SceneTree* tree =
        context != nullptr && context->get_tree() != nullptr ? context->get_tree() : SceneTree::get_singleton();
    return tree != nullptr ? tree->get_current_scene() : nullptr;
}

PlayerBody* first_player(Node* context) {
    SceneTree* tree =
        context != nullptr && context->get_tree() != nullptr ? context->get_tree() : SceneTree::get_singleton();
    return tree != nullptr ? dynamic_cast<PlayerBody*>(tree->get_first_node_in_group(GameGroups::PLAYER)) : nullptr;
}

// The pick-up both actions start with; answers whether the building went into the backpack.
bool pick_up_into_backpack(Node* building, const std::string& placed_id, const char* no_player_message) {
    // An empty id or an absent manager fails silently, while a missing player or inventory is
    // reported with the caller's message.
    auto* placed = autoload<PlacedObjectManager>();
    if (placed_id.empty() || placed == nullptr) return false;
    PlayerBody* player = first_player(building);
    if (player == nullptr || !player->get_inventory_data()) {
        notify(building, no_player_message, GameNotificationHub::WARNING);
        return false;
    }
    // The manager answers with a reason for refusal; an empty string means the building was
    // transferred.
    const std::string reason = placed->try_pickup_placed_object(placed_id, nullptr, player->get_inventory_data());
    if (reason.empty()) return true;
    // The manager has already reported a full backpack (feed or toast): once is enough.
    if (reason != LocaleManager::tr(MSG_BACKPACK_FULL)) notify(building, reason, GameNotificationHub::WARNING);
    return false;
}
} // namespace

std::string item_path(const std::string& placeable_id) {
    return HeavenBuildingManager::is_building_kind(placeable_id) ? PlaceableCatalog::item_path(placeable_id) : "";
}

void setup_interact_detection_area(Node* building, float radius) {
    if (radius <= 0.0f || building == nullptr) return;
    InteractDetectionZone::build(building, radius);
}

void open_manage_panel(Node* building, const std::string& placeable_id, const std::string& placed_id,
                       const std::string& display_name) {
    Node* scene = current_scene(building);
    if (placed_id.empty() || autoload<PlacedObjectManager>() == nullptr || scene == nullptr) return;
    // The popup can outlive the building, so the callbacks hold it weakly and copy the strings.
    // Picking up works by record id, with the node needed just for lookups.
    WeakRef<Node> weak(building);
    ActionSelectPopup::Config config;
    config.title = display_name;
    config.hint = HINT;
    config.operations.push_back(ActionSelectPopup::op("view", "查看属性", [weak, placeable_id, display_name] {
        try_view_attributes(weak.get(), placeable_id, display_name);
    }));
    config.operations.push_back(ActionSelectPopup::op(
        "move", "移动", [weak, placeable_id, placed_id] { try_move(weak.get(), placeable_id, placed_id); }));
    ActionSelectPopup::Operation pickup =
        ActionSelectPopup::op("pickup", "收起", [weak, placed_id] { try_pickup(weak.get(), placed_id); });
    pickup.danger = true;
    config.operations.push_back(std::move(pickup));
    ActionSelectPopup::open(scene, config);
}

bool try_pickup(Node* building, const std::string& placed_id) {
    if (!pick_up_into_backpack(building, placed_id, MSG_CANNOT_PICK_UP)) return false;
    notify(building, MSG_PICKED_UP, GameNotificationHub::SUCCESS);
    return true;
}

bool try_move(Node* building, const std::string& placeable_id, const std::string& placed_id) {
    // Scene and player are looked up before the pick-up, and the building pointer is not used
    // after it.
    Node* scene = current_scene(building);
    PlayerBody* player = first_player(building);
    if (!pick_up_into_backpack(building, placed_id, MSG_CANNOT_MOVE)) return false;
    std::shared_ptr<InventoryData> backpack = player != nullptr ? player->get_inventory_data() : nullptr;
    // From here on the answer stays true, because the building is already in the backpack even if
    // placement cannot start.
    if (!backpack) return true;
    // The first slot holding the same kind is used, which need not be the slot that received this
    // building: with matches in slots 2 and 5, slot 2 is placed.
    for (int64_t i = 0; i < backpack->get_slot_count(); ++i) {
        SlotRef slot = backpack->get_slot(i);
        auto item = slot ? std::dynamic_pointer_cast<ItemDataPlaceable>(slot->get_item_data()) : nullptr;
        if (!item || item->placeable_id != placeable_id) continue;
        // In a scene that is no PlacementModeHost the item simply stays in the backpack.
        if (auto* host = dynamic_cast<PlacementModeHost*>(scene)) host->try_begin_placement(slot, int(i), backpack);
        break;
    }
    return true;
}

void try_view_attributes(Node* building, const std::string& placeable_id, const std::string& display_name) {
    Node* scene = current_scene(building);
    if (scene == nullptr) return;
    BuildingAttributesPanel::open(scene, placeable_id, display_name, item_path(placeable_id));
}

void notify(Node*, const std::string& message, int kind) {
    GameNotificationHub::toast(LocaleManager::tr(message), kind, TOAST_SEC);
}
} // namespace PlacedBuildingInteract
