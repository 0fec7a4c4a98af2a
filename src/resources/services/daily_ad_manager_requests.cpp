// DailyAdManager: requests and the advert SDK's replies. One request at a time; the SDK is started by the
// first request, with up to three attempts a series, each with its own time limit.

#include <algorithm>
#include <cctype>

#include "engine/core/deferred.hpp"
#include "engine/core/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "platform/adverts/advert_services.hpp"
#include "src/resources/services/daily_ad_manager.hpp"
#include "src/resources/services/game_notification_hub.hpp"
#include "src/resources/services/locale_manager.hpp"

namespace {
using Cat = DailyAdCatalog;
using Hub = GameNotificationHub;

constexpr const char* MSG_BLOCKED = "检测到系统时间异常，今日广告奖励暂不可用";
constexpr const char* MSG_NO_WATCHES = "今日观看次数已用完";
constexpr const char* MSG_LOADING = "广告加载中，请稍候";
constexpr const char* MSG_NO_PLACEMENT = "广告位 ID 尚未配置";
constexpr const char* MSG_ANDROID_ONLY = "激励广告仅支持 Android 版本";
constexpr const char* MSG_SDK_STARTING = "广告 SDK 初始化中，请稍候";
constexpr const char* MSG_SDK_NOT_READY = "广告 SDK 尚未就绪，请稍后再试";
constexpr const char* MSG_PLUGIN_NOT_READY = "广告插件未就绪，请重启游戏后再试";
constexpr const char* MSG_LOAD_FAILED = "广告加载失败，请稍后再试";
constexpr const char* MSG_SDK_INIT_FAILED = "广告 SDK 初始化失败，请稍后再试";
constexpr const char* MSG_SDK_INIT_TIMEOUT = "广告 SDK 初始化超时，请稍后再试";
constexpr const char* MSG_REWARD_CHEAT = "广告奖励验证失败";
constexpr const char* MSG_PLAY_FAILED = "广告播放失败，请稍后再试";
} // namespace

// The block reasons share one convention: an empty string means that the slot may be requested,
// any other text is shown to the player. The clock check comes first, so it hides the other
// reasons.
std::string DailyAdManager::get_xp_bonus_block_reason() const {
    if (_time_cheat_blocked) return MSG_BLOCKED;
    // The 100 is written into the text, so it must be changed along with XP_BONUS_MAX_PERCENT.
    if (_xp_bonus_percent >= Cat::XP_BONUS_MAX_PERCENT) return "经验加成已达上限 +100%";
    if (_xp_watch_count >= Cat::XP_BONUS_MAX_WATCHES_PER_DAY) return MSG_NO_WATCHES;
    return "";
}

std::string DailyAdManager::get_daily_random_bonus_block_reason() const {
    if (_time_cheat_blocked) return MSG_BLOCKED;
    if (_random_bonus_watch_count >= Cat::RANDOM_BONUS_MAX_WATCHES_PER_DAY) return MSG_NO_WATCHES;
    // One type below its maximum is enough to keep the slot open, since the grant rolls only among
    // such types.
    const bool any_below =
        std::any_of(Cat::RANDOM_BONUS_TYPES.begin(), Cat::RANDOM_BONUS_TYPES.end(), [this](auto type) {
            return get_daily_random_bonus_percent_for_type(type) < Cat::RANDOM_BONUS_MAX_PERCENT;
        });
    if (!any_below)
        return LocaleManager::tr_fmt("所有随机加成已达上限 +%d%%", {std::to_string(Cat::RANDOM_BONUS_MAX_PERCENT)});
    return "";
}

std::string DailyAdManager::get_reforge_stone_block_reason() const {
    if (_time_cheat_blocked) return MSG_BLOCKED;
    if (_reforge_stone_watch_count >= Cat::REFORGE_STONE_MAX_WATCHES_PER_DAY) return MSG_NO_WATCHES;
    // Room is looked at last, so a player who has used up the day's watches is not told to clear
    // the backpack for nothing.
    return _get_inventory_block_reason(Cat::REFORGE_STONE_PACK);
}

