#pragma once
// DailyAdManager (node "DailyAdManager"): the daily advert module. It keeps the counters and claim flags of
// the current advert day (the device's local date, guarded against a clock set back), the day's random
// bonuses, ad-free uses, the permanent ad-free flag, stored lucky-wheel spins and the main menu's red dot;
// it requests adverts from the advert SDK (AdvertServices) and grants their rewards with a rollback when
// the forced save fails. Its twenty `daily_ad_` keys are the profile provider "daily_ad".
//
// The class is written in three parts: the day state and its profile (daily_ad_manager.cpp), the requests
// and the SDK's replies (daily_ad_manager_requests.cpp), the grants (daily_ad_manager_grants.cpp).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "src/components/player_combat_links.hpp"
#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/items/rare/item_data_ad_time_fix.hpp"
#include "src/resources/save/profile_provider.hpp"
#include "src/resources/services/equip_affix_effects.hpp"
#include "src/resources/services/player_progression.hpp"
#include "src/resources/services/skill_tree_manager.hpp"
#include "src/resources/tap_gift/tap_gift_links.hpp"
#include "src/scenes/entities/enemies/enemy_loot_links.hpp"
#include "src/scenes/entities/player/player_manager_links.hpp"

class AdvertServices;
class InventoryData;
class Timer;

