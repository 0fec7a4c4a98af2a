/*
 * Maps a tier number to a fixed name, which display_name passes through the gear hooks for
 * translation.
 */
#include "src/resources/items/consumables/consumable_tier.hpp"

#include "src/resources/items/item_services.hpp"

std::string ConsumableTier::raw_display_name(int64_t tier) {
    switch (tier) {
    case COMMON: return "普通";
    case ADVANCED: return "高级";
    case PREMIUM: return "极品";
    case SACRED: return "神圣";
    case DAZZLING: return "耀眼";
    case MYSTERIOUS: return "神秘";
    // Reached by a loaded tier such as 9, which from_int casts unchanged.
    default: return "未知";
    }
}

std::string ConsumableTier::display_name(int64_t tier) {
    return ItemServices::gear().translate(raw_display_name(tier));
}
