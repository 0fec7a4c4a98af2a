#pragma once
// JungleDeepChestLoot: what a treasure chest of the deep jungle holds, by chest tier (0 to 1,000; the
// spawner passes the distance from the world centre in tiles / 24) and a seeded generator from the
// spawner. Every number is drawn from that generator in a fixed order, so one seed gives one chest (the
// one outside input that can change it is the day's equipment-drop factor of the adverts).
//
// An ordinary chest holds 2 to 5 rolled items (food, pet food, affixed equipment, a collectible while the
// chest may hold one, weapons, bait), 3 to 5 diamonds and up to four rare extras; a legendary chest the
// shadow blade, one collectible and 15 to 30 diamonds. Food, pet food, bait, diamonds and the extras go in
// as the shared templates; collectibles, equipment and weapons as their own copies.
//
// The ready-made affixed gear is loaded once per run (warm_affixed_cache lets the game scene pay for it
// during its level change); food, bait and collectibles are loaded on demand. The bait comes from the
// fishing's bait catalog (BaitCatalog, by grade, below legendary rarity) and the dishes' unlock levels from
// the cooking catalog (a dish of cooking level 20 or more is legendary food and never lies in a chest).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "src/resources/world/chest_slots.hpp"

class ItemData;
class RandomNumberGenerator;

class JungleDeepChestLoot {
public:
    static constexpr int CHEST_SLOT_COUNT = ChestSlots::SLOT_COUNT;
    static constexpr int64_t MAX_TIER = 1000;
    static constexpr double LEGENDARY_CHEST_CHANCE = 0.08;
    static constexpr double LEGENDARY_WEAPON_CHANCE = 0.08;
    static constexpr double SHADOW_BLADE_WEAPON_CHANCE = 0.05;
    static constexpr const char* SHADOW_BLADE_PATH = "res://resources/tools/unique/暗影之刃";
    static constexpr const char* PEEK_EYE = "res://resources/items/rare/窥探之眼";
    static constexpr double PEEK_EYE_CHANCE_TIER_MID = 0.03;
    static constexpr double PEEK_EYE_CHANCE_TIER_HIGH = 0.03;
    static constexpr const char* EYE_SUMMON_CRYSTAL = "res://resources/items/rare/Vhorrun之眼召唤晶石";
    static constexpr double EYE_SUMMON_CRYSTAL_CHANCE = 0.01;
    static constexpr const char* COMPASS = "res://resources/items/rare/指南针";
    static constexpr double COMPASS_CHANCE = 0.05;
    static constexpr const char* STELE_FRAGMENTS[3] = {"res://resources/items/fragments/传送石碑碎片_1",
                                                       "res://resources/items/fragments/传送石碑碎片_2",
                                                       "res://resources/items/fragments/传送石碑碎片_3"};
    static constexpr double STELE_FRAGMENT_CHANCE = 0.12;
    static constexpr const char* AFFIXED_EQUIP_DIR = "res://resources/equip/affixed/";
    static constexpr const char* AFFIXED_TOOLS_DIR = "res://resources/tools/affixed/";
    static constexpr double FOOD_CATEGORY_WEIGHT = 0.38;
    static constexpr double PET_FOOD_CATEGORY_WEIGHT = 0.3;
    static constexpr double EQUIP_CATEGORY_WEIGHT = 0.1;
    static constexpr double COLLECTIBLE_CHEST_CHANCE_TIER_LOW = 0.3;
    static constexpr double COLLECTIBLE_CHEST_CHANCE_TIER_MID = 0.4;
    static constexpr double COLLECTIBLE_CHEST_CHANCE_TIER_HIGH = 0.5;
    static constexpr double BAIT_CATEGORY_CHANCE = 0.06;
    static constexpr const char* PET_FOOD_BASIC = "res://resources/items/pets/food/宠物口粮";
    static constexpr const char* PET_FOOD_PREMIUM = "res://resources/items/pets/food/灵宠珍馐";
    static constexpr const char* DIAMOND = "res://resources/items/diamond";
    static constexpr int64_t DIAMOND_LOOT_MIN = 3;
    static constexpr int64_t DIAMOND_LOOT_MAX = 5;
    static constexpr int TRIES = 8;

    // What a roll gave, for the dev scene and the tests.
    enum class Category { NONE, FOOD, PET_FOOD, EQUIPMENT, COLLECTIBLE, WEAPON, BAIT };

    static ChestSlots::Slots generate_slots(int64_t tier, RandomNumberGenerator& rng);
    static ChestSlots::Slots generate_legendary_slots(int64_t tier, RandomNumberGenerator& rng);
    static void warm_affixed_cache();

    // ---- the rules' pieces ----------------------------------------------------------------------------
    static int64_t clamp_tier(int64_t tier) { return tier < 0 ? 0 : (tier > MAX_TIER ? MAX_TIER : tier); }
    static double collectible_chest_share(int64_t tier);
    static double collectible_band(int64_t tier);
    static int max_equip_material_tier(int64_t tier);
    static double peek_eye_chance(int64_t tier);
    // The category of an item roll's draw r in [0, 1].
    static Category category_for_draw(double r, int64_t tier, bool collectible_offered);
    // 2 for a label with "金", 1 with "银", else 0 (the base armour's name of an affixed piece).
    static int material_tier_of(const ItemData* item);
    static bool is_legendary_food(const ItemData* item);
    // The four rare extras of an ordinary chest (the peek eye, the summoning crystal, the compass, a stele
    // fragment), each with its own draw.
    static void place_extras(ChestSlots::Chest& chest, int64_t tier, RandomNumberGenerator& rng);
    // Tests and the dev scene: how many affixed pieces and weapons the caches hold.
    static size_t cached_equipment_count();
    static size_t cached_weapon_count();

    // ---- the bait ---------------------------------------------------------------------------------------
    // The bait catalog's common, good, precious and epic bait.
    enum class BaitGrade { COMMON, GOOD, PRECIOUS, EPIC };
    // The bait template of a grade and whether a bait's rarity is below legendary. The game's own answers
    // from the bait catalog unless a test replaces them; a source with an empty function puts the game's
    // own back.
    struct BaitSource {
        std::function<std::shared_ptr<ItemData>(BaitGrade grade)> bait_for_key;
        std::function<bool(const ItemData& bait)> is_below_legendary;
    };
    static void set_bait_source(BaitSource source);
    // The game's own: the catalog's bait of the grade (none when its template is missing) and its rarity.
    static std::shared_ptr<ItemData> catalog_bait(BaitGrade grade);
    static bool is_bait_below_legendary(const ItemData& bait);
    // The unlock level of the first cooking recipe whose dish has the template path; 0 for none.
    static int64_t recipe_unlock_level_for(const std::string& result_path);
    // Drops the affixed caches (tests that count loads).
    static void clear_cache_for_tests();
};
