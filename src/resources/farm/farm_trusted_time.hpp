#pragma once
// FarmTrustedTime: the one clock of the farm (crop growth, egg laying, satiety, livestock growth and the
// butchery's halt). It is process-wide static state with static operations, no instance.
//
// It never runs ahead of a counter started with the session (moving the device clock forward gains
// nothing), never drops below the last committed anchor (moving it back replays nothing), credits at most
// seven days of absence between sessions, and raises a block flag, returning a frozen time, while the
// device clock lies more than BACKWARD_GRACE_SEC before the anchor or more than FORWARD_ANOMALY_SEC ahead
// of the counter.
//
// The counter counts through device sleep (the boot-time clock), so a laptop shut or a phone asleep is
// neither mistaken for a forward jump nor lost. Where the platform has no such clock, the farm service
// restarts the session from its anchor when the application resumes (`restart_after_resume`).
//
// The clock's inputs come through a replaceable source; tests put in a fake, and the process reset
// listener of the tests puts everything back with `reset_for_tests`.

#include <cstdint>

class FarmClockSource {
public:
    virtual ~FarmClockSource() = default;
    // The device clock, whole Unix seconds.
    virtual int64_t system_unix() = 0;
    // A counter in milliseconds that only moves forward.
    virtual int64_t monotonic_msec() = 0;
    // Whether the counter keeps counting while the device sleeps.
    virtual bool counts_through_sleep() const = 0;
};

class FarmTrustedTime {
public:
    FarmTrustedTime() = delete;

    static constexpr int64_t BACKWARD_GRACE_SEC = 60;
    static constexpr int64_t FORWARD_ANOMALY_SEC = 300;
    static constexpr int64_t MAX_OFFLINE_SETTLE_SEC = 7 * 86400;

    // Starts a new session from a saved anchor (floored at 0) and block flag.
    static void begin_session(int64_t saved_anchor, bool saved_blocked = false);
    // The trusted time (the frozen time while blocked); starts a session without anchor if none ran.
    static int64_t now_unix();
    // Raises the anchor to the trusted time if that is later; answers the anchor.
    static int64_t commit();
    static int64_t get_anchor_unix() { return s().anchor_unix; }
    // Re-evaluates the anomaly tests (starting a session without anchor if none ran); answers the flag.
    static bool is_time_cheat_blocked();
    static bool get_time_cheat_blocked_flag() { return s().blocked; }
    static void clear_time_cheat_blocked();
    static void mark_time_cheat_blocked();
    static void reevaluate_anomaly();
    static bool is_session_ready() { return s().ready; }
    static int64_t get_freeze_unix() { return s().freeze_unix; }

    // After the application comes back from the background: when the counter stops during sleep, the
    // session restarts from its committed anchor so the sleep is credited and not taken for a jump.
    static void restart_after_resume();

    // The device clock as the farm reads it (whole seconds).
    static int64_t system_unix();
    // Replaces the inputs (null: the device's own clocks).
    static void set_source(FarmClockSource* source);
    static FarmClockSource& source();
    // Everything back to its start state and the device's clocks.
    static void reset_for_tests();

private:
    struct State {
        int64_t anchor_unix = 0;
        int64_t session_base_unix = 0;
        int64_t session_start_ticks_msec = 0;
        int64_t session_start_sys = 0;
        bool ready = false;
        bool blocked = false;
        int64_t freeze_unix = 0;
    };
    static State& s();
    static int64_t _elapsed_sec();
    static int64_t _monotonic_unix();
    static int64_t _trusted_live();
    static void _ensure_session();
};
