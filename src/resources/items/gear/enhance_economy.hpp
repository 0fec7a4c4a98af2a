#pragma once

#include <cstdint>

class ItemData;

// Enhance levels of gear (0 to 15): each level adds a tenth to the stat it raises, weapon and
// armour alike.
class EnhanceEconomy {
public:
    static constexpr int64_t MAX_ENHANCE_LEVEL = 15;
    static constexpr double WEAPON_BONUS_PER_LEVEL = 0.1;
    static constexpr double ARMOUR_BONUS_PER_LEVEL = 0.1;

    // An enhance level clamped to 0..15.
    static int64_t clamp_level(int64_t enhance_level);
    // 1 + 0.1 x level above 0, else 1.
    static double get_stat_multiplier(int64_t enhance_level, bool is_weapon);
    // The value unchanged when the factor is 1 or less; else max(1, round(value x factor)).
    static int64_t apply_enhance_to_int(int64_t value, int64_t enhance_level, bool is_weapon);
    // The item's enhance level limited to 0..15.
    static int64_t get_enhance_level(const ItemData* item);
};
