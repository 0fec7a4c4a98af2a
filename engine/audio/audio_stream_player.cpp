/*
 * Plays one sound for a node and tells the node when it ends. AudioPlayback keeps the settings and
 * the id of its voice on the AudioServer, where 0 means no voice; setters store the value and pass
 * it on when a voice exists. Both player nodes go through it: play() starts a voice, and a
 * callback on the tree's process_frame signal polls for its end and emits `finished`. The
 * positional player also works out gain and pan before starting and again on frames while it
 * sounds. Entering the tree connects that callback, leaving it disconnects and stops.
 */
#include "engine/audio/audio_stream_player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/scene/scene_tree.hpp"

// --- AudioPlayback ---------------------------------------------------------------------------------

void AudioPlayback::set_stream(const Ref<AudioStream>& stream) {
    // Setting the stream already in use leaves its sound running; a different one, or null, cuts
    // it.
    if (stream == _stream) return;
    stop();
    _stream = stream;
}

// Node volume and distance factor are kept apart and multiplied here, so a change to one does not
// lose the other.
double AudioPlayback::_gain() const { return AudioServer::db_to_linear(_volume_db) * _distance_gain; }

void AudioPlayback::set_volume_db(double db) {
    // NaN and both infinities become -80 dB, so no such value reaches the gain product.
    _volume_db = std::isfinite(db) ? db : -80.0;
    if (_voice) AudioServer::get_singleton().set_voice_gain(_voice, _gain());
}

void AudioPlayback::set_pitch_scale(double pitch) {
    // The finite test comes first because std::clamp would let NaN through.
    _pitch_scale = std::isfinite(pitch) ? std::clamp(pitch, 0.01, 16.0) : 1.0;
    if (_voice) AudioServer::get_singleton().set_voice_pitch(_voice, _pitch_scale);
}

void AudioPlayback::set_bus(const std::string& bus) {
    _bus = bus;
    if (_voice) AudioServer::get_singleton().set_voice_bus(_voice, _bus);
}

bool AudioPlayback::play(double from_position, double distance_gain, double pan, bool paused) {
    // Stopping first makes play() a restart. Without it the old voice's id would be overwritten
    // and nothing here could stop that voice. It also means play() without a stream still ends the
    // running sound.
    stop();
    if (!_stream) return false;
    // Must be stored before _gain() reads it in the next statement.
    _distance_gain = distance_gain;
    _voice = AudioServer::get_singleton().start_voice(_stream, from_position, _gain(), _pitch_scale, pan, _bus, paused);
    return _voice != 0;
}

void AudioPlayback::stop() {
    if (_voice) AudioServer::get_singleton().stop_voice(_voice);
    // Dropping the id is what keeps take_finished() from reporting a stopped sound as finished.
    _voice = 0;
}

bool AudioPlayback::is_playing() const { return _voice && AudioServer::get_singleton().is_voice_playing(_voice); }

double AudioPlayback::get_playback_position() const {
    return _voice ? AudioServer::get_singleton().get_voice_position(_voice) : 0.0;
}

void AudioPlayback::set_paused(bool paused) {
    if (_voice) AudioServer::get_singleton().set_voice_paused(_voice, paused);
}

void AudioPlayback::set_spatial(double distance_gain, double pan) {
    _distance_gain = distance_gain;
    if (!_voice) return;
    AudioServer::get_singleton().set_voice_gain(_voice, _gain());
    AudioServer::get_singleton().set_voice_pan(_voice, pan);
}

bool AudioPlayback::take_finished() {
    // An id still held for a voice that no longer plays means the sound ended without stop().
    // Clearing the id makes the next call return false.
    if (!_voice || AudioServer::get_singleton().is_voice_playing(_voice)) return false;
    _voice = 0;
    return true;
}

// --- AudioStreamPlayer -----------------------------------------------------------------------------

AudioStreamPlayer::~AudioStreamPlayer() { _playback.stop(); }

void AudioStreamPlayer::play(double from_position) {
    if (!is_inside_tree()) {
        push_warning("AudioStreamPlayer: play() on \"" + get_name() + "\" outside the scene tree is ignored");
        return;
    }
    // Full distance gain and centred pan; the voice starts paused when the node may not process
    // now.
    _playback.play(from_position, 1.0, 0.0, !can_process());
}

void AudioStreamPlayer::stop() { _playback.stop(); }

