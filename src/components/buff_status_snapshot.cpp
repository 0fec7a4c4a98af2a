/*
 * Subtracts in whole milliseconds and converts to seconds last; a buff past its expiry gives 0.
 */
#include "src/components/buff_status_snapshot.hpp"

#include <algorithm>

#include "engine/core/time.hpp"

double BuffStatusSnapshot::remaining_sec() const {
    const int64_t now = _game_time_msec >= 0 ? _game_time_msec : int64_t(Time::get_ticks_msec());
    return std::max(0.0, double(expires_at_msec - now) * 0.001);
}
