#pragma once
// The advert SDK as the game sees it: an availability test, a start with the application id and name
// (answered later by start_reply), a busy test, the native module's readiness, and loading a rewarded or a
// full-screen advert by placement id, whose outcome arrives as reply codes on the main loop.
//
// No advert SDK is part of this build. AdvertServicesAbsent (the default) has none; DesktopAdvertServices
// stands in for it on the phone profile of a desktop build: it starts at once and, 2 s of engine time after
// a load, reports a watched advert; FakeAdvertServices is scripted by tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/signal.hpp"
#include "platform/installed_services.hpp"

// Reply codes of the two advert kinds.
struct AdvertReplyCode {
    // Full-screen adverts.
    static constexpr int FULLSCREEN_SHOWN = 202;
    static constexpr int FULLSCREEN_CLICKED = 203;
    static constexpr int CLOSED = 204;
    static constexpr int FULLSCREEN_COMPLETED = 205;
    static constexpr int PLAY_FAILED = 206;
    // Rewarded adverts.
    static constexpr int REWARD_VERIFIED = 207;
    static constexpr int REWARD_CHEAT = 208;
    static constexpr int SKIPPED = 209;
    static constexpr int LOAD_FAILED = 500;
};

class AdvertServices {
public:
    virtual ~AdvertServices() = default;

    // The SDK's object exists and its native module is registered.
    virtual bool is_available() const = 0;
    virtual bool is_native_module_ready() const = 0;
    // False when the start cannot be issued; otherwise start_reply follows.
    virtual bool start(const std::string& app_id, const std::string& app_name) = 0;
    // Already handling a rewarded advert.
    virtual bool is_rewarded_busy() const = 0;
    // Loads and shows an advert; false when refused at once, else the replies follow.
    virtual bool load_rewarded(const std::string& placement_id) = 0;
    virtual bool load_fullscreen(const std::string& placement_id) = 0;

    Signal<bool> start_reply;
    Signal<int, std::string> rewarded_reply;
    Signal<int, std::string> fullscreen_reply;

    // The services the game uses; an AdvertServicesAbsent until something else is installed.
    static std::shared_ptr<AdvertServices> get();
    static void set(std::shared_ptr<AdvertServices> services); // nullptr puts the default back
};

// No advert SDK.
class AdvertServicesAbsent : public AdvertServices {
public:
    bool is_available() const override { return false; }
    bool is_native_module_ready() const override { return false; }
    bool start(const std::string&, const std::string&) override { return false; }
    bool is_rewarded_busy() const override { return false; }
    bool load_rewarded(const std::string&) override { return false; }
    bool load_fullscreen(const std::string&) override { return false; }
};

// The phone profile on a desktop: every advert is watched to its end after WATCH_SECONDS of engine time.
class DesktopAdvertServices : public AdvertServices {
public:
    static constexpr double WATCH_SECONDS = 2.0;

    bool is_available() const override { return true; }
    bool is_native_module_ready() const override { return true; }
    bool start(const std::string& app_id, const std::string& app_name) override;
    bool is_rewarded_busy() const override { return _rewarded_busy; }
    bool load_rewarded(const std::string& placement_id) override;
    bool load_fullscreen(const std::string& placement_id) override;

private:
    bool _rewarded_busy = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

// One call that reached the fake advert SDK.
struct FakeAdvertCall {
    std::string operation;
    std::string argument; // the placement id, or "app_id|app_name" for a start
};

// Tests: an SDK whose answers are scripted and whose calls are recorded.
class FakeAdvertServices : public AdvertServices, public RecordedCalls<FakeAdvertCall> {
public:
    using Call = FakeAdvertCall;
    // What one start attempt does.
    enum class StartScript { SUCCEED, RETURN_FALSE, FAIL_REPLY, NO_REPLY };

    bool is_available() const override { return _available; }
    bool is_native_module_ready() const override { return _native_ready; }
    bool start(const std::string& app_id, const std::string& app_name) override;
    bool is_rewarded_busy() const override { return _rewarded_busy; }
    bool load_rewarded(const std::string& placement_id) override;
    bool load_fullscreen(const std::string& placement_id) override;

    void set_available(bool available, bool native_ready = true) {
        _available = available;
        _native_ready = native_ready;
    }
    void set_rewarded_busy(bool busy) { _rewarded_busy = busy; }
    // The next rewarded loads answer false at once (nothing replies).
    void set_refuse_loads(bool refuse) { _refuse_loads = refuse; }
    // The script of the next start attempt; attempts without one succeed.
    void queue_start(StartScript script) { _start_scripts.push_back(script); }
    // The reply codes of the next advert loaded (of either kind), sent in order at the end of the frame
    // of the load, or `delay_sec` of engine time after it. Adverts without a script get no reply.
    void queue_advert_replies(std::vector<int> codes, double delay_sec = 0.0);
    // Sends a reply now, as the SDK would on its own.
    void send_rewarded_reply(int code, const std::string& message = "") { rewarded_reply.emit(code, message); }
    void send_fullscreen_reply(int code, const std::string& message = "") { fullscreen_reply.emit(code, message); }

private:
    struct AdvertScript {
        std::vector<int> codes;
        double delay_sec = 0.0;
    };
    void _reply_to_load(bool rewarded);

    bool _available = true;
    bool _native_ready = true;
    bool _rewarded_busy = false;
    bool _refuse_loads = false;
    std::vector<StartScript> _start_scripts;
    std::vector<AdvertScript> _advert_scripts;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
