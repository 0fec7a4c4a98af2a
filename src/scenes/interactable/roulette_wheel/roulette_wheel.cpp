/*
 * Implements the placed building that holds the roulette's stake and opens the game on
 * interaction. Its inventory comes from the container manager, fresh in setup_new() or restored in
 * setup_from_save(), and both hand it to set_inventory_data(). That call moves the change hook to
 * the new inventory, and from then on each change signal is reported to the manager under
 * placed_id.
 */
#include "src/scenes/interactable/roulette_wheel/roulette_wheel.hpp"

#include <algorithm>

#include "engine/physics/collision_shape_2d.hpp"
#include "engine/physics/shape_2d.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/scene_registry.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/sprite_2d.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/inventory_data_material_only.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/interact/interact_detection_zone.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/physics_layers.hpp"
#include "src/scenes/interactable/roulette_wheel/roulette_game.hpp"

QM_REGISTER_SCENE(RouletteWheel::SCENE_PATH, RouletteWheel)

RouletteWheel::RouletteWheel() {
    set_name("RouletteWheel");
    set_collision_layer(PhysicsLayers::WALLS);
    // An empty mask means the body looks for no collisions itself; others run into it through the
    // wall layer.
    set_collision_mask(0);
    auto* sprite = make_child<Sprite2D>();
    sprite->set_name("Sprite");
    sprite->set_texture(TextureLoader::load(TEXTURE));
    sprite->set_offset({0.0f, -15.0f});
    // The box is 6 high and its centre lies 3 above the origin, so its lower edge sits exactly on
    // the origin.
    make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2(14.0f, 6.0f)))->set_position({0, -3});
    // A one-slot stand-by deposit, so the wheel has an inventory before either setup method
    // replaces it.
    inventory_data = std::make_shared<InventoryData>();
    inventory_data->resize_slot_count(1);
}

void RouletteWheel::_ready() {
    add_to_group(GameGroups::INTERACTABLE);
    add_to_group(GameGroups::EXTERNAL_INVENTORY);
    add_to_group(GameGroups::PLACED_OBJECT);
    add_to_group(GROUP);
    InteractDetectionZone::build(this, 22.0f);
    // Covers a wheel that enters the scene without a setup call; if the inventory is already
    // hooked, this does nothing.
    _bind_change_hook();
}

void RouletteWheel::interact() {
    if (!can_interact) return;
    SceneTree* tree = get_tree();
    // Outside a tree the parent is null, and open() then returns without a game.
    RouletteGame::open(tree ? tree->get_current_scene() : nullptr, this);
}

// Replacing the inventory must go through here: assigning the field directly would leave the hook
// on the old one.
void RouletteWheel::set_inventory_data(std::shared_ptr<InventoryData> inventory) {
    inventory_data = std::move(inventory);
    _bind_change_hook();
}

bool RouletteWheel::can_accept_storage_item(const ItemData& item) const {
    return InventoryDataMaterialOnly::is_common_mineral(&item);
}

std::string RouletteWheel::get_storage_reject_message() const {
    return LocaleManager::tr(InventoryDataMaterialOnly::REJECT_HINT);
}

// Without a manager, or if it returns nothing, the wheel falls back to an inventory of its own. A
// slot count of 0 or less becomes 1 on both paths.
void RouletteWheel::setup_new(const std::string& id, int64_t slot_count) {
    placed_id = id;
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_storage_new(id, std::max<int64_t>(1, slot_count));
    if (!inventory) {
        inventory = std::make_shared<InventoryData>();
        inventory->resize_slot_count(std::max<int64_t>(1, slot_count));
    }
    set_inventory_data(inventory);
}

void RouletteWheel::setup_from_save(const std::string& id, const Json& entry) {
    placed_id = id;
    std::shared_ptr<InventoryData> inventory;
    if (auto* containers = autoload<InventoryContainerManager>())
        inventory = containers->create_placed_storage_inventory(id, entry, PLACEABLE_ID);
    if (!inventory) inventory = std::make_shared<InventoryData>();
    // One slot; a larger saved deposit keeps its size while a slot past the first holds something.
    bool extra_filled = false;
    // Starts at the second slot. Three saved slots with only the first filled shrink to one; if
    // the third is filled, all three stay. An inventory without slots skips the loop and grows to
    // one.
    for (size_t i = 1; i < inventory->slot_datas.size(); ++i) extra_filled = extra_filled || inventory->slot_datas[i];
    if (!extra_filled) inventory->resize_slot_count(1);
    set_inventory_data(inventory);
}

// Empties the slots but keeps the inventory object, so the hook and an open roulette stay
// connected. The signal goes out once, after the last slot is cleared.
void RouletteWheel::clear_deposit() {
    if (!inventory_data) return;
    for (auto& slot : inventory_data->slot_datas) slot = nullptr;
    inventory_data->emit_inventory_updated();
}

void RouletteWheel::_bind_change_hook() {
    // The same inventory is hooked only once, or each change would be reported twice.
    if (!inventory_data || _hooked.lock() == inventory_data) return;
    // Without this, a change in the replaced inventory would still send a report for the current
    // one.
    _hook.disconnect();
    _hooked = inventory_data;
    _hook = inventory_data->inventory_updated.connect(
        [this](InventoryData*) {
            // Without an id there is no placed record to report to, as with a wheel that was never
            // set up.
            if (placed_id.empty() || !inventory_data) return;
            if (auto* containers = autoload<InventoryContainerManager>())
                containers->notify_placed_inventory_changed(placed_id, inventory_data);
        },
        this);
}
