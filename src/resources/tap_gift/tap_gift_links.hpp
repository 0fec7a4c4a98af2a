#pragma once
// What the gift rewards ask of services that come later, each reached by its node name and skipped (the
// prize then fails) while it is not there: the dungeon's loot tables roll random affixed gear, the clock
// repair scrolls are used on arrival, the daily advert service takes ad-free uses.

#include <cstdint>
#include <memory>

#include "engine/scene/autoload.hpp"
#include "src/resources/save/profile_provider.hpp"

class ItemData;

class GiftAffixedRoller {
public:
    virtual ~GiftAffixedRoller() = default;
    // A new affixed weapon (or armour piece) rolled at `depth`, not a boss drop; null when nothing rolls.
    virtual std::shared_ptr<ItemData> roll_procedural_affixed_drop(bool weapon, int64_t depth) = 0;
};

class GiftClockRepairScrolls {
public:
    virtual ~GiftClockRepairScrolls() = default;
    virtual bool is_clock_repair_scroll(const ItemData& item) const = 0;
    // One use with no target (repairs the farm or advert clock and shows the scroll's own toast).
    virtual void use_scroll(const ItemData& item) = 0;
};

class GiftAdFreeGrants {
public:
    virtual ~GiftAdFreeGrants() = default;
    virtual void add_ad_free_uses(int64_t amount) = 0;
    virtual void set_ad_free_permanent(bool on) = 0;
};

namespace TapGiftLinks {
inline constexpr const char* DUNGEON_LOOT = "DungeonLootTables";
inline constexpr const char* FARM = "FarmManager";
inline GiftAffixedRoller* affixed_roller() { return autoload<GiftAffixedRoller>(DUNGEON_LOOT); }
inline GiftClockRepairScrolls* clock_repair_scrolls() { return autoload<GiftClockRepairScrolls>(FARM); }
inline GiftAdFreeGrants* ad_free_grants() { return autoload<GiftAdFreeGrants>(ProfileServiceNames::DAILY_AD); }
} // namespace TapGiftLinks
