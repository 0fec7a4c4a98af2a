/*
 * Repairs the daily advert fields of a saved profile in place, so that they have the right types,
 * lie within the catalog's limits and agree with each other. The repair is registered with
 * ProfileMigrations during static initialisation and is reached through that hook. It fills in a
 * missing day, clamps the numbers, moves older fields into the current ones and raises watch
 * counts that are too low for the stored bonuses. The tolerant readers at the end turn odd JSON
 * values into numbers and flags, and the steps take their input through them.
 */
#include "src/resources/adverts/daily_ad_profile_migration.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "src/resources/adverts/daily_ad_catalog.hpp"
#include "src/resources/adverts/daily_ad_time_guard.hpp"
#include "src/resources/save/profile_keys.hpp"
#include "src/resources/save/profile_migrations.hpp"

namespace {
// Every profile read from disk, taken from the cloud or imported passes through the repair last.
const bool g_normalizer_registered = [] {
    // The bool is only a carrier: initialising it is what makes this call, so removing the
    // seemingly idle constant would leave the repair unregistered.
    ProfileMigrations::set_daily_ad_normalizer([](Json& profile) { DailyAdProfileMigration::normalize(profile); });
    return true;
}();

using Cat = DailyAdCatalog;
using K = ProfileKeys;
// Up to this magnitude a double holds every whole number exactly; read_int turns larger reals into
// 0.
constexpr double MAX_EXACT_REAL = 9007199254740992.0; // 2^53

bool present(const Json& p, const char* key) { return p.contains(key); }

// A missing or unreadable value counts as 0 before clamping, so with the ranges used here it ends
// up as 0.
int64_t read_clamped(const Json& p, const char* key, int64_t lo, int64_t hi) {
    return std::clamp(DailyAdProfileMigration::read_key(p, key), lo, hi);
}

std::string trimmed(std::string s) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

const char* const CLAIM_KEYS[] = {"daily_ad_fishing_claimed", "daily_ad_soup_claimed", "daily_ad_feast_claimed",
                                  "daily_ad_legendary_storage_chest_claimed", "daily_ad_collector_claimed"};
// In RandomBonusType order, because reconcile_random_bonus_fields indexes it by type. Reordering
// either one alone would move old bonuses to the wrong kind.
const char* const PERCENT_KEYS[] = {K::DAILY_AD_RANDOM_BONUS_GOLD_PERCENT, K::DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT,
                                    K::DAILY_AD_RANDOM_BONUS_ATTACK_PERCENT, K::DAILY_AD_RANDOM_BONUS_HP_PERCENT};

// Tests for presence, not value: a stored 0 counts as data. normalize uses this to leave profiles
// that never touched the adverts without any advert fields, since the reconcile steps write theirs
// unconditionally.
bool has_daily_ad_data(const Json& p) {
    for (const char* key :
         {K::DAILY_AD_LAST_TRUSTED_UNIX, K::DAILY_AD_LAST_UTC_DAY, K::DAILY_AD_XP_WATCH_COUNT,
          K::DAILY_AD_XP_BONUS_PERCENT, K::DAILY_AD_REFORGE_STONE_WATCH_COUNT, K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT,
          DailyAdProfileMigration::KEY_LEGACY_PERCENT, DailyAdProfileMigration::KEY_LEGACY_SWORDFISH,
          DailyAdProfileMigration::KEY_LEGACY_CHEST_WEAPON, K::DAILY_AD_FREE_USES,
          DailyAdProfileMigration::KEY_LEGACY_MIGRATION})
        if (present(p, key)) return true;
    for (const char* key : PERCENT_KEYS)
        if (present(p, key)) return true;
    for (const char* key : CLAIM_KEYS)
        if (present(p, key)) return true;
    return false;
}

// Unlike has_daily_ad_data this needs a positive count, a positive percentage or a set claim flag.
// It decides whether a profile with no day and no time is dated today.
bool has_same_day_progress(const Json& p) {
    for (const char* key :
         {K::DAILY_AD_XP_WATCH_COUNT, K::DAILY_AD_XP_BONUS_PERCENT, K::DAILY_AD_REFORGE_STONE_WATCH_COUNT,
          K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT, DailyAdProfileMigration::KEY_LEGACY_PERCENT})
        if (DailyAdProfileMigration::read_key(p, key) > 0) return true;
    for (const char* key : PERCENT_KEYS)
        if (DailyAdProfileMigration::read_key(p, key) > 0) return true;
    // The presence test must come first: indexing a const Json with a missing key is not allowed.
    for (const char* key : CLAIM_KEYS)
        if (present(p, key) && DailyAdProfileMigration::read_bool(p[key])) return true;
    return false;
}

void ensure_last_day(Json& p) {
    // A stored key that is not blank stays as it is (a value of another type counts as its text form).
    if (present(p, K::DAILY_AD_LAST_UTC_DAY)) {
        const Json& day = p[K::DAILY_AD_LAST_UTC_DAY];
        // Strings count as blank when only whitespace is left; for other types only null does, so
        // even a number keeps its place.
        if (day.is_string() ? !trimmed(day.get<std::string>()).empty() : !day.is_null()) return;
    }
    // The day is taken from the last trusted time if there is one. Without it, existing progress
    // is counted as today's, and with neither the key is left as it was.
    const int64_t last = DailyAdProfileMigration::read_key(p, K::DAILY_AD_LAST_TRUSTED_UNIX);
    if (last > 0)
        p[K::DAILY_AD_LAST_UTC_DAY] = DailyAdTimeGuard::get_local_day_key(last);
    else if (has_same_day_progress(p))
        p[K::DAILY_AD_LAST_UTC_DAY] = DailyAdTimeGuard::get_local_day_key();
}

void normalize_numeric_fields(Json& p) {
    struct Range {
        const char* key;
        int64_t lo, hi;
    };
    const Range ranges[] = {
        {K::DAILY_AD_LAST_TRUSTED_UNIX, 0, INT64_MAX},
        {K::DAILY_AD_XP_WATCH_COUNT, 0, Cat::XP_BONUS_MAX_WATCHES_PER_DAY},
        {K::DAILY_AD_XP_BONUS_PERCENT, 0, Cat::XP_BONUS_MAX_PERCENT},
        {K::DAILY_AD_REFORGE_STONE_WATCH_COUNT, 0, Cat::REFORGE_STONE_MAX_WATCHES_PER_DAY},
        {K::DAILY_AD_FREE_USES, 0, DailyAdProfileMigration::MAX_STORED_COUNT},
        {K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT, 0, Cat::RANDOM_BONUS_MAX_WATCHES_PER_DAY},
        {K::DAILY_AD_RANDOM_BONUS_GOLD_PERCENT, 0, Cat::RANDOM_BONUS_MAX_PERCENT},
        {K::DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT, 0, Cat::RANDOM_BONUS_MAX_PERCENT},
        {K::DAILY_AD_RANDOM_BONUS_ATTACK_PERCENT, 0, Cat::RANDOM_BONUS_MAX_PERCENT},
        {K::DAILY_AD_RANDOM_BONUS_HP_PERCENT, 0, Cat::RANDOM_BONUS_MAX_PERCENT},
    };
    // Only keys already stored are rewritten, always as integers: an XP watch count of "7" becomes
    // the number 5.
    for (const Range& r : ranges)
        if (present(p, r.key)) p[r.key] = read_clamped(p, r.key, r.lo, r.hi);
    if (present(p, K::DAILY_AD_TIME_CHEAT_BLOCKED))
        p[K::DAILY_AD_TIME_CHEAT_BLOCKED] = DailyAdProfileMigration::read_bool(p[K::DAILY_AD_TIME_CHEAT_BLOCKED]);
}

// Rounds up for a non-negative `a` and a positive `b`: 50 by 20 is 69 / 20 = 3.
int64_t ceil_div(int64_t a, int64_t b) { return (a + b - 1) / b; }

void reconcile_xp_fields(Json& p) {
    const int64_t percent = read_clamped(p, K::DAILY_AD_XP_BONUS_PERCENT, 0, Cat::XP_BONUS_MAX_PERCENT);
    int64_t watches = read_clamped(p, K::DAILY_AD_XP_WATCH_COUNT, 0, Cat::XP_BONUS_MAX_WATCHES_PER_DAY);
    if (percent > 0) {
        const int64_t implied =
            std::min(ceil_div(percent, Cat::XP_BONUS_PER_AD_PERCENT), Cat::XP_BONUS_MAX_WATCHES_PER_DAY);
        // The count is only ever raised. A bonus of 50 % with 1 watch stored implies 3 watches and
        // gives 3, while a stored 4 stays 4; the percentage is never raised to match the count.
        watches = std::max(watches, implied);
    }
    p[K::DAILY_AD_XP_BONUS_PERCENT] = percent;
    p[K::DAILY_AD_XP_WATCH_COUNT] = watches;
}

void reconcile_random_bonus_fields(Json& p) {
    using M = DailyAdProfileMigration;
    const int64_t max = Cat::RANDOM_BONUS_MAX_PERCENT;
    // The older layout: one percentage for one rolled type.
    const int64_t legacy = read_clamped(p, M::KEY_LEGACY_PERCENT, 0, max);
    if (legacy > 0) {
        const int type = Cat::clamp_random_bonus_type(M::read_key(p, M::KEY_LEGACY_TYPE));
        const char* key = PERCENT_KEYS[type];
        // The larger value wins instead of the sum, so the same bonus stored in both layouts is
        // not counted twice: an old 30 over a current 20 gives 30.
        if (legacy > read_clamped(p, key, 0, max)) p[key] = legacy;
        // The three old keys go together once the value has been carried over, so the next pass
        // cannot apply them again.
        p.erase(M::KEY_LEGACY_PERCENT);
        p.erase(M::KEY_LEGACY_TYPE);
        p.erase(M::KEY_LEGACY_TYPE_DAY);
    }
    // The older bonus types folded into the equipment drop.
    int64_t folded = 0;
    for (const char* key : {M::KEY_LEGACY_SWORDFISH, M::KEY_LEGACY_CHEST_WEAPON})
        if (present(p, key)) folded = std::max(folded, read_clamped(p, key, 0, max));
    // Again the maximum, not a sum: old values of 10 and 25 over a current 15 leave the equipment
    // drop at 25. This has to precede the loop below, which adds up the final percentages.
    if (folded > read_clamped(p, K::DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT, 0, max))
        p[K::DAILY_AD_RANDOM_BONUS_EQUIP_DROP_PERCENT] = folded;
    p.erase(M::KEY_LEGACY_SWORDFISH);
    p.erase(M::KEY_LEGACY_CHEST_WEAPON);

    int64_t watches = read_clamped(p, K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT, 0, Cat::RANDOM_BONUS_MAX_WATCHES_PER_DAY);
    int64_t sum = 0;
    for (const char* key : PERCENT_KEYS) {
        const int64_t v = read_clamped(p, key, 0, max);
        p[key] = v;
        sum += v;
    }
    // Dividing by the larger step of 10 gives the fewest watches that could have produced the sum:
    // gold 20 and attack 5 make 25 and imply 3. The cap matters because four bonuses at 50 would
    // otherwise imply 20.
    if (sum > 0)
        watches = std::max(
            watches, std::min(ceil_div(sum, Cat::RANDOM_BONUS_PER_AD_PERCENT), Cat::RANDOM_BONUS_MAX_WATCHES_PER_DAY));
    p[K::DAILY_AD_RANDOM_BONUS_WATCH_COUNT] = watches;
}

void normalize_claim_flags(Json& p) {
    for (const char* key : CLAIM_KEYS)
        if (present(p, key)) p[key] = DailyAdProfileMigration::read_bool(p[key]);
}
} // namespace

