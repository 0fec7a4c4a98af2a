#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class ItemData;

// Rolls the rare wood of a felled tree and the rare ore of a broken ore rock, on the game's
// global random source.
class RareGatherDrops {
public:
    static constexpr const char* ZITAN_WOOD = "res://resources/items/rare/紫檀木";
    static constexpr const char* GOLDEN_NANMU_WOOD = "res://resources/items/rare/金丝楠木";
    static constexpr const char* ILMENITE = "res://resources/items/rare/钛铁矿";
    static constexpr const char* MOON_SILVER_CRYSTAL = "res://resources/items/rare/月银晶";
    static constexpr const char* NATIVE_GOLD = "res://resources/items/rare/自然金";
    static constexpr const char* DIAMOND_CORE = "res://resources/items/rare/钻核";

    static constexpr double TREE_BASE_RARE_CHANCE = 0.04;
    static constexpr double TREE_MAX_RARE_CHANCE = 0.11;

    struct WeightedPath {
        const char* path;
        int64_t weight;
    };
    static const std::vector<WeightedPath>& rare_wood_table();
    static const std::map<std::string, double>& mineral_rare_chance();
    static const std::map<std::string, std::string>& mineral_rare_by_type();

    // The tree's maximum health mapped linearly from 5..120 onto 0..1, clamped.
    static double tree_health_tier(double tree_max_health);
    static double tree_rare_chance(double tree_max_health);

    // The template itself (shared, not a copy), or none.
    static std::shared_ptr<ItemData> roll_rare_wood(double tree_max_health);
    static std::shared_ptr<ItemData> roll_rare_mineral(const std::string& mineral_kind);

    // The weighted pick of the wood table for a raw random number.
    static const char* pick_rare_wood(uint32_t raw);
};
