/*
 * Turns constant per-track tables into what the workbench shows and charges for an upgrade. A
 * track number selects one TrackTable, and a 0-based index then picks the same column of its
 * levels and material amounts, plus the diamond row that the tracks share. The capacity,
 * multiplier and effect functions take a count of tiers already reached instead, so the two kinds
 * of argument must not be mixed up. Track and index are checked before a table is read, and values
 * outside the range give empty or zero results.
 */
#include "src/resources/workbench/workbench_upgrade_catalog.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "src/resources/items/item_templates.hpp"
#include "src/resources/items/rare/rare_gather_drops.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
using Row = std::array<int64_t, 12>;

constexpr const char* NUMERALS[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

// Shared by the four tracks, so the same step costs the same diamonds on each; only the rare
// materials differ.
constexpr Row DIAMONDS = {15, 35, 60, 95, 140, 200, 280, 400, 520, 660, 820, 1000};

struct TrackTable {
    Row levels;
    Row first;
    Row second;
    const char* first_path;
    const char* second_path;
    const char* detail; // the gain of one tier
    // The number printed in the detail text. It is separate from speed_per_tier, so the two have
    // to change together: 0.2 goes with 20, 0.1 with 10.
    int64_t detail_amount;
    const char* effect;
    double speed_per_tier; // the speed tracks' gain of one tier (the box track grows in cells instead)
};

// Growth is linear, not compounded: three tiers at 0.2 give 1.6. A negative tier is held at the
// neutral 1.0, so it can't slow anything down.
double speed_multiplier(int64_t tier, double per_tier) { return 1.0 + std::max(0.0, double(tier) * per_tier); }

// Indexed directly by the Track enum, so the rows must stay in the order box, crop, ranch,
// livestock.
const TrackTable TABLES[WorkbenchUpgradeCatalog::TRACK_COUNT] = {
    {{15, 45, 80, 120, 170, 230, 300, 380, 470, 580, 720, 1000},
     {4, 8, 14, 24, 38, 55, 80, 120, 150, 185, 225, 270},
     {2, 4, 8, 14, 22, 35, 55, 85, 105, 130, 160, 195},
     RareGatherDrops::ZITAN_WOOD,
     RareGatherDrops::GOLDEN_NANMU_WOOD,
     "+{0} 格",
     WorkbenchUpgradeCatalog::SLOTS_PER_BOX_TIER,
     "种植箱 {0} 格",
     0.0},
    {{25, 60, 105, 155, 215, 290, 370, 460, 560, 680, 820, 1000},
     {5, 10, 18, 30, 48, 68, 95, 140, 175, 215, 260, 310},
     {3, 6, 12, 20, 32, 48, 72, 110, 135, 165, 200, 240},
     RareGatherDrops::ILMENITE,
     RareGatherDrops::MOON_SILVER_CRYSTAL,
     "+{0}% 种植速度",
     20,
     "种植速度 +{0}%",
     WorkbenchUpgradeCatalog::CROP_SPEED_BONUS_PER_TIER},
    {{35, 75, 125, 185, 255, 340, 430, 530, 640, 760, 880, 1000},
     {4, 8, 14, 24, 38, 55, 80, 120, 150, 185, 225, 270},
     {2, 4, 8, 14, 24, 38, 60, 95, 120, 150, 185, 225},
     RareGatherDrops::NATIVE_GOLD,
     RareGatherDrops::DIAMOND_CORE,
     "+{0}% 产蛋速度",
     10,
     "产蛋速度 +{0}%",
     WorkbenchUpgradeCatalog::RANCH_SPEED_BONUS_PER_TIER},
    {{40, 90, 150, 220, 300, 390, 490, 600, 720, 850, 990, 1000},
     {6, 12, 22, 36, 55, 78, 110, 155, 195, 240, 290, 350},
     {4, 8, 16, 28, 42, 62, 90, 130, 165, 205, 250, 300},
     RareGatherDrops::ILMENITE,
     RareGatherDrops::MOON_SILVER_CRYSTAL,
     "+{0}% 家畜成长",
     10,
     "家畜成长 +{0}%",
     WorkbenchUpgradeCatalog::LIVESTOCK_SPEED_BONUS_PER_TIER},
};
} // namespace

