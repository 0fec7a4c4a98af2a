#pragma once

#include <cstdint>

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
};
