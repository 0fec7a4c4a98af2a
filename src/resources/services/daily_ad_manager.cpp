/*
 * Keeps the advert day's state in memory and in step with the stored player profile. Each load
 * normalizes a copy of the advert keys and hands it to _apply_profile_state, which asks the time
 * guard about the clock and then treats the day as blocked, new or continuing. Changes go back
 * through the player manager's merge_profile_and_save, forced to disk where a loss would matter
 * most. The bonus getters read only the values in memory, so they are neutral until a profile has
 * been applied.
 */
#include "src/resources/services/daily_ad_manager.hpp"

#include <algorithm>

#include "engine/input/input.hpp"
#include "engine/scene/autoload.hpp"
#include "engine/scene/timer.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/adverts/daily_ad_time_guard.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"
#include "src/scenes/entities/player/player_manager.hpp"

namespace {
using Cat = DailyAdCatalog;
using Migration = DailyAdProfileMigration;
using K = ProfileKeys;

// Pulls a stored number into its allowed range instead of rejecting it: a saved -3 with lo = 0
// reads as 0.
int64_t read_clamped(const Json& profile, const char* key, int64_t lo, int64_t hi) {
    return std::clamp(Migration::read_key(profile, key), lo, hi);
}
bool read_flag(const Json& profile, const std::string& key) {
    // The checks run left to right, so the key is indexed only once it is known to exist; a
    // missing flag reads as false.
    return profile.is_object() && profile.contains(key) && Migration::read_bool(profile[key]);
}
std::string read_day(const Json& profile, const char* key) {
    std::string day = JsonUtil::get_string(profile, key);
    return day;
}
} // namespace

DailyAdManager::~DailyAdManager() {
    // The SDK object is held by shared pointer and can outlive this node, so its signals must stop
    // calling into it here.
    for (Connection& c : _sdk_connections) c.disconnect();
}

void DailyAdManager::_enter_tree() {
    // Cleared first, because the reload below returns early without a player manager and would
    // leave old percentages standing.
    _random_bonus_percents = {};
    // A day roll or a block found now reaches the disk at once (a forced write). Services started before
    // this one may not have read their parts yet; the profile store writes those parts as they were saved.
    reload_from_profile();
    // The null check keeps a second entry into the tree from adding another timer.
    if (Cat::is_module_visible() && _day_poll_timer == nullptr) {
        auto timer = std::make_unique<Timer>();
        timer->set_name("DayPollTimer");
        timer->set_wait_time(DAY_POLL_INTERVAL_SEC);
        timer->set_one_shot(false);
        // The poll must also run while the game is paused, or a day change during a pause would go
        // unnoticed until play resumes.
        timer->set_process_mode(Node::PROCESS_MODE_ALWAYS);
        timer->timeout.connect([this] { _on_day_poll(); }, this);
        // The child list owns the timer; _day_poll_timer only points at it.
        _day_poll_timer = static_cast<Timer*>(add_child(std::move(timer)));
        _day_poll_timer->start();
    }
    Input::get_singleton().app_resumed.connect([this] { _on_app_resumed(); }, this);
}

void DailyAdManager::_exit_tree() {}

// ------------------------------------------------------------------------------------------ profile