class DailyAdManager : public Node,
                       public ProfileDataProvider,
                       public CloudProfileImportPreparer,
                       public ProfileExportEnricher,
                       public AdProgressProfileReload,
                       public SceneChangeStateFlush,
                       public DailyAttackBonusSource,
                       public CollectorRewardSource,
                       public DailyGoldMultiplierSource,
                       public AdTimeRepair,
                       public GiftAdFreeGrants,
                       public DailyXpBonusSource,
                       public DailyHealthBonusSource {
    QM_CLASS(DailyAdManager, Node)
public:
    static constexpr const char* NODE_NAME = ProfileServiceNames::DAILY_AD;
    static constexpr double DAY_POLL_INTERVAL_SEC = 30.0;
    static constexpr double TOAST_SEC = 3.5;
    static constexpr int AD_SDK_REWARD_VERIFIED = 207;
    static constexpr int AD_SDK_REWARD_CHEAT = 208;
    static constexpr int AD_SDK_INIT_MAX_ATTEMPTS = 3;
    static constexpr double AD_SDK_INIT_RETRY_DELAY_SEC = 2.0;
    static constexpr double AD_SDK_INIT_TIMEOUT_SEC = 15.0;

    using Slot = DailyAdCatalog::Slot;
    using InventoryRef = std::shared_ptr<InventoryData>;

    DailyAdManager() { set_name(NODE_NAME); }
    ~DailyAdManager() override;

    void _enter_tree() override;
    void _exit_tree() override;

    // ---------------------------------------------------------------- profile
    Json get_profile_patch() override;
    void reload_from_profile() override;
    bool has_read_saved_part() const override { return _profile_loaded; }
    void reload_from_profile_data(const Json& profile) override;
    Json prepare_profile_for_cloud_import(const Json& profile) override;
    Json enrich_profile_for_export(const Json& profile) override;
    // Re-applies the stored profile so that a date change or a clock set back counts before anything shows.
    void refresh_state_for_ui();
    void flush_state_before_scene_change() override;
    bool is_loaded() const { return _profile_loaded; }

    // ---------------------------------------------------------------- the day's bonuses
    double get_xp_gain_multiplier() const override;
    double get_daily_random_gold_multiplier() const override;
    double get_daily_random_equip_drop_chance_multiplier() const;
    double get_daily_random_attack_percent_bonus() const override;
    double get_daily_random_hp_multiplier() const override;
    bool is_collector_buff_active() const override;

    int64_t get_xp_bonus_percent() const { return _xp_bonus_percent; }
    int64_t get_xp_watch_count() const { return _xp_watch_count; }
    static int64_t get_xp_watch_limit() { return DailyAdCatalog::XP_BONUS_MAX_WATCHES_PER_DAY; }
    int64_t get_reforge_stone_watch_count() const { return _reforge_stone_watch_count; }
    static int64_t get_reforge_stone_watch_limit() { return DailyAdCatalog::REFORGE_STONE_MAX_WATCHES_PER_DAY; }
    int64_t get_daily_random_bonus_watch_count() const { return _random_bonus_watch_count; }
    static int64_t get_daily_random_bonus_watch_limit() { return DailyAdCatalog::RANDOM_BONUS_MAX_WATCHES_PER_DAY; }
    std::map<int, int64_t> get_daily_random_bonus_percents() const;
    int64_t get_daily_random_bonus_percent_for_type(int type) const;
    bool is_daily_pack_claimed(int slot) const;
    bool is_time_cheat_blocked() const { return _time_cheat_blocked; }
    const std::string& get_current_day_key() const { return _utc_day; }

    // ---------------------------------------------------------------- ad-free, wheel, red dot, time fix
    bool has_ad_free_uses() const { return _ad_free_uses > 0; }
    int64_t get_ad_free_uses() const { return _ad_free_uses; }
    std::string get_ad_free_hint() const;
    void add_ad_free_uses(int64_t count) override;
    bool is_ad_free_permanent() const { return _ad_free_permanent; }
    void set_ad_free_permanent(bool value) override;
    int64_t get_phone_wheel_spin_count() const { return _phone_wheel_spin_count; }
    bool consume_phone_wheel_spin();
    bool is_daily_ad_dot_visible() const;
    void dismiss_daily_ad_dot();
    struct TimeFixResult {
        bool was_blocked = false;
        int64_t now_unix = 0;
        std::string now_day;
    };
    TimeFixResult clear_time_cheat_block_with_result();
    bool clear_time_cheat_block() override { return clear_time_cheat_block_with_result().was_blocked; }

    // ---------------------------------------------------------------- requests
    void request_rewarded_ad(int slot);
    bool is_ad_busy() const { return _pending_slot >= 0; }
    int get_pending_slot() const { return _pending_slot; }
    void init_ad_sdk(bool user_requested = false);
    bool is_ad_sdk_initializing() const { return _ad_sdk_init_pending; }
    bool is_ad_sdk_initialized() const { return _ad_sdk_initialized; }
    // Empty when the slot may be requested, else the first failing rule's (untranslated) reason.
    std::string get_xp_bonus_block_reason() const;
    std::string get_daily_random_bonus_block_reason() const;
    std::string get_reforge_stone_block_reason() const;
    std::string get_daily_pack_block_reason(int slot) const;
    // The reason of whichever check applies to `slot` ("" for the wheel).
    std::string get_slot_block_reason(int slot) const;

    // ---------------------------------------------------------------- grants
    void set_inventories(InventoryRef player_inventory, InventoryRef warehouse_inventory);
    std::vector<InventoryRef> get_reward_inventories() const;

    // After every change of the day state or of the request state.
    Signal<> state_changed;
    // Once per successful grant: the slot, the reward's summary, whether an advert was watched.
    Signal<int, const std::string&, bool> reward_granted;

private:
    friend class DailyAdManagerTestAccess;

    // Day state and profile.
    void _apply_profile_state(Json profile);
    void _persist_time_state(int64_t now_unix);
    void _save_state(bool force);
    Json _state_patch() const; // the nineteen keys the service writes (all but the trusted time)
    Json _full_patch() const;  // the twenty keys, the trusted time read from the stored profile
    void _on_day_poll();
    void _on_app_resumed();
    void _notify(const std::string& text, int kind) const;

    // Requests.
    bool _allow_editor_simulated_ad() const;
    void _begin_rewarded_ad_load(int slot);
    void _clear_pending_ad_request();
    void _bind_sdk(AdvertServices& sdk);
    void _on_ad_sdk_init_callback(bool success);
    void _on_ad_sdk_init_timeout();
    void _schedule(double seconds, std::function<void()> fn);
    void _continue_pending_rewarded_ad_load();
    // The SDK when the pending `slot` may load its advert now; else the request ends with the reason.
    std::shared_ptr<AdvertServices> _sdk_ready_to_load(int slot, const std::string& placement);
    void _load_ad_sdk_rewarded_ad(int slot);
    void _load_ad_sdk_fullscreen_ad(int slot);
    void _on_ad_sdk_reward_callback(int code, const std::string& msg);
    void _on_ad_sdk_fullscreen_callback(int code, const std::string& msg);
    void _grant_fullscreen_reward();
    static void _log_ad_sdk_ad_error(int code, const std::string& msg);

    // Grants.
    struct GrantSnapshot {
        int64_t xp_watch_count, xp_bonus_percent, reforge_stone_watch_count, random_bonus_watch_count, ad_free_uses;
        std::array<int64_t, 4> random_bonus_percents;
        std::array<bool, DailyAdCatalog::SLOT_COUNT> daily_claimed;
    };
    GrantSnapshot _snapshot() const;
    void _fail_persisted_grant(const GrantSnapshot& before, const char* message);
    void _on_reward_verified(int slot);
    void _grant_with_ad_free(int slot);
    void _grant_ad_free_permanent(int slot);
    bool _grant(int slot, bool use_ad_free, bool watched_ad);
    std::string _get_inventory_block_reason(int slot) const;
    bool _try_grant_item_entries(const std::vector<DailyAdCatalog::RewardEntry>& entries);
    void _rollback_item_entries(const std::vector<DailyAdCatalog::RewardEntry>& entries);
    static std::string _format_reward_summary(const std::vector<DailyAdCatalog::RewardEntry>& entries);
    bool _persist_after_reward_grant();
    bool _grant_daily_random_bonus_ad(bool use_ad_free, bool watched_ad);
    bool _grant_xp_bonus_ad(bool use_ad_free, bool watched_ad);
    bool _grant_item_slot(int slot, bool use_ad_free, bool watched_ad);
    bool _grant_collector_buff(bool use_ad_free, bool watched_ad);
    bool _grant_phone_wheel_ad(bool watched_ad);
    void _finish_grant(int slot, std::string summary, bool use_ad_free, bool watched_ad, const std::string& toast);
    void _track_lifetime_rewarded_ad_watch();

    // Day state.
    std::string _utc_day;
    std::string _dot_dismissed_day;
    Timer* _day_poll_timer = nullptr;
    int64_t _xp_watch_count = 0;
    int64_t _xp_bonus_percent = 0;
    int64_t _reforge_stone_watch_count = 0;
    int64_t _random_bonus_watch_count = 0;
    std::array<int64_t, 4> _random_bonus_percents{};
    // Request state.
    int _pending_slot = -1;
    bool _ad_bound = false;
    bool _fullscreen_ad_shown = false;
    bool _fullscreen_ad_skipped = false;
    bool _fullscreen_ad_granted = false;
    bool _ad_sdk_initialized = false;
    bool _ad_sdk_init_pending = false;
    int _ad_sdk_init_attempts = 0;
    bool _ad_sdk_init_timeout_pending = false;
    bool _start_reply_bound = false;
    std::vector<Connection> _sdk_connections;
    std::shared_ptr<AdvertServices> _bound_sdk;
    // Not daily.
    int64_t _ad_free_uses = 0;
    bool _ad_free_permanent = false;
    int64_t _phone_wheel_spin_count = 0;
    std::array<bool, DailyAdCatalog::SLOT_COUNT> _daily_claimed{};
    bool _time_cheat_blocked = false;
    std::weak_ptr<InventoryData> _player_inventory;
    std::weak_ptr<InventoryData> _warehouse_inventory;
    bool _profile_loaded = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
