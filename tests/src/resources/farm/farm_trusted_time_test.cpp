/*
 * Checks that farm time follows the device clock yet cannot be pushed about by changing it.
 * FarmTrustedTime is reached through static calls, so its session, anchor and block outlive a
 * single call; the fixture points it at a scripted clock, a test begins a session from an anchor,
 * moves the clock and reads back the time and the block. The clock has two sides, the device time
 * in sys and a counter, and a jump shows as a difference between them. After a reset the source
 * has to be set again before the session begins.
 */
#include "src/resources/farm/farm_trusted_time.hpp"

#include <gtest/gtest.h>

#include "farm_test_support.hpp"

using farm_test::FakeFarmClock;
using farm_test::T0;

namespace {
class TrustedTime : public ::testing::Test {
protected:
    FakeFarmClock clock;
    void SetUp() override { FarmTrustedTime::set_source(&clock); }
};

constexpr int64_t DAY = 86400;
} // namespace

TEST_F(TrustedTime, SessionStartsFromTheSavedAnchor) {
    // Time away is credited up to seven days: an anchor 30 days old gives T0 - 23 days, one six
    // days old gives T0 in full. A clock behind the anchor reads as the anchor; 60 s behind is
    // tolerated, 61 s blocks. The saved flag is judged anew, so it falls once the clock is past
    // the anchor.
    const struct {
        const char* name;
        int64_t anchor;
        bool saved_blocked;
        bool blocked;
        int64_t now;
    } cases[] = {
        {"no anchor: the device clock", 0, false, false, T0},
        {"30 days away: seven days credited", T0 - 30 * DAY, false, false, T0 - 30 * DAY + 7 * DAY},
        {"six days away: all of it", T0 - 6 * DAY, false, false, T0},
        {"clock 61 s before the anchor: frozen at it", T0 + 61, false, true, T0 + 61},
        {"clock 60 s before the anchor: waits at it", T0 + 60, false, false, T0 + 60},
        {"a saved block whose cause is gone", T0 - 100, true, false, T0},
        {"a saved block still behind the clock", T0 + 3600, true, true, T0 + 3600},
    };
    for (const auto& c : cases) {
        FarmTrustedTime::reset_for_tests();
        FarmTrustedTime::set_source(&clock);
        FarmTrustedTime::begin_session(c.anchor, c.saved_blocked);
        EXPECT_EQ(FarmTrustedTime::get_time_cheat_blocked_flag(), c.blocked) << c.name;
        EXPECT_EQ(FarmTrustedTime::now_unix(), c.now) << c.name;
    }
}

TEST_F(TrustedTime, JumpsDuringASession) {
    const struct {
        const char* name;
        int64_t device_shift; // the device clock moves, the counter does not
        bool blocked;
    } cases[] = {
        {"ten minutes ahead", 600, true},
        {"two minutes ahead", 120, false},
        {"61 s back", -61 - 1, true},
        {"60 s back", -60, false},
    };
    for (const auto& c : cases) {
        FarmTrustedTime::reset_for_tests();
        // Assigned in place: the address stays the same, and the shift of the case before is gone.
        clock = FakeFarmClock{};
        FarmTrustedTime::set_source(&clock);
        FarmTrustedTime::begin_session(T0, false);
        clock.sys += c.device_shift;
        EXPECT_EQ(FarmTrustedTime::is_time_cheat_blocked(), c.blocked) << c.name;
        // Moving the clock forward never moves the farm forward; moving it back never moves it back.
        EXPECT_EQ(FarmTrustedTime::now_unix(), T0) << c.name;
    }
}

TEST_F(TrustedTime, RestoringTheClockLiftsTheBlockAndTimeResumes) {
    FarmTrustedTime::begin_session(T0, false);
    clock.sys += 600;
    ASSERT_TRUE(FarmTrustedTime::is_time_cheat_blocked());
    clock.pass(30);
    EXPECT_EQ(FarmTrustedTime::now_unix(), T0); // frozen
    // sys is now T0 + 600 + 30 - 600, in step again with the 30 s the counter ran.
    clock.sys -= 600;
    EXPECT_FALSE(FarmTrustedTime::is_time_cheat_blocked());
    EXPECT_EQ(FarmTrustedTime::get_freeze_unix(), 0);
    EXPECT_EQ(FarmTrustedTime::now_unix(), T0 + 30); // the live time, the blocked spell included
}

TEST_F(TrustedTime, ASessionStartedBehindTheAnchorStaysBlockedWhenTheClockRunsFarPast) {
    FarmTrustedTime::begin_session(T0 + 3600, false);
    ASSERT_TRUE(FarmTrustedTime::get_time_cheat_blocked_flag());
    clock.sys = T0 + 3600 + 400; // restored beyond the anchor + 300 within the session
    EXPECT_TRUE(FarmTrustedTime::is_time_cheat_blocked());
    EXPECT_EQ(FarmTrustedTime::now_unix(), T0 + 3600);
}

TEST_F(TrustedTime, CommitNeverLowersTheAnchorAndStopsAtTheFrozenTime) {
    FarmTrustedTime::begin_session(T0, false);
    clock.pass(100);
    EXPECT_EQ(FarmTrustedTime::commit(), T0 + 100);
    FarmTrustedTime::mark_time_cheat_blocked();
    clock.pass(100);
    // 200 s have passed, but the block holds the commit at the anchor; once it is cleared, the
    // next commit credits the held 100 s as well.
    EXPECT_EQ(FarmTrustedTime::commit(), T0 + 100);
    FarmTrustedTime::clear_time_cheat_blocked();
    EXPECT_EQ(FarmTrustedTime::commit(), T0 + 200);
    EXPECT_EQ(FarmTrustedTime::get_anchor_unix(), T0 + 200);
}

TEST_F(TrustedTime, SleepIsCreditedNotTakenForAJump) {
    // A counter that runs through sleep: an hour asleep is an hour on the farm.
    FarmTrustedTime::begin_session(T0, false);
    clock.pass(3600);
    EXPECT_FALSE(FarmTrustedTime::is_time_cheat_blocked());
    EXPECT_EQ(FarmTrustedTime::now_unix(), T0 + 3600);

    // A counter that stops during sleep: the resume restarts the session from the anchor.
    FarmTrustedTime::reset_for_tests();
    clock = FakeFarmClock{};
    clock.through_sleep = false;
    FarmTrustedTime::set_source(&clock);
    FarmTrustedTime::begin_session(T0, false);
    FarmTrustedTime::commit();
    clock.sys += 3600; // asleep: the counter stood still
    // Within the old session the hour on sys alone would look like a jump ahead; begun anew from
    // the committed anchor T0, it counts as time away.
    FarmTrustedTime::restart_after_resume();
    EXPECT_FALSE(FarmTrustedTime::is_time_cheat_blocked());
    EXPECT_EQ(FarmTrustedTime::now_unix(), T0 + 3600);
}

TEST_F(TrustedTime, TheDeviceCounterKeepsCountingThroughSleep) {
    FarmTrustedTime::reset_for_tests(); // the device's own clocks
    EXPECT_TRUE(FarmTrustedTime::source().counts_through_sleep());
}
