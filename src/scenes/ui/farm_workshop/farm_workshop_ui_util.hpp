#pragma once
// FarmWorkshopUiUtil: what the farm cards and the in-world plot marker share: the countdown text, the
// trusted farm time, the progress arithmetic and the three state colours of a card's status line.

#include <string>

#include "engine/core/math.hpp"

class Range;

class FarmWorkshopUiUtil {
public:
    FarmWorkshopUiUtil() = delete;

    // Something to collect or harvest, an adult animal.
    static inline const Color COLOR_READY{0.55f, 0.95f, 0.62f, 1.0f};
    // Growing or laying.
    static inline const Color COLOR_GROWING{0.75f, 0.82f, 0.9f, 1.0f};
    // Empty, hungry, paused.
    static inline const Color COLOR_EMPTY{0.45f, 0.52f, 0.58f, 1.0f};

    // The whole seconds rounded up (at least 0) as "{0}m {1}s" or "{0}s" through the translator; without
    // it "%d分%02d秒" or "%d秒".
    static std::string format_time(double seconds);
    // The trusted farm clock, in Unix seconds.
    static double now_unix();
    // elapsed / duration within 0..1; 0 for a duration of 0 or less.
    static double progress_from_elapsed(double elapsed, double duration);
    // duration - elapsed (a negative elapsed counts as 0), never below 0; 0 for a duration of 0 or less.
    static double remaining_from_elapsed(double elapsed, double duration);
    // Sets the bar to the value snapped to 0.01 and held to its range, only when that differs from what it
    // shows (within a relative 0.00001).
    static void set_progress_if_changed(Range* bar, double value);
};
