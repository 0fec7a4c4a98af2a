#pragma once
// The game's own panels for the inventory screen: the backpack grid with its bin, the equipment bar, the
// container grid, the shop panel and the floating slot, each with the screen's panel role.

#include "src/scenes/ui/inventory/inventory_interface.hpp"

InventoryScreenParts make_inventory_screen_parts();