Json DailyAdManager::_state_patch() const {
    // Leaves out the last trusted time, so an ordinary save cannot change it. That key is written
    // on its own by _persist_time_state and by the clock repair.
    Json patch = {
        {K::DAILY_AD_XP_WATCH_COUNT, _xp_watch_count},
        {K::DAILY_AD_XP_BONUS_PERCENT, _xp_bonus_percent},
        {K::DAILY_AD_REFORGE_STONE_WATCH_COUNT, _reforge_stone_watch_count},
        {K::DAILY_AD_FREE_USES, _ad_free_uses},
        {K::DAILY_AD_FREE_PERMANENT, _ad_free_permanent},
        {K::DAILY_AD_PHONE_WHEEL_SPIN_COUNT, _phone_wheel_spin_count},
        {K::DAILY_AD_TIME_CHEAT_BLOCKED, _time_cheat_blocked},
        {K::DAILY_AD_LAST_UTC_DAY, _utc_day},
        {K::DAILY_AD_DOT_DISMISSED_DAY, _dot_dismissed_day},
        {K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT, _random_bonus_watch_count},
    };
    for (auto type : Cat::RANDOM_BONUS_TYPES)
        patch[Cat::get_random_bonus_percent_profile_key(type)] = _random_bonus_percents[size_t(type)];
    for (Slot slot : Cat::DAILY_ONCE_SLOTS)
        patch[Cat::get_daily_claim_profile_key(slot)] = _daily_claimed[size_t(slot)];
    return patch;
}

// Empty until a profile has been applied; otherwise the zero defaults would be handed out as if
// they were the player's saved counters.
Json DailyAdManager::get_profile_patch() { return _profile_loaded ? _full_patch() : Json::object(); }

Json DailyAdManager::_full_patch() const {
    Json patch = _state_patch();
    // Carries the stored trusted time along unchanged rather than taking the current clock.
    // Without a player manager, or with a negative stored value, it is 0.
    int64_t trusted = 0;
    if (auto* manager = autoload<PlayerManager>())
        trusted =
            std::max<int64_t>(0, Migration::read_key(manager->persisted_profile(), K::DAILY_AD_LAST_TRUSTED_UNIX));
    patch[K::DAILY_AD_LAST_TRUSTED_UNIX] = trusted;
    return patch;
}

void DailyAdManager::reload_from_profile() {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    manager->ensure_persisted_profile_loaded();
    reload_from_profile_data(manager->persisted_profile());
}

void DailyAdManager::reload_from_profile_data(const Json& profile) {
    // An empty or malformed profile changes nothing: the state in memory stays and _profile_loaded
    // is not set.
    if (!profile.is_object() || profile.empty()) return;
    // Only the advert keys are read: the rest of the profile is not copied.
    Json copy = Migration::daily_ad_keys_of(profile);
    Migration::normalize(copy);
    _apply_profile_state(std::move(copy));
}

// Works on a copy and leaves the live state alone; the imported values count only once a reload
// applies them.
Json DailyAdManager::prepare_profile_for_cloud_import(const Json& profile) {
    Json copy = profile;
    Migration::normalize(copy);
    return copy;
}

Json DailyAdManager::enrich_profile_for_export(const Json& profile) {
    // Loads on demand, since the patch below would otherwise be empty and the export would miss
    // the live values.
    if (!_profile_loaded) reload_from_profile();
    Json copy = profile;
    if (!copy.is_object()) return copy;
    const Json patch = get_profile_patch();
    // Live values overwrite those in the passed profile; keys outside the patch pass through
    // unchanged.
    for (auto it = patch.begin(); it != patch.end(); ++it) copy[it.key()] = it.value();
    return copy;
}

void DailyAdManager::refresh_state_for_ui() {
    if (!_profile_loaded) {
        reload_from_profile();
        // The reload has already applied the profile and evaluated the clock, so nothing is left
        // to do.
        return;
    }
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    Json stored = Migration::daily_ad_keys_of(manager->persisted_profile());
    // The live values fill only the keys that the stored profile lacks.
    const Json live = _state_patch();
    for (auto it = live.begin(); it != live.end(); ++it)
        if (!stored.contains(it.key())) stored[it.key()] = it.value();
    // Normalized after the gaps are filled, so stored and live values go through the same rules.
    Migration::normalize(stored);
    _apply_profile_state(std::move(stored));
}

void DailyAdManager::flush_state_before_scene_change() {
    if (!_profile_loaded) return;
    // Evaluates the clock first, so a day that has just changed is flushed with its reset counters
    // and not with yesterday's.
    refresh_state_for_ui();
    if (auto* manager = autoload<PlayerManager>()) manager->merge_profile_and_save(get_profile_patch(), false);
}

