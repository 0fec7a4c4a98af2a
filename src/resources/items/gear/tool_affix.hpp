/*
 * Declares the affix table lookups, the rule that turns a table factor and an item's power into a
 * working multiplier, and the constants, getters and texts of the legendary effects. Callers need
 * no object: they pass an affix id or a strength and get a value back. Strength comes on two
 * scales. One group of getters takes the power, while the sword qi, flying sword and spear getters
 * take a quench count. The resolve functions link the scales and have to run before the
 * count-based getters, because they turn a missing count into an estimate made from the power.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/resources/items/gear/forge_quality.hpp"

// Forward declarations are enough, since both types appear below only behind pointers. Code that
// reads their members has to include their own headers.
class ItemDataTool;
struct ForgeRecipe;

// The 30 affixes a weapon or gathering tool can carry: 11 normal ones that scale damage, attack
// speed, range and gathering efficiency, and 19 legendary ones with an effect of their own. An item
// keeps only the affix id and its power (1 plus its quench bonuses); everything else is computed
// here when it is needed. Constant tables and pure functions; no state.
class ToolAffix {
public:
    // Bits, not a sequence: a row meant for both kinds combines them as 1 | 2 = 3, so a further
    // tag would need the value 4.
    enum Tag : uint8_t { TAG_WEAPON = 1, TAG_TOOL = 2 };

    // One row of the table. The stat factors default to 1, which leaves a stat as it is, so a row
    // need only name what it changes. The texts are bare pointers that the row does not own; what
    // they point to has to outlive the table, as string literals do.
    struct Definition {
        const char* id = "";
        const char* prefix = "";
        const char* hint = "";
        // A table factor, not the final one: scale_affix_mult stretches its distance from 1 by the
        // power. At power 2 a factor of 1.2 becomes 1 + 0.2 x 2 = 1.4, and a factor of 0.8 sinks
        // to 0.6.
        double damage_mult = 1.0;
        double speed_mult = 1.0;
        double range_mult = 1.0;
        double efficiency_mult = 1.0;
        // A combination of Tag bits. The default 0 sets neither bit, so a row has to name its
        // kinds.
        uint8_t tags = 0;
        // Starts at 3 where the stat factors start at 1, so a row that wants a neutral factor here
        // has to state 1.0.
        double value_mult = 3.0;
        bool legendary = false;
        // The forge weapon recipes that may roll the affix; empty: no restriction.
        std::vector<const char*> forge_weapon_ids;
    };

    // Every entry in table order (normal affixes first, then the legendary ones).
    static const std::vector<Definition>& definitions();
    // The entry of an id, none for an empty or unknown id.
    static const Definition* find(std::string_view affix_id);

    // "sharp" and "light" are also in TOOL_AFFIX_IDS, so the 8 + 5 entries make 11 distinct normal
    // affixes. Code that joins the two lists has to expect these duplicates.
    static constexpr std::array<const char*, 8> WEAPON_AFFIX_IDS = {"sharp", "light",   "extended", "heavy",
                                                                    "swift", "vicious", "balanced", "precise"};
    // The size is part of the type: an id too many fails to compile, but a size raised without a
    // new id leaves a null pointer in the last place.
    static constexpr std::array<const char*, 5> TOOL_AFFIX_IDS = {"sturdy", "handy", "refined", "sharp", "light"};
    // Each of these ids has a branch or a table row in get_legendary_effect_stats, matched by
    // exact spelling. An id added here alone would get an empty effect line from it.
    static constexpr std::array<const char*, 19> LEGENDARY_AFFIX_IDS = {
        "blood_drink", "venom",    "flame",        "thunder",         "scatter",       "pierce",      "ricochet",
        "multishot",   "sword_qi", "flying_sword", "staff_afterglow", "staff_split",   "spear_lunge", "spear_blossom",
        "fortune",     "cleave",   "double_hook",  "soul_hook",       "grappling_hook"};

    // ---- the table ----------------------------------------------------------------------------
    static bool has_affix(std::string_view affix_id);
    static bool is_legendary_affix(std::string_view affix_id);
    // `tag` is "weapon" or "tool".
    static bool affix_applies_to(std::string_view affix_id, std::string_view tag);
    static std::string get_prefix(std::string_view affix_id);
    static std::string get_hint(std::string_view affix_id);
    // The prefix followed directly by the base name; the base name alone without a prefix.
    static std::string format_item_name(const std::string& base_name, std::string_view affix_id);

    // ---- power rule and stat modifiers ---------------------------------------------------------
    // 1 for a factor of 1 (within 0.00001); else 1 + (m - 1) x max(1, power).
    static double scale_affix_mult(double table_factor, double power);
    static int64_t modify_damage(int64_t base_damage, std::string_view affix_id, double power = 1.0);
    static double modify_attack_speed(double base, std::string_view affix_id, double power = 1.0);
    static double modify_range_multiplier(double base, std::string_view affix_id, double power = 1.0);
    static double modify_efficiency(double base, std::string_view affix_id, double power = 1.0);
    static int64_t get_modified_value(int64_t base_value, std::string_view affix_id, double power = 1.0);

    // ---- texts ---------------------------------------------------------------------------------
    // The base item's translated description and the affix's stat line, one per line.
    static std::string build_full_description(const ItemDataTool* base_item, std::string_view affix_id,
                                              double power = 1.0, int64_t quench_count = -1);
    // The affix's tooltip line; empty for an unknown id.
    static std::string get_stat_summary(std::string_view affix_id, double power = 1.0, int64_t quench_count = -1);

    // ---- tool kinds ----------------------------------------------------------------------------
    static bool is_gun_weapon_tool(const ItemDataTool* item);
    static bool is_bow_weapon_tool(const ItemDataTool* item);
    static bool is_sword_weapon_tool(const ItemDataTool* item);
    static bool is_spear_weapon_tool(const ItemDataTool* item);
    static bool is_staff_weapon_tool(const ItemDataTool* item);
    static bool is_pickaxe_tool(const ItemDataTool* item);
    static bool is_axe_tool(const ItemDataTool* item);
    static bool is_fishing_rod_tool(const ItemDataTool* item);
    // The projectile scene path the gun fires, empty for none.
    static const std::string& resolve_gun_projectile_scene(const ItemDataTool* item);
    static bool tool_uses_gun_projectile(const ItemDataTool* item);
    static bool is_gun_affix_supported(std::string_view affix_id, const ItemDataTool* item);
    static bool is_affix_allowed_for_forge(std::string_view affix_id, const ForgeRecipe* recipe);

    // ---- legendary tuning ------------------------------------------------------------------------
    static constexpr double LEGENDARY_BLOOD_DRINK_RATIO = 0.15;
    // Ceiling of the ratio: 0.15 x power reaches 1.0 at a power of about 6.67, and further power
    // adds nothing.
    static constexpr double LEGENDARY_BLOOD_DRINK_MAX_RATIO = 1.0;
    static constexpr double LEGENDARY_POISON_TICK_DAMAGE = 3.0;
    // With one tick per second, damage per tick equals damage per second. The venom text relies on
    // this and would need a conversion for another interval.
    static constexpr double LEGENDARY_POISON_TICK_INTERVAL = 1.0;
    static constexpr double LEGENDARY_POISON_DURATION = 10.0;
    // Power raises the damage of a stack, not this limit. A full pile at power 1 deals 100 x 3 =
    // 300 per tick.
    static constexpr int64_t LEGENDARY_POISON_MAX_STACKS = 100;
    static constexpr double LEGENDARY_BURN_TICK_DAMAGE = 30.0;
    // Divisor for both the tick count and the damage per second, so it has to stay above 0. At
    // power 1 that is 3.0 / 0.3 = 10 ticks and 30 / 0.3 = 100 damage per second.
    static constexpr double LEGENDARY_BURN_TICK_INTERVAL = 0.3;
    static constexpr double LEGENDARY_BURN_DURATION = 3.0;
    static constexpr double LEGENDARY_LIGHTNING_DAMAGE = 80.0;
    // Multiplied by the power and capped at 1.0: 12% at power 1, 24% at power 2, certain from a
    // power of about 8.33.
    static constexpr double LEGENDARY_LIGHTNING_CHANCE = 0.12;
    // Counts the whole volley. The effect text shows 3 bullets, 2 of them extra, and gives the 0.5
    // damage factor for the extra ones.
    static constexpr int64_t LEGENDARY_SCATTER_COUNT = 3;
    static constexpr double LEGENDARY_SCATTER_SPREAD_DEG = 24.0;
    static constexpr double LEGENDARY_SCATTER_EXTRA_DAMAGE_MULT = 0.5;
    static constexpr int64_t LEGENDARY_RICOCHET_COUNT = 3;
    static constexpr int64_t LEGENDARY_MULTISHOT_COUNT = 3;
    // The count is round(3 x power) held to 3..9: power 2 gives 6, and from power 3 on it stays at
    // 9.
    static constexpr int64_t LEGENDARY_MULTISHOT_MAX_COUNT = 9;
    static constexpr double LEGENDARY_SWORD_QI_TRAVEL_DISTANCE = 100.0;
    static constexpr double LEGENDARY_SWORD_QI_SPEED = 300.0;
    static constexpr double LEGENDARY_SWORD_QI_DAMAGE_RATIO = 0.75;
    // Both the largest count that has an effect and the divisor of the quench curve. Each quench
    // adds (2.5 - 1) / 15 = 0.1 to the sword qi factor.
    static constexpr int64_t LEGENDARY_SWORD_QI_MAX_QUENCH = 15;
    // Applies to distance and damage alike: at 15 quenches 100 pixels become 250 and a ratio of
    // 0.75 becomes 1.875.
    static constexpr double LEGENDARY_SWORD_QI_MAX_POWER_MULT = 2.5;
    static constexpr int64_t LEGENDARY_FLYING_SWORD_MAX_ACTIVE = 8;
    static constexpr double LEGENDARY_FLYING_SWORD_SPEED = 500.0;
    static constexpr double LEGENDARY_FLYING_SWORD_DAMAGE_RATIO = 0.75;
    static constexpr double LEGENDARY_FLYING_SWORD_TARGET_RANGE = 200.0;
    static constexpr double LEGENDARY_FLYING_SWORD_FALLBACK_TRAVEL = 200.0;
    static constexpr double LEGENDARY_FLYING_SWORD_PIERCE_DISTANCE = 52.0;
    static constexpr double LEGENDARY_FLYING_SWORD_ENEMY_ARRIVAL_PX = 14.0;
    static constexpr double LEGENDARY_FLYING_SWORD_PLAYER_ARRIVAL_PX = 12.0;
    static constexpr int64_t LEGENDARY_FLYING_SWORD_MAX_QUENCH = 15;
    // Doubles the damage ratio from 0.75 to 1.5 at 15 quenches. The speed and range getters do not
    // use it.
    static constexpr double LEGENDARY_FLYING_SWORD_MAX_POWER_MULT = 2.0;
    static constexpr double LEGENDARY_STAFF_AFTERGLOW_DURATION = 1.0;
    static constexpr double LEGENDARY_STAFF_AFTERGLOW_TICK_INTERVAL = 0.2;
    static constexpr double LEGENDARY_STAFF_AFTERGLOW_RADIUS = 8.0;
    static constexpr double LEGENDARY_STAFF_AFTERGLOW_TICK_RATIO = 0.35;
    static constexpr int64_t LEGENDARY_STAFF_SPLIT_MAX_COUNT = 3;
    static constexpr int64_t LEGENDARY_STAFF_SPLIT_MAX_ACTIVE = 15;
    // The upper end of the range; LEGENDARY_STAFF_SPLIT_BASE_RATIO is the lower end, used at power
    // 1.
    static constexpr double LEGENDARY_STAFF_SPLIT_DAMAGE_RATIO = 1.5;
    static constexpr double LEGENDARY_STAFF_SPLIT_BASE_RATIO = 0.5;
    // Tied to ForgeQuality so that the top of the scale moves with that limit. It has to differ
    // from 1, because the split ratio divides by this value minus 1.
    static constexpr double LEGENDARY_STAFF_SPLIT_MAX_POWER_MULT = ForgeQuality::MAX_AFFIX_POWER;
    static constexpr double LEGENDARY_SPEAR_LUNGE_BASE_DASH_PX = 18.0;
    static constexpr double LEGENDARY_SPEAR_LUNGE_DASH_SPEED_MULT = 0.6;
    static constexpr int64_t LEGENDARY_SPEAR_LUNGE_MAX_QUENCH = 15;
    static constexpr double LEGENDARY_SPEAR_LUNGE_MAX_POWER_MULT = 2.0;
    static constexpr int64_t LEGENDARY_SPEAR_BLOSSOM_COUNT = 3;
    static constexpr double LEGENDARY_SPEAR_BLOSSOM_SPREAD_DEG = 1.0;
    static constexpr int64_t LEGENDARY_SPEAR_BLOSSOM_MAX_QUENCH = 15;
    // A top factor of 1.0 makes the quench curve flat, so the spread stays at 1 and the damage
    // ratio at 0.2 for every count.
    static constexpr double LEGENDARY_SPEAR_BLOSSOM_MAX_POWER_MULT = 1.0;
    static constexpr double LEGENDARY_SPEAR_BLOSSOM_DAMAGE_RATIO = 0.2;
    static constexpr double LEGENDARY_FORTUNE_BASE_CHANCE = 0.1;
    static constexpr double LEGENDARY_FORTUNE_MAX_CHANCE = 1.0;
    static constexpr double LEGENDARY_FORTUNE_MAX_POWER_MULT = ForgeQuality::MAX_AFFIX_POWER;
    static constexpr double LEGENDARY_CLEAVE_BASE_CHANCE = 0.1;
    static constexpr double LEGENDARY_CLEAVE_MAX_CHANCE = 1.0;
    static constexpr double LEGENDARY_CLEAVE_MAX_POWER_MULT = ForgeQuality::MAX_AFFIX_POWER;
    static constexpr double LEGENDARY_DOUBLE_HOOK_BASE_CHANCE = 0.1;
    // Double hook ends at 50%, while fortune and cleave climb from the same 10% to 100% over the
    // same span of power.
    static constexpr double LEGENDARY_DOUBLE_HOOK_MAX_CHANCE = 0.5;
    static constexpr double LEGENDARY_DOUBLE_HOOK_MAX_POWER_MULT = ForgeQuality::MAX_AFFIX_POWER;
    static constexpr int64_t LEGENDARY_SOUL_HOOK_BASE_DAMAGE = 10;
    static constexpr double LEGENDARY_GRAPPLE_LOCK_RANGE = 200.0;

    // ---- legendary getters (power below 1, or not finite, counts as 1) ------------------------------
    static double get_legendary_blood_drink_ratio(double power = 1.0);
    static double get_legendary_poison_stack_damage(double power = 1.0);
    static double get_legendary_poison_max_tick_damage(double power = 1.0);
    // Accepts a power but returns a fixed value, as do the getters for scatter, ricochet count,
    // afterglow duration, split count and grapple range.
    static double get_legendary_poison_duration(double power = 1.0);
    static double get_legendary_burn_tick_damage(double power = 1.0);
    static double get_legendary_burn_duration(double power = 1.0);
    static int64_t get_legendary_burn_tick_count(double power = 1.0);
    static int64_t get_legendary_burn_dps(double power = 1.0);
    static int64_t get_legendary_burn_total_damage(double power = 1.0);
    static double get_legendary_lightning_damage(double power = 1.0);
    static double get_legendary_lightning_chance(double power = 1.0);
    static int64_t get_legendary_scatter_count(double power = 1.0);
    static double get_legendary_scatter_spread_deg(double power = 1.0);
    static double get_legendary_scatter_extra_damage_mult(double power = 1.0);
    static int64_t get_legendary_ricochet_count(double power = 1.0);
    static int64_t get_legendary_multishot_count(double power = 1.0);
    static double get_legendary_staff_afterglow_duration(double power = 1.0);
    static double get_legendary_staff_afterglow_radius(double power = 1.0);
    static double get_legendary_staff_afterglow_tick_ratio(double power = 1.0);
    static int64_t get_legendary_staff_split_max_count(double power = 1.0);
    static double get_legendary_staff_split_damage_ratio(double power = 1.0);
    static double get_legendary_fortune_chance(double power = 1.0);
    static double get_legendary_cleave_chance(double power = 1.0);
    static double get_legendary_double_hook_chance(double power = 1.0);
    static int64_t get_legendary_soul_hook_damage(double power = 1.0);
    static double get_legendary_grapple_lock_range(double power = 1.0);
    // This getter and the next three accept a count but return the same value whatever it is.
    static double get_legendary_flying_sword_speed(int64_t quench_count = 0);
    static double get_legendary_flying_sword_target_range(int64_t quench_count = 0);
    static double get_legendary_flying_sword_fallback_travel(int64_t quench_count = 0);
    static int64_t get_legendary_spear_blossom_count(int64_t quench_count = 0);

    // Quench-scaled (the count is clamped to 0..15).
    static double get_legendary_sword_qi_travel_distance(int64_t quench_count = 0);
    // A negative count is clamped to 0 here and in the other quench-scaled getters; it does not
    // ask for an estimate. Callers holding -1 have to go through the matching resolve function
    // first.
    static double get_legendary_sword_qi_damage_ratio(int64_t quench_count = 0);
    static double get_legendary_flying_sword_damage_ratio(int64_t quench_count = 0);
    static double get_legendary_spear_lunge_dash_px(int64_t quench_count = 0);
    static double get_legendary_spear_blossom_spread_deg(int64_t quench_count = 0);
    static double get_legendary_spear_blossom_offset_px(int64_t quench_count = 0);
    static double get_legendary_spear_blossom_travel_distance(int64_t quench_count = 0);
    static double get_legendary_spear_blossom_damage_ratio(int64_t quench_count = 0);

    // A given count (0 or more) clamped to 0..15; a negative count asks for the estimate from the power.
    static int64_t resolve_sword_qi_quench_count(int64_t quench_count, double power = 1.0);
    static int64_t resolve_flying_sword_quench_count(int64_t quench_count, double power = 1.0);
    static int64_t resolve_spear_quench_count(int64_t quench_count, double power = 1.0);
    // round(max(0, p - 1) / mean quench bonus), clamped to 0..15.
    static int64_t estimate_sword_qi_quench_count(double power = 1.0);
    static int64_t estimate_flying_sword_quench_count(double power = 1.0);
    static int64_t estimate_spear_quench_count(double power = 1.0);
    // The chance as a whole percent, rounded down.
    static int64_t format_legendary_chance_pct(double chance);
    // The effect line of a legendary affix; empty for any other id.
    static std::string get_legendary_effect_stats(std::string_view affix_id, double power = 1.0,
                                                  int64_t quench_count = -1);
    // "3" for a whole number of seconds, else one decimal ("3.8").
    static std::string format_duration(double seconds);
};
