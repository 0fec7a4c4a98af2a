#pragma once
// AdMilestoneManager (node "AdMilestoneManager"): counts every daily advert reward over the life of the
// profile, up to 500, and claims the permanent reward of each tier (AdMilestoneCatalog) the moment the
// count reaches it, through the player manager. Its two keys are the profile provider "ad_milestone".
// A claim is never rolled back: it is persisted with the store's debounced write.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class InventoryData;

class AdMilestoneManager : public Node,
                           public ProfileDataProvider,
                           public CloudProfileImportPreparer,
                           public ProfileExportEnricher,
                           public AdProgressProfileReload {
    QM_CLASS(AdMilestoneManager, Node)
public:
    static constexpr const char* NODE_NAME = ProfileServiceNames::AD_MILESTONE;

    AdMilestoneManager() { set_name(NODE_NAME); }

    void _enter_tree() override;

    // ProfileDataProvider: the two keys; empty before a non-empty profile was read.
    Json get_profile_patch() override;
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _loaded; }
    // AdProgressProfileReload.
    void reload_from_profile_data(const Json& profile) override;
    // A deep copy with the two keys (when present) brought into range.
    Json prepare_profile_for_cloud_import(const Json& profile) override;
    Json enrich_profile_for_export(const Json& profile) override;

    void set_inventories(std::shared_ptr<InventoryData> player_inventory,
                         std::shared_ptr<InventoryData> warehouse_inventory);

    bool is_loaded() const { return _loaded; }
    int64_t get_lifetime_total() const { return _lifetime_total; }
    int64_t get_claimed_tier() const { return _claimed_tier; }
    int64_t get_next_milestone_tier() const;
    int64_t get_ads_until_next_milestone() const;
    bool is_milestone_unlocked(int64_t tier) const { return _lifetime_total >= tier; }
    bool is_milestone_claimed(int64_t tier) const { return _claimed_tier >= tier; }

    // One counted advert (the daily advert service, after a persisted grant).
    void record_rewarded_ad_watched();
    // Claims every reached tier; answers their milestone lines.
    std::vector<std::string> try_claim_pending_milestones(bool notify);

    Signal<> state_changed;
    Signal<const std::vector<std::string>&> milestones_claimed;

private:
    void _grant_tier(int64_t tier);
    void _persist();
    void _apply_to_active_player();

    int64_t _lifetime_total = 0;
    int64_t _claimed_tier = 0;
    bool _loaded = false;
    std::weak_ptr<InventoryData> _player_inventory;
    std::weak_ptr<InventoryData> _warehouse_inventory;
};
