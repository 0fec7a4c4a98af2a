#pragma once
// BlacksmithShopData: the blacksmith's stock, a fresh sanitised deep copy of the packaged template
// res://scenes/entities/npc/blacksmith_inv each time the container service rebuilds the shop (so
// purchases and sales last until the next rebuild). `install` makes it the container service's factory.

#include <memory>

class InventoryData;

class BlacksmithShopData {
public:
    BlacksmithShopData() = delete;
    static constexpr const char* TEMPLATE_PATH = "res://scenes/entities/npc/blacksmith_inv";
    // The template missing: an error naming its path and an empty inventory.
    static std::shared_ptr<InventoryData> create_fresh_inventory();
    static void install();
};
