#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Number rules shared by the gear stats: rounding halves away from zero into saturated integers,
// and the sanitising of powers, stars, enhance levels and quench counts read from items.
namespace GearMath {

// The nearest whole number, halves away from zero, saturated to the integer range; NaN gives 0.
inline int64_t round_to_int(double x) {
    if (std::isnan(x)) return 0;
    constexpr double MAX = 9.2233720368547748e18; // first double above INT64_MAX
    if (x >= MAX) return std::numeric_limits<int64_t>::max();
    if (x <= -MAX) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::round(x));
}

// An affix power as the rules use it: a non-finite power counts as 1, one below 1 as 1.
inline double effective_power(double power) {
    if (!std::isfinite(power)) return 1.0;
    return power < 1.0 ? 1.0 : power;
}

// A stored power cleaned of non-finite values (kept as it is otherwise, below 1 included).
inline double finite_power(double power) { return std::isfinite(power) ? power : 1.0; }

inline int64_t clamp_int(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline double clamp_real(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A real made finite: NaN and infinities give `fallback`.
inline double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

} // namespace GearMath
