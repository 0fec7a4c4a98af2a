#pragma once
// DungeonLootTables: what an elite or boss kill gives by its depth (forged affixed gear, a tiered potion),
// random affixed gear from the forge's recipes (also for gift codes and world chests), the consumable tier
// rules and the template folder scan that the dungeon merchant and the world chests share.
//
// Static rules only. Its one piece of state is the template cache (path -> loaded template, or none when
// the load failed, so a failed path is never tried again), filled on demand and kept for the whole run.
// Templates taken from it are shared: a caller that changes one copies it first. Items built from a
// recipe are new objects that belong to the caller.
//
// Every draw uses the process-wide generator (RandomNumberGenerator::global()), except the legendary
// weapon, whose two draws come from the caller's generator so that a seeded chest always gets the same
// weapon. Depths below 1 count as floor 1 wherever a rule says "floor"; the raw depth is used where a rule
// says so (the potion tier roll and the tier window).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/items/gear/forge_recipe.hpp"

class ItemData;
class RandomNumberGenerator;

class DungeonLootTables {
public:
    using ItemRef = std::shared_ptr<ItemData>;

    enum class SpecialDropCategory : int { WEAPON = 0, TOOL = 1, EQUIP = 2, POTION = 3 };

    static constexpr const char* AFFIXED_WEAPON_DIR = "res://resources/tools/affixed/weapons/";
    static constexpr const char* AFFIXED_TOOL_DIR = "res://resources/tools/affixed/gathering/";
    static constexpr const char* AFFIXED_EQUIP_DIR = "res://resources/equip/affixed/";
    static constexpr const char* CONSUMABLE_DIR = "res://resources/items/consumables/";
    static constexpr int64_t LOOT_NORMAL_AFFIX_WEIGHT = 50;
    static constexpr int64_t LOOT_LEGENDARY_AFFIX_WEIGHT = 2;
    static constexpr int TIER_COUNT = 6;
    // Index 0 to 5 is the consumable tier (translation keys and name prefixes).
    static constexpr const char* TIER_NAMES[TIER_COUNT] = {"普通", "高级", "极品", "神圣", "耀眼", "神秘"};

    // ---- chances ------------------------------------------------------------------------------------
    // Elite: 0.08 + 0.018 (d - 1) within 0.08 .. 0.32; boss: 0.32 + 0.028 (d - 1) within 0.32 .. 0.68.
    static double get_elite_special_drop_chance(int64_t depth);
    static double get_boss_special_drop_chance(int64_t depth);

    // ---- special drops --------------------------------------------------------------------------------
    static ItemRef roll_special_drop(int64_t depth, bool is_boss);
    static ItemRef roll_special_drop_with_bonus(int64_t depth, bool is_boss, double chance_bonus);
    // The chance (held to 0 .. 1, not finite: 0) against one draw, then one of the four categories.
    static ItemRef roll_special_drop_at_chance(int64_t depth, bool is_boss, double chance);
    // One affixed item of the category made from a forge recipe (a ready-made template when no recipe is
    // eligible); none for POTION.
    static ItemRef roll_procedural_affixed_drop(SpecialDropCategory category, int64_t depth, bool is_boss);
    // A weapon with a legendary affix; exactly two draws on `rng` (the recipe, then the affix).
    static ItemRef roll_procedural_legendary_weapon(int64_t depth, RandomNumberGenerator& rng);
    // One template of the folder, the cheap end or the valuable end by the depth's quality fraction.
    static ItemRef load_weighted_affixed(const std::string& folder, int64_t depth, bool is_boss);

    // ---- consumable tiers -----------------------------------------------------------------------------
    // (d - 1) div 3 within 0 .. 5.
    static int max_tier_index_for_depth(int64_t depth);
    // The consumables every tier scan draws from: the templates of CONSUMABLE_DIR that are consumables
    // (potions), in scan order. Other items kept in that folder (the nameplate, the reforge stone's old
    // template) belong to no tier and are never given as a potion.
    static std::vector<ItemRef> load_consumables();
    // The same, telling whether every template of the folder read (`whole`).
    static std::vector<ItemRef> load_consumables(bool& whole);
    // The consumables of the depth's tier window, in scan order.
    static std::vector<ItemRef> consumables_in_tier_range(int64_t depth, bool prefer_high_tier);
    // The first prefix of TIER_NAMES that begins the stored name; 0 when none does.
    static int tier_index_from_name(const std::string& name);
    // The tier window's ends (bottom, top).
    static std::pair<int, int> tier_window(int64_t depth, bool prefer_high_tier);

    // ---- template folders -----------------------------------------------------------------------------
    // Every item template path under the folder, depth first in name order; names that begin with "."
    // are skipped. A new list on every call.
    static std::vector<std::string> scan_template_folder(const std::string& folder);
    // The template at `path` through the cache; none for a failed load (read again on the next ask).
    static ItemRef load_cached(const std::string& path);
    // Every template of a folder through the cache, failed loads dropped.
    static std::vector<ItemRef> load_folder(const std::string& folder);
    // As above; `whole` says whether the folder listed any template and every one of them loaded (a
    // list kept for the run is kept only when whole, so a failed read is read again).
    static std::vector<ItemRef> load_folder(const std::string& folder, bool& whole);

    // ---- the rules' pieces (open for the tests and the dev scene) --------------------------------------
    static int64_t floor_of(int64_t depth) { return depth < 1 ? 1 : depth; }
    // q = 0.03 + 0.045 (d - 1) within 0.03 .. 0.85, a boss adds lerp(0.02, 0.08, (d - 1) / 10).
    static double affix_quality_fraction(int64_t depth, bool is_boss);
    static ForgeRecipe::MaterialTier max_material_tier_for_depth(int64_t depth, bool is_boss);
    // 1 + (d - 1) div 4 within 1 .. 4; a boss adds 1 (at most 4).
    static int loot_max_affix_tier(int64_t depth, bool is_boss);
    // The catalog recipes of the category up to the depth's highest material tier, in catalog order.
    static std::vector<ForgeRecipeRef> eligible_recipes(SpecialDropCategory category, int64_t depth, bool is_boss);
    struct AffixCandidate {
        std::string id;
        int64_t weight = 0;
        bool legendary = false;
    };
    static std::vector<AffixCandidate> affix_candidates(const ForgeRecipe& recipe, int64_t depth, bool is_boss);
    // The weighted walk: the first candidate whose running sum exceeds r (0 .. total - 1); "" for none.
    static std::string pick_affix(const std::vector<AffixCandidate>& candidates, int64_t r);
    // The weights of tiers 0 .. top of the potion tier roll.
    static std::vector<double> potion_tier_weights(int64_t depth, bool is_boss);
    // The top tier a boss or an elite potion can reach.
    static int potion_top_tier(int64_t depth, bool is_boss);
    // The potion pick of a special drop (tier roll, then a uniform pick; the window when the tier is empty).
    static ItemRef pick_potion_for_depth(int64_t depth, bool is_boss);
    // What that pick chooses from once the roll gave `tier`: the consumables of the tier, else those of
    // the tier window (the high window for a boss).
    static std::vector<ItemRef> potion_pool(int tier, int64_t depth, bool is_boss);
    // The sort value of a template: ItemDisplay's value, below 0 or not finite as 0.
    static int64_t sort_value(const ItemData* item);

    // Drops the template cache (tests that swap the packaged folders).
    static void clear_cache_for_tests();
};
