#pragma once
// Bounded reads of the numbers that the progression and the skill tree keep in the profile. A value that is
// no number (a text, a boolean, null) or not a number at all (NaN) reads as the default; any other value is
// clamped to [lo, hi] before it becomes an integer, so a huge or infinite real never overflows the
// conversion. Integers are cut toward zero, as a JSON number written by hand (2.9) would be.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/json.hpp"

namespace ProfileNumberRead {

inline constexpr int64_t MAX_LEVEL_OR_RANK = 1000000000; // 10^9
inline constexpr int64_t MAX_AMOUNT = int64_t(1) << 53;  // XP, kills, counts: exact in a double

// `v` as a whole number in [lo, hi], or `def` when it is no number.
inline int64_t bounded_int(const Json& v, int64_t def, int64_t lo, int64_t hi) {
    if (v.is_boolean() || !v.is_number()) return def;
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        return u > uint64_t(hi) ? hi : std::max(lo, int64_t(u));
    }
    if (v.is_number_integer()) return std::clamp(v.get<int64_t>(), lo, hi);
    const double d = v.get<double>();
    if (std::isnan(d)) return def;
    return int64_t(std::trunc(std::clamp(d, double(lo), double(hi))));
}

// The key of an object read as above; a missing key or a non-object gives `def`.
inline int64_t bounded_int_at(const Json& obj, std::string_view key, int64_t def, int64_t lo, int64_t hi) {
    if (!obj.is_object()) return def;
    auto it = obj.find(std::string(key));
    return it == obj.end() ? def : bounded_int(*it, def, lo, hi);
}

// A real in [lo, hi]; no number or NaN gives `def`.
inline double bounded_real_at(const Json& obj, std::string_view key, double def, double lo, double hi) {
    if (!obj.is_object()) return def;
    auto it = obj.find(std::string(key));
    if (it == obj.end() || it->is_boolean() || !it->is_number()) return def;
    const double d = it->get<double>();
    if (std::isnan(d)) return def;
    return std::clamp(d, lo, hi);
}

// A boolean key; anything but a boolean gives `def`.
inline bool bool_at(const Json& obj, std::string_view key, bool def) {
    if (!obj.is_object()) return def;
    auto it = obj.find(std::string(key));
    return (it != obj.end() && it->is_boolean()) ? it->get<bool>() : def;
}

// Rounds half away from zero into [-MAX_AMOUNT, MAX_AMOUNT]; NaN gives 0.
inline int64_t round_amount(double v) {
    if (std::isnan(v)) return 0;
    return int64_t(std::round(std::clamp(v, -double(MAX_AMOUNT), double(MAX_AMOUNT))));
}

} // namespace ProfileNumberRead