void AudioStreamPlayer::_enter_tree() {
    // Checked every frame whatever set_process() says, like the engine's own bookkeeping.
    _frame_connection = get_tree()->process_frame.connect([this] { _on_frame(); }, this);
}

// Stopping here also clears the voice, so leaving the tree never leads to `finished`.
void AudioStreamPlayer::_exit_tree() {
    _frame_connection.disconnect();
    _playback.stop();
}

void AudioStreamPlayer::_process_state_changed() {
    if (is_inside_tree()) _playback.set_paused(!can_process());
}

void AudioStreamPlayer::_on_frame() {
    // An end that falls while the node cannot process is not lost: the voice id stays held and is
    // reported on the first frame that processes again.
    if (!can_process()) return;
    if (_playback.take_finished()) finished.emit(); // handlers may free this node: nothing after
}

// --- AudioStreamPlayer2D ---------------------------------------------------------------------------

AudioStreamPlayer2D::~AudioStreamPlayer2D() { _playback.stop(); }

void AudioStreamPlayer2D::set_max_distance(double distance) {
    // The lower bound of 1 keeps the divisor in the gain and pan formulas positive.
    _max_distance = std::isfinite(distance) ? std::max(distance, 1.0) : DEFAULT_MAX_DISTANCE;
}

void AudioStreamPlayer2D::set_attenuation(double exponent) {
    _attenuation = std::isfinite(exponent) ? std::clamp(exponent, 0.01, 16.0) : 1.0;
}

// With a range of 2000 and a distance of 500, exponent 1 gives 0.75 and exponent 2 gives 0.5625.
// Distances at or past the range return early, so pow() never gets a negative base.
double AudioStreamPlayer2D::distance_gain(Vector2 position, Vector2 listener, double max_distance, double attenuation) {
    const double d = position.distance_to(listener);
    if (max_distance <= 0.0 || d >= max_distance) return 0.0;
    return std::pow(1.0 - d / max_distance, attenuation);
}

// Just the horizontal offset counts: 1000 to the right with a range of 2000 gives 0.5 * 0.6 = 0.3.
// The result stays within -0.6 to 0.6, so neither side is ever panned fully.
double AudioStreamPlayer2D::pan_for(Vector2 position, Vector2 listener, double max_distance) {
    if (max_distance <= 0.0) return 0.0;
    return std::clamp((position.x - listener.x) / max_distance, -1.0, 1.0) * PANNING_STRENGTH;
}

void AudioStreamPlayer2D::_spatial(double& gain, double& pan) const {
    std::optional<Vector2> listener = AudioServer::get_singleton().get_listener_position();
    // With no listener to measure from, the sound is heard centred and without fall-off.
    if (!listener) {
        gain = 1.0;
        pan = 0.0;
        return;
    }
    const Vector2 at = get_global_position();
    gain = distance_gain(at, *listener, _max_distance, _attenuation);
    pan = pan_for(at, *listener, _max_distance);
}

void AudioStreamPlayer2D::play(double from_position) {
    if (!is_inside_tree()) {
        push_warning("AudioStreamPlayer2D: play() on \"" + get_name() + "\" outside the scene tree is ignored");
        return;
    }
    double gain = 1.0, pan = 0.0;
    _spatial(gain, pan);
    _last_distance_gain = gain;
    _playback.play(from_position, gain, pan, !can_process());
}

void AudioStreamPlayer2D::stop() { _playback.stop(); }

void AudioStreamPlayer2D::_enter_tree() {
    _frame_connection = get_tree()->process_frame.connect([this] { _on_frame(); }, this);
}

void AudioStreamPlayer2D::_exit_tree() {
    _frame_connection.disconnect();
    _playback.stop();
}

void AudioStreamPlayer2D::_process_state_changed() {
    if (is_inside_tree()) _playback.set_paused(!can_process());
}

void AudioStreamPlayer2D::_on_frame() {
    if (!can_process()) return;
    if (_playback.take_finished()) {
        finished.emit(); // handlers may free this node: nothing after
        return;
    }
    // Node and listener may both have moved, so gain and pan are worked out afresh on each
    // processed frame while the voice plays.
    if (_playback.is_playing()) {
        double gain = 1.0, pan = 0.0;
        _spatial(gain, pan);
        _last_distance_gain = gain;
        _playback.set_spatial(gain, pan);
    }
}
