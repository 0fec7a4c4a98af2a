#pragma once
// The kitchen's test world: a scene tree started the way the game starts its profile, interface and player
// services plus the cooking service, over a fresh user folder, with a backpack and a planting box.

#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/autoload.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/components/inventory_component/slot_data.hpp"
#include "src/resources/cooking/cooking_catalog.hpp"
#include "src/resources/cooking/cooking_manager.hpp"
#include "src/resources/forge/forge_inventory_util.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/scenes/entities/player/player_manager.hpp"
#include "tests/src/resources/save/services_world_test_support.hpp"

namespace cooking_test {

inline std::shared_ptr<ItemData> item(const char* path) { return ItemTemplates::load_item(path, "cooking_test"); }

using services_world::make_inventory;

inline SlotRef put(const std::shared_ptr<InventoryData>& inv, int64_t index, const char* path, int64_t qty) {
    auto slot = std::make_shared<SlotData>(item(path), 1);
    slot->set_pickup_quantity(qty);
    inv->slot_datas[size_t(index)] = slot;
    return slot;
}

inline int64_t count(const std::shared_ptr<InventoryData>& inv, const char* path) {
    return ForgeInventoryUtil::count_item(inv, item(path).get());
}

class KitchenWorld : public services_world::ServicesWorld {
protected:
    void add_services(Node* root) override { add_autoload<CookingManager>(root); }

    CookingManager* cooking() const { return autoload<CookingManager>(); }
};

} // namespace cooking_test
