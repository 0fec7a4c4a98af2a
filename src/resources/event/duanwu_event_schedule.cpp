/*
 * Tells whether a local date-time lies between two fixed bounds and writes those bounds into the
 * translated period text. The time comes from one replaceable clock held for the whole program, so
 * a clock set once changes the answer for every caller of now() and is_active().
 */
#include "src/resources/event/duanwu_event_schedule.hpp"

#include <cstdio>
#include <ctime>

#include "src/resources/services/locale_manager.hpp"
#include "src/resources/services/text_format.hpp"

namespace {
// Built on the first call, so a clock can be set even while other static objects are still being
// constructed.
DuanwuEventSchedule::Clock& clock_slot() {
    static DuanwuEventSchedule::Clock clock;
    return clock;
}
} // namespace

int LocalDateTime::compare(const LocalDateTime& a, const LocalDateTime& b) {
    const int fa[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int fb[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    // The first differing field decides: 2026/6/21 23:59:59 against 2026/6/22 00:00:00 stops at
    // the day, 21 < 22, and gives -1 whatever the time of day.
    for (int i = 0; i < 6; ++i) {
        if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
    }
    return 0;
}

LocalDateTime LocalDateTime::now_local() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // std::tm counts years from 1900 and months from 0, so June 2026 arrives as 126 and 5.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void DuanwuEventSchedule::set_clock(Clock clock) { clock_slot() = std::move(clock); }

LocalDateTime DuanwuEventSchedule::now() {
    const Clock& clock = clock_slot();
    return clock ? clock() : LocalDateTime::now_local();
}

bool DuanwuEventSchedule::is_active() { return is_active_at(now()); }

bool DuanwuEventSchedule::is_active_at(const LocalDateTime& t) {
    return LocalDateTime::compare(t, START_DATETIME) >= 0 && LocalDateTime::compare(t, END_DATETIME) < 0;
}

std::string DuanwuEventSchedule::format_bound(const LocalDateTime& t) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d/%d/%d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return buf;
}

std::string DuanwuEventSchedule::get_period_display_text() {
    return TextFormat::fill(LocaleManager::tr(PERIOD_TEXT), {format_bound(START_DATETIME), format_bound(END_DATETIME)});
}
