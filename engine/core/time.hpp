#pragma once
// Clocks. The engine clock counts from start-up (pauses included); tests switch it to a virtual clock
// that only moves when told to. Unix time and the local date can be overridden for tests.

#include <cstdint>
#include <optional>

struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 4; // 0 = Sunday
};

class Time {
public:
    static uint64_t get_ticks_msec();
    static uint64_t get_ticks_usec();
    // Seconds since the Unix epoch, with a fraction.
    static double get_unix_time();
    static DateTime get_datetime_local();
    static DateTime get_datetime_utc();
    static int get_utc_offset_minutes();
    static DateTime datetime_from_unix(int64_t unix_seconds);

    // Test hooks.
    static void use_virtual_clock(bool on);
    static bool is_virtual_clock();
    static void advance_virtual_usec(uint64_t usec);
    static void set_unix_time_override(std::optional<double> unix_seconds);
    static void set_utc_offset_override(std::optional<int> minutes);
};
