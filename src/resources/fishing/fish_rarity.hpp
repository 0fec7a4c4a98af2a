#pragma once
// FishRarity: the one rarity scale of fish, bait and fishing rods. A template stores its tier as a whole
// number 0..4 in its "rarity" field; every rule that depends on rarity reads it through these tables, and
// a number outside them (a damaged template) answers the defaults: "未知", value x1, roll weight 1,
// catch x1, white.

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/math.hpp"

class FishRarity {
public:
    FishRarity() = delete;
    enum Tier : int64_t { COMMON = 0, UNCOMMON = 1, RARE = 2, EPIC = 3, LEGENDARY = 4 };
    static constexpr int64_t TIER_COUNT = 5;

    static constexpr std::array<const char*, 5> DISPLAY_NAMES = {"普通", "优良", "珍贵", "史诗", "传说"};
    static constexpr std::array<double, 5> VALUE_MULTIPLIERS = {1.0, 2.0, 7.0, 18.0, 45.0};
    static constexpr std::array<int64_t, 5> ROLL_WEIGHTS = {50, 28, 14, 6, 2};
    static constexpr std::array<double, 5> CATCH_CHANCE_MULTIPLIERS = {1.0, 0.88, 0.72, 0.58, 0.45};
    static constexpr std::array<Color, 5> DISPLAY_COLORS = {
        Color{0.82f, 0.82f, 0.82f, 1.0f}, Color{0.55f, 0.92f, 0.55f, 1.0f}, Color{0.45f, 0.72f, 1.0f, 1.0f},
        Color{0.78f, 0.48f, 1.0f, 1.0f}, Color{1.0f, 0.82f, 0.28f, 1.0f}};
    static constexpr const char* UNKNOWN_NAME = "未知";

    static bool is_known(int64_t tier) { return tier >= 0 && tier < TIER_COUNT; }
    // The untranslated name ("未知" outside the table).
    static const char* raw_display_name(int64_t tier) { return is_known(tier) ? DISPLAY_NAMES[tier] : UNKNOWN_NAME; }
    // The name in the current language.
    static std::string display_name(int64_t tier);
    static double get_value_multiplier(int64_t tier) { return is_known(tier) ? VALUE_MULTIPLIERS[tier] : 1.0; }
    static int64_t get_roll_weight(int64_t tier) { return is_known(tier) ? ROLL_WEIGHTS[tier] : 1; }
    static double get_catch_chance_multiplier(int64_t tier) {
        return is_known(tier) ? CATCH_CHANCE_MULTIPLIERS[tier] : 1.0;
    }
    static Color get_display_color(int64_t tier) { return is_known(tier) ? DISPLAY_COLORS[tier] : Color{1, 1, 1, 1}; }
};
