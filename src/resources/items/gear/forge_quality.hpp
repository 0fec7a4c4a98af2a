#pragma once

#include <cstdint>
#include <string>

class ItemData;

// The forge's quench tuning that gear rules read: one quench adds a bonus between the two bounds to
// an item's affix power, and an item takes at most `MAX_QUENCH_COUNT` quenches. An item's affix power
// is 1 plus the sum of its quench bonuses.
class ForgeQuality {
public:
    static constexpr double AFFIX_POWER_BONUS_MIN = 0.2;
    static constexpr double AFFIX_POWER_BONUS_MAX = 0.3;
    static constexpr int64_t MAX_QUENCH_COUNT = 15;
    // The highest power that the quenches can give: 1 + 0.3 x 15 = 5.5.
    static constexpr double MAX_AFFIX_POWER = 1.0 + AFFIX_POWER_BONUS_MAX * static_cast<double>(MAX_QUENCH_COUNT);
    // The mean bonus of one quench, (0.2 + 0.3) / 2.
    static constexpr double MEAN_AFFIX_POWER_BONUS = (AFFIX_POWER_BONUS_MIN + AFFIX_POWER_BONUS_MAX) / 2.0;

    // "+50.00%" for a power of 1.5: the bonus above 1 as a signed percent with two decimals.
    static std::string format_affix_power_bonus_pct(double power_mult);
    // The tooltip's quench line, "淬火×2 词条强化 +50.00%" in the current language, from the item's
    // resolved quench bonuses; empty for none or for an item without quenches.
    static std::string format_item_quench_detail(const ItemData* item);
};
