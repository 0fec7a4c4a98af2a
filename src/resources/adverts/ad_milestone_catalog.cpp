/*
 * Turns advert counts into permanent milestone rewards by arithmetic alone, with no stored state.
 * A raw count is aligned to a tier, the tier's position in the list picks one of four reward
 * kinds, and the totals are rebuilt on each ask by walking the tiers up to the claimed one. The
 * text functions sit on top of these results and pass them through the translation helper.
 */
#include "src/resources/adverts/ad_milestone_catalog.hpp"

#include <algorithm>
#include <cstdio>

#include "src/resources/services/locale_manager.hpp"

std::vector<int64_t> AdMilestoneCatalog::get_milestone_tiers() {
    std::vector<int64_t> tiers;
    for (int64_t t = STEP; t <= MAX_ADS; t += STEP) tiers.push_back(t);
    return tiers;
}

AdMilestoneCatalog::RewardType AdMilestoneCatalog::get_reward_type_for_tier(int64_t tier) {
    // The tier's zero-based position modulo four picks the kind: 10 gives 0 (attack), 40 gives 3
    // (backpack), 50 starts again at 0. The floor at zero keeps tiers below 10 on attack instead
    // of a negative enum value.
    return RewardType(std::max<int64_t>(0, tier / STEP - 1) % 4);
}

std::string AdMilestoneCatalog::format_reward_for_tier(int64_t tier) {
    switch (get_reward_type_for_tier(tier)) {
    case ATTACK_PERCENT:
        return LocaleManager::tr_fmt("攻击力 +{0}%（永久）", {std::to_string(int64_t(ATTACK_PERCENT_VALUE))});
    case WAREHOUSE_SLOTS: return LocaleManager::tr_fmt("仓库 +%d 格", {std::to_string(INVENTORY_SLOT_VALUE)});
    case HP_PERCENT: return LocaleManager::tr_fmt("生命值 +{0}%（永久）", {std::to_string(int64_t(HP_PERCENT_VALUE))});
    case BACKPACK_SLOTS: return LocaleManager::tr_fmt("背包 +%d 格", {std::to_string(INVENTORY_SLOT_VALUE)});
    }
    return "";
}

std::string AdMilestoneCatalog::format_milestone_line(int64_t tier) {
    return LocaleManager::tr_fmt("观看 %d 个广告 · %s", {std::to_string(tier), format_reward_for_tier(tier)});
}

AdMilestoneCatalog::Totals AdMilestoneCatalog::summarize_claimed_rewards(int64_t claimed_tier) {
    Totals totals;
    for (int64_t tier : get_milestone_tiers()) {
        // Tiers ascend, so the first one past the claim ends the sum; a claim of 30 totals 1 %
        // attack, 8 warehouse slots and 2 % health.
        if (tier > claimed_tier) break;
        switch (get_reward_type_for_tier(tier)) {
        case ATTACK_PERCENT: totals.attack_percent += ATTACK_PERCENT_VALUE; break;
        case WAREHOUSE_SLOTS: totals.warehouse_slots += INVENTORY_SLOT_VALUE; break;
        case HP_PERCENT: totals.hp_percent += HP_PERCENT_VALUE; break;
        case BACKPACK_SLOTS: totals.backpack_slots += INVENTORY_SLOT_VALUE; break;
        }
    }
    return totals;
}

std::string AdMilestoneCatalog::format_bonus_summary(int64_t claimed_tier) {
    const Totals t = summarize_claimed_rewards(claimed_tier);
    auto one_decimal = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%.1f", v);
        return std::string(buf);
    };
    return LocaleManager::tr_fmt("已获：攻击 +{0}%  生命 +{1}%  仓库 +{2}  背包 +{3}",
                                 {one_decimal(t.attack_percent), one_decimal(t.hp_percent),
                                  std::to_string(t.warehouse_slots), std::to_string(t.backpack_slots)});
}

int64_t AdMilestoneCatalog::get_next_milestone_tier(int64_t claimed_tier) {
    for (int64_t tier : get_milestone_tiers())
        if (tier > claimed_tier) return tier;
    // Reached once the last tier is claimed, so 490 and 500 both answer 500.
    return MAX_ADS;
}

int64_t AdMilestoneCatalog::align_claimed_tier(int64_t raw) {
    if (raw <= 0) return 0;
    const int64_t clamped = std::min(raw, MAX_ADS);
    // 47 becomes 40; 1234 has already been cut to 500.
    return clamped - clamped % STEP;
}
