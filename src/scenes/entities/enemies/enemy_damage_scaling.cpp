/*
 * Turns depth and progress into damage factors and speed caps, and applies factors to whole-number
 * stats with saturation. Both speed caps take their depth through the same clamp, so they stop
 * growing at the same depth limit. Rates and offsets are checked before the arithmetic, which
 * keeps a NaN from spreading into a result.
 */
#include "src/scenes/entities/enemies/enemy_damage_scaling.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace {

double finite_or_zero(double v, const char* what) {
    if (std::isfinite(v)) return v;
    push_warning(std::string("EnemyDamageScaling: ") + what + " is not a finite number; 0 is used");
    return 0.0;
}

} // namespace

int64_t EnemyDamageScaling::scaled_depth(int64_t depth, int64_t max_scale_depth) {
    const int64_t d = std::max<int64_t>(1, depth);
    // A limit of 0 or less means no limit: depth 80 stays 80, but becomes 50 under a limit of 50.
    return max_scale_depth > 0 ? std::min(d, max_scale_depth) : d;
}

double EnemyDamageScaling::damage_multiplier(double progress_offset, double linear_rate, double late_pivot,
                                             double late_accel) {
    const double offset = std::max(0.0, finite_or_zero(progress_offset, "the progress offset"));
    linear_rate = finite_or_zero(linear_rate, "the linear rate");
    late_pivot = finite_or_zero(late_pivot, "the late pivot");
    late_accel = finite_or_zero(late_accel, "the late factor");
    double m = 1.0 + linear_rate * offset;
    // The squared term starts from zero at the pivot, so the curve has no jump. Offset 40 at a
    // rate of 0.05, with the default pivot 30 and factor 0.003, gives 3.0 + 0.003 x 100 = 3.3.
    if (late_accel > 0.0 && offset > late_pivot) m += late_accel * (offset - late_pivot) * (offset - late_pivot);
    if (!std::isfinite(m)) return MAX_DAMAGE_MULTIPLIER;
    return std::min(m, MAX_DAMAGE_MULTIPLIER);
}

double EnemyDamageScaling::move_speed_mult_cap(int64_t depth, int64_t max_scale_depth, double base_cap,
                                               double per_depth, double absolute_max) {
    // Depth 1 earns no bonus. With the defaults depth 11 gives 2.5 + 10 x 0.02 = 2.7, and the
    // ceiling of 4.5 is met at depth 101.
    const double bonus = double(std::max<int64_t>(0, scaled_depth(depth, max_scale_depth) - 1));
    const double v = finite_or_zero(base_cap, "the base cap") + bonus * finite_or_zero(per_depth, "the rate");
    return std::min(v, finite_or_zero(absolute_max, "the ceiling"));
}

double EnemyDamageScaling::move_speed_absolute_cap(int64_t depth, int64_t max_scale_depth, double base,
                                                   double per_depth, double absolute_max) {
    // With the defaults the cap starts at 70 and reaches 150 at depth 101.
    const double bonus = double(std::max<int64_t>(0, scaled_depth(depth, max_scale_depth) - 1));
    const double v = finite_or_zero(base, "the base") + bonus * finite_or_zero(per_depth, "the rate");
    return std::min(v, finite_or_zero(absolute_max, "the ceiling"));
}

int64_t EnemyDamageScaling::scale_stat(int64_t value, double factor) {
    if (!std::isfinite(factor)) {
        push_warning("EnemyDamageScaling: a factor that is not finite changes nothing");
        return value;
    }
    const double v = std::round(double(value) * factor);
    // Tested before the cast, since converting a double too large for the integer type is
    // undefined.
    if (!(v < double(MAX_SCALED_STAT))) return v > 0 ? MAX_SCALED_STAT : 1;
    return std::max<int64_t>(1, int64_t(v));
}

int64_t EnemyDamageScaling::add_stat(int64_t a, int64_t b) {
    // Compares against the remaining room, so the sum that could overflow is never formed.
    if (b > 0 && a > MAX_SCALED_STAT - b) return MAX_SCALED_STAT;
    return std::min(a + b, MAX_SCALED_STAT);
}
