#pragma once

#include <cstdint>
#include <string>

class ItemData;

// Enhance levels of gear (0 to 15): each level adds a tenth to the stat it raises (a weapon's or
// tool's base damage, an armour piece's defence), and the table by target level (the level an
// attempt tries to reach) gives what an attempt costs and risks. The table is the packaged file
// res://resources/forge/enhance_levels, read once; a target that has no sound row there cannot be
// enhanced to (it reads as outside 1..15).
class EnhanceEconomy {
public:
    static constexpr const char* TABLE_PATH = "res://resources/forge/enhance_levels";
    static constexpr int64_t MAX_ENHANCE_LEVEL = 15;
    static constexpr double WEAPON_ENHANCE_BONUS_PER_LEVEL = 0.1;
    static constexpr double EQUIP_ENHANCE_BONUS_PER_LEVEL = 0.1;
    static constexpr double WEAPON_BONUS_PER_LEVEL = WEAPON_ENHANCE_BONUS_PER_LEVEL;
    static constexpr double ARMOUR_BONUS_PER_LEVEL = EQUIP_ENHANCE_BONUS_PER_LEVEL;
    static constexpr const char* MAGIC_CORE_PATH = "res://resources/items/rare/魔核";
    static constexpr const char* PROTECTION_SCROLL_PATH = "res://resources/items/rare/强化保护卷";

    // ---- the table by target level ----------------------------------------------------------------------
    // Whether the table holds a sound row for the target (1..15).
    static bool has_level(int64_t target_level);
    static int64_t get_magic_core_cost(int64_t target_level);
    static int64_t get_gold_cost(int64_t target_level);
    // 1.0 outside the table.
    static double get_success_rate(int64_t target_level);
    // Targets whose failure resets the item to +0 (+11 to +15).
    static bool failure_resets_to_zero(int64_t target_level);
    // Levels a failure costs; 0 for the reset levels and outside the table.
    static int64_t get_failure_level_drop(int64_t target_level);
    static double get_break_rate(int64_t target_level);

    // ---- texts --------------------------------------------------------------------------------------------
    // "100%" from 1.0 up, else the whole percent ("95%").
    static std::string format_rate(double rate);
    // "魔核×{0}  {1} 金币" in the current language.
    static std::string format_cost(int64_t target_level);
    // "无", "失败-1级", "失败-2级", or the translated reset text with its break chance.
    static std::string format_failure_penalty(int64_t target_level);

    // ---- the stat factor ----------------------------------------------------------------------------------
    // An enhance level clamped to 0..15.
    static int64_t clamp_level(int64_t enhance_level);
    // 1 + 0.1 x level above 0 (the level held to 0..15), else 1.
    static double get_stat_multiplier(int64_t enhance_level, bool is_weapon);
    static double get_weapon_enhance_multiplier(int64_t level) { return get_stat_multiplier(level, true); }
    static double get_equip_enhance_multiplier(int64_t level) { return get_stat_multiplier(level, false); }
    // The value unchanged when the factor is 1 or less; else max(1, round(value x factor)).
    static int64_t apply_enhance_to_int(int64_t value, int64_t enhance_level, bool is_weapon = true);
    // The item's enhance level limited to 0..15.
    static int64_t get_enhance_level(const ItemData* item);
};
