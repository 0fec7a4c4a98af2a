#include "src/resources/items/gear/enhance_economy.hpp"

#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/item_data.hpp"

int64_t EnhanceEconomy::clamp_level(int64_t enhance_level) {
    return GearMath::clamp_int(enhance_level, 0, MAX_ENHANCE_LEVEL);
}

double EnhanceEconomy::get_stat_multiplier(int64_t enhance_level, bool is_weapon) {
    const int64_t level = clamp_level(enhance_level);
    if (level <= 0) return 1.0;
    return 1.0 + (is_weapon ? WEAPON_BONUS_PER_LEVEL : ARMOUR_BONUS_PER_LEVEL) * static_cast<double>(level);
}

int64_t EnhanceEconomy::apply_enhance_to_int(int64_t value, int64_t enhance_level, bool is_weapon) {
    const double factor = get_stat_multiplier(enhance_level, is_weapon);
    if (factor <= 1.0) return value;
    const int64_t v = GearMath::round_to_int(static_cast<double>(value) * factor);
    return v < 1 ? 1 : v;
}

int64_t EnhanceEconomy::get_enhance_level(const ItemData* item) {
    return item != nullptr ? clamp_level(item->enhance_level) : 0;
}
