#pragma once

#include <memory>

#include "src/resources/items/item_data.hpp"

class Node;
class SceneTree;

// The affix modifiers a gun hands to its bullets; a field counts only when its `has_...` is set.
struct ProjectileAffixMods {
    bool has_scatter = false;
    int64_t scatter_count = 0;
    double scatter_spread_deg = 0.0;
    bool enemy_piercing = false;
    bool has_ricochet = false;
    int64_t ricochet_count = 0;

    bool empty() const { return !has_scatter && !enemy_piercing && !has_ricochet; }
};

// The affixes that worn boss sets grant to the wielded weapon: the boss-set effects service (node
// "BossSetEffects") answers, reached with autoload<T>().
class GrantedAffixSource {
public:
    static constexpr const char* NODE_NAME = "BossSetEffects";
    virtual ~GrantedAffixSource() = default;
    virtual bool has_granted_affix(const std::string& affix_id) const = 0;
    // The power of that grant, 1.0 when there is none.
    virtual double get_granted_affix_power_mult(const std::string& affix_id) const = 0;
};

// Everything a fighter holds in the hand: swords, spears, axes, pickaxes, bows, guns, staffs, the
// fishing rod and the debug spawn tool. Every effective stat is computed on each call from the
// fields, in a fixed order (affix, the limited-bonus rule of the gatling and the electric pickaxe,
// the gatling's own factor, star level, enhance level), and never stored.
class ItemDataTool : public ItemData {
    QM_CLASS(ItemDataTool, ItemData)
    QM_ITEM_CLONE(ItemDataTool)

public:
    static constexpr const char* GATLING_RESOURCE_PATH = "res://resources/tools/weapons/gun/gatling";
    static constexpr const char* ELECTRIC_PICKAXE_RESOURCE_PATH = "res://resources/tools/unique/电动矿镐";
    static constexpr const char* GATLING_NAME = "加特林";
    static constexpr const char* ELECTRIC_PICKAXE_NAME = "电动矿镐";
    static constexpr double GATLING_MAX_COMBAT_BONUS_PERCENT = 0.5;
    static constexpr double GATLING_DAMAGE_MULT = 0.82;
    static constexpr double GATLING_SKILL_DAMAGE_MULT = 0.68;
    static constexpr double GATLING_ATTACK_MOVE_SPEED_MULT = 0.2;
    static constexpr int64_t GATLING_MAX_ACTIVE_PROJECTILES = 150;
    static constexpr const char* GATLING_PROJECTILE_GROUP = "gatling_projectile";

    // Packaged path of the tool scene instantiated when the item is wielded; empty for none.
    std::string tool_scene_path;
    int64_t base_damage = 10;
    double attack_speed = 1.0;
    double range_multiplier = 1.0;
    double efficiency = 0.0;
    std::string affix_id;
    double affix_power_mult = 1.0;
    int64_t runtime_skin_frame = -1;
    int64_t current_level = 1;
    // Packaged paths of the attack sound and the projectile scene, empty for none.
    std::string attack_sfx;
    std::string projectile_scene;
    // Set on the copies that an affixed wrapper resolves to: their name and value were stamped with
    // the affix and the stars already, so they are answered as they stand. Never saved.
    bool presentation_stamped = false;

    void read_template(const Json& data) override;
    void use(ItemUseTarget* target) override;

    // ---- scene binding ----------------------------------------------------------------------------
    bool has_tool_scene() const { return !tool_scene_path.empty(); }
    // Fills a missing scene path from the fallback, else from the item's template (read once).
    void ensure_runtime_tool_scene_binding(const ItemDataTool* fallback = nullptr);
    // Binds, then answers the scene path when a scene is registered there; empty otherwise.
    std::string resolve_tool_scene();
    // The scene path the binding would give, without changing the item (no copy: the kind tests ask
    // for it at every shot).
    const std::string& find_tool_scene_path() const;
    // The template item at `template_item_path` as a tool, none when there is none.
    std::shared_ptr<ItemDataTool> load_template_tool() const;

    // ---- identity -----------------------------------------------------------------------------------
    bool is_gatling() const;
    bool is_electric_pickaxe() const;
    bool has_limited_combat_bonus_efficiency() const { return is_gatling() || is_electric_pickaxe(); }

    // ---- effective values ---------------------------------------------------------------------------
    std::string get_display_name() const;
    int64_t get_effective_base_damage() const;
    double get_skill_shot_damage_mult() const;
    double get_effective_attack_speed() const;
    double get_effective_range_multiplier() const;
    double get_effective_visual_scale_multiplier() const;
    double get_effective_efficiency() const;
    int64_t get_effective_value() const;
    // The affix power as the rules use it (a non-finite power counts as 1).
    double get_affix_power() const;

