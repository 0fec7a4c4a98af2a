/*
 * Supplies engine ticks and calendar dates, with replacements for the real clocks that tests can
 * switch on. Dates begin as Unix seconds, which one shared conversion splits into fields; local
 * time is the same conversion applied to seconds shifted by the UTC offset. The replacements are
 * file-level state, so they affect all callers at once.
 */
#include "engine/core/time.hpp"

#include <chrono>
#include <ctime>

namespace {
const auto g_start = std::chrono::steady_clock::now();
bool g_virtual = false;
uint64_t g_virtual_usec = 0;
std::optional<double> g_unix_override;
std::optional<int> g_offset_override;

int64_t days_from_civil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
} // namespace

uint64_t Time::get_ticks_usec() {
    if (g_virtual) return g_virtual_usec;
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_start).count());
}

uint64_t Time::get_ticks_msec() { return get_ticks_usec() / 1000; }

double Time::get_unix_time() {
    if (g_unix_override) return *g_unix_override;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count() / 1e6;
}

DateTime Time::datetime_from_unix(int64_t t) {
    // Rounds down before 1970 too, so secs stays in 0..86399: t = -1 gives day -1 and second
    // 86399, which is 23:59:59.
    int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    int64_t secs = t - days * 86400;
    // Civil date from day count (proleptic Gregorian).
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March here, which puts the leap day last. For 1 January 1970 doy is 306,
    // so mp is 10, d is 1 and m is 1.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    DateTime dt;
    // January and February end the March-based year, so 1969 becomes 1970 in that example.
    dt.year = int(y + (m <= 2));
    dt.month = int(m);
    dt.day = int(d);
    dt.hour = int(secs / 3600);
    dt.minute = int((secs % 3600) / 60);
    dt.second = int(secs % 60);
    // Day 0 was a Thursday, hence the 4. The remainder can be negative: day -5 gives -1, which
    // becomes 6.
    int64_t wd = (days + 4) % 7;
    dt.weekday = int(wd < 0 ? wd + 7 : wd);
    (void)days_from_civil;
    return dt;
}

int Time::get_utc_offset_minutes() {
    if (g_offset_override) return *g_offset_override;
    // Uses the offset in force now on the system clock, even when Unix time is overridden.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return int(local.tm_gmtoff / 60);
}

DateTime Time::get_datetime_utc() { return datetime_from_unix(int64_t(get_unix_time())); }

DateTime Time::get_datetime_local() {
    return datetime_from_unix(int64_t(get_unix_time()) + int64_t(get_utc_offset_minutes()) * 60);
}

void Time::use_virtual_clock(bool on) {
    // Restarts at zero only when going from off to on; a repeated call keeps the time reached.
    if (on && !g_virtual) g_virtual_usec = 0;
    g_virtual = on;
}
bool Time::is_virtual_clock() { return g_virtual; }
void Time::advance_virtual_usec(uint64_t usec) { g_virtual_usec += usec; }
void Time::set_unix_time_override(std::optional<double> t) { g_unix_override = t; }
void Time::set_utc_offset_override(std::optional<int> m) { g_offset_override = m; }
