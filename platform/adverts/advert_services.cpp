/*
 * Installs and looks up the advert services, and gives the desktop and the scripted variant their
 * behaviour. A load or start returns at once whether it was accepted, and the outcome comes later
 * through a reply signal. Those later replies go through run_later, which ties each one to the
 * sender's _alive token, so destroying the services cancels what is pending.
 */
#include "platform/adverts/advert_services.hpp"

#include <algorithm>
#include <functional>

#include "engine/core/deferred.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {
using Installed = InstalledServices<AdvertServices, AdvertServicesAbsent>;

// Runs `fn` after `seconds` of engine time (pauses included), or at the end of the frame for 0; never
// after the owner behind `alive` is gone.
void run_later(double seconds, const std::shared_ptr<int>& alive, std::function<void()> fn) {
    // Holding only a weak pointer matters: a shared copy inside the callback would keep the token
    // alive, and the expiry test would then never stop a call into a destroyed owner.
    std::weak_ptr<int> weak = alive;
    auto guarded = [weak, fn = std::move(fn)]() {
        if (!weak.expired()) fn();
    };
    SceneTree* tree = SceneTree::get_singleton();
    // Without a scene tree there is no timer to wait on, so the delay is dropped and the callback
    // is merely deferred.
    if (seconds <= 0.0 || tree == nullptr) {
        call_deferred(std::move(guarded));
        return;
    }
    tree->create_timer(seconds, true)->timeout.connect(std::move(guarded));
}
} // namespace

std::shared_ptr<AdvertServices> AdvertServices::get() { return Installed::get(); }

void AdvertServices::set(std::shared_ptr<AdvertServices> services) { Installed::set(std::move(services)); }

bool DesktopAdvertServices::start(const std::string& app_id, const std::string& /*app_name*/) {
    if (app_id.empty()) return false;
    // Deferred rather than emitted here, so the caller sees the return value before the reply.
    run_later(0.0, _alive, [this] { start_reply.emit(true); });
    return true;
}

bool DesktopAdvertServices::load_rewarded(const std::string& placement_id) {
    if (placement_id.empty() || _rewarded_busy) return false;
    _rewarded_busy = true;
    run_later(WATCH_SECONDS, _alive, [this] {
        // Cleared before the emit, so a listener can load the next advert from within the reply.
        _rewarded_busy = false;
        rewarded_reply.emit(AdvertReplyCode::REWARD_VERIFIED, "");
    });
    return true;
}

bool DesktopAdvertServices::load_fullscreen(const std::string& placement_id) {
    if (placement_id.empty()) return false;
    run_later(0.0, _alive, [this] { fullscreen_reply.emit(AdvertReplyCode::FULLSCREEN_SHOWN, ""); });
    // Each accepted load sends 202 at the end of the frame, then 205 and 204 together 2 s later;
    // no busy flag holds back a second load.
    run_later(WATCH_SECONDS, _alive, [this] {
        fullscreen_reply.emit(AdvertReplyCode::FULLSCREEN_COMPLETED, "");
        fullscreen_reply.emit(AdvertReplyCode::CLOSED, "");
    });
    return true;
}

bool FakeAdvertServices::start(const std::string& app_id, const std::string& app_name) {
    _calls.push_back({"start", app_id + "|" + app_name});
    StartScript script = StartScript::SUCCEED;
    if (!_start_scripts.empty()) {
        // Each attempt uses up one script, including those that return false or stay silent.
        script = _start_scripts.front();
        _start_scripts.erase(_start_scripts.begin());
    }
    switch (script) {
    case StartScript::RETURN_FALSE: return false;
    case StartScript::NO_REPLY: return true;
    case StartScript::SUCCEED:
    case StartScript::FAIL_REPLY: break;
    }
    const bool success = script == StartScript::SUCCEED;
    run_later(0.0, _alive, [this, success] { start_reply.emit(success); });
    return true;
}

bool FakeAdvertServices::load_rewarded(const std::string& placement_id) {
    _calls.push_back({"load_rewarded", placement_id});
    // A refused load leaves the queued replies in place for the next accepted one.
    if (_refuse_loads) return false;
    _reply_to_load(true);
    return true;
}

bool FakeAdvertServices::load_fullscreen(const std::string& placement_id) {
    _calls.push_back({"load_fullscreen", placement_id});
    _reply_to_load(false);
    return true;
}

void FakeAdvertServices::queue_advert_replies(std::vector<int> codes, double delay_sec) {
    _advert_scripts.push_back({std::move(codes), delay_sec});
}

void FakeAdvertServices::_reply_to_load(bool rewarded) {
    if (_advert_scripts.empty()) return;
    AdvertScript script = std::move(_advert_scripts.front());
    _advert_scripts.erase(_advert_scripts.begin());
    // The codes move into the callback because their queue entry is already erased. With {202,
    // 204} and a delay of 1.0, a full-screen load emits both in that order one second later.
    run_later(script.delay_sec, _alive, [this, rewarded, codes = std::move(script.codes)] {
        for (int code : codes) {
            if (rewarded)
                rewarded_reply.emit(code, "");
            else
                fullscreen_reply.emit(code, "");
        }
    });
}
