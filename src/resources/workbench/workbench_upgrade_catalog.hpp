#pragma once
// WorkbenchUpgradeCatalog: the workbench's four upgrade tracks (planting box slots, crop growth, the
// chicken pen's eggs, livestock growth), twelve tiers each, with their level gates, prices (diamonds and
// two rare materials) and effects. Constant tables and static functions; the tiers bought live in
// WorkbenchManager. The tier definition at index i takes a track from tier i to tier i + 1.

#include <cstdint>
#include <string>

#include "src/resources/farm/farm_expand_cost.hpp"

struct WorkbenchTierDef {
    int64_t tier = 0;           // the tier reached, 1..12 (0: no definition)
    std::string name;           // the translated track title and the Roman numeral
    int64_t required_level = 0; // the lowest player level that may buy it
    std::string detail;         // the translated gain of one tier
    bool empty() const { return tier <= 0; }
};

class WorkbenchUpgradeCatalog {
public:
    WorkbenchUpgradeCatalog() = delete;

    enum Track { BOX = 0, CROP = 1, RANCH = 2, LIVESTOCK = 3 };
    static constexpr int TRACK_COUNT = 4;
    static constexpr int64_t TIER_COUNT = 12;

    static constexpr int64_t BASE_PLANTING_BOX_SLOTS = 32;
    static constexpr int64_t SLOTS_PER_BOX_TIER = 8;
    static constexpr double CROP_SPEED_BONUS_PER_TIER = 0.2;
    static constexpr double RANCH_SPEED_BONUS_PER_TIER = 0.1;
    static constexpr double LIVESTOCK_SPEED_BONUS_PER_TIER = 0.1;
    static constexpr int64_t MAX_UNLOCK_LEVEL = 1000;

    // The track titles (translation keys, also the prefixes of the tier names).
    static constexpr const char* TRACK_NAMES[TRACK_COUNT] = {"种植箱扩容", "种植加速", "鸡窝加速", "养殖加速"};
    static constexpr const char* DIAMOND = "res://resources/items/diamond";

    static bool is_track(int track) { return track >= 0 && track < TRACK_COUNT; }
    static int64_t get_track_tier_count(int track);
    static int64_t get_box_slot_capacity(int64_t box_tier);
    static double get_crop_speed_multiplier(int64_t crop_tier);
    static double get_ranch_speed_multiplier(int64_t ranch_tier);
    static double get_livestock_speed_multiplier(int64_t livestock_tier);
    // The definition at the 0-based index; empty outside 0..tier count - 1. Built fresh, in the current
    // language.
    static WorkbenchTierDef get_tier_def(int track, int64_t index);
    // The track's effect at a (current) tier: "种植箱 {0} 格" or "... +{0}%"; empty for no track.
    static std::string format_track_effect(int track, int64_t tier);
    // The bonus of a multiplier in whole percent: (multiplier - 1) x 100, rounded.
    static int64_t bonus_percent(double multiplier);
    // The price at the index: diamonds, the first material, the second, in that order (no coins).
    static FarmCost get_upgrade_cost_entries(int track, int64_t index);
    // The two materials of a track (paths).
    static const char* first_material(int track);
    static const char* second_material(int track);
};
