/*
 * Keeps a lifetime advert count and the highest claimed tier, and turns the gap between them into
 * permanent rewards. A profile load and each counted advert both end in the same claim loop, which
 * grants tier by tier through the player manager, then saves once, refreshes the live player and
 * emits the signals. Both numbers are held here and written back to the profile after a change,
 * while the rewards themselves live in the player manager. The loaded flag is set by the first
 * non-empty profile read, and counting or exporting before that triggers a load first.
 */
#include "src/resources/services/ad_milestone_manager.hpp"

#include <algorithm>

#include "engine/scene/autoload.hpp"
#include "src/resources/adverts/ad_milestone_catalog.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/scenes/entities/player/player_body.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
using Catalog = AdMilestoneCatalog;

// Holds a saved count to 0..MAX_ADS: with a maximum of 500, -3 becomes 0 and 620 becomes 500.
int64_t read_total(const Json& value) {
    return std::clamp<int64_t>(DailyAdProfileMigration::read_int(value), 0, Catalog::MAX_ADS);
}
int64_t read_tier(const Json& value) { return Catalog::align_claimed_tier(DailyAdProfileMigration::read_int(value)); }
} // namespace

void AdMilestoneManager::_enter_tree() { reload_from_profile(); }

Json AdMilestoneManager::get_profile_patch() {
    // Until a profile has been read the members are only their zero defaults, which must not be
    // offered as saved progress.
    if (!_loaded) return Json::object();
    return Json{{ProfileKeys::REWARDED_AD_LIFETIME_TOTAL, _lifetime_total},
                {ProfileKeys::AD_MILESTONE_CLAIMED_TIER, _claimed_tier}};
}

void AdMilestoneManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    manager->ensure_persisted_profile_loaded();
    reload_from_profile_data(manager->persisted_profile());
}

void AdMilestoneManager::reload_from_profile_data(const Json& profile) {
    // A non-object or empty profile changes nothing: the numbers, the loaded flag and the signals
    // are left alone.
    if (!profile.is_object() || profile.empty()) return;
    _lifetime_total = read_total(JsonUtil::has(profile, ProfileKeys::REWARDED_AD_LIFETIME_TOTAL)
                                     ? profile[ProfileKeys::REWARDED_AD_LIFETIME_TOTAL]
                                     : Json());
    _claimed_tier = read_tier(JsonUtil::has(profile, ProfileKeys::AD_MILESTONE_CLAIMED_TIER)
                                  ? profile[ProfileKeys::AD_MILESTONE_CLAIMED_TIER]
                                  : Json());
    // Set before the claim below, so a patch requested during its save or signals already carries
    // the numbers.
    _loaded = true;
    // Catches up on tiers the saved count has reached but the saved tier has not; passing false
    // keeps milestones_claimed silent on a load.
    try_claim_pending_milestones(false);
    state_changed.emit();
}

Json AdMilestoneManager::prepare_profile_for_cloud_import(const Json& profile) {
    Json copy = profile;
    if (!copy.is_object()) return copy;
    // A key that is absent stays absent here, whereas the export below writes both.
    if (copy.contains(ProfileKeys::REWARDED_AD_LIFETIME_TOTAL))
        copy[ProfileKeys::REWARDED_AD_LIFETIME_TOTAL] = read_total(copy[ProfileKeys::REWARDED_AD_LIFETIME_TOTAL]);
    if (copy.contains(ProfileKeys::AD_MILESTONE_CLAIMED_TIER))
        copy[ProfileKeys::AD_MILESTONE_CLAIMED_TIER] = read_tier(copy[ProfileKeys::AD_MILESTONE_CLAIMED_TIER]);
    return copy;
}

Json AdMilestoneManager::enrich_profile_for_export(const Json& profile) {
    if (!_loaded) reload_from_profile();
    Json copy = profile;
    if (!copy.is_object()) return copy;
    copy[ProfileKeys::REWARDED_AD_LIFETIME_TOTAL] = _lifetime_total;
    copy[ProfileKeys::AD_MILESTONE_CLAIMED_TIER] = _claimed_tier;
    return copy;
}

void AdMilestoneManager::set_inventories(std::shared_ptr<InventoryData> player_inventory,
                                         std::shared_ptr<InventoryData> warehouse_inventory) {
    // Both are kept as weak pointers, so this service does not keep an inventory alive.
    _player_inventory = player_inventory;
    _warehouse_inventory = warehouse_inventory;
}

