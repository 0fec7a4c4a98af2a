#pragma once

#include <cstdint>
#include <string>

class ItemData;

// Star levels of forged gear (0 to 3) and the stat factor each gives: 1.0, 1.15, 1.34, 1.57.
class EquipStarUtil {
public:
    static constexpr int64_t MAX_STAR = 3;
    static constexpr double FIRST_STAR_BONUS = 0.15;
    static constexpr double FURTHER_STAR_STEP = 0.04;

    // A star level clamped to 0..3.
    static int64_t clamp_star(int64_t star_level);
    // 1 + s x 0.15 + 0.04 x s x (s - 1) / 2 for the clamped level s.
    static double get_stat_multiplier(int64_t star_level);
    // max(1, round(value x factor)); also 1 for a value of 0.
    static int64_t apply_star_to_int(int64_t value, int64_t star_level);
    // value x factor, not rounded.
    static double apply_star_to_float(double value, int64_t star_level);
    // The item's star level limited to 0..3 (0 for none).
    static int64_t get_star_level(const ItemData* item);
    // The tooltip's quality line: empty at 0 stars or fewer; else "品质 : ★★（属性 +34%）" in the
    // current language, one sign per star (as given, at most 16) and the bonus of the clamped level.
    static std::string format_star_stat_line(int64_t star_level);
};
