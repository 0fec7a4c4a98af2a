/*
 * Turns the raw public settings into usable values at the moment of reading: the `used_` methods
 * leave the fields as they were set, so a changed setting counts from the next call on.
 */
#include "src/scenes/levels/other_world_scenes/other_world_streamer_base.hpp"

#include <algorithm>
#include <cmath>

double WorldSettings::finite_or(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Finiteness is tested first because `std::clamp` would hand a NaN back unchanged. In the range -1
// to 1, 3.0 becomes 1.0, while NaN and infinity become the fallback.
double WorldSettings::clamp_finite(double value, double lo, double hi, double fallback) {
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

int64_t WorldSettings::seed_plus_salt(int64_t seed, int64_t salt) {
    // Wraps in 64 bits instead of overflowing.
    return int64_t(uint64_t(seed) + uint64_t(salt));
}

int OtherWorldStreamerBase::used_chunk_size() const { return std::max(1, chunk_size_tiles); }
int OtherWorldStreamerBase::used_load_radius() const { return std::clamp(load_radius_chunks, 0, 8); }
double OtherWorldStreamerBase::used_safe_radius() const {
    return std::max(0.0, WorldSettings::finite_or(safe_radius_tiles, 14.0));
}
double OtherWorldStreamerBase::used_land_threshold() const {
    return WorldSettings::clamp_finite(land_threshold, -1.0, 1.0, -0.25);
}
double OtherWorldStreamerBase::used_soft_prop_threshold() const {
    return WorldSettings::clamp_finite(soft_prop_threshold, -1.0, 1.0, 0.6);
}

const std::vector<Vector2i>& OtherWorldStreamerBase::loaded_chunks() const { return _loaded_order; }