std::string DailyAdManager::get_daily_pack_block_reason(int slot) const {
    if (_time_cheat_blocked) return MSG_BLOCKED;
    if (is_daily_pack_claimed(slot)) return LocaleManager::tr_fmt("今日%s已领取", {Cat::get_slot_title(slot)});
    return _get_inventory_block_reason(slot);
}

// The wheel and unknown slot numbers both get an empty string here. An empty answer is thus no
// proof that the slot exists; request_rewarded_ad tests that separately.
std::string DailyAdManager::get_slot_block_reason(int slot) const {
    if (slot == Cat::XP_BONUS) return get_xp_bonus_block_reason();
    if (slot == Cat::DAILY_RANDOM_BONUS) return get_daily_random_bonus_block_reason();
    if (slot == Cat::REFORGE_STONE_PACK) return get_reforge_stone_block_reason();
    if (Cat::is_daily_once_slot(slot)) return get_daily_pack_block_reason(slot);
    return "";
}

bool DailyAdManager::_allow_editor_simulated_ad() const {
    return Cat::is_module_visible() && Cat::is_editor_simulation();
}

// The order of the checks decides what a press costs: permanent ad-free grants at once, then a
// blocked slot is refused, then a counted ad-free use is spent, and only after that is an advert
// requested. Moving the counted use above the block reason would let it go to a slot that cannot
// be granted.
void DailyAdManager::request_rewarded_ad(int slot) {
    if (!Cat::is_module_visible()) return;
    // Must come before the checks, which read the counters and flags it refreshes.
    refresh_state_for_ui();
    if (is_ad_busy()) {
        _notify(MSG_LOADING, Hub::INFO);
        return;
    }
    if (_ad_free_permanent) {
        _grant_ad_free_permanent(slot);
        return;
    }
    if (!Cat::is_slot(slot)) return;
    if (slot != Cat::PHONE_WHEEL) {
        const std::string reason = get_slot_block_reason(slot);
        if (!reason.empty()) {
            _notify(reason, Hub::WARNING);
            return;
        }
    }
    if (_ad_free_uses > 0 && slot != Cat::PHONE_WHEEL) {
        _grant_with_ad_free(slot);
        return;
    }
    const std::string placement =
        slot == Cat::PHONE_WHEEL ? Cat::get_fullscreen_ad_unit_id(slot) : Cat::get_rewarded_ad_unit_id(slot);
    // An editor run may go on without a placement, because the simulated path does not use one.
    if (placement.empty() && !_allow_editor_simulated_ad()) {
        _notify(MSG_NO_PLACEMENT, Hub::WARNING);
        return;
    }
    // Set before loading begins, as the later steps compare against it and give up when it does
    // not match. The three flags are cleared so that nothing from an earlier fullscreen advert
    // counts towards this one.
    _pending_slot = slot;
    _fullscreen_ad_shown = _fullscreen_ad_skipped = _fullscreen_ad_granted = false;
    state_changed.emit();
    _begin_rewarded_ad_load(slot);
}

