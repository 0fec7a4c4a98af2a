#pragma once
// The three streamed regions whose camps and chests the profile remembers, and the profile keys of each.
// The item layer names a region through the player manager's hooks; the player manager keeps the records.

#include "src/resources/save/profile_keys.hpp"

enum class WorldRegion { DEEP_JUNGLE, OTHER_WORLD, HEAVEN };

struct WorldRegionKeys {
    const char* camps;  // cleared camp keys
    const char* chests; // looted chest keys
    const char* states; // chest key -> saved slot list
};

constexpr WorldRegionKeys world_region_keys(WorldRegion region) {
    switch (region) {
    case WorldRegion::DEEP_JUNGLE:
        return {ProfileKeys::DEEP_JUNGLE_CLEARED_CAMPS, ProfileKeys::DEEP_JUNGLE_LOOTED_CHESTS,
                ProfileKeys::DEEP_JUNGLE_CHEST_STATES};
    case WorldRegion::OTHER_WORLD:
        return {ProfileKeys::OTHER_WORLD_CLEARED_CAMPS, ProfileKeys::OTHER_WORLD_LOOTED_CHESTS,
                ProfileKeys::OTHER_WORLD_CHEST_STATES};
    case WorldRegion::HEAVEN: break;
    }
    return {ProfileKeys::HEAVEN_CLEARED_CAMPS, ProfileKeys::HEAVEN_LOOTED_CHESTS, ProfileKeys::HEAVEN_CHEST_STATES};
}
