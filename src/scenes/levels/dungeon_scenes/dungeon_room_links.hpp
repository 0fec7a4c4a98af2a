#pragma once
// The characters a dungeon room places: the merchant room's shopkeeper and the rescue copy of the island
// lord's daughter in the boss room of floor 60.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.hpp"

class InventoryData;

// A member of the group "dungeon_room" as the fishing rod's grappling hook reads it: the world rectangle
// the room's tile layers cover (empty when none).
class RoomWorldRectSource {
public:
    virtual ~RoomWorldRectSource() = default;
    virtual Rect2 get_room_world_rect() const = 0;
};

// A character the merchant room gives a shop (the mysterious elder).
class DungeonShopKeeper {
public:
    virtual ~DungeonShopKeeper() = default;
    virtual std::shared_ptr<InventoryData> get_shop_inventory() const = 0;
    virtual void set_shop_inventory(const std::shared_ptr<InventoryData>& stock) = 0;
    virtual void setup_shop_for_depth(int64_t depth) = 0;
};

// A character to be rescued (the island lord's daughter).
class DungeonRescueCharacter {
public:
    virtual ~DungeonRescueCharacter() = default;
    virtual std::string get_rescue_npc_id() const = 0;
    virtual void set_rescue_instance(bool on) = 0;
};