// Takes one of three ways: a simulated reward in the editor, a refusal, or the real SDK, which is
// started first if need be. In each refusal the pending slot is cleared, or the next request would
// be blocked by a dead one.
void DailyAdManager::_begin_rewarded_ad_load(int slot) {
    const std::shared_ptr<AdvertServices> sdk = AdvertServices::get();
    const bool available = sdk && sdk->is_available();
    if (_allow_editor_simulated_ad() && !available) {
        std::weak_ptr<int> alive = _alive;
        // Runs later, so both the object and the request may be gone by then. The token shows
        // whether the object still lives, the slot comparison whether this request still stands.
        call_deferred([this, alive, slot] {
            if (alive.expired() || _pending_slot != slot) return;
            _clear_pending_ad_request();
            _on_reward_verified(slot);
        });
        return;
    }
    if (!available) {
        _clear_pending_ad_request();
        _notify(MSG_ANDROID_ONLY, Hub::WARNING);
        return;
    }
    const std::string placement =
        slot == Cat::PHONE_WHEEL ? Cat::get_fullscreen_ad_unit_id(slot) : Cat::get_rewarded_ad_unit_id(slot);
    // Tested again because an editor run passes request_rewarded_ad with an empty placement, yet
    // still reaches this point when an SDK is available.
    if (placement.empty()) {
        _clear_pending_ad_request();
        _notify(MSG_NO_PLACEMENT, Hub::WARNING);
        return;
    }
    if (!_ad_sdk_initialized) {
        init_ad_sdk(true);
        if (_ad_sdk_initialized) {
            _continue_pending_rewarded_ad_load();
        } else if (_ad_sdk_init_pending) {
            // The pending slot is kept here on purpose: when the start succeeds,
            // _on_ad_sdk_init_callback takes the load up from it.
            _notify(MSG_SDK_STARTING, Hub::INFO);
        } else {
            _clear_pending_ad_request();
            _notify(MSG_SDK_NOT_READY, Hub::WARNING);
        }
        return;
    }
    _continue_pending_rewarded_ad_load();
}

// Minus one means that no request is open. Callers that still need the slot must copy it first.
// The fullscreen flags are not touched here.
void DailyAdManager::_clear_pending_ad_request() {
    _pending_slot = -1;
    state_changed.emit();
}

// The connections are kept so that init_ad_sdk can cut them when the SDK object changes. The
// handlers capture this without a life check, so the connections must not outlive the object.
void DailyAdManager::_bind_sdk(AdvertServices& sdk) {
    _sdk_connections.push_back(sdk.rewarded_reply.connect(
        [this](int code, const std::string& msg) { _on_ad_sdk_reward_callback(code, msg); }));
    _sdk_connections.push_back(sdk.fullscreen_reply.connect(
        [this](int code, const std::string& msg) { _on_ad_sdk_fullscreen_callback(code, msg); }));
}

// Runs fn after the delay unless this object has been destroyed by then. There is no way to cancel
// a timer, so each callback has to check for itself whether it is still wanted.
void DailyAdManager::_schedule(double seconds, std::function<void()> fn) {
    std::weak_ptr<int> alive = _alive;
    auto guarded = [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    };
    SceneTree* tree = SceneTree::get_singleton();
    if (tree == nullptr || !is_inside_tree()) {
        // Not in the tree yet: arm the timer at the end of the frame.
        call_deferred([seconds, guarded] {
            // If there is still no scene tree at that point, the timer is never made and fn does
            // not run.
            if (SceneTree* t = SceneTree::get_singleton()) t->create_timer(seconds, true)->timeout.connect(guarded);
        });
        return;
    }
    tree->create_timer(seconds, true)->timeout.connect(guarded);
}

