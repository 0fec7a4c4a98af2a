#pragma once
// Player nodes: one sound at a time from a stream, on a bus, with volume (dB) and pitch.
// - `finished` is emitted once when a non-looping sound reaches its end (not on stop()).
// - A player sounds while the game is paused when its process mode lets it process then (ALWAYS or
//   WHEN_PAUSED); otherwise its sound holds still until the pause ends.
// - Leaving the tree stops the sound.

#include <string>

#include "engine/audio/audio_server.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/signal.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/node2d.hpp"

// The state a player node keeps about its sound; shared by the plain and the positional player.
class AudioPlayback {
public:
    void set_stream(const Ref<AudioStream>& stream);
    const Ref<AudioStream>& get_stream() const { return _stream; }
    void set_volume_db(double db);
    double get_volume_db() const { return _volume_db; }
    void set_pitch_scale(double pitch);
    double get_pitch_scale() const { return _pitch_scale; }
    void set_bus(const std::string& bus);
    const std::string& get_bus() const { return _bus; }

    bool play(double from_position, double distance_gain, double pan, bool paused);
    void stop();
    bool is_playing() const;
    double get_playback_position() const;
    void set_paused(bool paused);
    void set_spatial(double distance_gain, double pan);
    // True once when the sound has reached its end since the last call.
    bool take_finished();

private:
    double _gain() const;
    Ref<AudioStream> _stream;
    double _volume_db = 0.0;
    double _pitch_scale = 1.0;
    std::string _bus = AudioServer::MASTER_BUS;
    double _distance_gain = 1.0;
    AudioServer::VoiceId _voice = 0;
};

class AudioStreamPlayer : public Node {
    QM_CLASS(AudioStreamPlayer, Node)
public:
    AudioStreamPlayer() { _watch_pause(); }
    ~AudioStreamPlayer() override;

    void set_stream(const Ref<AudioStream>& stream) { _playback.set_stream(stream); }
    const Ref<AudioStream>& get_stream() const { return _playback.get_stream(); }
    void set_volume_db(double db) { _playback.set_volume_db(db); }
    double get_volume_db() const { return _playback.get_volume_db(); }
    void set_pitch_scale(double pitch) { _playback.set_pitch_scale(pitch); }
    double get_pitch_scale() const { return _playback.get_pitch_scale(); }
    void set_bus(const std::string& bus) { _playback.set_bus(bus); }
    const std::string& get_bus() const { return _playback.get_bus(); }

    // Starts the stream from `from_position` seconds (restarting it when it already plays).
    void play(double from_position = 0.0);
    void stop();
    bool is_playing() const { return _playback.is_playing(); }
    double get_playback_position() const { return _playback.get_playback_position(); }

    Signal<> finished;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process_state_changed() override;

private:
    void _on_frame();
    AudioPlayback _playback;
    Connection _frame_connection;
};

// A player at a point of the world: quieter with distance from the listener (silent past
// `max_distance`), panned to the listener's left or right.
class AudioStreamPlayer2D : public Node2D {
    QM_CLASS(AudioStreamPlayer2D, Node2D)
public:
    static constexpr double DEFAULT_MAX_DISTANCE = 2000.0;
    static constexpr double PANNING_STRENGTH = 0.6;

    AudioStreamPlayer2D() { _watch_pause(); }
    ~AudioStreamPlayer2D() override;

    void set_stream(const Ref<AudioStream>& stream) { _playback.set_stream(stream); }
    const Ref<AudioStream>& get_stream() const { return _playback.get_stream(); }
    void set_volume_db(double db) { _playback.set_volume_db(db); }
    double get_volume_db() const { return _playback.get_volume_db(); }
    void set_pitch_scale(double pitch) { _playback.set_pitch_scale(pitch); }
    double get_pitch_scale() const { return _playback.get_pitch_scale(); }
    void set_bus(const std::string& bus) { _playback.set_bus(bus); }
    const std::string& get_bus() const { return _playback.get_bus(); }
    void set_max_distance(double distance);
    double get_max_distance() const { return _max_distance; }
    // Exponent of the fall-off curve (1: linear in distance).
    void set_attenuation(double exponent);
    double get_attenuation() const { return _attenuation; }

    void play(double from_position = 0.0);
    void stop();
    bool is_playing() const { return _playback.is_playing(); }
    double get_playback_position() const { return _playback.get_playback_position(); }

    // The distance factor and pan the sound gets at `position` heard from `listener`.
    static double distance_gain(Vector2 position, Vector2 listener, double max_distance, double attenuation);
    static double pan_for(Vector2 position, Vector2 listener, double max_distance);
    // The factor in use now (1 without a listener).
    double get_distance_gain() const { return _last_distance_gain; }

    Signal<> finished;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process_state_changed() override;

private:
    void _on_frame();
    void _spatial(double& gain, double& pan) const;
    AudioPlayback _playback;
    Connection _frame_connection;
    double _max_distance = DEFAULT_MAX_DISTANCE;
    double _attenuation = 1.0;
    double _last_distance_gain = 1.0;
};