void DailyAdManager::_apply_profile_state(Json profile) {
    const DailyAdTimeGuard::Evaluation e = DailyAdTimeGuard::evaluate(profile);
    _time_cheat_blocked = e.time_cheat_blocked;
    // A block outranks a new day. Without this, a clock found to run behind could also reset the
    // claims and watch counts.
    const bool day_rolled = e.day_rolled && !_time_cheat_blocked;
    const std::string stored_day = read_day(profile, K::DAILY_AD_LAST_UTC_DAY);

    auto read_claims = [&] {
        for (Slot slot : Cat::DAILY_ONCE_SLOTS)
            _daily_claimed[size_t(slot)] = read_flag(profile, Cat::get_daily_claim_profile_key(slot));
    };
    auto read_day_counters = [&] {
        _xp_watch_count = read_clamped(profile, K::DAILY_AD_XP_WATCH_COUNT, 0, Cat::XP_BONUS_MAX_WATCHES_PER_DAY);
        _xp_bonus_percent = read_clamped(profile, K::DAILY_AD_XP_BONUS_PERCENT, 0, Cat::XP_BONUS_MAX_PERCENT);
        _random_bonus_watch_count =
            read_clamped(profile, K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT, 0, Cat::RANDOM_BONUS_MAX_WATCHES_PER_DAY);
        for (auto type : Cat::RANDOM_BONUS_TYPES)
            _random_bonus_percents[size_t(type)] = read_clamped(
                profile, Cat::get_random_bonus_percent_profile_key(type).c_str(), 0, Cat::RANDOM_BONUS_MAX_PERCENT);
    };
    auto read_reforge_and_dot = [&] {
        _reforge_stone_watch_count =
            read_clamped(profile, K::DAILY_AD_REFORGE_STONE_WATCH_COUNT, 0, Cat::REFORGE_STONE_MAX_WATCHES_PER_DAY);
        _dot_dismissed_day = read_day(profile, K::DAILY_AD_DOT_DISMISSED_DAY);
        read_claims();
    };

    if (_time_cheat_blocked) {
        // Stays on the stored day while blocked: with day 5 stored and the clock on day 3, the
        // advert day remains 5.
        _utc_day = stored_day.empty() ? e.now_day : stored_day;
        // Claims and the reforge stone count are kept, so setting the clock back does not reopen
        // slots already used.
        read_reforge_and_dot();
        // The day's bonuses are taken back while the clock runs behind.
        _xp_watch_count = 0;
        _xp_bonus_percent = 0;
        _random_bonus_watch_count = 0;
        _random_bonus_percents = {};
    } else if (day_rolled) {
        _utc_day = e.now_day;
        // Brings the red dot back for the new day.
        _dot_dismissed_day.clear();
        _xp_watch_count = 0;
        _xp_bonus_percent = 0;
        _reforge_stone_watch_count = 0;
        _random_bonus_watch_count = 0;
        _random_bonus_percents = {};
        // Every once-a-day slot opens again, together with the zeroed watch counts.
        _daily_claimed = {};
    } else {
        // Just unblocked (the counters kept through the block carry over) or an ordinary re-read.
        _utc_day = e.just_unblocked || stored_day.empty() ? e.now_day : stored_day;
        read_reforge_and_dot();
        read_day_counters();
    }
    // Read outside the three branches: ad-free uses, the permanent flag and wheel spins are not
    // daily, so neither a new day nor a block takes them away.
    _ad_free_uses = read_clamped(profile, K::DAILY_AD_FREE_USES, 0, Migration::MAX_STORED_COUNT);
    _ad_free_permanent = read_flag(profile, K::DAILY_AD_FREE_PERMANENT);
    _phone_wheel_spin_count = read_clamped(profile, K::DAILY_AD_PHONE_WHEEL_SPIN_COUNT, 0, Migration::MAX_STORED_COUNT);

    // Set before the signal below, because listeners may ask is_daily_ad_dot_visible, which
    // answers false until this is true.
    _profile_loaded = true;
    _persist_time_state(e.now_unix);
    // The reset or the revocation reaches the disk at once, at start as at the day poll or a reload.
    if (day_rolled || _time_cheat_blocked) _save_state(true);
    // Emitted last, so listeners read the finished state and not a half-applied one.
    state_changed.emit();
}