int64_t AdMilestoneManager::get_next_milestone_tier() const { return Catalog::get_next_milestone_tier(_claimed_tier); }

int64_t AdMilestoneManager::get_ads_until_next_milestone() const {
    if (_claimed_tier >= Catalog::MAX_ADS) return 0;
    // A total of 12 with the next tier at 20 gives 8; a total already past an unclaimed tier gives
    // 0, not a negative number.
    return std::max<int64_t>(0, get_next_milestone_tier() - _lifetime_total);
}

void AdMilestoneManager::record_rewarded_ad_watched() {
    if (!DailyAdCatalog::is_module_visible()) return;
    if (!_loaded) reload_from_profile();
    // Both must be at the maximum to stop here: a full count with tiers still unclaimed goes on to
    // the claim.
    if (_lifetime_total >= Catalog::MAX_ADS && _claimed_tier >= Catalog::MAX_ADS) return;
    _lifetime_total = std::min(_lifetime_total + 1, Catalog::MAX_ADS);
    // A successful claim has already saved the new count and emitted state_changed, so only an
    // advert that reached no tier does so below.
    if (!try_claim_pending_milestones(true).empty()) return;
    _persist();
    state_changed.emit();
}

std::vector<std::string> AdMilestoneManager::try_claim_pending_milestones(bool notify) {
    std::vector<std::string> lines;
    for (int64_t tier : Catalog::get_milestone_tiers()) {
        if (tier <= _claimed_tier) continue;
        // Stopping at the first unreached tier relies on the catalog listing tiers in ascending
        // order. With tiers 10, 20 and 30, a total of 25 and a claimed tier of 10, the loop skips
        // 10, grants 20 and stops at 30.
        if (tier > _lifetime_total) break;
        _grant_tier(tier);
        // Moving the mark with each grant is what keeps a later call from granting the same tier
        // again.
        _claimed_tier = tier;
        lines.push_back(Catalog::format_milestone_line(tier));
    }
    if (lines.empty()) return lines;
    // Saved after the whole loop, because the save reads the reward totals back from the player
    // manager and needs them with all grants applied.
    _persist();
    _apply_to_active_player();
    state_changed.emit();
    if (notify) milestones_claimed.emit(lines);
    return lines;
}

void AdMilestoneManager::_grant_tier(int64_t tier) {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    switch (Catalog::get_reward_type_for_tier(tier)) {
    case Catalog::ATTACK_PERCENT: manager->add_permanent_attack_percent(Catalog::ATTACK_PERCENT_VALUE, false); break;
    case Catalog::WAREHOUSE_SLOTS:
        manager->add_ad_milestone_warehouse_bonus(Catalog::INVENTORY_SLOT_VALUE, false);
        // lock() gives a null pointer when the inventory is gone or was never set.
        manager->add_warehouse_slots(Catalog::INVENTORY_SLOT_VALUE, _warehouse_inventory.lock());
        break;
    case Catalog::HP_PERCENT: manager->add_permanent_max_health_percent(Catalog::HP_PERCENT_VALUE, false); break;
    case Catalog::BACKPACK_SLOTS:
        manager->add_backpack_slots(Catalog::INVENTORY_SLOT_VALUE, _player_inventory.lock());
        break;
    }
}

void AdMilestoneManager::_persist() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    // The count, the tier and the reward values go into one merge, so a saved tier is accompanied
    // by the rewards it stands for.
    manager->merge_profile_and_save(
        Json{{ProfileKeys::REWARDED_AD_LIFETIME_TOTAL, _lifetime_total},
             {ProfileKeys::AD_MILESTONE_CLAIMED_TIER, _claimed_tier},
             {ProfileKeys::PERMANENT_ATTACK_PERCENT, manager->get_permanent_attack_percent()},
             {ProfileKeys::PERMANENT_MAX_HEALTH_PERCENT, manager->get_permanent_max_health_percent()},
             {ProfileKeys::AD_MILESTONE_WAREHOUSE_BONUS, manager->get_ad_milestone_warehouse_bonus()},
             {ProfileKeys::WAREHOUSE_SIZE, manager->get_warehouse_size()},
             {ProfileKeys::BACKPACK_SIZE, manager->get_backpack_size()}},
        false);
}

void AdMilestoneManager::_apply_to_active_player() {
    PlayerBody* player = PlayerBody::live_player();
    if (player == nullptr) return;
    player->apply_skill_tree_max_health();
    player->refresh_stats();
}
