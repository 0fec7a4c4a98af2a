#pragma once

#include <cstdint>

// The kinds of containers and, through `ContainerPersistRouter`, the save route of each.
class ContainerKinds {
public:
    enum Kind : int64_t {
        BACKPACK = 0,
        EQUIP = 1,
        WAREHOUSE = 2,
        PLANTING_BOX = 3,
        PLACED_STORAGE = 4,
        FISH_BARREL = 5,
        ARMOR_STAND = 6,
        WEAPON_RACK = 7,
        DEEP_JUNGLE_CHEST = 8,
        OTHER_WORLD_CHEST = 9,
        HEAVEN_CHEST = 10,
        RUNTIME_SHOP = 11,
    };
    static constexpr const char* BLACKSMITH_SHOP_SOURCE = "blacksmith";
    // Slots of a world treasure chest (deep jungle, other world, sky realm).
    static constexpr int64_t WORLD_CHEST_SLOT_COUNT = 32;
};