// Called with true for a player's request and with false for a timed retry. A retry respects a
// start already under way and the attempt limit; a player's request overrides both.
void DailyAdManager::init_ad_sdk(bool user_requested) {
    // Also ends a retry that was scheduled before a late success arrived.
    if (_ad_sdk_initialized) return;
    if (_ad_sdk_init_pending) {
        if (!user_requested) return;
        push_warning("DailyAdManager: the advert SDK's start did not answer in time; starting again");
        _ad_sdk_init_pending = false;
        _ad_sdk_init_timeout_pending = false;
    }
    const std::shared_ptr<AdvertServices> sdk = AdvertServices::get();
    // Bound once for each SDK object. When another object takes its place, the old connections are
    // cut first and the start reply is marked as unbound, so that it is connected anew below.
    if (sdk && (!_ad_bound || _bound_sdk != sdk)) {
        for (Connection& c : _sdk_connections) c.disconnect();
        _sdk_connections.clear();
        _start_reply_bound = false;
        _bind_sdk(*sdk);
        _bound_sdk = sdk;
        _ad_bound = true;
    }
    if (!sdk || !sdk->is_available()) return;
    const std::string app_id = AdSdkConfig::app_id();
    if (app_id.empty()) {
        push_warning("DailyAdManager: the advert application id is not configured; the advert SDK is not started");
        return;
    }
    // After a full series has failed, timed retries stop for good. A player's new request sets the
    // count back to 0 and so opens another series.
    if (_ad_sdk_init_attempts >= AD_SDK_INIT_MAX_ATTEMPTS) {
        if (!user_requested) return;
        _ad_sdk_init_attempts = 0;
    }
    // Connected once and reused by the retries; connecting on every attempt would run the reply
    // handler several times for one answer.
    if (!_start_reply_bound) {
        _sdk_connections.push_back(sdk->start_reply.connect([this](bool ok) { _on_ad_sdk_init_callback(ok); }));
        _start_reply_bound = true;
    }
    // The state is set before start() is called, so a reply that arrives during the call is not
    // overwritten afterwards.
    _ad_sdk_init_pending = true;
    ++_ad_sdk_init_attempts;
    _ad_sdk_init_timeout_pending = true;
    _schedule(AD_SDK_INIT_TIMEOUT_SEC, [this] { _on_ad_sdk_init_timeout(); });
    if (!sdk->start(app_id, AdSdkConfig::app_name())) {
        _ad_sdk_init_pending = false;
        _ad_sdk_init_timeout_pending = false;
        std::weak_ptr<int> alive = _alive;
        // A refused start is handled as a failed attempt, but deferred, so the caller sees the
        // cleared pending flag before the retry logic runs.
        call_deferred([this, alive] {
            if (!alive.expired()) _on_ad_sdk_init_callback(false);
        });
    }
}

// Handles the SDK's answer as well as a start that was refused outright. Success also resets the
// attempt count, while failure either schedules the next attempt or ends the series.
void DailyAdManager::_on_ad_sdk_init_callback(bool success) {
    _ad_sdk_init_pending = false;
    _ad_sdk_init_timeout_pending = false;
    if (success) {
        _ad_sdk_initialized = true;
        _ad_sdk_init_attempts = 0;
        state_changed.emit();
        if (_pending_slot >= 0) {
            std::weak_ptr<int> alive = _alive;
            // Whether a request is still open is tested again inside
            // _continue_pending_rewarded_ad_load, since it may be cleared before the deferred call
            // runs.
            call_deferred([this, alive] {
                if (!alive.expired()) _continue_pending_rewarded_ad_load();
            });
        }
        return;
    }
    push_warning("DailyAdManager: the advert SDK did not start (attempt " + std::to_string(_ad_sdk_init_attempts) +
                 " of " + std::to_string(AD_SDK_INIT_MAX_ATTEMPTS) + ")");
    // The count was raised before the start, so with a limit of 3 the failures at counts 1 and 2
    // schedule a retry and the one at 3 gives up. A request that is still open stays pending
    // between attempts.
    if (_ad_sdk_init_attempts < AD_SDK_INIT_MAX_ATTEMPTS) {
        _schedule(AD_SDK_INIT_RETRY_DELAY_SEC, [this] { init_ad_sdk(false); });
        return;
    }
    if (_pending_slot >= 0) {
        // Cleared directly rather than through _clear_pending_ad_request, because state_changed is
        // emitted below whether or not a request was open.
        _pending_slot = -1;
        _notify(MSG_SDK_INIT_FAILED, Hub::WARNING);
    }
    state_changed.emit();
}

