/*
 * Turns engine time into game time by subtracting ended pauses.
 */
#include "src/scenes/entities/player/game_pause_clock.hpp"

void GamePauseClock::update(bool paused, int64_t now_msec) {
    if (paused) {
        if (_pause_anchor_wall_msec < 0) _pause_anchor_wall_msec = now_msec;
        return;
    }
    if (_pause_anchor_wall_msec >= 0) {
        // A pause seen from 1000 to 1600 adds 600, so engine time 1700 reads as 1100, continuing
        // from the frozen 1000.
        if (now_msec > _pause_anchor_wall_msec) _paused_ms_accumulated += now_msec - _pause_anchor_wall_msec;
        _pause_anchor_wall_msec = -1;
    }
}

int64_t GamePauseClock::get_game_time_msec(int64_t now_msec) const {
    if (_pause_anchor_wall_msec >= 0) return _pause_anchor_wall_msec - _paused_ms_accumulated;
    return now_msec - _paused_ms_accumulated;
}