    // ---- legendary affixes --------------------------------------------------------------------------
    bool has_legendary_multishot() const;
    int64_t get_legendary_multishot_count() const;
    bool has_legendary_sword_qi() const;
    int64_t get_legendary_sword_qi_quench_count() const;
    int64_t get_legendary_sword_qi_damage(int64_t reference_damage = -1) const;
    bool has_legendary_flying_sword() const;
    int64_t get_legendary_flying_sword_quench_count() const;
    int64_t get_legendary_flying_sword_damage(int64_t reference_damage = -1) const;
    bool has_legendary_spear_lunge() const;
    double get_legendary_spear_lunge_dash_px() const;
    bool has_legendary_spear_blossom() const;
    int64_t get_legendary_spear_blossom_count() const;
    double get_legendary_spear_blossom_travel_distance() const;
    double get_legendary_spear_blossom_offset_px() const;
    double get_legendary_spear_blossom_spread_deg() const;
    int64_t get_legendary_spear_blossom_damage(int64_t reference_damage = -1) const;
    int64_t get_legendary_spear_quench_count() const;
    bool has_legendary_fortune() const;
    double get_legendary_fortune_chance() const;
    bool has_legendary_cleave() const;
    double get_legendary_cleave_chance() const;
    bool has_legendary_double_hook() const;
    double get_legendary_double_hook_chance() const;
    bool has_legendary_soul_hook() const;
    int64_t get_legendary_soul_hook_damage() const;
    bool has_legendary_grappling_hook() const;
    double get_legendary_grapple_lock_range() const;
    // The modifiers a gun hands to its bullets; `grants` (the boss-set effects, none when absent) may add
    // ricochet.
    ProjectileAffixMods get_legendary_projectile_mods(const GrantedAffixSource* grants) const;

    // ---- limited-weapon rules -----------------------------------------------------------------------
    static double cap_gatling_bonus_fraction(double bonus);
    static double scale_gatling_bonus_amount(double bonus);
    static int64_t scale_gatling_flat_bonus(int64_t bonus);
    static double scale_gatling_lifesteal_efficiency(double ratio);
    static double cap_gatling_multiplier(double mult);
    static double cap_gatling_stat_bonus(double base, double modified);

    // ---- gatling bullets (the list lives on the tree) ---------------------------------------------
    static void prepare_gatling_projectile_spawn(SceneTree* tree);
    static void register_gatling_projectile(Node* bullet);
    static int64_t count_active_gatling_projectiles(SceneTree* tree);

private:
    // The quench count of a legendary family: the forged count above 0, else the power's estimate.
    int64_t _family_quench_count(int64_t (*estimate)(double)) const;
    int64_t _legendary_damage(bool has, double ratio, int64_t reference_damage) const;
};

// A fishing rod; the fishing code adds its behaviour.
class ItemDataFishingRod : public ItemDataTool {
    QM_CLASS(ItemDataFishingRod, ItemDataTool)
    QM_ITEM_CLONE(ItemDataFishingRod)

public:
    static constexpr double MAX_FISHING_SPEED_BONUS = 0.5;
    static constexpr double MAX_FISHING_CATCH_BONUS = 1.0;
    static constexpr int64_t MAX_STAR_REF = 3;
    static constexpr double MAX_STAR_CATCH_BONUS = 1.0;
    static constexpr double MAX_STAR_BITE_TIME_REDUCTION = 0.5;
    static constexpr const char* RODS_FOLDER = "res://resources/tools/fishing/";
    static constexpr const char* BASIC_ROD_FILE = "fishing_rod";

    int64_t rarity = 0;
    void read_template(const Json& data) override;

    // The rod rules (src/resources/tools/fishing/fishing_rod_bonuses.cpp): a rod is an item of this kind,
    // or any item whose template path lies in the rods' folder or ends in "fishing_rod".
    static bool is_fishing_rod(const ItemData* item);
    static int64_t get_rod_rarity(const ItemData* item);
    static double get_fishing_speed_bonus(int64_t tier);
    static double get_fishing_speed_mult(const ItemData* item);
    static double get_fishing_catch_chance_bonus(int64_t tier);
    static double get_fishing_catch_chance_mult(const ItemData* item);
    static double get_star_catch_chance_bonus(int64_t star_level);
    static double get_star_catch_chance_mult(int64_t star_level) {
        return 1.0 + get_star_catch_chance_bonus(star_level);
    }
    static double get_star_bite_time_reduction(int64_t star_level);
    static double get_star_bite_time_mult(int64_t star_level) { return 1.0 - get_star_bite_time_reduction(star_level); }
    static std::string format_speed_bonus_line(int64_t tier);
    static std::string format_catch_bonus_line(int64_t tier);
    static std::string format_star_catch_bonus_line(int64_t star_level);
    static std::string format_star_bite_time_line(int64_t star_level);
};