// Treats silence like a failed attempt, with the same retry and the same limit, but with its own
// message at the end. The reply connection stays, so a success that arrives late is still
// accepted.
void DailyAdManager::_on_ad_sdk_init_timeout() {
    // The timer runs on even when the SDK has answered. The answer clears these flags, so a call
    // that finds them cleared has nothing to do.
    if (!_ad_sdk_init_timeout_pending || !_ad_sdk_init_pending || _ad_sdk_initialized) return;
    push_warning("DailyAdManager: the advert SDK's start got no answer within " +
                 std::to_string(int(AD_SDK_INIT_TIMEOUT_SEC)) + " s");
    _ad_sdk_init_pending = false;
    _ad_sdk_init_timeout_pending = false;
    if (_ad_sdk_init_attempts < AD_SDK_INIT_MAX_ATTEMPTS) {
        _schedule(AD_SDK_INIT_RETRY_DELAY_SEC, [this] { init_ad_sdk(false); });
        state_changed.emit();
        return;
    }
    if (_pending_slot >= 0) {
        _pending_slot = -1;
        _notify(MSG_SDK_INIT_TIMEOUT, Hub::WARNING);
    }
    state_changed.emit();
}

void DailyAdManager::_continue_pending_rewarded_ad_load() {
    if (_pending_slot < 0 || !_ad_sdk_initialized) return;
    if (_pending_slot == Cat::PHONE_WHEEL)
        _load_ad_sdk_fullscreen_ad(_pending_slot);
    else
        _load_ad_sdk_rewarded_ad(_pending_slot);
}

// Gives the SDK when loading may begin. Null means that the caller must simply stop: either the
// request is no longer the open one, or it has been cleared here and the player told why.
std::shared_ptr<AdvertServices> DailyAdManager::_sdk_ready_to_load(int slot, const std::string& placement) {
    if (_pending_slot != slot) return nullptr;
    std::shared_ptr<AdvertServices> sdk = AdvertServices::get();
    const char* refusal = nullptr;
    int kind = Hub::WARNING;
    if (!_ad_sdk_initialized || !sdk) {
        refusal = MSG_SDK_NOT_READY;
    } else if (placement.empty()) {
        refusal = MSG_NO_PLACEMENT;
    } else if (sdk->is_rewarded_busy()) {
        // A busy SDK is a passing state, so it is reported as information rather than as a
        // warning, but this request is dropped all the same.
        refusal = MSG_LOADING;
        kind = Hub::INFO;
    }
    if (refusal == nullptr) return sdk;
    _clear_pending_ad_request();
    _notify(refusal, kind);
    return nullptr;
}

void DailyAdManager::_load_ad_sdk_rewarded_ad(int slot) {
    const std::string placement = Cat::get_rewarded_ad_unit_id(slot);
    const std::shared_ptr<AdvertServices> sdk = _sdk_ready_to_load(slot, placement);
    // After an accepted load the request stays open, and the reward callback ends it. Only a
    // refused load is cleaned up here.
    if (!sdk || sdk->load_rewarded(placement)) return;
    _clear_pending_ad_request();
    const bool plugin_missing = !sdk->is_available() || !sdk->is_native_module_ready();
    _notify(plugin_missing ? MSG_PLUGIN_NOT_READY : MSG_LOAD_FAILED, Hub::WARNING);
}

void DailyAdManager::_load_ad_sdk_fullscreen_ad(int slot) {
    const std::string placement = Cat::get_fullscreen_ad_unit_id(slot);
    // The result is not looked at here; success and failure both come in through
    // _on_ad_sdk_fullscreen_callback.
    if (const std::shared_ptr<AdvertServices> sdk = _sdk_ready_to_load(slot, placement))
        sdk->load_fullscreen(placement);
}

