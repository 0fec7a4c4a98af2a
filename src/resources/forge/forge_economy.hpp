#pragma once
// ForgeEconomy: the coin price of one hammer strike. Before the first quench a strike costs 8 coins
// per value tier of the product; after q quenches 25 x q per value tier, and a boss-only product adds
// 50 x q. Value tiers: 1 up to a value of 60, 2 up to 150, 3 up to 350, 4 above.

#include <cstdint>

struct ForgeRecipe;

class ForgeEconomy {
public:
    static constexpr int64_t BASE_STRIKE_COIN_COST = 8;
    static constexpr int64_t STRIKE_COIN_COST_PER_QUENCH = 25;
    static constexpr int64_t BOSS_STRIKE_COIN_EXTRA_PER_QUENCH = 50;

    static int get_value_tier_for_value(int64_t value);
    // 1 for none, an empty path or a product that does not load.
    static int get_recipe_value_tier(const ForgeRecipe* recipe);
    // Whether the product is boss equipment of the exclusive drop tables (false without that service).
    static bool is_boss_exclusive_recipe(const ForgeRecipe* recipe);
    static int64_t get_strike_coin_cost(int64_t quench_count, const ForgeRecipe* recipe = nullptr);
};
