#pragma once
// The advert day and the clock-rollback guard. An advert day is the device's local calendar date; a clock
// more than BACKWARD_TOLERANCE_SEC behind the highest time seen blocks the day's advert rewards.

#include <cstdint>
#include <string>

#include "engine/core/json.hpp"

class DailyAdTimeGuard {
public:
    DailyAdTimeGuard() = delete;
    static constexpr int64_t BACKWARD_TOLERANCE_SEC = 300;

    // "%04d-%02d-%02d". Negative: the local date now; else the date of that Unix time under the time
    // zone's present offset.
    static std::string get_local_day_key(int64_t unix_sec = -1);
    static int64_t now_unix();

    struct Evaluation {
        int64_t now_unix = 0;
        std::string now_day;
        bool day_rolled = false;
        bool time_cheat_blocked = false;
        bool just_unblocked = false;
    };
    // Reads the trusted time, the stored day key and the stored block flag of `profile`.
    static Evaluation evaluate(const Json& profile);
};