void DailyAdManager::_persist_time_state(int64_t now_unix) {
    auto* manager = autoload<PlayerManager>();
    if (manager == nullptr) return;
    const int64_t stored =
        std::max<int64_t>(0, Migration::read_key(manager->persisted_profile(), K::DAILY_AD_LAST_TRUSTED_UNIX));
    // The larger time wins, so the trusted time never moves back here: with 1000 stored, a clock
    // at 900 keeps 1000 and one at 1100 stores 1100. The write is not forced.
    manager->merge_profile_and_save(Json{{K::DAILY_AD_LAST_TRUSTED_UNIX, std::max(now_unix, stored)},
                                         {K::DAILY_AD_LAST_UTC_DAY, _utc_day},
                                         {K::DAILY_AD_TIME_CHEAT_BLOCKED, _time_cheat_blocked}},
                                    false);
}

void DailyAdManager::_save_state(bool force) {
    if (auto* manager = autoload<PlayerManager>()) manager->merge_profile_and_save(_state_patch(), force);
}

void DailyAdManager::_on_day_poll() {
    if (!Cat::is_module_visible()) return;
    // Compares only the day keys, which keeps the usual poll cheap. Any difference counts,
    // backward as well as forward. While a block holds an older or later stored day, the keys
    // differ and each poll evaluates the clock again.
    if (DailyAdTimeGuard::get_local_day_key() == _utc_day) return;
    reload_from_profile();
}

void DailyAdManager::_on_app_resumed() {
    // Only records the time; a date change is left to the day poll. Before loading, _utc_day is
    // still empty and must not overwrite the stored day.
    if (_profile_loaded) _persist_time_state(DailyAdTimeGuard::now_unix());
}

void DailyAdManager::_notify(const std::string& text, int kind) const {
    if (text.empty()) return;
    GameNotificationHub::toast(text, kind, TOAST_SEC);
}

// ------------------------------------------------------------------------------------------ the day's bonuses

double DailyAdManager::get_xp_gain_multiplier() const {
    // Turns a percentage into a factor: 25 gives 1.25 and 0 gives 1.0.
    return 1.0 + double(std::clamp<int64_t>(_xp_bonus_percent, 0, Cat::XP_BONUS_MAX_PERCENT)) / 100.0;
}

int64_t DailyAdManager::get_daily_random_bonus_percent_for_type(int type) const {
    // The range matches the four entries of _random_bonus_percents; any other type answers 0
    // instead of indexing past the array.
    if (type < 0 || type > 3) return 0;
    return std::clamp<int64_t>(_random_bonus_percents[size_t(type)], 0, Cat::RANDOM_BONUS_MAX_PERCENT);
}

std::map<int, int64_t> DailyAdManager::get_daily_random_bonus_percents() const {
    std::map<int, int64_t> out;
    for (auto type : Cat::RANDOM_BONUS_TYPES) out[type] = get_daily_random_bonus_percent_for_type(type);
    return out;
}

double DailyAdManager::get_daily_random_gold_multiplier() const {
    return 1.0 + double(get_daily_random_bonus_percent_for_type(Cat::GOLD)) / 100.0;
}
double DailyAdManager::get_daily_random_equip_drop_chance_multiplier() const {
    return 1.0 + double(get_daily_random_bonus_percent_for_type(Cat::EQUIP_DROP)) / 100.0;
}
double DailyAdManager::get_daily_random_attack_percent_bonus() const {
    // A fraction to add, not a factor like its neighbours: 10 percent gives 0.10 here, where the
    // gold getter gives 1.10.
    return double(get_daily_random_bonus_percent_for_type(Cat::ATTACK)) / 100.0;
}
double DailyAdManager::get_daily_random_hp_multiplier() const {
    return 1.0 + double(get_daily_random_bonus_percent_for_type(Cat::HP)) / 100.0;
}
bool DailyAdManager::is_collector_buff_active() const { return _daily_claimed[Cat::COLLECTOR_BUFF]; }

