/*
 * Turns a fishing rod's rarity tier and star level into bonuses and into the text lines that show
 * them. An item is first resolved to a tier, from the rod object itself or from the template its
 * path names; the tier picks a fraction from a table, and a multiplier is 1 plus that fraction.
 * Star bonuses run apart from this, on a clamped linear scale. The format methods call the same
 * getters, so a shown percentage follows any change to the tables.
 */
#include <algorithm>
#include <cmath>

#include "src/resources/fishing/fish_rarity.hpp"
#include "src/resources/items/gear/item_data_tool.hpp"
#include "src/resources/items/item_templates.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/resources/tools/fishing/fishing_rod_catalog.hpp"

namespace {
// Both tables are indexed by tier, so they need an entry for each tier FishRarity::is_known
// accepts; the getters ask it before they index.
constexpr double SPEED_BONUS[5] = {0.0, 0.125, 0.25, 0.375, 0.5};
constexpr double CATCH_BONUS[5] = {0.0, 0.125, 0.25, 0.375, 1.0};

int64_t clamp_stars(int64_t stars) { return std::clamp<int64_t>(stars, 0, ItemDataFishingRod::MAX_STAR_REF); }

std::string lookup_path(const ItemData* item) {
    if (item == nullptr) return "";
    if (!item->template_item_path.empty()) return item->template_item_path;
    return item->get_source_path();
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Halves round away from zero: 0.125 gives 12.5 and shows as 13, 0.375 shows as 38.
int64_t percent(double fraction) { return int64_t(std::round(fraction * 100.0)); }

std::string percent_line(const char* key, int64_t p) { return LocaleManager::tr_fmt(key, {std::to_string(p)}); }
} // namespace

bool ItemDataFishingRod::is_fishing_rod(const ItemData* item) {
    if (item == nullptr) return false;
    if (dynamic_cast<const ItemDataFishingRod*>(item) != nullptr) return true;
    const std::string path = lookup_path(item);
    if (path.empty()) return false;
    if (path.rfind(RODS_FOLDER, 0) == 0) return true;
    // Outside the rods folder only the last path segment is compared, so a folder's name cannot
    // turn an item into a rod.
    const size_t slash = path.find_last_of('/');
    return ends_with(slash == std::string::npos ? path : path.substr(slash + 1), BASIC_ROD_FILE);
}

// A null item passes the cast as null and yields an empty path, so it ends at COMMON, as do a path
// that is no item template and a template that fails to load as a rod.
int64_t ItemDataFishingRod::get_rod_rarity(const ItemData* item) {
    if (const auto* rod = dynamic_cast<const ItemDataFishingRod*>(item)) return rod->rarity;
    const std::string path = lookup_path(item);
    if (path.empty() || !ItemTemplates::is_item_template_path(path)) return FishRarity::COMMON;
    if (auto rod = ItemTemplates::load_as<ItemDataFishingRod>(path, "ItemDataFishingRod")) return rod->rarity;
    return FishRarity::COMMON;
}

double ItemDataFishingRod::get_fishing_speed_bonus(int64_t tier) {
    return FishRarity::is_known(tier) ? SPEED_BONUS[tier] : 0.0;
}

double ItemDataFishingRod::get_fishing_speed_mult(const ItemData* item) {
    return 1.0 + get_fishing_speed_bonus(get_rod_rarity(item));
}

double ItemDataFishingRod::get_fishing_catch_chance_bonus(int64_t tier) {
    return FishRarity::is_known(tier) ? CATCH_BONUS[tier] : 0.0;
}

// Tier 3 gives 1.375 and tier 4 gives 2.0; an unknown tier has no bonus and gives 1.0.
double ItemDataFishingRod::get_fishing_catch_chance_mult(const ItemData* item) {
    return 1.0 + get_fishing_catch_chance_bonus(get_rod_rarity(item));
}

// Grows linearly with the stars: half of MAX_STAR_REF gives half of MAX_STAR_CATCH_BONUS. Negative
// levels count as 0 and higher ones as MAX_STAR_REF.
double ItemDataFishingRod::get_star_catch_chance_bonus(int64_t star_level) {
    return MAX_STAR_CATCH_BONUS * double(clamp_stars(star_level)) / double(MAX_STAR_REF);
}

double ItemDataFishingRod::get_star_bite_time_reduction(int64_t star_level) {
    return MAX_STAR_BITE_TIME_REDUCTION * double(clamp_stars(star_level)) / double(MAX_STAR_REF);
}

std::string ItemDataFishingRod::format_speed_bonus_line(int64_t tier) {
    const int64_t p = percent(get_fishing_speed_bonus(tier));
    return p <= 0 ? LocaleManager::tr("钓鱼速度：标准") : percent_line("钓鱼速度：+%d%%", p);
}

std::string ItemDataFishingRod::format_catch_bonus_line(int64_t tier) {
    const int64_t p = percent(get_fishing_catch_chance_bonus(tier));
    return p <= 0 ? LocaleManager::tr("起鱼概率：标准") : percent_line("起鱼概率：+%d%%", p);
}

std::string ItemDataFishingRod::format_star_catch_bonus_line(int64_t star_level) {
    const int64_t p = percent(get_star_catch_chance_bonus(star_level));
    return p <= 0 ? std::string() : percent_line("升星起鱼概率：+%d%%", p);
}

std::string ItemDataFishingRod::format_star_bite_time_line(int64_t star_level) {
    const int64_t p = percent(get_star_bite_time_reduction(star_level));
    return p <= 0 ? std::string() : "升星咬钩时间：- " + std::to_string(p) + "%";
}

std::vector<std::shared_ptr<ItemData>> FishingRodCatalog::get_all_rods() {
    std::vector<std::shared_ptr<ItemData>> out;
    // A path that fails to load is skipped, so the result can be shorter than PATHS and its
    // indexes need not match.
    for (const char* path : PATHS)
        if (auto item = ItemTemplates::load_item(path, "FishingRodCatalog")) out.push_back(item);
    return out;
}
