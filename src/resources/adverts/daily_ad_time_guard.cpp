/*
 * Tells which advert day it is and whether the device clock has been set back, from three profile
 * keys and the current time. evaluate only reads: the new day, the time and the block flag come
 * back in the Evaluation, and the profile stays as it was.
 */
#include "src/resources/adverts/daily_ad_time_guard.hpp"

#include <cmath>
#include <cstdio>

#include "engine/core/time.hpp"
#include "src/resources/adverts/daily_ad_profile_migration.hpp"
#include "src/resources/save/profile_keys.hpp"

namespace {
std::string day_key(const DateTime& dt) {
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    return buf;
}
} // namespace

int64_t DailyAdTimeGuard::now_unix() { return int64_t(std::floor(Time::get_unix_time())); }

std::string DailyAdTimeGuard::get_local_day_key(int64_t unix_sec) {
    if (unix_sec < 0) return day_key(Time::get_datetime_local());
    // The offset is added before the split into a date: with 480 minutes, 57600 becomes 86400, so
    // the key is 1970-01-02.
    return day_key(Time::datetime_from_unix(unix_sec + int64_t(Time::get_utc_offset_minutes()) * 60));
}

DailyAdTimeGuard::Evaluation DailyAdTimeGuard::evaluate(const Json& profile) {
    Evaluation e;
    e.now_unix = now_unix();
    e.now_day = get_local_day_key();
    const int64_t last =
        std::max<int64_t>(0, DailyAdProfileMigration::read_int(
                                 profile.is_object() && profile.contains(ProfileKeys::DAILY_AD_LAST_TRUSTED_UNIX)
                                     ? profile[ProfileKeys::DAILY_AD_LAST_TRUSTED_UNIX]
                                     : Json()));
    std::string last_day = JsonUtil::get_string(profile, ProfileKeys::DAILY_AD_LAST_UTC_DAY);
    const bool stored_block = profile.is_object() && profile.contains(ProfileKeys::DAILY_AD_TIME_CHEAT_BLOCKED) &&
                              DailyAdProfileMigration::read_bool(profile[ProfileKeys::DAILY_AD_TIME_CHEAT_BLOCKED]);
    bool blocked = stored_block;
    // With a trusted time of 1000, a clock at 650 blocks (950 < 1000) and one at 800 does not. A
    // block already stored is lifted only at 1000 or later.
    if (last > 0 && e.now_unix + BACKWARD_TOLERANCE_SEC < last) {
        blocked = true;
    } else if (stored_block && e.now_unix >= last) {
        blocked = false;
        e.just_unblocked = true;
    }
    // The evaluation that lifts a block reports no new day; an empty stored day counts as one.
    if (!blocked && !e.just_unblocked) e.day_rolled = last_day.empty() || (e.now_day != last_day && e.now_unix >= last);
    e.time_cheat_blocked = blocked;
    return e;
}
