/*
 * Turns two inputs, the device clock and a millisecond counter, into one time that the farm can
 * build on. begin_session pairs a base time with a counter reading; later reads add the elapsed
 * counter time to that base, take the smaller of this sum and the device clock, and lift the
 * result to the anchor. commit moves the anchor forward, and the anchor and block flag are what a
 * later begin_session takes back in. All of it lives in one static State without locking, so calls
 * must not overlap across threads.
 */
#include "src/resources/farm/farm_trusted_time.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "engine/core/time.hpp"

namespace {
// The device's clocks: the Unix time the engine reports (which tests may override) and, for the
// counter, the boot-time clock, which keeps counting while the device sleeps. On the tests' virtual
// engine clock the counter follows that clock so runs are repeatable.
class DeviceFarmClock final : public FarmClockSource {
public:
    int64_t system_unix() override { return int64_t(std::floor(Time::get_unix_time())); }
    int64_t monotonic_msec() override {
        if (Time::is_virtual_clock()) return int64_t(Time::get_ticks_msec());
#ifdef CLOCK_BOOTTIME
        timespec ts{};
        if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return int64_t(ts.tv_sec) * 1000 + int64_t(ts.tv_nsec / 1000000);
#endif
        return int64_t(Time::get_ticks_msec());
    }
    bool counts_through_sleep() const override {
#ifdef CLOCK_BOOTTIME
        return true;
#else
        return Time::is_virtual_clock();
#endif
    }
};

DeviceFarmClock& device_clock() {
    static DeviceFarmClock clock;
    return clock;
}

// Borrowed, not owned: a source put in here must outlive its use, since every read goes through
// this pointer. Null selects the device clocks.
FarmClockSource* g_source = nullptr;
} // namespace

FarmTrustedTime::State& FarmTrustedTime::s() {
    static State state;
    return state;
}

FarmClockSource& FarmTrustedTime::source() { return g_source ? *g_source : device_clock(); }
void FarmTrustedTime::set_source(FarmClockSource* source) { g_source = source; }
int64_t FarmTrustedTime::system_unix() { return source().system_unix(); }

void FarmTrustedTime::reset_for_tests() {
    s() = State{};
    g_source = nullptr;
}

int64_t FarmTrustedTime::_elapsed_sec() {
    const int64_t ticks = source().monotonic_msec() - s().session_start_ticks_msec;
    // Whole seconds, rounded down: 1999 ms counts as 1. A counter that reads below its start gives
    // 0 instead of negative time.
    return std::max<int64_t>(0, ticks) / 1000;
}

int64_t FarmTrustedTime::_monotonic_unix() { return s().session_base_unix + _elapsed_sec(); }

int64_t FarmTrustedTime::_trusted_live() {
    // With anchor 1000, device clock 5000 and counter time 1200 this gives 1200; with the device
    // clock at 900 it gives the anchor, 1000.
    const int64_t value = std::min(system_unix(), _monotonic_unix());
    return s().anchor_unix > 0 ? std::max(value, s().anchor_unix) : value;
}

void FarmTrustedTime::_ensure_session() {
    if (!s().ready) begin_session(0, false);
}

void FarmTrustedTime::begin_session(int64_t saved_anchor, bool saved_blocked) {
    State& st = s();
    const int64_t sys = system_unix();
    st.anchor_unix = std::max<int64_t>(0, saved_anchor);
    st.blocked = saved_blocked;
    st.freeze_unix = 0;
    if (st.anchor_unix == 0) {
        st.session_base_unix = sys;
    } else if (sys - st.anchor_unix > MAX_OFFLINE_SETTLE_SEC) {
        // An absence of ten days starts the session seven days after the anchor; the other three
        // are not credited.
        st.session_base_unix = st.anchor_unix + MAX_OFFLINE_SETTLE_SEC;
    } else if (sys - st.anchor_unix < -BACKWARD_GRACE_SEC) {
        st.session_base_unix = st.anchor_unix;
        st.blocked = true;
    } else {
        st.session_base_unix = sys;
    }
    st.session_start_ticks_msec = source().monotonic_msec();
    // Kept beside the base because a capped base lies behind the device clock; without it the
    // forward test would take the uncredited days for a jump.
    st.session_start_sys = sys;
    st.ready = true;
    if (st.blocked) st.freeze_unix = _trusted_live();
    // Has the last word on the flag: a saved block is dropped here if the device clock passes both
    // tests.
    reevaluate_anomaly();
}

int64_t FarmTrustedTime::now_unix() {
    _ensure_session();
    // Reads the flag as it stands; the tests are not run from here.
    if (s().blocked && s().freeze_unix > 0) return s().freeze_unix;
    return _trusted_live();
}

int64_t FarmTrustedTime::commit() {
    const int64_t now = now_unix();
    s().anchor_unix = std::max(s().anchor_unix, now);
    return s().anchor_unix;
}

bool FarmTrustedTime::is_time_cheat_blocked() {
    if (!s().ready)
        _ensure_session();
    else
        reevaluate_anomaly();
    return s().blocked;
}

void FarmTrustedTime::clear_time_cheat_blocked() {
    s().blocked = false;
    s().freeze_unix = 0;
}

void FarmTrustedTime::mark_time_cheat_blocked() {
    _ensure_session();
    if (!s().blocked || s().freeze_unix == 0) {
        if (s().freeze_unix == 0) s().freeze_unix = _trusted_live();
    }
    s().blocked = true;
}

void FarmTrustedTime::reevaluate_anomaly() {
    State& st = s();
    if (!st.ready) return;
    const int64_t sys = system_unix();
    const int64_t elapsed = _elapsed_sec();
    auto block = [&st] {
        st.blocked = true;
        // The first freeze time is kept, so repeated checks during one block do not let the time
        // creep on.
        if (st.freeze_unix == 0) st.freeze_unix = _trusted_live();
    };
    if (st.anchor_unix > 0 && sys + BACKWARD_GRACE_SEC < st.anchor_unix) {
        block();
        return;
    }
    const int64_t reference = std::max(st.session_base_unix, st.session_start_sys);
    // With reference 10000 and 50 seconds elapsed, 10350 still passes and 10351 blocks.
    if (sys > reference + elapsed + FORWARD_ANOMALY_SEC) {
        block();
        return;
    }
    st.freeze_unix = 0;
    st.blocked = false;
}

void FarmTrustedTime::restart_after_resume() {
    if (!s().ready || source().counts_through_sleep()) return;
    const bool blocked = s().blocked;
    // Commit comes first so that the time gained before the sleep is in the anchor from which the
    // new session starts.
    const int64_t anchor = commit();
    begin_session(anchor, blocked);
}
