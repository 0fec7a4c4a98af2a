#pragma once
// BaitCatalog, BaitEffects and BaitInventoryUtil: the five baits, what a bait tier does to the fish roll
// and the catch size, its tooltip lines, and the best bait of an inventory (first slot of the highest
// tier; a lock does not matter), used up one at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class InventoryData;
class ItemData;
class RandomNumberGenerator;

class BaitCatalog {
public:
    BaitCatalog() = delete;
    static constexpr const char* BAIT_普通鱼饵 = "res://resources/items/bait/普通鱼饵";
    static constexpr const char* BAIT_优良鱼饵 = "res://resources/items/bait/优良鱼饵";
    static constexpr const char* BAIT_珍贵鱼饵 = "res://resources/items/bait/珍贵鱼饵";
    static constexpr const char* BAIT_史诗鱼饵 = "res://resources/items/bait/史诗鱼饵";
    static constexpr const char* BAIT_传说鱼饵 = "res://resources/items/bait/传说鱼饵";
    static constexpr std::array<const char*, 5> PATHS = {BAIT_普通鱼饵, BAIT_优良鱼饵, BAIT_珍贵鱼饵, BAIT_史诗鱼饵,
                                                         BAIT_传说鱼饵};
    static std::vector<std::shared_ptr<ItemData>> get_all_bait();
};

class BaitEffects {
public:
    BaitEffects() = delete;
    // Rows: bait tier; columns: fish tier.
    static constexpr std::array<std::array<double, 5>, 5> FISH_TIER_WEIGHT_MULT = {{{1.0, 1.15, 1.35, 1.55, 1.8},
                                                                                    {0.75, 1.2, 1.7, 2.2, 2.8},
                                                                                    {0.45, 0.8, 1.55, 3.0, 4.5},
                                                                                    {0.25, 0.5, 1.2, 3.8, 7.0},
                                                                                    {0.12, 0.28, 0.85, 4.2, 12.0}}};
    static constexpr std::array<double, 5> STAT_ROLL_BIAS = {0.1, 0.22, 0.38, 0.55, 0.72};
    static constexpr double MAX_STAT_ROLL_BIAS = 0.85;

    static int64_t adjust_fish_roll_weight(int64_t fish_tier, int64_t base_weight, int64_t bait_tier);
    static double get_stat_roll_bias(int64_t bait_tier);
    static bool guarantees_catch(int64_t bait_tier);
    static double roll_biased_unit(RandomNumberGenerator& rng, int64_t bait_tier);
    static std::string format_rarity_bonus_line(int64_t bait_tier);
    static std::string format_catch_bonus_line(int64_t bait_tier);
    static std::string format_stat_bonus_line(int64_t bait_tier);
};

class BaitInventoryUtil {
public:
    BaitInventoryUtil() = delete;
    static int64_t find_best_bait_slot_index(const InventoryData* inventory);
    // Uses up one bait of the best slot and answers that bait's item; none without bait.
    static std::shared_ptr<ItemData> try_consume_best_bait(InventoryData* inventory);
};
