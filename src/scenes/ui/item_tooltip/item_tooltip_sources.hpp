#pragma once
// What the fishing code, the sky realm's buildings and the peek eye tell the item tooltip about their
// items. Those subsystems come after the tooltip; each installs its answers with `ItemTooltip::set_sources`
// at start-up. Without them the defaults below describe such items plainly (no fish, no bait, a
// building at level 1 without stats, the peek eye by its kind or its packaged path).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"

class ItemData;

class ItemTooltipSources {
public:
    static constexpr const char* PEEK_EYE_PATH = "res://resources/items/rare/窥探之眼";

    virtual ~ItemTooltipSources() = default;

    // ---- peek eye ------------------------------------------------------------------------------
    virtual bool is_peek_eye(const ItemData& item) const;
    // Its use cooldown in seconds (0: none shown).
    virtual double peek_eye_cooldown_sec(const ItemData& item) const;

    // ---- fishing -------------------------------------------------------------------------------
    virtual bool is_fish(const ItemData& item) const;
    virtual bool is_bait(const ItemData& item) const;
    // The rarity tier of a fish, a bait or a rod (0 common .. 4 legendary).
    virtual int64_t rarity_tier(const ItemData& item) const;
    // The tier's colour: common grey, uncommon green, rare blue, epic violet, legendary gold; white
    // outside the table.
    virtual Color rarity_color(int64_t tier) const;
    // 1 plus the rod tier's fishing speed bonus (0, 0.125, 0.25, 0.375, 0.5).
    virtual double rod_fishing_speed_mult(int64_t tier) const;
    virtual std::string rod_speed_bonus_line(int64_t tier) const;
    virtual std::string rod_catch_bonus_line(int64_t tier) const;
    virtual std::string rod_star_catch_bonus_line(int64_t star_level) const;
    virtual std::string rod_star_bite_time_line(int64_t star_level) const;
    virtual std::string format_weight_kg(double weight_kg) const;
    virtual std::string format_length_cm(double length_cm) const;
    // The translated size grade of a caught fish of that weight and length.
    virtual std::string size_grade(const ItemData& fish, double weight_kg, double length_cm) const;
    virtual std::string bait_rarity_bonus_line(int64_t tier) const {
        (void)tier;
        return "";
    }
    virtual std::string bait_stat_bonus_line(int64_t tier) const {
        (void)tier;
        return "";
    }
    virtual std::string bait_catch_bonus_line(int64_t tier) const {
        (void)tier;
        return "";
    }

    // ---- sky-realm buildings -------------------------------------------------------------------
    // The stored level of a building (1 for any other id).
    // Default: the heaven building service's answer (1 without it).
    virtual int64_t building_level(const std::string& placeable_id) const;
    // The building's stats at a level, by key ("max_health", "damage", "attack_range",
    // "attack_cooldown", "heal_per_sec", "heal_range"); none for any other id.
    virtual std::vector<std::pair<std::string, double>> building_stats(const std::string& placeable_id,
                                                                       int64_t level) const;
};
