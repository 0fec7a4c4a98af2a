#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/texture.hpp"

class ItemDataEquip;
class PlayerInventoryHolder;

// The armour affix catalog: sixteen affixes (nine normal, seven legendary) that a helmet, armour,
// necklace, gloves, pants or shoes can carry, the power rule, the legendary tuning and every text
// that names or describes an armour affix. Constant tables and pure functions; no state.
class EquipAffix {
public:
    // The forge recipe categories an affix may be limited to.
    enum Category : uint8_t { CATEGORY_NONE = 0, CATEGORY_GLOVES = 1, CATEGORY_HELMET = 2 };

    struct Definition {
        const char* id = "";
        const char* prefix = "";
        const char* hint = "";
        double defence_mult = 1.0;
        double damage_reduction = 0.0;
        double move_speed_mult = 1.0;
        int64_t max_health = 0;
        double value_mult = 3.0;
        bool legendary = false;
        Category forge_category = CATEGORY_NONE;
    };

    static const std::vector<Definition>& definitions();
    static const Definition* find(std::string_view affix_id);

    static constexpr std::array<const char*, 9> EQUIP_AFFIX_IDS = {
        "sturdy", "reinforced", "blessed", "refined", "guardian", "agile", "balanced", "light", "blood_demon"};
    static constexpr std::array<const char*, 7> LEGENDARY_AFFIX_IDS = {"aegis",     "undying", "thorns", "holy",
                                                                       "collector", "bright",  "poise"};

    static constexpr double LEGENDARY_AEGIS_COOLDOWN_SEC = 15.0;
    static constexpr double LEGENDARY_AEGIS_MIN_COOLDOWN_SEC = 5.0;
    static constexpr int64_t LEGENDARY_UNDYING_REGEN_AMOUNT = 10;
    static constexpr double LEGENDARY_UNDYING_REGEN_INTERVAL_SEC = 1.0;
    static constexpr double LEGENDARY_THORNS_REFLECT_RATIO = 2.0;
    static constexpr double LEGENDARY_THORNS_RADIUS_PX = 30.0;
    static constexpr double LEGENDARY_HOLY_INVINCIBLE_SEC = 3.0;
    static constexpr double LEGENDARY_HOLY_REVIVE_HP_RATIO = 0.3;
    static constexpr double LEGENDARY_BRIGHT_LIGHT_SCALE_MULT = 1.5;
    static constexpr double LEGENDARY_BRIGHT_LIGHT_SCALE_MAX_MULT = 2.2;
    static constexpr double LEGENDARY_POISE_DURATION_SEC = 5.0;
    static constexpr double LEGENDARY_POISE_MAX_DURATION_SEC = 10.0;
    static constexpr double LEGENDARY_POISE_COOLDOWN_SEC = 40.0;
    static constexpr double LEGENDARY_POISE_MIN_COOLDOWN_SEC = 15.0;

    static bool has_affix(std::string_view affix_id);
    static bool is_legendary_affix(std::string_view affix_id);
    // An unknown id never; an affix without a category on any recipe (also none); else only on a
    // recipe of its category. `recipe_category` is CATEGORY_NONE for "no recipe".
    static bool is_affix_allowed_for_forge(std::string_view affix_id, bool has_recipe, Category recipe_category);
    static std::string get_prefix(std::string_view affix_id);
    static std::string format_item_name(const std::string& base_name, std::string_view affix_id);
    static double scale_affix_mult(double m, double power);
    static int64_t get_modified_value(int64_t base_value, std::string_view affix_id, double power = 1.0);
    static int64_t modify_defence(int64_t base_defence, std::string_view affix_id, double power = 1.0);
    static double get_damage_reduction(std::string_view affix_id, double power = 1.0);
    static double get_move_speed_mult(std::string_view affix_id, double power = 1.0);
    static int64_t get_max_health_bonus(std::string_view affix_id, double power = 1.0);

    static double get_legendary_aegis_cooldown_sec(double power = 1.0);
    static double get_legendary_undying_regen_amount(double power = 1.0);
    static double get_legendary_thorns_radius_px(double power = 1.0);
    static double get_legendary_thorns_reflect_ratio(double power = 1.0);
    static double get_legendary_holy_revive_hp_ratio(double power = 1.0);
    static double get_legendary_holy_invincible_sec(double power = 1.0);
    static double get_legendary_bright_light_scale_mult(double power = 1.0);
    static double get_legendary_poise_duration_sec(double power = 1.0);
    static double get_legendary_poise_cooldown_sec(double power = 1.0);

    static std::string get_stat_summary(std::string_view affix_id, double power = 1.0);
    static std::string get_legendary_effect_stats(std::string_view affix_id, double power = 1.0);
    static std::string build_full_description(const ItemDataEquip* base_equip, std::string_view affix_id,
                                              double power = 1.0);
    // The translated prefix without its trailing "的"; empty for an unknown id.
    static std::string get_skill_display_name(std::string_view affix_id);

    // The packaged icons of affixes shown as skills when no worn piece supplies one (a set's grant):
    // aegis a shield, poise an armour, holy the first frame of the rebirth effect.
    static constexpr std::array<std::pair<const char*, const char*>, 3> SKILL_DISPLAY_ICON_PATHS = {{
        {"aegis", "res://assets/Icons/affix/aegis"},
        {"poise", "res://assets/Icons/affix/poise"},
        {"holy", "res://assets/Effects/rebirth/rebirth_0"},
    }};
    // That icon's path, empty when the id has none or its file is missing; the texture, none then.
    static std::string get_skill_display_icon_path(std::string_view affix_id);
    static Ref<Texture2D> get_skill_display_icon(std::string_view affix_id);
    // The max-health bonus of every worn piece of the player's equipment, summed (0 without either).
    static int64_t sum_equipped_max_health_bonus(const PlayerInventoryHolder* player);
};
