#pragma once
// The advert milestones: a permanent reward at every tenth counted advert up to 500, rotating through
// attack +1 %, warehouse +8 slots, health +2 % and backpack +8 slots.

#include <cstdint>
#include <string>
#include <vector>

class AdMilestoneCatalog {
public:
    AdMilestoneCatalog() = delete;

    static constexpr int64_t STEP = 10;
    static constexpr int64_t MAX_ADS = 500;
    static constexpr double ATTACK_PERCENT_VALUE = 1.0;
    static constexpr double HP_PERCENT_VALUE = 2.0;
    static constexpr int64_t INVENTORY_SLOT_VALUE = 8;

    enum RewardType : int { ATTACK_PERCENT = 0, WAREHOUSE_SLOTS = 1, HP_PERCENT = 2, BACKPACK_SLOTS = 3 };

    struct Totals {
        double attack_percent = 0.0;
        double hp_percent = 0.0;
        int64_t warehouse_slots = 0;
        int64_t backpack_slots = 0;
    };

    static std::vector<int64_t> get_milestone_tiers();
    static RewardType get_reward_type_for_tier(int64_t tier);
    static std::string format_reward_for_tier(int64_t tier);
    static std::string format_milestone_line(int64_t tier);
    static Totals summarize_claimed_rewards(int64_t claimed_tier);
    static std::string format_bonus_summary(int64_t claimed_tier);
    static int64_t get_next_milestone_tier(int64_t claimed_tier);
    // Clamped to 0..500 and rounded down to a tier.
    static int64_t align_claimed_tier(int64_t raw);
};
