#include "src/resources/items/gear/forge_quality.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "src/resources/items/gear/gear_text.hpp"
#include "src/resources/items/item_data.hpp"
#include "src/resources/items/item_services.hpp"

std::string ForgeQuality::format_affix_power_bonus_pct(double power_mult) {
    const double pct = std::isfinite(power_mult) ? (power_mult - 1.0) * 100.0 : 0.0;
    char text[48];
    std::snprintf(text, sizeof text, "%+.2f%%", pct);
    return text;
}

std::string ForgeQuality::format_item_quench_detail(const ItemData* item) {
    if (item == nullptr) return "";
    const std::vector<double> bonuses = ItemServices::gear().resolve_item_quench_bonuses(*item);
    if (bonuses.empty()) return "";
    double power = 1.0;
    for (double b : bonuses) {
        if (std::isfinite(b)) power += b;
    }
    return GearText::tr_fmt("淬火×%d 词条强化 %s", {GearText::int_text(static_cast<int64_t>(bonuses.size())),
                                                    format_affix_power_bonus_pct(power)});
}
