/*
 * Moves player volumes along a straight line in decibels. crossfade() and fade() build the track
 * list, _start() stamps the clock, and update() sets volumes from the elapsed time until the end,
 * when it stops players and emits `fade_finished`.
 */
#include "engine/audio/music_crossfader.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"

MusicCrossfader::MusicCrossfader() { set_process_mode(PROCESS_MODE_ALWAYS); }

void MusicCrossfader::kill() { _tracks.clear(); }

void MusicCrossfader::_start(std::vector<Track> tracks, double seconds) {
    kill();
    _tracks = std::move(tracks);
    _start_usec = Time::get_ticks_usec();
    // A zero, negative or non-finite time becomes 0, which update() treats as done at once, before
    // any division.
    _duration_usec = seconds > 0.0 && std::isfinite(seconds) ? static_cast<uint64_t>(seconds * 1e6) : 0;
    update();
}

void MusicCrossfader::crossfade(AudioStreamPlayer* from, AudioStreamPlayer* to, double to_db, double seconds) {
    std::vector<Track> tracks;
    if (from) tracks.push_back({WeakRef<AudioStreamPlayer>(from), from->get_volume_db(), SILENT_DB, true});
    if (to) tracks.push_back({WeakRef<AudioStreamPlayer>(to), to->get_volume_db(), to_db, false});
    _start(std::move(tracks), seconds);
}

void MusicCrossfader::fade(AudioStreamPlayer* player, double to_db, double seconds, bool stop_at_end) {
    std::vector<Track> tracks;
    if (player) tracks.push_back({WeakRef<AudioStreamPlayer>(player), player->get_volume_db(), to_db, stop_at_end});
    _start(std::move(tracks), seconds);
}

void MusicCrossfader::update() {
    if (_tracks.empty()) return;
    const uint64_t elapsed = Time::get_ticks_usec() - _start_usec;
    const bool done = elapsed >= _duration_usec;
    const double t = done ? 1.0 : static_cast<double>(elapsed) / static_cast<double>(_duration_usec);
    for (const Track& tr : _tracks) {
        // From -20 dB to 0 dB, halfway gives -10 dB. Players freed meanwhile are skipped.
        if (AudioStreamPlayer* p = tr.player.get()) p->set_volume_db(tr.from_db + (tr.to_db - tr.from_db) * t);
    }
    if (!done) return;
    // The list is emptied before stopping and emitting, so a handler can start a new fade without
    // it being wiped here.
    std::vector<Track> ended = std::move(_tracks);
    _tracks.clear();
    for (const Track& tr : ended) {
        if (AudioStreamPlayer* p = tr.player.get(); p && tr.stop_at_end) p->stop();
    }
    fade_finished.emit();
}

void MusicCrossfader::_process(double) { update(); }
