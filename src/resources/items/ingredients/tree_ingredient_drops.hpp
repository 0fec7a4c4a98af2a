#pragma once
// TreeIngredientDrops: how much health a tree rolls when it comes to life (bigger trees are rarer and
// sturdier), and which crop or egg a felled tree drops, the rarer ingredients only from sturdier trees.

#include <cstdint>
#include <memory>

class ItemData;
class RandomNumberGenerator;

class TreeIngredientDrops {
public:
    static constexpr const char* WHEAT = "res://resources/items/ingredients/小麦";
    static constexpr const char* POTATO = "res://resources/items/ingredients/土豆";
    static constexpr const char* CARROT = "res://resources/items/ingredients/胡萝卜";
    static constexpr const char* ONION = "res://resources/items/ingredients/洋葱";
    static constexpr const char* TOMATO = "res://resources/items/ingredients/番茄";
    static constexpr const char* LETTUCE = "res://resources/items/ingredients/生菜";
    static constexpr const char* EGG = "res://resources/items/ingredients/鸡蛋";

    static constexpr int64_t MIN_TREE_HEALTH = 5;
    static constexpr int64_t MAX_TREE_HEALTH = 120;
    static constexpr double BASE_DROP_CHANCE = 0.09;
    static constexpr double MAX_DROP_CHANCE = 0.12;

    enum class Tier { COMMON = 0, UNCOMMON = 1, RARE = 2, VERY_RARE = 3 };
    struct Bucket {
        int64_t from, to, weight;
    };
    struct Row {
        const char* item;
        int64_t weight;
        Tier tier;
    };
    static constexpr Bucket HEALTH_BUCKETS[] = {{5, 10, 60}, {11, 30, 18}, {31, 50, 12},
                                                {51, 70, 6}, {71, 90, 3},  {91, 120, 1}};
    static constexpr Row DROP_TABLE[] = {{WHEAT, 54, Tier::COMMON},    {POTATO, 42, Tier::COMMON},
                                         {CARROT, 28, Tier::COMMON},   {ONION, 14, Tier::UNCOMMON},
                                         {TOMATO, 10, Tier::UNCOMMON}, {LETTUCE, 9, Tier::RARE},
                                         {EGG, 2, Tier::VERY_RARE}};

    static int64_t roll_tree_health(RandomNumberGenerator& rng, int64_t lo = MIN_TREE_HEALTH,
                                    int64_t hi = MAX_TREE_HEALTH);
    static double get_health_tier(double max_health);
    static double get_drop_chance(double max_health);
    // The weight of each DROP_TABLE row for a tree of `max_health` (0 for a row that cannot drop).
    static void row_weights(double max_health, int64_t out[7]);
    // The ingredient template, or none.
    static std::shared_ptr<ItemData> roll_ingredient(RandomNumberGenerator& rng, double max_health);
};