// Replies without an open request, or while the wheel's is open, are ignored. The slot is copied
// and the request cleared before the reward is given, so a second verified reply finds nothing
// left to grant.
void DailyAdManager::_on_ad_sdk_reward_callback(int code, const std::string& msg) {
    if (_pending_slot < 0 || _pending_slot == Cat::PHONE_WHEEL) return;
    const int slot = _pending_slot;
    if (code == AD_SDK_REWARD_VERIFIED) {
        _clear_pending_ad_request();
        _on_reward_verified(slot);
    } else if (code == AD_SDK_REWARD_CHEAT) {
        _clear_pending_ad_request();
        _notify(MSG_REWARD_CHEAT, Hub::WARNING);
    } else if (code == AdvertReplyCode::PLAY_FAILED) {
        _clear_pending_ad_request();
        _log_ad_sdk_ad_error(code, msg);
        // Closed or skipped before a verified reply: the request ends without a reward and without
        // a message.
        _notify(MSG_PLAY_FAILED, Hub::WARNING);
    } else if (code == AdvertReplyCode::CLOSED || code == AdvertReplyCode::SKIPPED) {
        _clear_pending_ad_request();
    } else if (code >= AdvertReplyCode::LOAD_FAILED) {
        _clear_pending_ad_request();
        _log_ad_sdk_ad_error(code, msg);
        _notify(MSG_LOAD_FAILED, Hub::WARNING);
    }
}

// Shown and skipped are only remembered; completed or closed decides. Shown then closed grants the
// spin, while shown, skipped, closed clears the request without one. After a completed reply has
// granted, the closed reply that follows finds no pending wheel and returns at the top.
void DailyAdManager::_on_ad_sdk_fullscreen_callback(int code, const std::string& msg) {
    if (_pending_slot != Cat::PHONE_WHEEL) return;
    auto clear_all = [this] {
        _fullscreen_ad_shown = _fullscreen_ad_skipped = _fullscreen_ad_granted = false;
        _clear_pending_ad_request();
    };
    switch (code) {
    case AdvertReplyCode::FULLSCREEN_SHOWN: _fullscreen_ad_shown = true; break;
    case AdvertReplyCode::FULLSCREEN_COMPLETED: _grant_fullscreen_reward(); break;
    case AdvertReplyCode::SKIPPED: _fullscreen_ad_skipped = true; break;
    case AdvertReplyCode::CLOSED:
        if (_fullscreen_ad_shown && !_fullscreen_ad_skipped)
            _grant_fullscreen_reward();
        else
            clear_all();
        break;
    case AdvertReplyCode::PLAY_FAILED:
    case AdvertReplyCode::LOAD_FAILED:
        clear_all();
        _log_ad_sdk_ad_error(code, msg);
        _notify(MSG_PLAY_FAILED, Hub::WARNING);
        break;
    default: break;
    }
}

// The granted flag stops a second entry while the reward is being handed out. The slot is read
// before the request is cleared, as clearing sets it to -1, and the flags are reset last, ready
// for the next advert.
void DailyAdManager::_grant_fullscreen_reward() {
    if (_fullscreen_ad_granted) return;
    _fullscreen_ad_granted = true;
    const int slot = _pending_slot;
    _clear_pending_ad_request();
    _on_reward_verified(slot);
    _fullscreen_ad_shown = _fullscreen_ad_skipped = _fullscreen_ad_granted = false;
}

void DailyAdManager::_log_ad_sdk_ad_error(int code, const std::string& msg) {
    // The SDK's message is outside text: logged only, cut to 200 characters, without control characters.
    std::string clean;
    // Reading the bytes as unsigned matters: parts of UTF-8 characters are 0x80 and above and pass
    // the test, whereas as negative values they would be dropped as control characters.
    for (unsigned char c : msg) {
        if (clean.size() >= 200) break;
        if (c >= 0x20 && c != 0x7f) clean.push_back(char(c));
    }
    // Leading spaces are removed, so "  no fill" with a line break at the end is logged as "no
    // fill". A message that is empty or all spaces leaves just the code in the line.
    const auto first = clean.find_first_not_of(' ');
    std::string line = "DailyAdManager: the advert SDK reported a failure (code " + std::to_string(code) + ")";
    if (first != std::string::npos) line += ": " + clean.substr(first);
    push_warning(line);
}