// Any non-zero number is true, but of the strings only "true", "1" and "yes" are, ignoring case
// and outer blanks. So the number 2 is true and the string "2" is false; null, arrays and objects
// are false.
bool DailyAdProfileMigration::read_bool(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer())
        return value.is_number_unsigned() ? value.get<uint64_t>() != 0 : value.get<int64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        std::string s = trimmed(value.get<std::string>());
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s == "true" || s == "1" || s == "yes";
    }
    return false;
}

// Gives 0 for whatever is not cleanly a 64-bit integer, so a caller cannot tell a bad value from a
// stored zero.
int64_t DailyAdProfileMigration::read_int(const Json& value) {
    // Asked before is_number_integer, which also holds for unsigned values; one above INT64_MAX
    // would otherwise turn negative.
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        return u > uint64_t(INT64_MAX) ? 0 : int64_t(u);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Checked before the cast, since converting an out-of-range or non-finite real to an
        // integer is undefined. In range the fraction is dropped towards zero, so -3.9 reads as
        // -3.
        if (!std::isfinite(d) || std::fabs(d) > MAX_EXACT_REAL) return 0;
        return int64_t(std::trunc(d));
    }
    if (value.is_string()) {
        const std::string s = trimmed(value.get<std::string>());
        if (s.empty()) return 0;
        size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
        if (start == s.size()) return 0;
        for (size_t i = start; i < s.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return 0;
        int64_t out = 0;
        // std::from_chars accepts a leading minus but no plus, so only the plus is skipped: " +5 "
        // reads as 5. A number too large for int64_t sets an error and yields 0.
        const char* first = s.data() + (s[0] == '+' ? 1 : 0);
        const auto res = std::from_chars(first, s.data() + s.size(), out);
        return (res.ec == std::errc() && res.ptr == s.data() + s.size()) ? out : 0;
    }
    return 0;
}

