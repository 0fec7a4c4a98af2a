#include "src/resources/items/gear/equip_star_util.hpp"

#include "src/resources/items/gear/gear_math.hpp"
#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_data.hpp"

int64_t EquipStarUtil::clamp_star(int64_t star_level) { return GearMath::clamp_int(star_level, 0, MAX_STAR); }

double EquipStarUtil::get_stat_multiplier(int64_t star_level) {
    const double s = static_cast<double>(clamp_star(star_level));
    return 1.0 + s * FIRST_STAR_BONUS + FURTHER_STAR_STEP * s * (s - 1.0) / 2.0;
}

int64_t EquipStarUtil::apply_star_to_int(int64_t value, int64_t star_level) {
    const int64_t v = GearMath::round_to_int(static_cast<double>(value) * get_stat_multiplier(star_level));
    return v < 1 ? 1 : v;
}

double EquipStarUtil::apply_star_to_float(double value, int64_t star_level) {
    return value * get_stat_multiplier(star_level);
}

int64_t EquipStarUtil::get_star_level(const ItemData* item) {
    return item != nullptr ? clamp_star(item->star_level) : 0;
}

std::string EquipStarUtil::format_star_stat_line(int64_t star_level) {
    if (star_level <= 0) return "";
    // A saved level far out of range must not build an endless row of signs.
    const int64_t signs = star_level < 16 ? star_level : 16;
    std::string stars;
    for (int64_t i = 0; i < signs; ++i) stars += "★";
    const int64_t percent = GearMath::round_to_int((get_stat_multiplier(star_level) - 1.0) * 100.0);
    return GearText::tr_fmt("品质 : %s（属性 +%d%%）", {stars, GearText::int_text(percent)});
}
