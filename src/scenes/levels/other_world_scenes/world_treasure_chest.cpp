/*
 * Builds the chest and its light, binds its contents to the container service or to local storage,
 * and handles content changes until the chest is empty. The constructor makes the light, _ready
 * lights it, and _setup_common sets the key and the inventory, whose update signal then drives
 * _on_contents_changed. The region supplied by the subclass selects the service call, so
 * _setup_common cannot run from this class's own constructor. Once _looted is true, further
 * changes are ignored.
 */
#include "src/scenes/levels/other_world_scenes/world_treasure_chest.hpp"

#include "engine/scene/autoload.hpp"
#include "engine/scene/light_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"
#include "src/resources/services/game_groups.hpp"
#include "src/resources/services/game_settings.hpp"
#include "src/scenes/levels/other_world_scenes/treasure_chest_spawner_base.hpp"

WorldTreasureChest::WorldTreasureChest(const char* texture) {
    _build_body(texture, {14.0f, 6.0f});
    _light = make_child<PointLight2D>();
    _light->set_name("PointLight2D");
    _light->set_color(Color(1.0f, 0.78f, 0.45f, 1.0f));
    _light->set_energy(1.2f);
    _light->set_texture_scale(0.5f);
    _light->set_position({0.0f, -6.0f});
}

void WorldTreasureChest::_ready() {
    Chest::_ready();
    add_to_group(GameGroups::GRAPPLE_BOX);
    if (_light == nullptr) return;
    // With the settings service present the light is handed to it; otherwise it is switched on
    // here.
    if (GameSettings* settings = autoload<GameSettings>())
        settings->register_world_point_light(_light, true);
    else
        _light->set_enabled(true);
}

void WorldTreasureChest::_setup_common(const std::string& key, const std::vector<SlotRef>& slots, bool legendary) {
    chest_key = key;
    is_legendary = legendary;
    auto* containers = autoload<InventoryContainerManager>();
    std::shared_ptr<InventoryData> inventory;
    if (containers != nullptr) {
        switch (_region()) {
        case WorldRegion::DEEP_JUNGLE: inventory = containers->create_deep_jungle_chest_inventory(key, slots); break;
        case WorldRegion::OTHER_WORLD: inventory = containers->create_other_world_chest_inventory(key, slots); break;
        case WorldRegion::HEAVEN: inventory = containers->create_heaven_chest_inventory(key, slots); break;
        }
    }
    if (!inventory) {
        // Without the container service (tests of the spawners): the same 32 slots, held here.
        inventory = std::make_shared<InventoryData>();
        // Slots not supplied stay null, and slots beyond the 32nd are dropped.
        inventory->slot_datas.assign(SLOT_COUNT, nullptr);
        for (size_t i = 0; i < slots.size() && i < size_t(SLOT_COUNT); ++i) inventory->slot_datas[i] = slots[i];
    }
    set_inventory_data(inventory);
    // Dropping the old connection first keeps a second set-up from leaving the handler attached to
    // the earlier inventory.
    _contents_connection.disconnect();
    _contents_connection =
        inventory->inventory_updated.connect([this](InventoryData*) { _on_contents_changed(); }, this);
    if (containers != nullptr) containers->connect_external_owner(this);
    if (legendary && _light != nullptr) {
        _light->set_color(LEGENDARY_LIGHT);
        _light->set_energy(LEGENDARY_ENERGY);
    }
}

void WorldTreasureChest::_on_contents_changed() {
    if (chest_key.empty() || !inventory_data || _looted) return;
    auto* containers = autoload<InventoryContainerManager>();
    bool any = false;
    // A slot counts as filled with an item and a quantity above 0; one such slot is enough to save
    // the chest instead of ending it.
    for (const SlotRef& s : inventory_data->slot_datas)
        if (s && s->get_item_data() && s->get_quantity() > 0) {
            any = true;
            break;
        }
    if (any) {
        if (containers == nullptr) return;
        switch (_region()) {
        case WorldRegion::DEEP_JUNGLE: containers->notify_deep_jungle_chest_changed(chest_key, inventory_data); break;
        case WorldRegion::OTHER_WORLD: containers->notify_other_world_chest_changed(chest_key, inventory_data); break;
        case WorldRegion::HEAVEN: containers->notify_heaven_chest_changed(chest_key, inventory_data); break;
        }
        return;
    }
    // Set before the calls below, so a content change raised during them returns at the top
    // instead of looting the chest twice.
    _looted = true;
    if (containers != nullptr) {
        containers->clear_external_panel_for_owner(this);
        switch (_region()) {
        case WorldRegion::DEEP_JUNGLE: containers->mark_deep_jungle_chest_looted(chest_key); break;
        case WorldRegion::OTHER_WORLD: containers->mark_other_world_chest_looted(chest_key); break;
        case WorldRegion::HEAVEN: containers->mark_heaven_chest_looted(chest_key); break;
        }
    }
    // The first spawner found in the group is told, and the search stops there.
    if (SceneTree* tree = get_tree())
        for (Node* n : tree->get_nodes_in_group(_spawner_group()))
            if (auto* spawner = dynamic_cast<TreasureChestSpawnerBase*>(n)) {
                spawner->on_chest_looted(chest_key);
                break;
            }
    // queue_free waits until the end of the frame, so the light is put out by hand now.
    if (_light != nullptr) {
        _light->set_enabled(false);
        _light->set_visible(false);
    }
    queue_free();
}