int64_t DailyAdProfileMigration::read_key(const Json& profile, const char* key) {
    if (!profile.is_object()) return 0;
    const auto it = profile.find(key);
    return it == profile.end() ? 0 : read_int(*it);
}

// Returns copies of the entries whose key starts with KEY_PREFIX, or an empty object when the
// profile is not an object.
Json DailyAdProfileMigration::daily_ad_keys_of(const Json& profile) {
    Json keys = Json::object();
    if (!profile.is_object()) return keys;
    // The object's keys are sorted, so the set is one run of them.
    const std::string prefix = KEY_PREFIX;
    const auto& all = profile.get_ref<const Json::object_t&>();
    // lower_bound lands on the first key not below the prefix, and the walk stops at the first key
    // without it. This holds only while the object type keeps its keys sorted.
    for (auto it = all.lower_bound(prefix); it != all.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
        keys[it->first] = it->second;
    return keys;
}

void DailyAdProfileMigration::normalize(Json& profile) {
    // Past this point the profile is an object with at least one advert field, which the helpers
    // rely on when they index and erase by key.
    if (!profile.is_object() || profile.empty() || !has_daily_ad_data(profile)) return;
    ensure_last_day(profile);
    normalize_numeric_fields(profile);
    reconcile_xp_fields(profile);
    reconcile_random_bonus_fields(profile);
    normalize_claim_flags(profile);
}