// Taking the smaller of the two sizes keeps an accepted index inside both the level row and the
// numerals. An unknown track has 0 tiers, which makes the index checks of the callers refuse it
// too.
int64_t WorkbenchUpgradeCatalog::get_track_tier_count(int track) {
    if (!is_track(track)) return 0;
    return std::min<int64_t>(int64_t(TABLES[track].levels.size()), int64_t(std::size(NUMERALS)));
}

// Tier 0 gives the 32 base slots and tier 12 gives 32 + 8 x 12 = 128; there is no upper limit on
// the tier here.
int64_t WorkbenchUpgradeCatalog::get_box_slot_capacity(int64_t box_tier) {
    return BASE_PLANTING_BOX_SLOTS + SLOTS_PER_BOX_TIER * std::max<int64_t>(0, box_tier);
}

double WorkbenchUpgradeCatalog::get_crop_speed_multiplier(int64_t crop_tier) {
    return speed_multiplier(crop_tier, CROP_SPEED_BONUS_PER_TIER);
}

double WorkbenchUpgradeCatalog::get_ranch_speed_multiplier(int64_t ranch_tier) {
    return speed_multiplier(ranch_tier, RANCH_SPEED_BONUS_PER_TIER);
}

double WorkbenchUpgradeCatalog::get_livestock_speed_multiplier(int64_t livestock_tier) {
    return speed_multiplier(livestock_tier, LIVESTOCK_SPEED_BONUS_PER_TIER);
}

int64_t WorkbenchUpgradeCatalog::bonus_percent(double multiplier) {
    // Rounding matters because 1.2 - 1.0 is slightly below 0.2 in floating point; plain truncation
    // would show 19% for the first crop tier.
    return int64_t(std::round((multiplier - 1.0) * 100.0));
}

// Example: the crop track at index 0 gives tier 1, numeral I, required level 25 and a detail text
// with 20 filled in.
WorkbenchTierDef WorkbenchUpgradeCatalog::get_tier_def(int track, int64_t index) {
    if (index < 0 || index >= get_track_tier_count(track)) return {};
    const TrackTable& table = TABLES[track];
    WorkbenchTierDef def;
    def.tier = index + 1;
    def.name = LocaleManager::tr(TRACK_NAMES[track]) + " " + NUMERALS[index];
    def.required_level = table.levels[size_t(index)];
    def.detail = LocaleManager::tr_fmt(table.detail, {std::to_string(table.detail_amount)});
    return def;
}

std::string WorkbenchUpgradeCatalog::format_track_effect(int track, int64_t tier) {
    if (!is_track(track)) return "";
    const TrackTable& table = TABLES[track];
    // The box track shows its total capacity, the others their accumulated bonus: box tier 2
    // prints 48, ranch tier 3 prints 30.
    const int64_t value =
        track == BOX ? get_box_slot_capacity(tier) : bonus_percent(speed_multiplier(tier, table.speed_per_tier));
    return LocaleManager::tr_fmt(table.effect, {std::to_string(value)});
}

const char* WorkbenchUpgradeCatalog::first_material(int track) {
    return is_track(track) ? TABLES[track].first_path : "";
}
const char* WorkbenchUpgradeCatalog::second_material(int track) {
    return is_track(track) ? TABLES[track].second_path : "";
}

// Example: the box track at index 0 costs 15 diamonds, 4 of the first material and 2 of the
// second.
FarmCost WorkbenchUpgradeCatalog::get_upgrade_cost_entries(int track, int64_t index) {
    FarmCost cost;
    if (index < 0 || index >= get_track_tier_count(track)) return cost;
    const TrackTable& table = TABLES[track];
    const size_t i = size_t(index);
    const std::pair<const char*, int64_t> rows[] = {
        {DIAMOND, DIAMONDS[i]}, {table.first_path, table.first[i]}, {table.second_path, table.second[i]}};
    for (const auto& [path, amount] : rows) {
        auto item = ItemTemplates::load_item(path, "WorkbenchUpgradeCatalog");
        // An entry without a loaded template or a positive amount is left out, so the list can be
        // shorter than three and positions in it are not fixed.
        if (!item || amount <= 0) continue;
        cost.push_back({item, amount, false});
    }
    return cost;
}
