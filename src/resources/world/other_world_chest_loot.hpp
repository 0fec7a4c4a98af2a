#pragma once
// OtherWorldChestLoot: what a treasure chest of the other world or of the sky realm holds: no tier and
// no diamonds, but the best pet food, potions of six tiers, fishing rods (at most one per chest) and rare
// extras (a gun, the roulette wheel, two unique weapons, mine and cave scrolls); a legendary chest holds
// the purple lightning sword, one collectible and 20 to 30 of the best pet food. Every number comes from
// the spawner's seeded generator in a fixed order, so one seed gives one chest.
//
// The potions (the consumables of the dungeon's tier scan, so neither the nameplate nor the reforge stone)
// are sorted into tiers by their name prefixes once per run, at the first potion roll.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/resources/world/chest_slots.hpp"

class ItemData;
class RandomNumberGenerator;

class OtherWorldChestLoot {
public:
    static constexpr int CHEST_SLOT_COUNT = ChestSlots::SLOT_COUNT;
    static constexpr double LEGENDARY_CHEST_CHANCE = 0.08;
    static constexpr double MK14_CHANCE = 0.01;
    static constexpr const char* MK14_PATH = "res://resources/tools/weapons/gun/MK14";
    static constexpr double ROULETTE_WHEEL_CHANCE = 0.01;
    static constexpr const char* ROULETTE_WHEEL_PATH = "res://resources/items/placeables/roulette_wheel";
    static constexpr double PIERCING_CLOUD_BOW_CHANCE = 0.03;
    static constexpr const char* PIERCING_CLOUD_BOW_PATH = "res://resources/tools/unique/穿云弓";
    static constexpr double PURPLE_LIGHTNING_SWORD_CHANCE = 0.03;
    static constexpr const char* PURPLE_LIGHTNING_SWORD_PATH = "res://resources/tools/unique/紫电剑";
    static constexpr double MINE_TELEPORT_CHANCE = 0.05;
    static constexpr const char* MINE_TELEPORT_PATHS[6] = {
        "res://resources/items/rare/矿洞传送卷轴",     "res://resources/items/rare/铁矿洞传送卷轴",
        "res://resources/items/rare/银矿洞传送卷轴",   "res://resources/items/rare/钻石矿洞传送卷轴",
        "res://resources/items/rare/黄金矿洞传送卷轴", "res://resources/items/rare/神秘矿洞传送卷轴"};
    static constexpr double CAVE_SCROLL_CHANCE = 0.05;
    static constexpr const char* CAVE_SCROLL_PATHS[3] = {"res://resources/items/rare/神秘洞窟传送卷轴",
                                                         "res://resources/items/rare/Vastrel洞窟传送卷轴",
                                                         "res://resources/items/rare/恐怖洞窟传送卷轴"};
    static constexpr const char* PET_FOOD_BEST_PATH = "res://resources/items/pets/food/神宠琼筵";
    static constexpr const char* CONSUMABLE_DIR = "res://resources/items/consumables/";
    static constexpr const char* ROD_PATHS[5] = {
        "res://resources/tools/fishing_rod", "res://resources/tools/fishing/优良鱼竿",
        "res://resources/tools/fishing/珍贵鱼竿", "res://resources/tools/fishing/史诗鱼竿",
        "res://resources/tools/fishing/传说鱼竿"};
    static constexpr double PET_FOOD_CATEGORY_WEIGHT = 0.28;
    static constexpr double POTION_CATEGORY_WEIGHT = 0.4;
    static constexpr double ROD_CATEGORY_WEIGHT = 0.32;
    static constexpr double POTION_TIER_WEIGHTS[6] = {42, 28, 15, 8, 5, 2};
    static constexpr double ROD_RARITY_WEIGHTS[5] = {42, 26, 16, 10, 6};
    static constexpr int COLLECTIBLE_TIER = 12;
    static constexpr int TRIES = 8;

    // `tier` is not used: the same seed gives the same chest for any tier.
    static ChestSlots::Slots generate_slots(int64_t tier, RandomNumberGenerator& rng);
    static ChestSlots::Slots generate_legendary_slots(RandomNumberGenerator& rng);

    // ---- the rules' pieces ----------------------------------------------------------------------------
    // The first index whose running sum reaches draw × total (negative weights count 0; the first index
    // for a total of 0, the last when none reaches it).
    static int pick_weighted_index(const double* weights, int count, double draw);
    static bool is_fishing_rod_item(const ItemData* item);
    // The six potion lists by tier (built at the first use).
    static const std::vector<std::vector<std::shared_ptr<ItemData>>>& potion_tiers();
};
