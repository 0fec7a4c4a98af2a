#pragma once
// The audio server: buses, the playing voices and the mixer.
//
// Buses form a chain into "Master" (always bus 0); each has a volume in dB, a mute switch and the bus it
// sends to. Start-up has "Master", "Music" and "SFX"; more can be added at run time.
//
// Voices are the sounds under way, started by the player nodes. Two backends move them along:
// - SDL_mixer (open_device): the sound device pulls mixes through mix() on its own thread;
// - null (no device: tests, CI, --headless): nothing is heard, and playback positions follow the engine
//   clock (Time, the virtual clock in tests), so sounds end and loops wrap as they would on a device.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/core/math.hpp"

class AudioServer {
public:
    using VoiceId = uint64_t; // 0 is no voice

    static constexpr int DEFAULT_MIX_RATE = 44100;
    static constexpr const char* MASTER_BUS = "Master";

    static AudioServer& get_singleton();

    AudioServer();
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // --- Backend -----------------------------------------------------------------------------------
    // Opens the sound device through SDL_mixer (44.1 kHz stereo). On failure the server stays on the
    // null backend, warns and answers false with the reason.
    bool open_device(std::string* error = nullptr);
    void close_device();
    // The end of a run with a device: the mixing is unhooked and the server falls back to the null
    // backend, but the device itself is left open for the process's end to take away. Closing it would
    // hold the process while SDL lets the device's last buffers play out (about 70 ms at the buffer the
    // server opens). Only for a process that ends right after (engine_main, see main_loop.cpp).
    void release_device_at_exit();
    bool is_device_open() const;
    std::string get_backend_name() const; // "SDL_mixer" or "null"
    int get_mix_rate() const;

    // --- Buses -------------------------------------------------------------------------------------
    // dB from a linear level: 20 * log10(v), and -80 dB for v <= 0.0001. The inverse gives 0 at -80 dB.
    static double linear_to_db(double linear) { return Math::linear_to_db(linear); }
    static double db_to_linear(double db) { return Math::db_to_linear(db); }

    int get_bus_count() const;
    // Adds a bus named "New Bus" (made unique) that sends to Master, at `at_position` (-1: the end;
    // never before Master). Answers its index.
    int add_bus(int at_position = -1);
    // Master (bus 0) cannot be removed or renamed.
    bool remove_bus(int index);
    bool set_bus_name(int index, const std::string& name); // false when taken or empty
    std::string get_bus_name(int index) const;
    int get_bus_index(const std::string& name) const; // -1 when there is none
    // The bus this one feeds; an unknown name feeds Master. Master sends nowhere.
    bool set_bus_send(int index, const std::string& send);
    std::string get_bus_send(int index) const;
    void set_bus_volume_db(int index, double db);
    double get_bus_volume_db(int index) const;
    void set_bus_mute(int index, bool mute);
    bool is_bus_mute(int index) const;
    // The linear gain a sound on this bus gets from the bus and everything it sends through.
    double get_bus_effective_gain(int index) const;
    // Back to Master, Music and SFX at 0 dB, unmuted.
    void reset_buses();

    // --- Listener for positional sounds --------------------------------------------------------------
    // The camera sets this each frame; without a listener positional sounds play unattenuated.
    void set_listener_position(Vector2 position);
    void clear_listener();
    std::optional<Vector2> get_listener_position() const;

    // --- Voices (used by the player nodes) -----------------------------------------------------------
    // Starts `stream` at `from_sec`; gain is linear; pan -1 (left) .. 1 (right). 0 when the stream is
    // missing or empty.
    VoiceId start_voice(const Ref<AudioStream>& stream, double from_sec, double gain, double pitch, double pan,
                        const std::string& bus, bool paused = false);
    void stop_voice(VoiceId id);
    bool is_voice_playing(VoiceId id) const;     // started, not stopped, not at its end
    double get_voice_position(VoiceId id) const; // seconds into the stream; 0 when not playing
    void set_voice_gain(VoiceId id, double gain);
    void set_voice_pitch(VoiceId id, double pitch);
    void set_voice_pan(VoiceId id, double pan);
    void set_voice_bus(VoiceId id, const std::string& bus);
    void set_voice_paused(VoiceId id, bool paused);
    int get_playing_voice_count() const;
    void stop_all_voices();

    // Mixes `frames` stereo frames (interleaved L, R) of everything playing and moves the voices on.
    // The device calls this; tests may call it directly to hear what would play.
    void mix(float* out, int frames);

private:
    struct Bus {
        std::string name;
        std::string send;
        double volume_db = 0.0;
        bool mute = false;
    };
    struct Voice {
        VoiceId id = 0;
        Ref<AudioStream> stream;
        const int16_t* data = nullptr; // null: timed only (a preset not rendered, no device)
        size_t frames = 0;
        int channels = 1;
        int rate = DEFAULT_MIX_RATE;
        bool loop = false;
        double pos = 0.0; // in stream frames
        double pitch = 1.0;
        double gain = 1.0;
        double pan = 0.0;
        std::string bus;
        bool paused = false;
        bool ended = false;
        float last_l = -1.0f, last_r = -1.0f; // gains of the previous mix block, for ramps
    };

    void _sync_clock() const; // null backend: moves the voices along the engine clock (lock held)
    static void _advance(Voice& v, double seconds);
    Voice* _find(VoiceId id) const;
    double _bus_gain_locked(int index) const;
    int _bus_index_locked(const std::string& name) const;
    void _default_buses();

    mutable std::recursive_mutex _mutex;
    std::vector<Bus> _buses;
    mutable std::vector<Voice> _voices;
    VoiceId _next_voice = 1;
    std::optional<Vector2> _listener;
    mutable uint64_t _clock_usec = 0;
    bool _device_open = false;
    int _mix_rate = DEFAULT_MIX_RATE;
    std::vector<float> _scratch;    // the device thread's mix buffer
    std::vector<double> _bus_gains; // per mix block

    friend void audio_server_device_callback(void* user, uint8_t* stream, int len);
};
