#pragma once
// A game clock that stands still while the scene tree is paused: engine milliseconds minus the time
// spent in pauses that have ended, frozen at the moment a pause was first seen. The pause flag is sampled
// once per frame by update().

#include <cstdint>

class GamePauseClock {
public:
    // Samples the pause flag at engine time `now_msec`.
    void update(bool paused, int64_t now_msec);
    int64_t get_game_time_msec(int64_t now_msec) const;
    bool is_pause_open() const { return _pause_anchor_wall_msec >= 0; }
    int64_t get_paused_ms_accumulated() const { return _paused_ms_accumulated; }

private:
    int64_t _paused_ms_accumulated = 0;
    int64_t _pause_anchor_wall_msec = -1;
};
