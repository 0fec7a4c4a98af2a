#pragma once
// Repairs the daily advert keys of a profile before anything reads them: loose values to whole numbers
// and booleans, counters and percentages to the daily limits, watch counts raised to what the earned
// percentages imply, the older layouts' keys folded into the current ones, a missing day key filled.
// Keys outside the daily advert set are never touched; normalising twice changes nothing.

#include <cstdint>

#include "engine/core/json.hpp"
#include "src/resources/save/profile_keys.hpp"

class DailyAdProfileMigration {
public:
    DailyAdProfileMigration() = delete;

    static constexpr const char* KEY_LEGACY_PERCENT = ProfileKeys::DAILY_AD_RANDOM_BONUS_PERCENT;
    static constexpr const char* KEY_LEGACY_TYPE = ProfileKeys::DAILY_AD_RANDOM_BONUS_TYPE;
    static constexpr const char* KEY_LEGACY_TYPE_DAY = ProfileKeys::DAILY_AD_RANDOM_BONUS_TYPE_DAY;
    static constexpr const char* KEY_LEGACY_SWORDFISH = ProfileKeys::DAILY_AD_RANDOM_BONUS_SWORDFISH_DROP_PERCENT;
    static constexpr const char* KEY_LEGACY_CHEST_WEAPON =
        ProfileKeys::DAILY_AD_RANDOM_BONUS_CHEST_LEGENDARY_WEAPON_PERCENT;
    static constexpr const char* KEY_LEGACY_MIGRATION = ProfileKeys::DAILY_AD_MIGRATION_20260703_APPLIED;
    // Ad-free uses and stored spins are held to this.
    static constexpr int64_t MAX_STORED_COUNT = 1000000;

    static void normalize(Json& profile);
    // Every key of the daily advert set begins with this.
    static constexpr const char* KEY_PREFIX = "daily_ad_";
    // The daily advert keys of a profile alone, copied (the rest of a large profile is not): what normalize
    // and the advert service read.
    static Json daily_ad_keys_of(const Json& profile);
    // A boolean as is; numbers true when not 0; texts (trimmed, any case) "true", "1" or "yes"; else false.
    static bool read_bool(const Json& value);
    // A whole number as is; a finite real within 2^53 truncated toward zero; a text of digits with an
    // optional sign that fits 64 bits; anything else (booleans, decimals, huge values) 0.
    static int64_t read_int(const Json& value);
    // read_int of the key, 0 when absent.
    static int64_t read_key(const Json& profile, const char* key);
};
