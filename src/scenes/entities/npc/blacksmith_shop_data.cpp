/*
 * Produces the stock the container service asks for through the factory set by install. Each call
 * starts again from the packaged template, so nothing sold or bought carries over.
 */
#include "src/scenes/entities/npc/blacksmith_shop_data.hpp"

#include "engine/core/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "src/components/inventory_component/inventory_data.hpp"
#include "src/resources/containers/inventory_container_manager.hpp"

std::shared_ptr<InventoryData> BlacksmithShopData::create_fresh_inventory() {
    // The cast also gives null when the path holds a resource of another type, which is then
    // reported as missing.
    auto templ = std::dynamic_pointer_cast<InventoryData>(ResourceLoader::load_uncached(TEMPLATE_PATH));
    if (!templ) {
        push_error(std::string("BlacksmithShopData: missing template at ") + TEMPLATE_PATH);
        return std::make_shared<InventoryData>();
    }
    // The deep copy gives the shop slots of its own, and they are sanitised before anyone sees
    // them.
    auto stock = std::static_pointer_cast<InventoryData>(templ->duplicate(true));
    stock->sanitize_slots();
    return stock;
}

void BlacksmithShopData::install() { InventoryContainerManager::set_blacksmith_stock_factory(create_fresh_inventory); }
