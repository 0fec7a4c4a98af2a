#include "src/scenes/ui/inventory/inventory_screen_parts.hpp"

InventoryScreenParts make_inventory_screen_parts() { return {}; }
