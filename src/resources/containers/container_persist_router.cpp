/*
 * Decides by container kind how a change gets saved. The player's own containers only ask the
 * player manager for a profile autosave, placed containers hand their contents to the
 * placed-object service under their record id, and world chests are stored by region and chest
 * key. Both services are fetched from ItemServices at each call, and a missing service, id or
 * inventory ends the call with nothing saved and no message.
 */
#include "src/resources/containers/container_persist_router.hpp"

#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/items/item_services.hpp"

void ContainerPersistRouter::persist_inventory_change(ContainerKinds::Kind kind,
                                                      const std::shared_ptr<InventoryData>& inventory,
                                                      const Json& identity) {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    // Names every Kind and has no default, so a new kind needs its own case here or its changes
    // fall through unsaved.
    switch (kind) {
    case ContainerKinds::BACKPACK:
    case ContainerKinds::EQUIP:
    case ContainerKinds::WAREHOUSE:
    case ContainerKinds::PLANTING_BOX:
        // The autosave covers the profile as a whole, so neither the inventory nor the identity is
        // looked at for these four.
        if (manager != nullptr) manager->schedule_profile_autosave();
        return;
    case ContainerKinds::PLACED_STORAGE:
    case ContainerKinds::FISH_BARREL: {
        std::string placed_id = JsonUtil::get_string(identity, "placed_id", "");
        PlacedObjectHooks* placed = ItemServices::placed_objects();
        if (placed_id.empty() || !inventory || placed == nullptr) return;
        placed->update_slots(placed_id, inventory);
        return;
    }
    case ContainerKinds::DEEP_JUNGLE_CHEST:
    case ContainerKinds::OTHER_WORLD_CHEST:
    case ContainerKinds::HEAVEN_CHEST: {
        std::string key = JsonUtil::get_string(identity, "chest_key", "");
        if (key.empty() || !inventory || manager == nullptr) return;
        // The three chest kinds differ only in region; HEAVEN is what remains once the other two
        // are ruled out, so a fourth chest kind needs its own test.
        const WorldRegion region = kind == ContainerKinds::DEEP_JUNGLE_CHEST   ? WorldRegion::DEEP_JUNGLE
                                   : kind == ContainerKinds::OTHER_WORLD_CHEST ? WorldRegion::OTHER_WORLD
                                                                               : WorldRegion::HEAVEN;
        manager->save_region_chest_state(region, key, inventory->slot_datas);
        return;
    }
    // Nothing is saved for these here. Stands and racks hold plain slot lists instead of an
    // InventoryData and go through persist_armor_stand and persist_weapon_rack.
    case ContainerKinds::RUNTIME_SHOP:
    case ContainerKinds::ARMOR_STAND:
    case ContainerKinds::WEAPON_RACK: return;
    }
}

void ContainerPersistRouter::persist_armor_stand(const std::string& placed_id, const std::vector<SlotRef>& slots) {
    PlacedObjectHooks* placed = ItemServices::placed_objects();
    if (placed_id.empty() || placed == nullptr) return;
    placed->update_equip_slots(placed_id, slots);
}

void ContainerPersistRouter::persist_weapon_rack(const std::string& placed_id, const std::vector<SlotRef>& slots) {
    PlacedObjectHooks* placed = ItemServices::placed_objects();
    if (placed_id.empty() || placed == nullptr) return;
    placed->update_weapon_slots(placed_id, slots);
}

// Marks the chest under the same region and key that persist_inventory_change saves its slots
// with.
void ContainerPersistRouter::mark_deep_jungle_chest_looted(const std::string& chest_key) {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (chest_key.empty() || manager == nullptr) return;
    manager->mark_region_chest_looted(WorldRegion::DEEP_JUNGLE, chest_key);
}

void ContainerPersistRouter::mark_other_world_chest_looted(const std::string& chest_key) {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (chest_key.empty() || manager == nullptr) return;
    manager->mark_region_chest_looted(WorldRegion::OTHER_WORLD, chest_key);
}

void ContainerPersistRouter::mark_heaven_chest_looted(const std::string& chest_key) {
    PlayerManagerHooks* manager = ItemServices::player_manager();
    if (chest_key.empty() || manager == nullptr) return;
    manager->mark_region_chest_looted(WorldRegion::HEAVEN, chest_key);
}