bool DailyAdManager::is_daily_pack_claimed(int slot) const {
    // The catalogue check comes first, so a slot it refuses is never used as an index.
    return Cat::is_daily_once_slot(slot) && _daily_claimed[size_t(slot)];
}

// ------------------------------------------------------------------------------------------ ad-free, wheel, dot

std::string DailyAdManager::get_ad_free_hint() const {
    if (_ad_free_uses <= 0) return "";
    return LocaleManager::tr_fmt("免广告剩余 %d 次", {std::to_string(_ad_free_uses)});
}

void DailyAdManager::add_ad_free_uses(int64_t count) {
    if (count <= 0) return;
    // The count is capped before the addition so that a huge value cannot overflow the sum, then
    // the sum is capped too. With one use below the cap, adding 5 ends exactly at the cap.
    _ad_free_uses = std::min(_ad_free_uses + std::min(count, Migration::MAX_STORED_COUNT), Migration::MAX_STORED_COUNT);
    _save_state(false);
    state_changed.emit();
}

void DailyAdManager::set_ad_free_permanent(bool value) {
    // An unchanged value returns early, which spares a forced write and a needless signal.
    if (value == _ad_free_permanent) return;
    _ad_free_permanent = value;
    _save_state(true);
    state_changed.emit();
}

bool DailyAdManager::consume_phone_wheel_spin() {
    if (_phone_wheel_spin_count <= 0) return false;
    --_phone_wheel_spin_count;
    // Forced, so that the spent spin is recorded at once. No state_changed follows; a caller that
    // shows the count reads it again itself.
    _save_state(true);
    return true;
}

bool DailyAdManager::is_daily_ad_dot_visible() const {
    // The dismissal is stored as a day, not as a flag, so it lapses by itself as soon as _utc_day
    // moves on.
    return Cat::is_module_visible() && _profile_loaded && _dot_dismissed_day != _utc_day;
}

void DailyAdManager::dismiss_daily_ad_dot() {
    if (_dot_dismissed_day == _utc_day) return;
    _dot_dismissed_day = _utc_day;
    _save_state(false);
    state_changed.emit();
}

DailyAdManager::TimeFixResult DailyAdManager::clear_time_cheat_block_with_result() {
    // Without a loaded profile, was_blocked would report the default false instead of what the
    // stored clock state says.
    if (!_profile_loaded) reload_from_profile();
    TimeFixResult result;
    result.was_blocked = _time_cheat_blocked;
    result.now_unix = DailyAdTimeGuard::now_unix();
    result.now_day = DailyAdTimeGuard::get_local_day_key();
    _time_cheat_blocked = false;
    // Moves the advert day to today without touching counters or claims: claims kept during the
    // block stay used, and bonuses it zeroed stay zero.
    _utc_day = result.now_day;
    if (auto* manager = autoload<PlayerManager>()) {
        // The one case in which the trusted time goes down: the player repaired the clock on purpose.
        manager->merge_profile_and_save(Json{{K::DAILY_AD_LAST_TRUSTED_UNIX, result.now_unix},
                                             {K::DAILY_AD_LAST_UTC_DAY, _utc_day},
                                             {K::DAILY_AD_TIME_CHEAT_BLOCKED, false}},
                                        true);
    }
    // Writes the remaining keys. The trusted time needed the separate merge above, because
    // _state_patch does not contain it.
    _save_state(true);
    state_changed.emit();
    return result;
}
