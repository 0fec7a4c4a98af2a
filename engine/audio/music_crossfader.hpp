#pragma once
// Volume fades of music players, linear in decibels and timed on the engine clock, so they run on
// while the game is paused and ignore the time scale. One fade at a time: starting a new one ends the
// running one where it stands and drops the stop it had pending.

#include <vector>

#include "engine/audio/audio_stream_player.hpp"
#include "engine/core/object.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"

class MusicCrossfader : public Node {
    QM_CLASS(MusicCrossfader, Node)
public:
    static constexpr double SILENT_DB = -80.0;

    MusicCrossfader();

    // `from` fades to -80 dB and then stops, while `to` goes from its current volume to `to_db`; either
    // may be null. With `seconds` <= 0 both reach their end at once.
    void crossfade(AudioStreamPlayer* from, AudioStreamPlayer* to, double to_db, double seconds);
    // One player from its current volume to `to_db`; stopped at the end when `stop_at_end`.
    void fade(AudioStreamPlayer* player, double to_db, double seconds, bool stop_at_end = false);
    // Ends the running fade where it stands (its pending stop is dropped).
    void kill();
    bool is_fading() const { return !_tracks.empty(); }

    // Applies the fade for the engine clock now; runs every frame.
    void update();

    Signal<> fade_finished;

protected:
    void _process(double delta) override;

private:
    struct Track {
        WeakRef<AudioStreamPlayer> player;
        double from_db;
        double to_db;
        bool stop_at_end;
    };
    void _start(std::vector<Track> tracks, double seconds);
    std::vector<Track> _tracks;
    uint64_t _start_usec = 0;
    uint64_t _duration_usec = 0;
};
