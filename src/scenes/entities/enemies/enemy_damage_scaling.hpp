#pragma once
// EnemyDamageScaling: the shared depth curves every spawner and boss applies — a depth clamp, a damage
// factor that grows linearly and, past a pivot, quadratically, and two move-speed caps that grow with
// depth up to a ceiling. Static functions without state; callers pass their own rates.
//
// Outside values are tamed: depths count as at least 1; a rate, pivot or factor that is not finite
// counts as 0 (with a warning); every result is finite and the damage factor lies within
// 1 .. MAX_DAMAGE_MULTIPLIER for non-negative rates. `scale_stat` turns a stat and a factor into a 64-bit
// value that saturates at MAX_SCALED_STAT.

#include <cstdint>

class EnemyDamageScaling {
public:
    EnemyDamageScaling() = delete;

    // The ceiling of every damage factor and of the scaled stats (health, damage, coins).
    static constexpr double MAX_DAMAGE_MULTIPLIER = 1.0e9;
    static constexpr int64_t MAX_SCALED_STAT = int64_t(1) << 53;

    static int64_t scaled_depth(int64_t depth, int64_t max_scale_depth = 0);
    static double damage_multiplier(double progress_offset, double linear_rate, double late_pivot = 30.0,
                                    double late_accel = 0.003);
    static double move_speed_mult_cap(int64_t depth, int64_t max_scale_depth = 0, double base_cap = 2.5,
                                      double per_depth = 0.02, double absolute_max = 4.5);
    static double move_speed_absolute_cap(int64_t depth, int64_t max_scale_depth = 0, double base = 70.0,
                                          double per_depth = 0.8, double absolute_max = 150.0);
    // max(1, round(value x factor)) in 64 bits, saturating at MAX_SCALED_STAT; a factor that is not
    // finite leaves the value as it is (with a warning).
    static int64_t scale_stat(int64_t value, double factor);
    // a + b without overflow, at most MAX_SCALED_STAT.
    static int64_t add_stat(int64_t a, int64_t b);
};
