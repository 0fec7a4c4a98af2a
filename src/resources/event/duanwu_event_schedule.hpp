#pragma once
// DuanwuEventSchedule: the festival's fixed window of local date-times (19 June 2026 00:00:00 up to, not
// including, 22 June 2026 00:00:00), the test whether it runs now and the period text of the exchange
// panel. The clock is the device's local time; tests and the store dev scene install their own clock.

#include <functional>
#include <string>

struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    // -1, 0 or 1 comparing year, month, day, hour, minute, second in this order.
    static int compare(const LocalDateTime& a, const LocalDateTime& b);
    // The device's local date-time now.
    static LocalDateTime now_local();
};

class DuanwuEventSchedule {
public:
    DuanwuEventSchedule() = delete;

    static constexpr LocalDateTime START_DATETIME{2026, 6, 19, 0, 0, 0};
    static constexpr LocalDateTime END_DATETIME{2026, 6, 22, 0, 0, 0};
    static constexpr const char* PERIOD_TEXT = "活动时间：%s - %s";

    static bool is_active();
    static bool is_active_at(const LocalDateTime& now);
    // "活动时间：2026/6/19 00:00 - 2026/6/22 00:00", the template translated first.
    static std::string get_period_display_text();
    // "%d/%d/%d %02d:%02d".
    static std::string format_bound(const LocalDateTime& t);

    using Clock = std::function<LocalDateTime()>;
    // The clock every test of the window reads; an empty one puts the device's clock back.
    static void set_clock(Clock clock);
    static LocalDateTime now();
};
